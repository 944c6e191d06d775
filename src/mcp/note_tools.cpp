/*
 * Carries out the tools over whole notes: each reads its arguments from ToolArgs, calls the store
 * and returns JSON, or passes the store's error on unchanged. Listing and searching answer with
 * summaries, reading with the full body, and the writing tools with a short acknowledgement.
 * Passwords are masked on the way out unless lire_note is asked to reveal them, and modifier_note
 * puts them back where a masked text returns. Both tools that write a title or body check the size
 * just before the store call, so a note that is too large is never written.
 */
#include "mcp/note_tools.h"

#include "analysis/hashtags.h"
#include "mcp/live_note.h"
#include "mcp/note_summary.h"
#include "mcp/search_cache.h"
#include "mcp/tasks_note.h"
#include "mcp/timestamp.h"
#include "mcp/tool_args.h"
#include "secrets/redact.h"
#include "secrets/restore.h"
#include "store/store.h"

#include <algorithm>
#include <limits>

namespace tesmora::mcp {
namespace {

constexpr uint64_t default_list_limit = 50;
constexpr uint64_t default_search_limit = 30;

std::size_t search_limit(ToolArgs& args)
{
    const uint64_t limit = args.whole_number("limite").value_or(default_search_limit);
    // The limit is read as 64 bits; where size_t is narrower, a huge value is held at its maximum
    // instead of wrapping to a small one.
    return static_cast<std::size_t>(std::min<uint64_t>(limit, std::numeric_limits<std::size_t>::max()));
}

Json id_ok(const std::string& id)
{
    Json result = Json::object();
    result["id"] = id;
    result["ok"] = true;
    return result;
}

} // namespace

Result<Json> lister_notes(store::Store& store, ToolArgs& args)
{
    const auto folder = args.text("dossier");
    std::optional<std::string> tag;
    if (auto given = args.text("hashtag")) tag = hashtag_filter(*given);
    const uint64_t limit = args.whole_number("limite").value_or(default_list_limit);
    // No note has an empty hashtag.
    if (tag && tag->empty()) return Json::array();

    // The folder, the order and the limit are the store's to apply; a hashtag is looked for where
    // the search index says the body holds "#" and the tag.
    store::LiveNoteQuery query;
    query.folder = folder;
    query.limit =
        static_cast<std::size_t>(std::min<uint64_t>(limit, std::numeric_limits<std::size_t>::max()));
    if (tag) {
        query.body_text = "#" + *tag;
        // The text search alone would also accept "#projet" for the tag "pro"; this test on the
        // body's own hashtags decides. It holds `tag` by reference, so the query must not outlive
        // this call.
        query.keep = [&tag](std::string_view, std::string_view body) { return body_has_hashtag(body, *tag); };
    }
    auto notes = store.find_live_notes(query);
    if (!notes) return std::unexpected(notes.error());
    Json list = Json::array();
    for (const auto& note : *notes)
        list.push_back(note_summary_json(note));
    return list;
}

Result<Json> chercher_notes(store::Store& store, ToolArgs& args)
{
    // Matched on the texts as the tools show them: a client adding one character at a time to a
    // label would otherwise learn a confirmed password from which of its queries find the note.
    auto notes = store.search_notes(args.text_or_empty("requete"), search_limit(args), secrets::redact_text);
    if (!notes) return std::unexpected(notes.error());
    Json list = Json::array();
    for (const auto& note : *notes)
        list.push_back(note_summary_json(note));
    return list;
}

// Gives the text of the same list without building it as one JSON value. The store gets a memory
// of this query and returns each row either with its note, when a summary has to be made, or
// without it, when the cached summary still serves. The limit is not part of the memory's key, so
// searches that differ only in their limit share one memory.
Result<std::string> chercher_notes_text(store::Store& store, SearchCache& cache, ToolArgs& args)
{
    const std::string query = args.text_or_empty("requete");
    // The notes found again unchanged are neither tested again nor copied out of their rows.
    auto found = store.search_note_rows(query, search_limit(args), secrets::redact_text,
                                        cache.memory_of("chercher_notes " + query));
    if (!found) return std::unexpected(found.error());
    std::vector<const std::string*> summaries;
    summaries.reserve(found->size());
    for (const auto& f : *found) {
        // The pointers are read only after the loop, so a summary must stay where it is while
        // later ones are kept. The cache drops summaries in memory_of, before the search, and not
        // in between.
        summaries.push_back(f.note
                                ? &cache.keep(f.rowid, f.rev, pretty_json_element(note_summary_json(*f.note)))
                                : &cache.text(f.rowid));
    }
    return pretty_json_list(summaries);
}

Result<Json> lire_note(store::Store& store, ToolArgs& args)
{
    auto note = load_live_note(store, args.text_or_empty("id"));
    if (!note) return std::unexpected(note.error());
    // Masked unless the caller asks otherwise: an absent argument counts as false.
    const bool reveal = args.boolean("reveal_secrets").value_or(false);
    Json result = Json::object();
    result["id"] = note->id;
    result["titre"] = reveal ? note->title : secrets::redacted_title(*note);
    result["dossier"] = note->folder;
    result["corps"] = reveal ? note->body : secrets::redact_note_body(*note);
    Json tags = Json::array();
    for (auto& tag : analysis::note_hashtags(note->body))
        tags.push_back(std::move(tag));
    result["hashtags"] = std::move(tags);
    result["modifiee"] = timestamp_text(note->modified);
    return result;
}

Result<Json> creer_note(store::Store& store, ToolArgs& args)
{
    // A missing title, body or folder becomes an empty text, not an error.
    auto note = records::Note::create(args.take_text("titre").value_or(""),
                                      args.take_text("corps").value_or(""), args.text_or_empty("dossier"));
    if (auto fits = check_note_size(note); !fits) return std::unexpected(fits.error());
    move_modified_forward(note);
    if (auto written = store.put_note(note); !written) return std::unexpected(written.error());
    return id_ok(note.id);
}

// Changes a copy of the note and saves it once at the end, so an error in any step leaves the
// stored note as it was. Arguments that are absent leave their field alone.
Result<Json> modifier_note(store::Store& store, ToolArgs& args)
{
    auto note = load_live_note(store, args.text_or_empty("id"));
    if (!note) return std::unexpected(note.error());
    // A title or body read through lire_note carries masks where the passwords were: they stay.
    if (auto title = args.take_text("titre")) {
        auto restored = secrets::restore_masked_title(*note, std::move(*title));
        if (!restored) return std::unexpected(restored.error());
        note->title = std::move(*restored);
    }
    if (auto body = args.take_text("corps")) {
        // Must run while the note still has its old body, which is where the masked passwords are
        // found.
        auto restored = secrets::restore_masked_passwords(*note, std::move(*body));
        if (!restored) return std::unexpected(restored.error());
        note->body = std::move(*restored);
    }
    if (auto folder = args.text("dossier")) note->folder = std::move(*folder);
    // Comes after the replacement, so both can be given in one call: "corps" a and "ajouter" b
    // give a, a line break, b. An empty body, or one that already ends in a line break, gets no
    // extra one.
    if (auto appended = args.take_text("ajouter")) {
        if (!note->body.empty() && !note->body.ends_with('\n')) note->body.push_back('\n');
        note->body += *appended;
    }
    // Measured after the append, so that the limit covers the final text.
    if (auto fits = check_note_size(*note); !fits) return std::unexpected(fits.error());
    if (auto saved = store.save_note(*note); !saved) return std::unexpected(saved.error());
    return id_ok(note->id);
}

Result<Json> supprimer_note(store::Store& store, ToolArgs& args)
{
    if (auto trashed = store.trash_note(args.text_or_empty("id")); !trashed) {
        return std::unexpected(trashed.error());
    }
    return Json{{"ok", true}};
}

} // namespace tesmora::mcp
