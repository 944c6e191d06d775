#include "ui/lists/note_previews.h"

#include "analysis/words.h"
#include "secrets/redact.h"
#include "store/store.h"
#include "ui/lists/note_listing.h"

#include <algorithm>

namespace tesmora::ui::app {

const NotePreview& NotePreviews::of(const store::Store& store, const records::ListedNote& note)
{
    ++clock_;
    if (auto found = kept_.find(note.id); found != kept_.end()) {
        Kept& kept = found->second;
        if (kept.modified == note.modified && kept.body_size == note.body_size) {
            kept.used = clock_;
            return kept.preview;
        }
    }
    // The store may hold a later version than the lists, which the next reload brings: the
    // preview is kept for the listed one, and read again once the lists hold the later one.
    auto stored = store.get_note(note.id);
    if (!stored || !*stored) return none_;
    const records::Note& read = **stored;
    NotePreview preview;
    if (read.secrets.yes.empty()) {
        preview.words = analysis::collapse_words(read.body, NotePreview::words_chars);
        preview.card_lines = card_preview_lines(read.body, CARD_PREVIEW_LINES);
    } else {
        const std::string masked = secrets::redact_note_body(read);
        preview.words = analysis::collapse_words(masked, NotePreview::words_chars);
        preview.card_lines = card_preview_lines(masked, CARD_PREVIEW_LINES);
    }
    if (kept_.size() >= 2 * capacity) forget_oldest();
    Kept& kept = kept_[note.id];
    kept.modified = note.modified;
    kept.body_size = note.body_size;
    kept.used = clock_;
    kept.preview = std::move(preview);
    return kept.preview;
}

void NotePreviews::forget_oldest()
{
    std::vector<uint64_t> uses;
    uses.reserve(kept_.size());
    for (const auto& [id, kept] : kept_)
        uses.push_back(kept.used);
    auto middle = uses.end() - static_cast<std::ptrdiff_t>(capacity);
    std::nth_element(uses.begin(), middle, uses.end());
    const uint64_t oldest_kept = *middle;
    std::erase_if(kept_, [&](const auto& entry) { return entry.second.used < oldest_kept; });
}

} // namespace tesmora::ui::app
