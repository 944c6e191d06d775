/*
 * Finds the confirmed passwords in a UTF-8 text, swaps each for the mask and maps positions both
 * ways. The constructor does all the searching and records where each password stood and where its
 * mask starts; spoken and editor then just walk those records, which must stay in ascending order
 * because both stop at the first one beyond the position. With nothing masked, both maps return
 * the position unchanged.
 */
#include "ui/body/spoken_text.h"

#include "secrets/detect.h"
#include "secrets/digest.h"
#include "secrets/redact.h"
#include "ui/body/text_offsets.h"

#include <algorithm>

namespace tesmora::ui::body {

namespace {

const QString& spoken_mask()
{
    static const QString text = QString::fromUtf8(secrets::password_mask);
    return text;
}

} // namespace

SpokenText::SpokenText(std::string_view text, const std::vector<std::string>& confirmed)
{
    std::vector<std::size_t> bytes;
    if (!confirmed.empty()) {
        std::vector<secrets::SecretHit> hits = secrets::detect_secrets(text);
        std::stable_sort(hits.begin(), hits.end(),
                         [](const auto& a, const auto& b) { return a.start < b.start; });
        std::size_t covered = 0;
        for (const secrets::SecretHit& hit : hits) {
            // The ranges redact_text masks: confirmed passwords, none overlapping the one before.
            if (hit.kind != secrets::SecretKind::Password || hit.start < covered) continue;
            // The confirmed list is matched by digest, so a found value has to go through
            // short_digest first.
            if (std::find(confirmed.begin(), confirmed.end(), secrets::short_digest(hit.value)) ==
                confirmed.end())
                continue;
            bytes.push_back(hit.start);
            bytes.push_back(hit.end);
            covered = hit.end;
        }
    }
    const QString whole = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (bytes.empty()) {
        text_ = whole;
        return;
    }
    // Sorted hits that never overlap give the ascending offsets utf16_positions requires; each
    // even entry is a start and the next one its end.
    const std::vector<int> positions = utf16_positions(text, bytes);
    int copied = 0;
    for (std::size_t i = 0; i + 1 < positions.size(); i += 2) {
        const Masked masked{positions[i], positions[i + 1], 0};
        text_ += QStringView(whole).mid(copied, masked.start - copied);
        // The start is taken before the mask is appended, so it points at the mask's first unit.
        masked_.push_back({masked.start, masked.end, static_cast<int>(text_.size())});
        text_ += spoken_mask();
        copied = masked.end;
    }
    text_ += QStringView(whole).mid(copied);
}

int SpokenText::spoken(int position, bool towards_end) const
{
    int shift = 0;
    for (const Masked& m : masked_) {
        if (position <= m.start) break;
        if (position < m.end)
            return m.spoken_start + (towards_end ? static_cast<int>(spoken_mask().size()) : 0);
        // Replaces the earlier shift instead of adding to it, since spoken_start already counts
        // the masks before. A password at 3 to 10 with a mask of 8 units gives 3 + 8 - 10 = 1, so
        // position 11 is spoken at 12.
        shift = m.spoken_start + static_cast<int>(spoken_mask().size()) - m.end;
    }
    return position + shift;
}

int SpokenText::editor(int spoken_position, bool towards_end) const
{
    int shift = 0;
    for (const Masked& m : masked_) {
        const int spoken_end = m.spoken_start + static_cast<int>(spoken_mask().size());
        if (spoken_position <= m.spoken_start) break;
        if (spoken_position < spoken_end) return towards_end ? m.end : m.start;
        shift = m.end - spoken_end;
    }
    return spoken_position + shift;
}

} // namespace tesmora::ui::body
