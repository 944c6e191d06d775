// The handlers of the notes workspace: opening notes from the list and the cards, the notes
// column's tabs, the editor's text/tasks switch, the tasks filter, pinning and moving the open note
// to the trash.
#include "ui/app/tesmora.h"

#include "ui/theme/language.h"

#include <fmt/format.h>

#include <utility>

namespace tesmora::ui::app {

void Tesmora::on_open_note(const std::string& id)
{
    open_note(id);
}

void Tesmora::on_open_card(const std::string& id)
{
    shown.list_filter = lists::ListFilter{};
    open_note(id);
}

void Tesmora::on_notes_tab()
{
    shown.due_tab = false;
    notify();
}

void Tesmora::on_due_tab()
{
    save_open_note();
    shown.due_tab = true;
    notify();
}

void Tesmora::on_show_note_tasks()
{
    save_open_note();
    editing.note_tasks_shown = true;
    notify();
}

void Tesmora::on_show_note_text()
{
    editing.note_tasks_shown = false;
    notify();
}

void Tesmora::on_tasks_filter_todo()
{
    shown.tasks_filter = lists::TasksFilter::ToDo;
    notify();
}

void Tesmora::on_tasks_filter_done()
{
    shown.tasks_filter = lists::TasksFilter::Done;
    notify();
}

void Tesmora::on_tasks_filter_all()
{
    shown.tasks_filter = lists::TasksFilter::All;
    notify();
}

void Tesmora::on_toggle_pin()
{
    save_open_note();
    if (!editing.open_note_id) return;
    // The pinned flag is read and flipped in one write transaction, like every other change.
    bool gone = false;
    auto saved = store.write_transaction([&]() -> Result<void> {
        auto loaded = store.get_note(*editing.open_note_id);
        if (!loaded) return fail(loaded.error());
        // A note trashed or purged meanwhile is not written again from here.
        if (!*loaded || (*loaded)->deleted || (*loaded)->purged) {
            gone = true;
            return {};
        }
        records::Note note = std::move(**loaded);
        note.pinned = !note.pinned;
        return store.save_note(note);
    });
    if (gone) return;
    if (!written(saved)) {
        notify();
        return;
    }
    reload();
    announce_change();
    notify();
}

void Tesmora::on_ask_trash_note()
{
    shown.confirm_trash_note = true;
    notify();
}

void Tesmora::on_cancel_trash_note()
{
    shown.confirm_trash_note = false;
    notify();
}

void Tesmora::on_trash_note()
{
    shown.confirm_trash_note = false;
    // What was typed since the last autosave goes to the trash with the note, so a restore gives
    // back the note as the user last saw it. A note whose edits could not be written stays open
    // with them, out of the trash.
    if (!save_open_note()) {
        const std::string why = message.toast.value_or("");
        show_toast(theme::tr_owned(fmt::format("Note laissée hors de la corbeille. {}", why),
                                   fmt::format("Note not moved to trash. {}", why)));
        notify();
        return;
    }
    const std::optional<std::string> id = editing.open_note_id;
    // A note that could not be moved stays open, with the reason in the toast.
    if (!id || !written(store.trash_note(*id))) {
        notify();
        return;
    }
    editing.open_note_id.reset();
    reload();
    show_note_in_editor("", "");
    editing.dirty = false;
    show_toast(theme::tr_owned("Note mise à la corbeille", "Note moved to trash"));
    announce_change();
    notify();
}

} // namespace tesmora::ui::app
