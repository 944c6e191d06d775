// The open note: opening it into the title input and the body editor, noticing edits, saving it, and
// making a new one. The body goes into the editor with placeholder lines under its photos and comes
// back without them; every edit is analysed for the banners and the highlights. An edit is never
// lost: a save that fails leaves the note dirty with its text in the editor.
#include "ui/app/tesmora.h"

#include "analysis/line_merge.h"
#include "ui/app/weak_view.h"
#include "ui/body/body_editor.h"
#include "ui/body/image_lines.h"
#include "ui/jobs/note_writer.h"
#include "ui/lists/note_listing.h"
#include "ui/theme/error_words.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <utility>

#include <QFutureWatcher>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

namespace tesmora::ui::app {

namespace {

// After a write of the open note: what the inputs now stand on. A write that merged the stored
// note's changes into the editor's text brings them into the inputs, with whatever was typed while
// it ran; typing since over lines that the merge changed stays as typed, and its save merges it
// again with what is stored.
void take_written_text(Tesmora& v, const jobs::NoteWritten& written)
{
    const records::Note& note = written.note;
    if (!written.merged) {
        v.editing.editor_base_title = note.title;
        v.editing.editor_base_body = note.body;
        return;
    }
    const std::string title = v.inputs.title_input->text().toStdString();
    const std::string body = v.editor_body();
    const analysis::ValueMerge merged_title = analysis::merge_value(written.sent_title, title, note.title);
    const analysis::LineMerge merged_body = analysis::merge_lines(written.sent_body, body, note.body);
    if (merged_title.conflicted || merged_body.conflicted) {
        v.editing.editor_base_title = written.sent_title;
        v.editing.editor_base_body = written.sent_body;
        return;
    }
    v.editing.editor_base_title = note.title;
    v.editing.editor_base_body = note.body;
    if (merged_title.value != title || merged_body.text != body)
        v.show_merged_text(merged_title.value, merged_body.text, merged_body.ours_lines);
}

} // namespace

void Tesmora::open_note(const std::string& id)
{
    // Edits that could not be written stay in the editor rather than make way for another note.
    if (!save_open_note()) {
        notify();
        return;
    }
    if (!lists_.listed(id)) {
        // Written since the last reload, or beyond the head of the lists while the first reading
        // runs: the reload lists it, the head keeping the open note.
        const std::optional<std::string> was_open = std::exchange(editing.open_note_id, id);
        reload();
        if (!lists_.listed(id)) {
            editing.open_note_id = was_open;
            read_open_record();
            return;
        }
    }
    // The editor shows the note as it is stored now, which the lists may not have caught up with.
    auto stored = store.get_note(id);
    if (!stored || !*stored || (*stored)->deleted || (*stored)->purged) {
        if (!stored) show_error(stored.error());
        notify();
        return;
    }
    editing.open_note_id = id;
    open_record_ = std::move(**stored);
    editing.opened_at = std::chrono::steady_clock::now();
    shown.pasted_image_id.reset();
    ai.ai_panel_open = false;
    editing.editor_shown = true;
    editing.note_tasks_shown = false;
    show_note_in_editor(open_record_->title, open_record_->body);
    shown.view = lists::View::Notes;
    request_note_analysis();
    notify();
}

void Tesmora::show_note_in_editor(const std::string& title, const std::string& body)
{
    editing.editor_base_title = title;
    editing.editor_base_body = body;
    editing.loading_inputs = true;
    inputs.title_input->setText(QString::fromStdString(title));
    // setText leaves the cursor at the end, which scrolls a long title to its end: show its start.
    inputs.title_input->setCursorPosition(0);
    body::as_body(inputs.body_editor).set_text(add_placeholder_lines(body));
    editing.loading_inputs = false;
    analyse_editor_text();
}

std::string Tesmora::editor_body() const
{
    return body::strip_placeholder_lines(body::as_body(inputs.body_editor).text());
}

void Tesmora::on_editor_changed()
{
    editing.dirty = true;
    analyse_editor_text();
    const uint64_t generation = ++editing.edit_generation;
    // One timer per edit, none cancelled: each finds whether the typing went on.
    QTimer::singleShot(autosave_delay, this, [weak = WeakView(this), generation]() {
        update_view(weak, [generation](Tesmora& v) { v.autosave_if_unchanged(generation); });
    });
    notify();
}

bool Tesmora::save_open_note()
{
    // The autosave under way lands first: writes of one note never overtake each other.
    wait_for_note_write();
    if (!editing.dirty) return true;
    if (!editing.open_note_id) {
        editing.dirty = false;
        return true;
    }
    // Into files that no one else sees any more, a write would be lost without a sign.
    if (health.data_folder_gone)
        return take_note_written(fail(*health.data_folder_gone), editing.edit_generation);
    return take_note_written(write_note_text(store, open_note_text()), editing.edit_generation);
}

jobs::NoteText Tesmora::open_note_text() const
{
    return jobs::NoteText{editing.open_note_id.value_or(""),
                          inputs.title_input->text().toStdString(),
                          editor_body(),
                          editing.editor_base_title,
                          editing.editor_base_body,
                          theme::tr_owned(" (conflit)", " (conflict)")};
}

void Tesmora::start_note_write()
{
    if (!editing.dirty) return;
    if (!editing.open_note_id) {
        editing.dirty = false;
        return;
    }
    if (health.data_folder_gone) {
        // The failure is said in the toast and the write planned again, there as for any write.
        (void)take_note_written(fail(*health.data_folder_gone), editing.edit_generation);
        return;
    }
    // One write at a time; the typing paused again meanwhile, so another follows it.
    if (note_write_) {
        note_write_->again = true;
        return;
    }
    if (!note_writer_) {
        note_writer_ = std::make_unique<jobs::NoteWriter>(store.dir());
        // A child of the view: a write that ends after the view is gone reaches nothing.
        note_write_watcher_ = new QFutureWatcher<void>(this);
        connect(note_write_watcher_, &QFutureWatcher<void>::finished, this, [weak = WeakView(this)]() {
            update_view(weak, [](Tesmora& v) {
                // A save that waited for the write has taken it in already.
                if (!v.note_write_ || !v.note_write_->write.done.isFinished()) return;
                v.finish_note_write(v.note_write_->number);
                v.notify();
            });
        });
    }
    const uint64_t number = ++note_writes_started_;
    note_write_ = std::make_unique<jobs::PendingNoteWrite>(jobs::PendingNoteWrite{
        number, editing.edit_generation, note_writer_->write(open_note_text()), false});
    note_write_watcher_->setFuture(note_write_->write.done);
}

void Tesmora::finish_note_write(uint64_t number)
{
    // Already taken in by a save that waited for it.
    if (!note_write_ || note_write_->number != number) return;
    const std::unique_ptr<jobs::PendingNoteWrite> pending = std::move(note_write_);
    pending->write.done.waitForFinished();
    const bool written = take_note_written(std::move(**pending->write.outcome), pending->generation);
    // A failed write has planned its own retry.
    if (written && pending->again) start_note_write();
}

void Tesmora::wait_for_note_write()
{
    if (note_write_) finish_note_write(note_write_->number);
}

bool Tesmora::note_write_finished() const
{
    return !note_write_ || note_write_->write.done.isFinished();
}

bool Tesmora::take_note_written(Result<jobs::NoteWritten> written, uint64_t generation)
{
    // Edits made while the write ran are not in it: the note stays dirty for them.
    const bool typed_since = generation != editing.edit_generation;
    if (written && written->gone) {
        if (!typed_since) editing.dirty = false;
        editing.save_failure.reset();
        return true;
    }
    if (!written) {
        const std::string failure = theme::error_words(written.error());
        editing.save_failure = failure;
        // The edits stay in the editor and the note stays dirty; unless the user types again
        // first, the save is tried again a second later.
        show_toast(theme::tr_owned(fmt::format("Note non enregistrée : {}", failure),
                                   fmt::format("Note not saved: {}", failure)));
        const uint64_t retried = editing.edit_generation;
        QTimer::singleShot(1000, this, [weak = WeakView(this), retried]() {
            update_view(weak, [retried](Tesmora& v) { v.autosave_if_unchanged(retried); });
        });
        notify();
        return false;
    }
    if (!typed_since) editing.dirty = false;
    editing.save_failure.reset();
    // The typing now lives in a note of its own: the editor goes on in it.
    if (written->recovered_from && editing.open_note_id == written->recovered_from)
        editing.open_note_id = written->note.id;
    take_written_text(*this, *written);
    const records::Note& note = written->note;
    if (editing.open_note_id == note.id) open_record_ = note;
    // The note keeps its place in the list until the next reload; the hashtag counts follow its
    // text at once.
    lists_.take_written(note, written->was_pinned, written->was_modified, written->rev);
    // data_version stays as the last reload saw it: a write by another connection since then is
    // still to be picked up by the tick.
    std::vector<std::string> said;
    if (written->restored)
        said.push_back(theme::tr_owned(
            "Note remise hors de la corbeille : elle y avait été mise ailleurs pendant que tu écrivais",
            "Note taken back out of the trash: it was moved there elsewhere while you were writing"));
    if (written->recovered_from)
        said.push_back(theme::tr_owned(
            "Note supprimée définitivement ailleurs pendant que tu écrivais : ton texte est gardé dans "
            "une nouvelle note",
            "Note deleted for good elsewhere while you were writing: your text is kept in a new note"));
    if (written->conflict_copy) {
        const std::string& copy = written->conflict_copy->title;
        said.push_back(theme::tr_owned(
            fmt::format("Note modifiée ailleurs aux mêmes lignes : l'autre version est dans « {} »", copy),
            fmt::format("Note changed elsewhere on the same lines: the other version is in “{}”", copy)));
    }
    if (!said.empty()) {
        show_toast(fmt::format("{}", fmt::join(said, ". ")));
        // Back among the notes, or a copy that is a note of its own: the lists read them.
        reload();
    }
    update_counters();
    announce_change();
    request_note_analysis();
    return true;
}

void Tesmora::new_note()
{
    if (!save_open_note()) {
        notify();
        return;
    }
    if (health.data_folder_gone) {
        show_toast(*health.data_folder_gone);
        notify();
        return;
    }
    std::string folder, body;
    if (const std::string* path = shown.list_filter.folder())
        folder = *path;
    else if (const std::string* tag = shown.list_filter.hashtag())
        body = "\n\n#" + *tag;
    records::Note note = records::Note::create("", body, folder);
    // A note that could not be written is not opened: typing into it would be lost.
    if (!written(store.save_note(note))) {
        notify();
        return;
    }
    reload();
    open_note(note.id);
    render(); // only a shown editor takes the focus
    inputs.body_editor->setFocus();
}

} // namespace tesmora::ui::app
