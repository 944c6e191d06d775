// The open note: opening it into the title input and the body editor, noticing edits, saving it, and
// making a new one. The notes workspace adds to these (placeholder lines under photos, the analysis
// for its banners and highlights, the AI requests); the shell needs them as they are here.
#include "ui/app/tesmora.h"

#include "ui/app/weak_view.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace tesmora::ui::app {

void Tesmora::open_note(const std::string& id)
{
    save_open_note();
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
    notify();
}

void Tesmora::show_note_in_editor(const std::string& title, const std::string& body)
{
    loading_inputs = true;
    title_input->setText(QString::fromStdString(title));
    body_editor->setPlainText(QString::fromStdString(body));
    loading_inputs = false;
}

std::string Tesmora::editor_body() const
{
    return body_editor->toPlainText().toStdString();
}

void Tesmora::on_editor_changed()
{
    dirty = true;
    const uint64_t generation = ++edit_generation;
    // One timer per edit, none cancelled: each finds whether the typing went on.
    QTimer::singleShot(500, this, [weak = WeakView(this), generation]() {
        (void)update_view(weak, [generation](Tesmora& v) { v.autosave_if_unchanged(generation); });
    });
    notify();
}

void Tesmora::save_open_note()
{
    if (!dirty) return;
    dirty = false;
    if (!open_note_id) return;
    auto loaded = store.get_note(*open_note_id);
    if (!loaded || !*loaded) return;
    store::Note note = std::move(**loaded);
    note.title = title_input->text().toStdString();
    note.body = editor_body();
    (void)store.save_note(note);
    for (auto& entry : notes) {
        if (entry.id == note.id) {
            entry = note;
            break;
        }
    }
    auto tags = store.hashtag_counts();
    *known_tags = tags ? std::move(*tags) : std::vector<store::TagCount>{};
    data_version = store.data_version();
    update_counters();
    announce_change();
}

void Tesmora::new_note()
{
    save_open_note();
    std::string folder, body;
    if (const std::string* path = list_filter.folder())
        folder = *path;
    else if (const std::string* tag = list_filter.hashtag())
        body = "\n\n#" + *tag;
    store::Note note = store::Note::create("", body, folder);
    (void)store.save_note(note);
    reload();
    open_note(note.id);
    body_editor->setFocus();
}

} // namespace tesmora::ui::app
