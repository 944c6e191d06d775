#include "secrets/redact.h"

#include "analysis/titles.h"
#include "analysis/unicode.h"
#include "analysis/words.h"
#include "records/records.h"
#include "secrets/detect.h"
#include "secrets/digest.h"

#include <algorithm>

namespace tesmora::secrets {

std::string redact_note_body(const store::Note& note)
{
    std::string body = note.body;
    if (note.secrets.yes.empty()) {
        return body;
    }
    std::vector<SecretHit> hits = detect_secrets(note.body);
    // From the end towards the start, so that the offsets of the hits still to come stay valid.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const SecretHit& a, const SecretHit& b) { return a.start > b.start; });
    const auto& confirmed = note.secrets.yes;
    for (const SecretHit& hit : hits) {
        if (hit.kind != SecretKind::Password) {
            continue;
        }
        if (std::find(confirmed.begin(), confirmed.end(), short_digest(hit.value)) == confirmed.end()) {
            continue;
        }
        body.replace(hit.start, hit.end - hit.start, password_mask);
    }
    return body;
}

namespace {

std::vector<std::string_view> split_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (true) {
        const std::size_t end = text.find('\n');
        lines.push_back(text.substr(0, end));
        if (end == std::string_view::npos) return lines;
        text.remove_prefix(end + 1);
    }
}

} // namespace

std::string restore_masked_passwords(const store::Note& stored, std::string_view written)
{
    if (stored.secrets.yes.empty() || written.find(password_mask) == std::string_view::npos) {
        return std::string(written);
    }
    const std::string masked = redact_note_body(stored);
    const std::vector<std::string_view> originals = split_lines(stored.body);
    const std::vector<std::string_view> renderings = split_lines(masked);
    // A mask never holds a line break, so the two bodies have the same lines unless a detected
    // value spans lines; then nothing is matched rather than a wrong line restored.
    if (originals.size() != renderings.size()) return std::string(written);

    std::vector<bool> taken(originals.size(), false);
    std::string out;
    out.reserve(written.size());
    bool first = true;
    for (std::string_view line : split_lines(written)) {
        if (!first) out += '\n';
        first = false;
        if (line.find(password_mask) != std::string_view::npos) {
            for (std::size_t i = 0; i < renderings.size(); ++i) {
                if (taken[i] || renderings[i] != line || originals[i] == renderings[i]) continue;
                taken[i] = true;
                line = originals[i];
                break;
            }
        }
        out += line;
    }
    return out;
}

std::string redacted_display_title(const store::Note& note)
{
    const std::string_view title = analysis::trim(note.title);
    if (!title.empty()) return std::string(title);
    // Without confirmed passwords the body is shown as it is, without a copy of it.
    if (note.secrets.yes.empty()) return analysis::title_from_body(note.body);
    return analysis::title_from_body(redact_note_body(note));
}

std::string redacted_preview(const store::Note& note, std::size_t max_chars)
{
    if (note.secrets.yes.empty()) return analysis::collapse_words(note.body, max_chars);
    return analysis::collapse_words(redact_note_body(note), max_chars);
}

} // namespace tesmora::secrets
