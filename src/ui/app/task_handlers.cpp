// The task-line edits of the root view: ticking one task line, marking a note's tasks done and
// adding a task to the tasks note. A change to the open note goes through the editor's text, with
// the typing not yet saved, and is saved at once; a change to another note is made on the stored
// note. Line numbers read from the lists are found again in the editor's text, which may have moved
// on since the lists were read.
#include "ui/app/tesmora.h"

#include "analysis/tasks.h"
#include "mcp/tasks_note.h"
#include "ui/tasks/task_lists.h"
#include "ui/theme/error_words.h"
#include "ui/theme/language.h"

#include <QLineEdit>

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>

namespace tesmora::ui::app {

namespace {

// Why a change to a body did not reach the store.
struct ChangeFailure
{
    std::string message;
    // The open note's save failed: it has shown its own message and kept the edit in the editor.
    bool shown = false;
};

// Rewrites the body of note `id` with `change`; nothing when it was saved.
template <typename F> std::optional<ChangeFailure> change_body(Tesmora& v, const std::string& id, F&& change)
{
    if (v.editing.open_note_id && *v.editing.open_note_id == id) {
        v.set_editor_body(change(v.editor_body()));
        if (v.editing.dirty) return ChangeFailure{"", true};
        return std::nullopt;
    }
    std::optional<ChangeFailure> gone;
    auto saved = v.store.write_transaction([&]() -> Result<void> {
        auto loaded = v.store.get_note(id);
        if (!loaded) return fail(loaded.error());
        // A note trashed or purged meanwhile is not written again from here.
        if (!*loaded || (*loaded)->deleted || (*loaded)->purged) {
            gone = ChangeFailure{std::string(theme::tr("note introuvable", "note not found"))};
            return {};
        }
        records::Note note = std::move(**loaded);
        note.body = change(note.body);
        return v.store.save_note(note);
    });
    if (!saved) return ChangeFailure{theme::error_words(saved.error())};
    if (gone) return gone;
    v.announce_change();
    return std::nullopt;
}

} // namespace

void Tesmora::toggle_task(const std::string& note_id, std::size_t line)
{
    const auto failure = change_body(
        *this, note_id, [line](const std::string& body) { return analysis::toggle_task_line(body, line); });
    if (failure && !failure->shown) show_toast(failure->message);
    reload_note(note_id);
    notify();
}

void Tesmora::mark_all_tasks_done(const std::string& note_id)
{
    const auto failure =
        change_body(*this, note_id, [](const std::string& body) { return tasks::check_all_tasks(body); });
    if (!failure) {
        show_toast(theme::tr_owned("Toutes les tâches sont faites", "All tasks done"));
    } else if (!failure->shown) {
        show_toast(theme::tr_owned(fmt::format("Tâches non marquées : {}", failure->message),
                                   fmt::format("Tasks not marked: {}", failure->message)));
    }
    reload_note(note_id);
    notify();
}

bool Tesmora::add_task(const std::string& text)
{
    // The tasks note may be the open one: what was typed in it is written before the task is added.
    if (!save_open_note()) return false;
    records::Note note;
    auto saved = store.write_transaction([&]() -> Result<void> {
        auto found = mcp::find_or_create_tasks_note(store);
        if (!found) return fail(found.error());
        note = std::move(*found);
        if (!note.body.empty() && note.body.back() != '\n') note.body += '\n';
        note.body += fmt::format("- [ ] {}", text);
        return store.save_note(note);
    });
    if (!note.id.empty()) reload_note(note.id);
    if (!saved) {
        const std::string reason = theme::error_words(saved.error());
        show_toast(theme::tr_owned(fmt::format("Tâche non ajoutée : {}", reason),
                                   fmt::format("Task not added: {}", reason)));
        return false;
    }
    if (editing.open_note_id && *editing.open_note_id == note.id) follow_stored_text(note.title, note.body);
    announce_change();
    return true;
}

void Tesmora::on_toggle_task(const std::string& note_id, std::size_t line)
{
    // The line was read from the listed task lines. The open note's editor may hold typing that
    // moved its lines since: the task is found again there by its text, or nothing is ticked.
    if (editing.open_note_id && *editing.open_note_id == note_id) {
        if (const records::ListedNote* note = lists_.listed(note_id)) {
            const records::Note* stored = open_stored_note();
            const auto found = tasks::find_task_line_again(
                note->tasks, line, editor_body(), stored ? stored->secrets.yes : std::vector<std::string>{});
            if (!found) {
                notify();
                return;
            }
            line = *found;
        }
    }
    toggle_task(note_id, line);
}

void Tesmora::on_toggle_note_task(std::size_t line)
{
    // The editor's own list reads the editor's text, so its line numbers are already right.
    if (editing.open_note_id) toggle_task(*editing.open_note_id, line);
}

void Tesmora::on_mark_all_done(const std::string& note_id)
{
    mark_all_tasks_done(note_id);
}

void Tesmora::on_new_task_input()
{
    const QString text = inputs.new_task_input->text().trimmed();
    if (text.isEmpty()) return;
    // The typed task stays in the input until it is stored.
    if (add_task(text.toStdString())) inputs.new_task_input->clear();
    notify();
}

} // namespace tesmora::ui::app
