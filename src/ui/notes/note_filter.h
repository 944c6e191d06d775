#pragma once
// Which notes the notes list shows: the list filter (all, one hashtag, one folder) and the search
// text, both applied at every render over all live notes.

#include "records/records.h"
#include "ui/app/view_state.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesmora::ui::notes {

// The search input's text trimmed and lower-cased; a leading "#" stays part of it.
std::string search_query(std::string_view input);

// True for an empty query, else when the lower-cased title or body holds the query.
bool note_matches_query(std::string_view query, const store::Note& note);
// Hashtag: one of the hashtags of "{title}\n{body}" equals the tag. Folder: the folder is the path
// or lies below it ("{path}/" begins it).
bool note_passes_filter(const app::ListFilter& filter, const store::Note& note);

// What the filter and the search read of a note, lower-cased once per version of the note: a
// keystroke in the search field then costs substring searches only.
class NoteSearchCache
{
public:
    struct Entry
    {
        int64_t modified = 0;
        std::size_t title_size = 0;
        std::size_t body_size = 0;
        std::string title;
        std::string body;
        std::vector<std::string> tags;
        bool tags_known = false;
        bool filled = false;
    };

    // `position` is the note's place in the list it is read from: entries are found again by
    // position first, without hashing the id, as long as the list keeps its order.
    const Entry& lowered(const store::Note& note, std::size_t position);
    const std::vector<std::string>& hashtags(const store::Note& note, std::size_t position);
    // Drops the entries of notes no longer listed once the cache outgrows the list.
    void prune(const std::vector<store::Note>& notes);

private:
    Entry& entry(const store::Note& note, std::size_t position);
    std::unordered_map<std::string, Entry> entries_;
    // (id, entry) by position in the list last read; the entries' addresses stay valid until prune.
    std::vector<std::pair<const std::string*, Entry*>> by_position_;
};

// The positions in `notes` of the notes that pass the filter and the query (already normalised by
// search_query), in list order.
std::vector<std::size_t> filter_note_list(const std::vector<store::Note>& notes,
                                          const app::ListFilter& filter, std::string_view query,
                                          NoteSearchCache& cache);

} // namespace tesmora::ui::notes
