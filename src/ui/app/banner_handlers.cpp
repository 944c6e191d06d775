// The answers to the suggestion banners: draw on the pasted picture or not, hide a password or
// declare it not secret, turn a list into tasks, split a note by topic. What the user answers is
// written before anything shows it as done, and a write that fails says so and changes nothing on
// screen.
#include "ui/app/tesmora.h"

#include "analysis/bullets.h"
#include "analysis/folders.h"
#include "analysis/topics.h"
#include "analysis/unicode.h"
#include "secrets/digest.h"
#include "ui/body/body_editor.h"
#include "ui/theme/error_words.h"
#include "ui/theme/language.h"

#include <QPlainTextEdit>
#include <QTextDocument>

#include <fmt/format.h>

#include <algorithm>

namespace tesmora::ui::app {

using theme::tr_owned;

namespace {

void remove_all(std::vector<std::string>& list, const std::string& digest)
{
    list.erase(std::remove(list.begin(), list.end(), digest), list.end());
}

// The lines of the ranges joined with "\n", in order, trimmed: the body that keeps those parts.
std::string kept_lines(std::string_view body, const std::vector<analysis::LineRange>& ranges)
{
    std::string kept;
    std::size_t number = 0;
    bool first = true;
    analysis::for_each_line(body, [&](const analysis::Line& line) {
        const bool inside = std::any_of(ranges.begin(), ranges.end(), [&](const analysis::LineRange& range) {
            return number >= range.first && number < range.end;
        });
        if (inside) {
            if (!first) kept.push_back('\n');
            kept.append(line.text);
            first = false;
        }
        ++number;
    });
    return std::string(analysis::trim(kept));
}

} // namespace

void Tesmora::on_dismiss_image_banner()
{
    shown.pasted_image_id.reset();
    notify();
}

void Tesmora::on_password_banner_yes(const std::string& value)
{
    answer_password_banner(value, true);
}

void Tesmora::on_password_banner_no(const std::string& value)
{
    answer_password_banner(value, false);
}

void Tesmora::answer_password_banner(const std::string& value, bool hide)
{
    // The answer is written into the stored note: the typing in the editor goes first, or it would
    // be left behind the answer.
    if (!save_open_note() || !editing.open_note_id) {
        notify();
        return;
    }
    const std::string id = *editing.open_note_id;
    const std::string digest = secrets::short_digest(value);
    bool written = false;
    auto answered = store.write_transaction([&]() -> Result<void> {
        auto loaded = store.get_note(id);
        if (!loaded) return fail(std::move(loaded.error()));
        if (!*loaded || (*loaded)->deleted || (*loaded)->purged) return {};
        records::Note note = std::move(**loaded);
        remove_all(note.secrets.yes, digest);
        remove_all(note.secrets.no, digest);
        (hide ? note.secrets.yes : note.secrets.no).push_back(digest);
        if (auto saved = store.save_note(note); !saved) return fail(std::move(saved.error()));
        written = true;
        return {};
    });
    if (!answered) {
        // The note keeps its old marks: nothing shows the value as hidden while the store says not.
        const std::string reason = theme::error_words(answered.error());
        show_toast(tr_owned(fmt::format("Réponse non enregistrée : {}", reason),
                            fmt::format("Answer not saved: {}", reason)));
        notify();
        return;
    }
    if (written) {
        reload_note(id);
        announce_change();
    }
    analyse_editor_text();
    notify();
}

void Tesmora::on_dismiss_bullets_banner(const std::string& note_id, std::size_t first_line)
{
    dismissals.dismissed_bullets.emplace(note_id, first_line);
    notify();
}

void Tesmora::on_bullets_to_tasks(std::size_t first_line, std::size_t)
{
    // The banner was drawn from an earlier text: the list is converted only while a run still starts
    // on that line, and as far as it reaches now.
    const std::string body = editor_body();
    const auto runs = analysis::bullet_runs(body);
    const auto run = std::find_if(runs.begin(), runs.end(), [first_line](const analysis::LineRange& r) {
        return r.first == first_line;
    });
    if (run == runs.end()) {
        notify();
        return;
    }
    set_editor_body(analysis::bullets_to_tasks(body, *run));
    // A failed save has shown why and kept the edit in the editor, to be written again.
    if (!editing.dirty) show_toast(tr_owned("Transformé en tâches", "Turned into tasks"));
    notify();
}

void Tesmora::on_dismiss_split_banner(const std::string& note_id)
{
    dismissals.dismissed_splits.insert(note_id);
    notify();
}

void Tesmora::on_split_topics()
{
    if (!editing.editor_analysis.topics) return;
    const std::vector<analysis::TopicSegment> segments = *editing.editor_analysis.topics;
    if (!save_open_note() || !editing.open_note_id) {
        notify();
        return;
    }
    if (!lists_.listed(*editing.open_note_id) || !open_stored_note() || segments.empty()) return;
    // A copy: the writes and the reload below read the stored note again.
    const records::Note source = *open_stored_note();
    const std::string body = editor_body();
    const auto votes = lists::folder_tag_entries(lists_.notes(), source.id);

    // Every new note is written before the open note lets its part go: a part whose note could not
    // be written stays where it was.
    std::vector<analysis::LineRange> kept{{segments.front().first_line, segments.front().end_line}};
    std::vector<std::string> parts;
    std::optional<std::string> failure;
    std::size_t failed = 0;
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const analysis::TopicSegment& segment = segments[i];
        const analysis::LineRange range{segment.first_line, segment.end_line};
        records::Note part =
            records::Note::create(segment.title, analysis::lines_text(body, range),
                                  analysis::suggest_folder(votes, segment.tags).value_or(source.folder));
        part.secrets = source.secrets;
        if (auto saved = store.save_note(part); !saved) {
            if (!failure) failure = theme::error_words(saved.error());
            ++failed;
            kept.push_back(range);
            continue;
        }
        parts.push_back(part.id);
    }
    const std::size_t created = parts.size();
    if (created > 0) {
        dismissals.dismissed_splits.insert(source.id);
        set_editor_body(kept_lines(body, kept));
        body::BodyEditor& editor = body::as_body(inputs.body_editor);
        editing.split_step = EditingState::SplitStep{source.id, std::move(parts),
                                                     editor.document()->availableUndoSteps(), editor.text()};
        reload();
        announce_change();
    }
    if (failure) {
        show_toast(tr_owned(
            fmt::format("{} nouvelle(s) note(s) créée(s) et classée(s), {} non créée(s) : {}", created,
                        failed, *failure),
            fmt::format("{} new note(s) created and filed, {} not created: {}", created, failed, *failure)));
    } else if (!editing.dirty) {
        show_toast(tr_owned(fmt::format("{} nouvelle(s) note(s) créée(s) et classée(s)", created),
                            fmt::format("{} new note(s) created and filed", created)));
    }
    notify();
}

void Tesmora::follow_split_step()
{
    EditingState::SplitStep& step = *editing.split_step;
    const QTextDocument* document = inputs.body_editor->document();
    // Another note in the editor, or its history emptied: the step can no longer come back.
    if (editing.open_note_id != step.note_id) {
        editing.split_step.reset();
        return;
    }
    const int undo_steps = document->availableUndoSteps();
    const bool can_redo = document->availableRedoSteps() > 0;
    if (!step.undone) {
        if (undo_steps >= step.undo_steps) return;
        if (!can_redo) {
            editing.split_step.reset();
            return;
        }
        // The long note has its parts back: their own notes go, as the split never happened.
        std::size_t moved = 0;
        for (const std::string& id : step.parts)
            moved += store.trash_note(id).has_value();
        step.undone = true;
        reload();
        announce_change();
        show_toast(tr_owned(fmt::format("Séparation annulée : {} note(s) mise(s) à la corbeille", moved),
                            fmt::format("Split undone: {} note(s) moved to trash", moved)));
        notify();
        return;
    }
    if (undo_steps >= step.undo_steps && body::as_body(inputs.body_editor).text() == step.text_after) {
        std::size_t restored = 0;
        for (const std::string& id : step.parts)
            restored += store.restore_note(id).has_value();
        step.undone = false;
        reload();
        announce_change();
        show_toast(tr_owned(fmt::format("Séparation refaite : {} note(s) rétablie(s)", restored),
                            fmt::format("Split redone: {} note(s) restored", restored)));
        notify();
    } else if (!can_redo) {
        // Typed over after the undo: the split cannot be redone, its notes stay in the trash.
        editing.split_step.reset();
    }
}

} // namespace tesmora::ui::app
