#include "ui/lists/orderings.h"

#include "analysis/hashtags.h"
#include "analysis/unicode.h"
#include "secrets/redact.h"
#include "store/store.h"

#include <algorithm>
#include <map>
#include <optional>

#include <unordered_map>

namespace tesmora::ui::app {

bool note_comes_before(const records::Note& a, const records::Note& b)
{
    if (a.pinned != b.pinned) return a.pinned;
    return a.modified > b.modified;
}

void adjust_tag_counts(std::vector<records::TagCount>& counts, const records::Note* before,
                       const records::Note* after)
{
    std::vector<std::string> gone, come;
    if (before) gone = analysis::title_and_body_hashtags(before->title, before->body);
    if (after) come = analysis::title_and_body_hashtags(after->title, after->body);
    if (gone == come) return;
    std::unordered_map<std::string, std::size_t> by_tag;
    by_tag.reserve(counts.size() + come.size());
    for (auto& entry : counts)
        by_tag.emplace(std::move(entry.tag), entry.count);
    for (const auto& tag : gone) {
        if (auto it = by_tag.find(tag); it != by_tag.end() && it->second > 0) --it->second;
    }
    for (const auto& tag : come)
        ++by_tag[tag];
    counts.clear();
    for (auto& [tag, count] : by_tag) {
        if (count > 0) counts.push_back(records::TagCount{tag, count});
    }
    store::sort_tag_counts(counts);
}

void sort_notes(std::vector<records::Note>& notes)
{
    // Sorting positions and moving each note once is much cheaper than moving whole notes around.
    std::vector<std::size_t> order(notes.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return note_comes_before(notes[a], notes[b]); });
    std::vector<records::Note> sorted;
    sorted.reserve(notes.size());
    for (std::size_t i : order)
        sorted.push_back(std::move(notes[i]));
    notes = std::move(sorted);
}

std::vector<FolderCount> count_folders(const std::vector<records::Note>& notes)
{
    std::map<std::string, std::size_t> counts;
    for (const auto& note : notes) {
        // Every ancestor path counts the note, down to the folder itself; no folder is the empty path.
        std::size_t from = 0;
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

void sort_timeline_indices(std::vector<std::size_t>& positions, const std::vector<records::Note>& notes)
{
    std::stable_sort(positions.begin(), positions.end(),
                     [&](std::size_t a, std::size_t b) { return notes[a].modified > notes[b].modified; });
}

std::string photo_query(std::string_view text)
{
    std::string_view rest = analysis::trim(text);
    while (!rest.empty() && rest.front() == '#')
        rest.remove_prefix(1);
    return analysis::to_lower(rest);
}

std::vector<PhotoItem> photo_items(const ImagesByNote& images_by_note,
                                   const std::vector<records::Note>& notes, std::string_view query)
{
    // The first note of the list with each id, as a lookup by id would find it.
    std::unordered_map<std::string_view, const records::Note*> by_id;
    by_id.reserve(notes.size());
    for (const auto& note : notes)
        by_id.emplace(note.id, &note);

    std::vector<PhotoItem> out;
    for (const auto& [note_id, images] : images_by_note) {
        auto found = by_id.find(note_id);
        if (found == by_id.end()) continue;
        const records::Note& note = *found->second;
        std::optional<bool> note_matches; // computed once per note, only when a word did not match
        for (const auto& image : images) {
            if (image.note_id != note.id) continue;
            bool keep = query.empty();
            if (!keep) {
                keep = std::any_of(image.words.begin(), image.words.end(),
                                   [&](const std::string& w) { return w.find(query) != std::string::npos; });
            }
            if (!keep) {
                if (!note_matches) {
                    note_matches = analysis::lowered_contains(note.title, query) ||
                                   analysis::lowered_contains(note.body, query);
                }
                keep = *note_matches;
            }
            if (keep) out.push_back(PhotoItem{image, secrets::redacted_display_title(note)});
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

std::vector<analysis::FolderEntry> folder_tag_entries(const std::vector<records::Note>& notes,
                                                      std::string_view open_note_id)
{
    std::vector<analysis::FolderEntry> out;
    for (const auto& note : notes) {
        if (note.id == open_note_id) continue;
        out.push_back(analysis::FolderEntry{note.folder, analysis::note_hashtags(note.body)});
    }
    return out;
}

} // namespace tesmora::ui::app
