/*
 * Turns the user's marks into stored strings and reads them back to decide which points are shown.
 * mark_point goes through stored_mark_state, which fixes a snooze's end when it is set;
 * point_is_visible later compares that end with the current time. Nothing here removes an expired
 * snooze: it merely stops hiding the point.
 */
#include "remember/point_marks.h"

#include "remember/decimal.h"
#include "secrets/digest.h"
#include "store/store.h"

#include <fmt/format.h>

namespace tesmora::remember {

namespace {

constexpr std::string_view snooze_prefix = "plus_tard:";

} // namespace

// Points of one note with the same text share a key, and so a mark.
std::string point_mark_key(std::string_view note_id, std::string_view point_text)
{
    return fmt::format("{}|{}", note_id, secrets::short_digest(point_text));
}

std::optional<int64_t> snoozed_until(std::string_view state)
{
    // The colon belongs to the prefix, so a bare "plus_tard" names no end.
    if (!state.starts_with(snooze_prefix)) return std::nullopt;
    return read_i64(state.substr(snooze_prefix.size()));
}

bool point_is_visible(std::string_view note_id, const records::Point& point, const PointMarks& marks,
                      int64_t now_ms)
{
    const auto mark = marks.find(point_mark_key(note_id, point.texte));
    if (mark == marks.end()) return true;
    if (mark->second == mark_done) return false;
    const auto until = snoozed_until(mark->second);
    // The end itself counts as over: a snooze until 5000 hides the point at 4999 and shows it at
    // 5000.
    return !until || now_ms >= *until;
}

std::vector<records::Point> visible_points(const std::vector<records::Point>& points,
                                           std::string_view note_id, const PointMarks& marks, int64_t now_ms)
{
    std::vector<records::Point> shown;
    for (const records::Point& p : points) {
        if (point_is_visible(note_id, p, marks, now_ms)) shown.push_back(p);
    }
    return shown;
}

PointMarks read_point_marks(const store::Store& store)
{
    auto marks = store.point_marks();
    return marks ? std::move(*marks) : PointMarks{};
}

std::optional<std::string> stored_mark_state(std::optional<std::string_view> state, int64_t now_ms)
{
    if (!state) return std::nullopt;
    // At 1000000 the stored state is "plus_tard:11800000".
    if (*state == mark_snooze) return fmt::format("{}{}", snooze_prefix, now_ms + snooze_millis);
    return std::string(*state);
}

Result<void> mark_point(store::Store& store, std::string_view key, std::optional<std::string_view> state,
                        int64_t now_ms)
{
    // Kept in a local because the view passed to the store points into it.
    const auto stored = stored_mark_state(state, now_ms);
    return store.set_point_mark(key, stored ? std::optional<std::string_view>(*stored) : std::nullopt);
}

// `done` is the state before the click. A snoozed point that is not done has its snooze replaced
// by "fait".
Result<void> check_due_point(store::Store& store, std::string_view key, bool done, int64_t now_ms)
{
    return mark_point(store, key, done ? std::nullopt : std::optional<std::string_view>(mark_done), now_ms);
}

} // namespace tesmora::remember
