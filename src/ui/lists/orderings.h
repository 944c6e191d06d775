#pragma once
// The orders and selections by which the root view's in-memory lists become what a screen shows.

#include "analysis/folders.h"
#include "records/listed_note.h"
#include "records/records.h"
#include "remember/analysis_schedule.h"
#include "ui/lists/view_state.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::ui::lists {

using ImagesByNote = std::unordered_map<std::string, std::vector<records::ImageInfo>>;
// Keyed as the AI assistant keeps it, so that its decisions work on the view's own map.
using PointsByNote = remember::PointsByNote;

// One cell of the photo grid: the image and the display title of its note.
struct PhotoItem
{
    records::ImageInfo image;
    std::string title;
};

// Positions into `notes`, newest modified first whatever the pinning; ties keep their order.
void sort_timeline_indices(std::vector<std::size_t>& positions,
                           const std::vector<records::ListedNote>& notes);

// The photo search text trimmed, stripped of its leading "#" characters and lower-cased.
std::string photo_query(std::string_view text);
// The images of live notes whose words, note title or note body (both lower-cased) contain the
// query; every image of a live note when the query is empty. Unordered. Whether a note's title
// or body holds the query is asked of `holding` (for each of the notes, as Tesmora::notes_holding
// tells; none: the store could not tell, and the photos of those notes are not shown).
using NotesHolding = std::function<std::optional<std::vector<bool>>(
    std::string_view query, std::span<const records::ListedNote* const> notes)>;
std::vector<PhotoItem> photo_items(const ImagesByNote& images_by_note,
                                   const std::vector<records::ListedNote>& notes, std::string_view query,
                                   const NotesHolding& holding);
// Newest created first, stable.
void sort_photo_items(std::vector<PhotoItem>& items);
// "#word" for every word, in order.
std::vector<std::string> photo_word_labels(const std::vector<std::string>& words);

// (folder, body hashtags) of every note but the open one, in list order, for the folder suggestion.
std::vector<analysis::FolderEntry> folder_tag_entries(const std::vector<records::ListedNote>& notes,
                                                      std::string_view open_note_id);

} // namespace tesmora::ui::lists
