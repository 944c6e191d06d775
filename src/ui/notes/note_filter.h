#pragma once
// Which notes the notes list shows: the list filter (all, one hashtag, one folder) and the search
// text, both applied over all live notes whenever the lists, the filter or the text changed.

#include "records/records.h"
#include "ui/app/view_state.h"

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tesmora::ui::notes {

// The search input's text trimmed and lower-cased; a leading "#" stays part of it.
std::string search_query(std::string_view input);

// True for an empty query, else when the lower-cased title or body holds the query.
bool note_matches_query(std::string_view query, const store::Note& note);
// Hashtag: one of the hashtags of "{title}\n{body}" equals the tag. Folder: the folder is the path
// or lies below it ("{path}/" begins it).
bool note_passes_filter(const app::ListFilter& filter, const store::Note& note);

// What the list may take from elsewhere rather than read every note again for it.
struct NoteListHelp
{
    // A listed note's title and body hashtags, as worked out when it was listed (null: not known).
    std::function<const std::vector<std::string>*(const store::Note&)> tags;
    // The ids of every note that may pass the query, as the search index tells (null: any may).
    const std::unordered_set<std::string>* candidates = nullptr;
    // The only positions that may pass, in list order (null: any may).
    const std::vector<std::size_t>* within = nullptr;
};

// The positions in `notes` of the notes that pass the filter and the query (already normalised by
// search_query), in list order.
std::vector<std::size_t> filter_note_list(const std::vector<store::Note>& notes,
                                          const app::ListFilter& filter, std::string_view query,
                                          const NoteListHelp& help = {});

} // namespace tesmora::ui::notes
