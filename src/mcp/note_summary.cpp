#include "mcp/note_summary.h"

#include "analysis/hashtags.h"
#include "analysis/unicode.h"
#include "mcp/timestamp.h"
#include "secrets/redact.h"
#include "store/records.h"

#include <algorithm>

namespace tesmora::mcp {
namespace {

constexpr std::size_t preview_chars = 160;

Json hashtag_list(const store::Note& note)
{
    Json tags = Json::array();
    for (auto& tag : analysis::note_hashtags(note.body))
        tags.push_back(std::move(tag));
    return tags;
}

} // namespace

std::string redacted_display_title(const store::Note& note)
{
    if (note.secrets.yes.empty()) return store::Note::display_title(note);
    store::Note shown;
    shown.title = note.title;
    shown.body = secrets::redact_note_body(note);
    return store::Note::display_title(shown);
}

std::string note_preview(const store::Note& note)
{
    const std::string body = secrets::redact_note_body(note);
    std::string preview;
    std::size_t chars = 0;
    bool pending_space = false;
    for (std::size_t pos = 0; pos < body.size() && chars < preview_chars;) {
        auto c = analysis::decode_at(body, pos);
        if (analysis::is_white_space(c.cp)) {
            pending_space = !preview.empty();
        } else {
            if (pending_space) {
                preview.push_back(' ');
                pending_space = false;
                if (++chars == preview_chars) break;
            }
            preview.append(body, pos, c.len);
            ++chars;
        }
        pos += c.len;
    }
    return preview;
}

Json note_summary_json(const store::Note& note)
{
    Json summary = Json::object();
    summary["id"] = note.id;
    summary["titre"] = redacted_display_title(note);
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
    while (text.starts_with('#'))
        text.remove_prefix(1);
    return analysis::to_lower(text);
}

bool note_has_hashtag(const std::optional<std::string>& filter, const store::Note& note)
{
    if (!filter) return true;
    const auto tags = analysis::note_hashtags(note.body);
    return std::find(tags.begin(), tags.end(), *filter) != tags.end();
}

} // namespace tesmora::mcp
