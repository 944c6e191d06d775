#pragma once
// The search index of the notes: the titles and bodies cut into trigrams (every three characters),
// kept in step with the notes table by triggers, so that any piece of three characters or more is
// found without reading the notes. It keeps which notes hold each trigram, neither where nor in
// which column: the smallest index that still narrows a search. It narrows a search to candidates
// only; every candidate is then tested by the search's own rule, so that results stay exactly
// those of reading every note.

#include <optional>
#include <string>
#include <string_view>

namespace tesmora::store {

// The name of the index table.
inline constexpr const char* search_index_table = "notes_search";

// The MATCH expression that finds every note whose lower-cased title or body could hold `lowered`
// (a text already lower-cased): the notes that hold each trigram of the pieces asked for, in either
// column. None when the text holds no piece the index can look for: fewer than three characters
// in a row that the index folds to small letters exactly as lower-casing does (Latin letters,
// digits, punctuation). Without an expression only reading every note answers.
std::optional<std::string> search_match_expression(std::string_view lowered);

} // namespace tesmora::store
