// The open note: opening it into the title input and the body editor, noticing edits, saving it, and
// making a new one. The body goes into the editor with placeholder lines under its photos and comes
// back without them; every edit is analysed for the banners and the highlights. An edit is never
// lost: a save that fails leaves the note dirty with its text in the editor.
#include "ui/app/tesmora.h"

#include "ui/app/weak_view.h"
#include "ui/editor/body_editor.h"
#include "ui/editor/image_lines.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

#include <algorithm>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace tesmora::ui::app {

void Tesmora::open_note(const std::string& id)
{
    // Edits that could not be written stay in the editor rather than make way for another note.
    if (!save_open_note()) {
        notify();
        return;
    }
    auto found = std::find_if(notes.begin(), notes.end(), [&](const store::Note& n) { return n.id == id; });
    if (found == notes.end()) return;
    open_note_id = id;
    opened_at = std::chrono::steady_clock::now();
    pasted_image_id.reset();
    ai_panel_open = false;
    editor_shown = true;
    note_tasks_shown = false;
    show_note_in_editor(found->title, found->body);
    view = View::Notes;
    request_note_analysis();
    notify();
}

void Tesmora::show_note_in_editor(const std::string& title, const std::string& body)
{
    loading_inputs = true;
    title_input->setText(QString::fromStdString(title));
    editor::as_body(body_editor).set_text(add_placeholder_lines(body));
    loading_inputs = false;
    analyse_editor_text();
}

std::string Tesmora::editor_body() const
{
    return editor::strip_placeholder_lines(editor::as_body(body_editor).text());
}

void Tesmora::on_editor_changed()
{
    dirty = true;
    analyse_editor_text();
    const uint64_t generation = ++edit_generation;
    // One timer per edit, none cancelled: each finds whether the typing went on.
    QTimer::singleShot(500, this, [weak = WeakView(this), generation]() {
        (void)update_view(weak, [generation](Tesmora& v) { v.autosave_if_unchanged(generation); });
    });
    notify();
}

bool Tesmora::save_open_note()
{
    if (!dirty) return true;
    if (!open_note_id) {
        dirty = false;
        return true;
    }
    // Read and written in one write transaction: another process's trash cannot come between.
    store::Note note;
    bool gone = false;
    // Where the note stood in the store before this write, which is where the list holds it unless
    // another connection moved it since the last reload.
    bool was_pinned = false;
    int64_t was_modified = 0;
    auto written = store.write_transaction([&]() -> Result<void> {
        auto loaded = store.get_note(*open_note_id);
        if (!loaded) return fail(loaded.error());
        // A note trashed or purged elsewhere meanwhile gets nothing written into it: a purged one
        // would otherwise take back the content that was deleted for good.
        if (!*loaded || (*loaded)->deleted || (*loaded)->purged) {
            gone = true;
            return {};
        }
        note = std::move(**loaded);
        was_pinned = note.pinned;
        was_modified = note.modified;
        note.title = title_input->text().toStdString();
        note.body = editor_body();
        return store.save_note(note);
    });
    if (written && gone) {
        dirty = false;
        return true;
    }
    if (!written) {
        const std::string& failure = written.error().message();
        // The edits stay in the editor and the note stays dirty; unless the user types again
        // first, the save is tried again a second later.
        show_toast(theme::tr_owned(fmt::format("Note non enregistrée : {}", failure),
                                   fmt::format("Note not saved: {}", failure)));
        const uint64_t generation = edit_generation;
        QTimer::singleShot(1000, this, [weak = WeakView(this), generation]() {
            (void)update_view(weak, [generation](Tesmora& v) { v.autosave_if_unchanged(generation); });
        });
        notify();
        return false;
    }
    dirty = false;
    // The note keeps its place in the list until the next reload; the hashtag counts follow its
    // text at once.
    auto listed = listed_note(note.id, was_pinned, was_modified);
    if (listed != notes.end()) {
        const std::vector<std::string>* tags = list_index_.tags(note.id);
        const std::vector<std::string> tags_before = tags ? *tags : std::vector<std::string>{};
        list_index_.replace_live(*listed, note);
        list_index_.record(note.id);
        *listed = note;
        // While the store is read away from the UI thread, the counts wait for the whole reading.
        // Sorting every hashtag again is worth it only when this note's hashtags changed.
        tags = list_index_.tags(note.id);
        if (!lists_loading_ && (!tags || *tags != tags_before)) *known_tags = list_index_.tag_counts();
    } else if (!lists_loading_) {
        auto tags = store.hashtag_counts();
        *known_tags = tags ? std::move(*tags) : std::vector<store::TagCount>{};
    }
    // data_version stays as the last reload saw it: this write does not move it, and a write by
    // another connection since then is still to be picked up by the tick.
    update_counters();
    announce_change();
    request_note_analysis();
    return true;
}

std::vector<store::Note>::iterator Tesmora::listed_note(const std::string& id, bool pinned, int64_t modified)
{
    // Comparing the ids of a hundred thousand notes costs a long note's autosave more than its
    // write: the note is looked for where it was found last, then by halving the list, which is in
    // the index's order except for the notes this view saved since the last reload.
    if (listed_hint_ < notes.size() && notes[listed_hint_].id == id)
        return notes.begin() + long(listed_hint_);
    store::Note probe;
    probe.id = id;
    probe.pinned = pinned;
    probe.modified = modified;
    std::size_t low = 0, high = notes.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (list_index_.comes_before(notes[middle], probe))
            low = middle + 1;
        else
            high = middle;
    }
    auto at = notes.begin() + long(low);
    if (at == notes.end() || at->id != id)
        at = std::find_if(notes.begin(), notes.end(), [&](const store::Note& n) { return n.id == id; });
    if (at != notes.end()) listed_hint_ = std::size_t(at - notes.begin());
    return at;
}

void Tesmora::new_note()
{
    if (!save_open_note()) {
        notify();
        return;
    }
    std::string folder, body;
    if (const std::string* path = list_filter.folder())
        folder = *path;
    else if (const std::string* tag = list_filter.hashtag())
        body = "\n\n#" + *tag;
    store::Note note = store::Note::create("", body, folder);
    // A note that could not be written is not opened: typing into it would be lost.
    if (!written(store.save_note(note))) {
        notify();
        return;
    }
    reload();
    open_note(note.id);
    render(); // only a shown editor takes the focus
    body_editor->setFocus();
}

} // namespace tesmora::ui::app
