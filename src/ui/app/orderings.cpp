/*
 * Sorts notes and photos, counts notes per folder, and derives photo entries, points and folder
 * tags from a list of notes. The functions share no state and work from their arguments; only the
 * loading of points also reads the store. The photo search compares its query with lower-cased
 * note text, so the query must first be put in the form that photo_query gives. The sorts are
 * stable: items with equal keys keep the order they came in.
 */
#include "ui/app/orderings.h"

#include "analysis/hashtags.h"
#include "analysis/unicode.h"
#include "store/store.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace tesmora::ui::app {

void sort_notes(std::vector<store::Note>& notes)
{
    // Pinned notes come first, and within each group the latest modified leads.
    std::stable_sort(notes.begin(), notes.end(), [](const store::Note& a, const store::Note& b) {
        if (a.pinned != b.pinned) return a.pinned;
        return a.modified > b.modified;
    });
}

std::vector<FolderCount> count_folders(const std::vector<store::Note>& notes)
{
    // The ordered map also fixes the order of the result: paths come out sorted, a parent before
    // its subfolders.
    std::map<std::string, std::size_t> counts;
    for (const auto& note : notes) {
        // Every ancestor path counts the note, down to the folder itself; no folder is the empty path.
        std::size_t from = 0;
        // For "a/b" the first pass counts "a" and the second, finding no further slash, counts
        // "a/b".
        while (true) {
            const auto slash = note.folder.find('/', from);
            ++counts[note.folder.substr(0, slash)];
            if (slash == std::string::npos) break;
            from = slash + 1;
        }
    }
    std::vector<FolderCount> out;
    out.reserve(counts.size());
    for (auto& [path, count] : counts)
        out.push_back(FolderCount{path, count});
    return out;
}

// Reorders positions into notes, latest modified first, and ignores pinning. Each position must be
// below notes.size(), as the lookup is unchecked.
void sort_timeline_indices(std::vector<std::size_t>& positions, const std::vector<store::Note>& notes)
{
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return notes[a].modified > notes[b].modified; });
}

std::string photo_query(std::string_view text)
{
    // Trimming comes before the hashes are removed: "##Cat" gives "cat", while a lone "#" gives an
    // empty query, which keeps every photo whose note is listed.
    std::string_view rest = analysis::trim(text);
    while (!rest.empty() && rest.front() == '#')
        rest.remove_prefix(1);
    return analysis::to_lower(rest);
}

std::vector<PhotoItem> photo_items(const ImagesByNote& images_by_note, const std::vector<store::Note>& notes,
                                   std::string_view query)
{
    // The first note of the list with each id, as a lookup by id would find it.
    std::unordered_map<std::string_view, const store::Note*> by_id;
    // Keys and pointers borrow from notes, which must stay unchanged while the map is in use.
    by_id.reserve(notes.size());
    for (const auto& note : notes)
        by_id.emplace(note.id, &note);

    std::vector<PhotoItem> out;
    for (const auto& [note_id, images] : images_by_note) {
        auto found = by_id.find(note_id);
        if (found == by_id.end()) continue;
        const store::Note& note = *found->second;
        std::optional<bool> note_matches; // computed once per note, only when a word did not match
        for (const auto& image : images) {
            // An image that names another note than its group's is skipped, so it never appears
            // under the wrong title.
            if (image.note_id != note.id) continue;
            bool keep = query.empty();
            if (!keep) {
                // Words match on any part, and in their own case: unlike the title and body, they
                // are not lower-cased here.
                keep = std::any_of(image.words.begin(), image.words.end(),
                                   [&](const std::string& w) { return w.find(query) != std::string::npos; });
            }
            if (!keep) {
                if (!note_matches) {
                    note_matches = analysis::to_lower(note.title).find(query) != std::string::npos ||
                                   analysis::to_lower(note.body).find(query) != std::string::npos;
                }
                // A match in the title or body keeps all of the note's photos, whatever their
                // words.
                keep = *note_matches;
            }
            if (keep) out.push_back(PhotoItem{image, store::Note::display_title(note)});
        }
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

PointsByNote load_points_by_note(const std::vector<store::Note>& notes, const store::Store& store)
{
    PointsByNote out;
    out.reserve(notes.size());
    for (const auto& note : notes) {
        auto points = store.ai_points(note.id);
        // A failed read leaves an empty list, so each note still has an entry.
        out.insert_or_assign(note.id, points ? std::move(*points) : std::vector<store::Point>{});
    }
    return out;
}

std::vector<analysis::FolderEntry> folder_tag_entries(const std::vector<store::Note>& notes,
                                                      std::string_view open_note_id)
{
    std::vector<analysis::FolderEntry> out;
    for (const auto& note : notes) {
        // The open note is left out; the others give one entry each, so a folder can appear
        // several times.
        if (note.id == open_note_id) continue;
        out.push_back(analysis::FolderEntry{note.folder, analysis::note_hashtags(note.body)});
    }
    return out;
}

} // namespace tesmora::ui::app
