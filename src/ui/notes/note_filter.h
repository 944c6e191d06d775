#pragma once
// Which notes the notes list shows: the list filter (all, one hashtag, one folder) and the search
// text, both applied over all live notes whenever the lists, the filter or the text changed. The
// lists keep no bodies: whether a note's text holds the search text is asked of the store, for a
// batch of notes at a time.

#include "records/listed_note.h"
#include "ui/lists/view_state.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tesmora::ui::notes {

// The search input's text trimmed and lower-cased; a leading "#" stays part of it.
std::string search_query(std::string_view input);

// True for an empty query, else when the lower-cased title or body holds the query (already
// normalised by search_query): the rule the store applies to the notes it is asked about.
bool text_matches_query(std::string_view query, std::string_view title, std::string_view body);
// Hashtag: one of the hashtags of "{title}\n{body}" equals the tag. Folder: the folder is the path
// or lies below it ("{path}/" begins it).
bool note_passes_filter(const lists::ListFilter& filter, const records::ListedNote& note);

// What the filtering asks of others.
struct NoteListHelp
{
    // For each of the notes, whether its stored title or body holds the query (text_matches_query);
    // none when that could not be read, and the notes are asked about again later. Needed for a
    // query that is not empty.
    std::function<std::optional<std::vector<bool>>(std::string_view query,
                                                   std::span<const records::ListedNote* const> notes)>
        holding;
    // What the filtering of the same query found for a note before, when it is known to hold
    // still (the note did not change since); none when it must be asked.
    std::function<std::optional<bool>(const records::ListedNote&)> known;
    // The ids of every note that may pass the query, as the search index tells (null: any may).
    const std::unordered_set<std::string>* candidates = nullptr;
    // The only positions that may pass, in list order (null: any may).
    const std::vector<std::size_t>* within = nullptr;
};

// The positions in `notes` of the notes that pass the filter and the query (already normalised by
// search_query), in list order; none when the store could not tell which hold the query.
std::optional<std::vector<std::size_t>> filter_note_list(const std::vector<records::ListedNote>& notes,
                                                         const lists::ListFilter& filter,
                                                         std::string_view query,
                                                         const NoteListHelp& help = {});

// The same filtering done a part at a time, so that the first rows of a long list show before every
// note was looked at. The notes it runs over must stay as they were between its parts.
class ListFiltering
{
public:
    // Over the first `count` positions, or over `within` (in list order) when given.
    ListFiltering(lists::ListFilter filter, std::string query, std::size_t count,
                  std::optional<std::vector<std::size_t>> within = std::nullopt,
                  std::optional<std::unordered_set<std::string>> candidates = std::nullopt);

    // Looks at the positions not looked at yet, in order, until `enough` more notes passed, the
    // clock reached `until`, or every position was looked at. A batch whose texts the store could
    // not tell about is left to look at again: false then.
    bool run(const std::vector<records::ListedNote>& notes, const NoteListHelp& help, std::size_t enough,
             std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    bool done() const { return next_ == order_size(); }
    // The positions that passed so far, in list order.
    const std::vector<std::size_t>& passed() const { return passed_; }
    // Every position that a query holding this one may pass, in list order: those that passed and
    // those not looked at yet.
    std::vector<std::size_t> may_pass() const;

private:
    std::size_t order_size() const { return within_ ? within_->size() : count_; }
    std::size_t position(std::size_t k) const { return within_ ? (*within_)[k] : k; }

    lists::ListFilter filter_;
    std::string query_;
    std::size_t count_ = 0;
    std::optional<std::vector<std::size_t>> within_;
    std::optional<std::unordered_set<std::string>> candidates_;
    std::size_t next_ = 0;
    std::vector<std::size_t> passed_;
};

} // namespace tesmora::ui::notes
