#include "secrets/redact.h"

#include "analysis/titles.h"
#include "analysis/unicode.h"
#include "analysis/words.h"
#include "records/records.h"
#include "secrets/detect.h"
#include "secrets/digest.h"

#include <algorithm>

namespace tesmora::secrets {

std::string redact_text(std::string_view text, const std::vector<std::string>& confirmed)
{
    if (confirmed.empty()) return std::string(text);
    std::vector<SecretHit> hits = detect_secrets(text);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const SecretHit& a, const SecretHit& b) { return a.start < b.start; });
    // Written forward in one pass: replacing in place would move the rest of the text at each hit.
    std::string out;
    out.reserve(text.size());
    std::size_t copied = 0;
    for (const SecretHit& hit : hits) {
        if (hit.kind != SecretKind::Password || hit.start < copied) {
            continue;
        }
        if (std::find(confirmed.begin(), confirmed.end(), short_digest(hit.value)) == confirmed.end()) {
            continue;
        }
        out.append(text, copied, hit.start - copied);
        out += password_mask;
        copied = hit.end;
    }
    out.append(text, copied);
    return out;
}

std::string redact_note_body(const records::Note& note)
{
    if (note.secrets.yes.empty()) return note.body;
    return redact_text(note.body, note.secrets.yes);
}

std::string redacted_title(const records::Note& note)
{
    if (note.secrets.yes.empty()) return note.title;
    return redact_text(note.title, note.secrets.yes);
}

std::string redacted_display_title(const records::Note& note)
{
    const std::string_view title = analysis::trim(note.title);
    // Without confirmed passwords the texts are shown as they are, without a copy of the body.
    if (note.secrets.yes.empty()) {
        return title.empty() ? analysis::title_from_body(note.body) : std::string(title);
    }
    if (!title.empty()) return redact_text(title, note.secrets.yes);
    return analysis::title_from_body(redact_note_body(note));
}

std::string redacted_preview(const records::Note& note, std::size_t max_chars)
{
    if (note.secrets.yes.empty()) return analysis::collapse_words(note.body, max_chars);
    return analysis::collapse_words(redact_note_body(note), max_chars);
}

std::vector<analysis::TaskLine> masked_task_lines(std::string_view body,
                                                  const std::vector<std::string>& confirmed)
{
    // Most bodies hold no task line: they are not searched for passwords.
    if (confirmed.empty() || body.find('[') == std::string_view::npos) return analysis::task_lines(body);
    return analysis::task_lines(redact_text(body, confirmed));
}

} // namespace tesmora::secrets
