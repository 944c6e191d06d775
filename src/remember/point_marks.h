#pragma once
// The user's marks on remembered points: "fait" (done) or "plus_tard:" followed by the moment, in
// milliseconds since the epoch, until which the point is snoozed. A mark is keyed by the note and
// the point's text, so it follows the point through a re-analysis that returns the same text.

#include "error/result.h"
#include "records/records.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::remember {

using PointMarks = std::map<std::string, std::string>;

inline constexpr std::string_view mark_done = "fait";
// What the "later" button asks for; stored as "plus_tard:" and the end of the snooze.
inline constexpr std::string_view mark_snooze = "plus_tard";
inline constexpr int64_t snooze_millis = 10'800'000;

// "{note id}|{short_digest of the text}".
std::string point_mark_key(std::string_view note_id, std::string_view point_text);

// The end of the snooze that a mark state names ("plus_tard:" and a signed 64-bit decimal number),
// or none for any other state.
std::optional<int64_t> snoozed_until(std::string_view state);

// Shown in the editor's panel: no mark, or a snooze that has ended, or a state that means nothing
// ("Fait", "plus_tard:abc"...). Hidden: exactly "fait", or a snooze still running at `now_ms`.
bool point_is_visible(std::string_view note_id, const records::Point& point, const PointMarks& marks,
                      int64_t now_ms);
// The note's points that pass point_is_visible, in stored order.
std::vector<records::Point> visible_points(const std::vector<records::Point>& points,
                                           std::string_view note_id, const PointMarks& marks, int64_t now_ms);
// Every mark in the store; a store that cannot be read counts as no marks.
PointMarks read_point_marks(const store::Store& store);

// What mark_point stores for a requested state: none deletes the mark, "plus_tard" becomes
// "plus_tard:{now + 3 h}", anything else is stored as given.
std::optional<std::string> stored_mark_state(std::optional<std::string_view> state, int64_t now_ms);
// Writes (or, without a state, deletes) the mark. The error is the store's: a mark that failed is
// not written, and whoever shows marks reads them back from the store.
Result<void> mark_point(store::Store& store, std::string_view key, std::optional<std::string_view> state,
                        int64_t now_ms);
// The checkbox of a point's row in the deadlines tab: a point not done is marked "fait", a done one
// loses its mark (whichever screen set it).
Result<void> check_due_point(store::Store& store, std::string_view key, bool done, int64_t now_ms);

} // namespace tesmora::remember
