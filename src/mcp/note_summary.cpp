/*
 * Turns a note into the summary that the list and search tools return, and gives the two halves of
 * a hashtag filter: hashtag_filter brings what the caller typed into the form that
 * body_has_hashtag compares.
 */
#include "mcp/note_summary.h"

#include "analysis/hashtags.h"
#include "analysis/unicode.h"
#include "mcp/timestamp.h"
#include "records/records.h"
#include "secrets/redact.h"

#include <algorithm>

namespace tesmora::mcp {
namespace {

constexpr std::size_t preview_chars = 160;

Json hashtag_list(const records::Note& note)
{
    // Starts as an array so that a note without hashtags shows [] and not null.
    Json tags = Json::array();
    for (auto& tag : analysis::note_hashtags(note.body))
        tags.push_back(std::move(tag));
    return tags;
}

} // namespace

std::string note_preview(const records::Note& note)
{
    return secrets::redacted_preview(note, preview_chars);
}

Json note_summary_json(const records::Note& note)
{
    // The keys are written out in the order of these assignments, so moving one changes what
    // clients see.
    Json summary = Json::object();
    summary["id"] = note.id;
    summary["titre"] = secrets::redacted_display_title(note);
    summary["dossier"] = note.folder;
    summary["hashtags"] = hashtag_list(note);
    summary["epinglee"] = note.pinned;
    summary["modifiee"] = timestamp_text(note.modified);
    summary["cree"] = timestamp_text(note.created);
    summary["apercu"] = note_preview(note);
    return summary;
}

std::string hashtag_filter(std::string_view text)
{
    // "##Projet" becomes "projet", and "#" alone becomes empty.
    while (text.starts_with('#'))
        text.remove_prefix(1);
    return analysis::to_lower(text);
}

bool body_has_hashtag(std::string_view body, std::string_view tag)
{
    const auto tags = analysis::note_hashtags(body);
    // Whole tags are compared: "pro" does not match a body whose only tag is "projet".
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

} // namespace tesmora::mcp
