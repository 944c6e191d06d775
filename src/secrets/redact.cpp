#include "secrets/redact.h"

#include "analysis/titles.h"
#include "analysis/unicode.h"
#include "analysis/words.h"
#include "records/records.h"
#include "secrets/detect.h"
#include "secrets/digest.h"

#include <algorithm>

namespace tesmora::secrets {

std::string redact_note_body(const records::Note& note)
{
    if (note.secrets.yes.empty()) {
        return note.body;
    }
    std::vector<SecretHit> hits = detect_secrets(note.body);
    std::stable_sort(hits.begin(), hits.end(),
                     [](const SecretHit& a, const SecretHit& b) { return a.start < b.start; });
    const auto& confirmed = note.secrets.yes;
    // Written forward in one pass: replacing in place would move the rest of the body at each hit.
    std::string body;
    body.reserve(note.body.size());
    std::size_t copied = 0;
    for (const SecretHit& hit : hits) {
        if (hit.kind != SecretKind::Password || hit.start < copied) {
            continue;
        }
        if (std::find(confirmed.begin(), confirmed.end(), short_digest(hit.value)) == confirmed.end()) {
            continue;
        }
        body.append(note.body, copied, hit.start - copied);
        body += password_mask;
        copied = hit.end;
    }
    body.append(note.body, copied);
    return body;
}

std::string redacted_display_title(const records::Note& note)
{
    const std::string_view title = analysis::trim(note.title);
    if (!title.empty()) return std::string(title);
    // Without confirmed passwords the body is shown as it is, without a copy of it.
    if (note.secrets.yes.empty()) return analysis::title_from_body(note.body);
    return analysis::title_from_body(redact_note_body(note));
}

std::string redacted_preview(const records::Note& note, std::size_t max_chars)
{
    if (note.secrets.yes.empty()) return analysis::collapse_words(note.body, max_chars);
    return analysis::collapse_words(redact_note_body(note), max_chars);
}

} // namespace tesmora::secrets
