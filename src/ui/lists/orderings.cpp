/*
 * Selects and orders the in-memory notes and photos for display. For the photo grid, the typed
 * text is normalised by `photo_query`, `photo_items` picks the matching images, and
 * `sort_photo_items` puts them in order, since the selection walks an unordered map. The functions
 * hold no state between calls and work on what the caller passes in.
 */
#include "ui/lists/orderings.h"

#include "analysis/unicode.h"

#include <algorithm>
#include <optional>

#include <unordered_map>

namespace tesmora::ui::lists {

// Only the positions move, so `notes` stays as it is, and each position must be a valid index into
// it. With modified times 5, 9, 5 the positions 0, 1, 2 become 1, 0, 2.
void sort_timeline_indices(std::vector<std::size_t>& positions, const std::vector<records::ListedNote>& notes)
{
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return notes[a].modified > notes[b].modified; });
}

std::string photo_query(std::string_view text)
{
    std::string_view rest = analysis::trim(text);
    // "##Cat" becomes "cat", and a text of nothing but "#" becomes empty, which `photo_items`
    // treats as matching every photo.
    while (!rest.empty() && rest.front() == '#')
        rest.remove_prefix(1);
    return analysis::to_lower(rest);
}

std::vector<PhotoItem> photo_items(const ImagesByNote& images_by_note,
                                   const std::vector<records::ListedNote>& notes, std::string_view query,
                                   const NotesHolding& holding)
{
    // The first note of the list with each id, as a lookup by id would find it.
    std::unordered_map<std::string_view, const records::ListedNote*> by_id;
    // The keys are views into the ids in `notes`, so the list must not change while this map is in
    // use.
    by_id.reserve(notes.size());
    for (const auto& note : notes)
        by_id.emplace(note.id, &note);

    // Each image, its note and whether its words find the query; and those notes whose texts are
    // asked about: the notes of the images that their words do not find.
    struct Shown
    {
        const records::ImageInfo* image;
        const records::ListedNote* note;
        bool by_words;
    };
    std::vector<Shown> shown;
    std::vector<const records::ListedNote*> asked;
    std::unordered_map<std::string_view, std::size_t> asked_at;
    for (const auto& [note_id, images] : images_by_note) {
        auto found = by_id.find(note_id);
        // Images whose note is not in the list, such as a trashed one, are left out.
        if (found == by_id.end()) continue;
        const records::ListedNote& note = *found->second;
        for (const auto& image : images) {
            if (image.note_id != note.id) continue;
            // Words are compared as stored, so the query must come in already lower-cased. An
            // empty query accepts each image here and `holding` is never called.
            const bool by_words = query.empty() || std::any_of(image.words.begin(), image.words.end(),
                                                               [&](const std::string& w) {
                                                                   return w.find(query) != std::string::npos;
                                                               });
            shown.push_back(Shown{&image, &note, by_words});
            // The size before the push is the note's index in `asked`. Three unmatched photos of
            // one note thus ask about it once and share the answer.
            if (!by_words && asked_at.emplace(note.id, asked.size()).second) asked.push_back(&note);
        }
    }
    std::optional<std::vector<bool>> holds;
    // One call covers all the undecided notes. Without a callback or an answer, `holds` stays
    // empty and only the photos found by their words remain.
    if (!asked.empty() && holding) holds = holding(query, asked);

    std::vector<PhotoItem> out;
    for (const auto& [image, note, by_words] : shown) {
        bool keep = by_words;
        if (!keep && holds) {
            const auto at = asked_at.find(note->id);
            // The size check covers an answer shorter than the list asked about; notes beyond its
            // end count as not matching.
            keep = at != asked_at.end() && at->second < holds->size() && (*holds)[at->second];
        }
        if (keep) out.push_back(PhotoItem{*image, note->title});
    }
    return out;
}

void sort_photo_items(std::vector<PhotoItem>& items)
{
    std::stable_sort(items.begin(), items.end(), [](const PhotoItem& a, const PhotoItem& b) {
        return a.image.created > b.image.created;
    });
}

std::vector<std::string> photo_word_labels(const std::vector<std::string>& words)
{
    std::vector<std::string> out;
    out.reserve(words.size());
    for (const auto& word : words)
        out.push_back("#" + word);
    return out;
}

std::vector<analysis::FolderEntry> folder_tag_entries(const std::vector<records::ListedNote>& notes,
                                                      std::string_view open_note_id)
{
    std::vector<analysis::FolderEntry> out;
    for (const auto& note : notes) {
        if (note.id == open_note_id) continue;
        out.push_back(analysis::FolderEntry{note.folder, note.tags.body()});
    }
    return out;
}

} // namespace tesmora::ui::lists
