/*
 * Turns stored note bodies into the short texts that rows and cards show, and caches them by note
 * id. A cached preview counts only while the listed note's modified time and body size both match;
 * otherwise the body is read from the store again. Lookups and insertions take stamps from one
 * shared counter, and eviction goes by those stamps.
 */
#include "ui/lists/note_previews.h"

#include "secrets/redact.h"
#include "store/store.h"
#include "ui/lists/note_listing.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace tesmora::ui::lists {

namespace {

NotePreview preview_of_stored(const records::Note& read)
{
    NotePreview preview;
    // Kept in its own variable because `shown` only points into it or into the body; a note with
    // an empty `secrets.yes` skips the masking.
    const std::string masked = read.secrets.yes.empty() ? std::string() : secrets::redact_note_body(read);
    const std::string_view shown = read.secrets.yes.empty() ? std::string_view(read.body) : masked;
    preview.words = preview_words(shown, NotePreview::words_chars);
    preview.card_lines = card_preview_lines(shown, CARD_PREVIEW_LINES);
    return preview;
}

} // namespace

const NotePreview* NotePreviews::kept(const records::ListedNote& note)
{
    auto found = kept_.find(note.id);
    if (found == kept_.end() || found->second.modified != note.modified ||
        found->second.body_size != note.body_size)
        return nullptr;
    found->second.used = ++clock_;
    return &found->second.preview;
}

const NotePreview& NotePreviews::keep(const records::ListedNote& note, NotePreview preview)
{
    // Evicting before the insertion means the entry whose reference is returned cannot be dropped
    // here.
    if (kept_.size() >= 2 * capacity) forget_oldest();
    Kept& kept = kept_[note.id];
    kept.modified = note.modified;
    kept.body_size = note.body_size;
    kept.used = ++clock_;
    kept.preview = std::move(preview);
    return kept.preview;
}

const NotePreview& NotePreviews::of(const store::Store& store, const records::ListedNote& note)
{
    if (const NotePreview* found = kept(note)) return *found;
    // The store may hold a later version than the lists, which the next reload brings: the
    // preview is kept for the listed one, and read again once the lists hold the later one.
    auto stored = store.get_note(note.id);
    // A failed read and an absent note both give the shared empty preview, and neither is cached.
    if (!stored || !*stored) return none_;
    return keep(note, preview_of_stored(**stored));
}

void NotePreviews::read_ahead(const store::Store& store, std::span<const records::ListedNote> notes)
{
    std::vector<const records::ListedNote*> missing;
    for (const records::ListedNote& note : notes) {
        // The lookup also renews the stamp of a preview already held.
        if (!kept(note)) missing.push_back(&note);
    }
    // Eviction keeps the `capacity` newest stamps, so a batch of this size never pushes out its
    // own entries.
    if (missing.size() > capacity) missing.resize(capacity);
    if (missing.empty()) return;
    // A note that does not read is read again when its row asks for it.
    (void)store.read_transaction([&]() -> Result<void> {
        for (const records::ListedNote* note : missing) {
            if (auto stored = store.get_note(note->id); stored && *stored)
                keep(*note, preview_of_stored(**stored));
        }
        return {};
    });
}

void NotePreviews::forget_oldest()
{
    std::vector<uint64_t> uses;
    uses.reserve(kept_.size());
    for (const auto& [id, kept] : kept_)
        uses.push_back(kept.used);
    // Needs at least `capacity` entries, which the check in `keep` ensures. With 2048 entries the
    // middle is index 1024: the 1024 lower stamps go and 1024 stay, as no two stamps are equal.
    auto middle = uses.end() - static_cast<std::ptrdiff_t>(capacity);
    std::nth_element(uses.begin(), middle, uses.end());
    const uint64_t oldest_kept = *middle;
    std::erase_if(kept_, [&](const auto& entry) { return entry.second.used < oldest_kept; });
}

} // namespace tesmora::ui::lists
