// The trash screen's handlers: restoring a note, deleting one for good behind its confirmation, and
// emptying the whole trash behind the header's confirmation. Their toasts say what happened.
#include "ui/app/tesmora.h"

#include "ui/theme/error_words.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

namespace tesmora::ui::app {

void Tesmora::on_restore_note(const std::string& id)
{
    auto restored = store.restore_note(id);
    std::optional<std::string> failure;
    if (!restored) {
        failure = theme::error_words(restored.error());
    } else if (auto note = store.get_note(id); note && (!*note || (*note)->deleted)) {
        // The store leaves a note purged meanwhile (here or on another device) where it is.
        failure = theme::tr_owned("elle a été supprimée pour toujours", "it was deleted forever");
    }
    reload();
    announce_change();
    if (failure) {
        show_toast(theme::tr_owned(fmt::format("Note non restaurée : {}", *failure),
                                   fmt::format("Note not restored: {}", *failure)));
    } else {
        show_toast(theme::tr_owned("Note restaurée", "Note restored"));
    }
    notify();
}

void Tesmora::on_ask_purge_note(const std::string& id)
{
    shown.pending_purge_id = id;
    notify();
}

void Tesmora::on_purge_note(const std::string& id)
{
    shown.pending_purge_id.reset();
    if (!written(store.purge_note(id))) {
        notify();
        return;
    }
    reload();
    announce_change();
    notify();
}

void Tesmora::on_cancel_purge_note()
{
    shown.pending_purge_id.reset();
    notify();
}

void Tesmora::on_ask_empty_trash()
{
    shown.confirm_empty_trash = true;
    notify();
}

void Tesmora::on_empty_trash()
{
    // Note by note rather than Store::empty_trash, which reports no count when it stops partway:
    // the toast counts the notes that really went.
    std::size_t purged = 0, asked = 0;
    std::optional<std::string> failure;
    if (auto trashed = store.trashed_notes()) {
        asked = trashed->size();
        for (const auto& note : *trashed) {
            if (auto done = store.purge_note(note.id))
                ++purged;
            else if (!failure)
                failure = theme::error_words(done.error());
        }
    } else {
        failure = theme::error_words(trashed.error());
    }
    shown.confirm_empty_trash = false;
    reload();
    announce_change();
    if (failure) {
        show_toast(
            theme::tr_owned(fmt::format("{} note(s) supprimée(s) sur {} : {}", purged, asked, *failure),
                            fmt::format("{} of {} note(s) deleted: {}", purged, asked, *failure)));
    } else {
        show_toast(theme::tr_owned(fmt::format("{} note(s) supprimée(s)", purged),
                                   fmt::format("{} note(s) deleted", purged)));
    }
    notify();
}

void Tesmora::on_cancel_empty_trash()
{
    shown.confirm_empty_trash = false;
    notify();
}

} // namespace tesmora::ui::app
