/*
 * Lists, ticks and appends checkbox lines in the text of notes. A task is addressed by its note's
 * id and its line number in the stored body: the listing gives out that pair and the ticking takes
 * it back, so an edit that adds or removes lines above a task changes its address. The listing
 * shows masked text, while the two changes work on the stored body and write the whole note back.
 */
#include "mcp/task_tools.h"

#include "analysis/tasks.h"
#include "analysis/unicode.h"
#include "mcp/live_note.h"
#include "mcp/note_summary.h"
#include "mcp/tasks_note.h"
#include "mcp/tool_args.h"
#include "secrets/redact.h"
#include "store/store.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace tesmora::mcp {
namespace {

// `title` and the task's text must arrive already masked: they are copied as they are.
Json task_entry(const records::Note& note, const std::string& title, const analysis::TaskLine& task)
{
    Json entry = Json::object();
    entry["note_id"] = note.id;
    entry["note"] = title;
    entry["ligne"] = task.line;
    entry["texte"] = task.text;
    entry["faite"] = task.done;
    return entry;
}

} // namespace

Result<Json> lister_taches(store::Store& store, ToolArgs& args)
{
    const bool include_done = args.boolean("inclure_faites").value_or(false);
    std::optional<std::string> tag;
    if (auto given = args.text("hashtag")) tag = hashtag_filter(*given);

    // Only the notes that hold a checkbox (and the hashtag) are copied out of the store: most do
    // not, and masking never makes one.
    store::LiveNoteQuery query;
    // A coarse filter: "[ ]" in the middle of a sentence passes too, and the parsing of task lines
    // below decides.
    query.keep = [&tag](std::string_view, std::string_view body) {
        const bool checkbox = body.find("[ ]") != std::string_view::npos ||
                              body.find("[x]") != std::string_view::npos ||
                              body.find("[X]") != std::string_view::npos;
        return checkbox && (!tag || body_has_hashtag(body, *tag));
    };
    auto notes = store.find_live_notes(query);
    if (!notes) return std::unexpected(notes.error());
    Json list = Json::array();
    for (const auto& note : *notes) {
        // Masking replaces values inside one line, so the line numbers stay those of the stored body.
        const auto tasks = secrets::masked_task_lines(note.body, note.secrets.yes);
        // Skips a note with no task to show, such as one whose tasks are all done, before its
        // title is worked out.
        if (std::none_of(tasks.begin(), tasks.end(),
                         [&](const auto& t) { return include_done || !t.done; })) {
            continue;
        }
        const std::string title = secrets::redacted_display_title(note);
        for (const auto& task : tasks) {
            if (task.done && !include_done) continue;
            list.push_back(task_entry(note, title, task));
        }
    }
    return list;
}

Result<Json> cocher_tache(store::Store& store, ToolArgs& args)
{
    auto note = load_live_note(store, args.text_or_empty("note_id"));
    if (!note) return std::unexpected(note.error());
    // An absent or unusable line number becomes 2^64 - 1, which matches no task and so ends in the
    // error below.
    const uint64_t line = args.whole_number("ligne").value_or(std::numeric_limits<uint64_t>::max());
    const auto tasks = analysis::task_lines(note->body);
    if (std::none_of(tasks.begin(), tasks.end(), [&](const auto& t) { return t.line == line; })) {
        return fail("pas de tâche à la ligne " + std::to_string(line));
    }
    // Without "faite" the task is ticked; false opens it again.
    const bool done = args.boolean("faite").value_or(true);
    note->body =
        analysis::set_task_line_state(note->body, static_cast<std::size_t>(line),
                                      done ? analysis::TaskLineMode::Done : analysis::TaskLineMode::Open);
    if (auto saved = store.save_note(*note); !saved) return std::unexpected(saved.error());
    return Json{{"ok", true}};
}

Result<Json> ajouter_tache(store::Store& store, ToolArgs& args)
{
    // An id that cannot be loaded is an error and never falls back to the tasks note; only an
    // absent id, or one that is not a string, leads there.
    Result<records::Note> note = [&]() -> Result<records::Note> {
        if (auto id = args.text("note_id")) return load_live_note(store, *id);
        return find_or_create_tasks_note(store);
    }();
    if (!note) return std::unexpected(note.error());
    // The task needs a line of its own: "abc" becomes "abc\n- [ ] text", while an empty body gets
    // no blank first line.
    if (!note->body.empty() && !note->body.ends_with('\n')) note->body.push_back('\n');
    note->body += "- [ ] ";
    note->body += analysis::trim(args.take_text("texte").value_or(""));
    // Checked after the append, so that the size measured is the one that would be written.
    if (auto fits = check_note_size(*note); !fits) return std::unexpected(fits.error());
    move_modified_forward(*note);
    if (auto written = store.put_note(*note); !written) return std::unexpected(written.error());
    Json result = Json::object();
    result["note_id"] = note->id;
    result["ok"] = true;
    return result;
}

} // namespace tesmora::mcp
