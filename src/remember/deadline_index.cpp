#include "remember/deadline_index.h"

#include "records/listed_note.h"
#include "remember/date_finder.h"

#include <algorithm>
#include <atomic>
#include <iterator>
#include <limits>
#include <string_view>
#include <unordered_set>

namespace tesmora::remember {

namespace {

// Up to this many changed notes, the rows of the others stay where they are; more are arranged
// again from the start.
constexpr std::size_t rearranged_at_most = 256;

// How far from where notes land (the head of the list, the first note not pinned) and from where
// a changed note stood it is looked for before the whole list is.
constexpr std::size_t looked_near = 64;

// The sorted values less those of `gone` (sorted too), each value of `gone` taking one of its equals.
void drop_sorted(std::vector<uint64_t>& values, const std::vector<uint64_t>& gone)
{
    auto kept = values.begin();
    auto next_gone = gone.begin();
    for (auto it = values.begin(); it != values.end(); ++it) {
        while (next_gone != gone.end() && *next_gone < *it)
            ++next_gone;
        if (next_gone != gone.end() && *next_gone == *it) {
            ++next_gone;
            continue;
        }
        *kept++ = *it;
    }
    values.erase(kept, values.end());
}

// The sorted values with one of each of `out` taken out and each of `in` put in (both sorted); a
// value of both stays where it is, as the id of a note written again does.
void replace_sorted(std::vector<uint64_t>& values, const std::vector<uint64_t>& out,
                    const std::vector<uint64_t>& in)
{
    std::vector<uint64_t> only_out, only_in;
    std::ranges::set_difference(out, in, std::back_inserter(only_out));
    std::ranges::set_difference(in, out, std::back_inserter(only_in));
    // A few values are moved in and out one by one; more are merged with the others at once.
    if (only_out.size() + only_in.size() <= 8) {
        for (const uint64_t value : only_out) {
            if (const auto at = std::ranges::lower_bound(values, value); at != values.end() && *at == value)
                values.erase(at);
        }
        for (const uint64_t value : only_in)
            values.insert(std::ranges::upper_bound(values, value), value);
        return;
    }
    drop_sorted(values, only_out);
    const auto kept = static_cast<std::ptrdiff_t>(values.size());
    values.insert(values.end(), only_in.begin(), only_in.end());
    std::inplace_merge(values.begin(), values.begin() + kept, values.end());
}

} // namespace

uint64_t DeadlineIndex::id_hash(std::string_view id)
{
    return std::hash<std::string_view>{}(id);
}

DeadlineIndex::DeadlineIndex(Workers& workers) : buckets_(all_deadline_buckets.size()), workers_(&workers) {}

bool DeadlineIndex::InListOrder::operator()(const Member& a, const Member& b) const
{
    if (a.entry->rank != b.entry->rank) return a.entry->rank < b.entry->rank;
    return a.row < b.row;
}

bool DeadlineIndex::InDueOrder::operator()(const Member& a, const Member& b) const
{
    if (const int c = compare_dues(*a.entry, a.row, *b.entry, b.row); c != 0) return c < 0;
    return InListOrder{}(a, b);
}

bool DeadlineIndex::InRankOrder::operator()(const Entry* a, const Entry* b) const
{
    if (a->rank != b->rank) return a->rank < b->rank;
    return std::less<>{}(a, b);
}

uint32_t DeadlineIndex::rows_of(const Entry& entry)
{
    return static_cast<uint32_t>(entry.tasks.size() + entry.points.size());
}

DeadlineIndex::RowState& DeadlineIndex::state_of(Entry& entry, uint32_t row)
{
    if (row < entry.tasks.size()) return entry.tasks[row].state;
    return entry.points[row - entry.tasks.size()].state;
}

const DeadlineIndex::RowState& DeadlineIndex::state_of(const Entry& entry, uint32_t row)
{
    if (row < entry.tasks.size()) return entry.tasks[row].state;
    return entry.points[row - entry.tasks.size()].state;
}

void DeadlineIndex::reset_state(Entry& entry, uint32_t row)
{
    state_of(entry, row) = RowState{};
    if (row >= entry.tasks.size()) entry.points[row - entry.tasks.size()].snoozed_until = 0;
}

bool DeadlineIndex::dated_of(const Entry& entry, uint32_t row)
{
    if (row < entry.tasks.size()) return entry.tasks[row].dated;
    return !entry.points[row - entry.tasks.size()].due.empty();
}

std::string DeadlineIndex::due_text_of(const Entry& entry, uint32_t row)
{
    if (row < entry.tasks.size()) {
        const TaskRow& task = entry.tasks[row];
        return task.dated ? due_text(task.due) : std::string();
    }
    return entry.points[row - entry.tasks.size()].due;
}

DueKey DeadlineIndex::due_key_of(const Entry& entry, uint32_t row)
{
    if (row < entry.tasks.size()) {
        const TaskRow& task = entry.tasks[row];
        return task.dated ? due_key(task.due) : DueKey{};
    }
    return entry.points[row - entry.tasks.size()].due_key;
}

int DeadlineIndex::compare_dues(const Entry& a, uint32_t a_row, const Entry& b, uint32_t b_row)
{
    if (const auto c = compare_due_keys(due_key_of(a, a_row), due_key_of(b, b_row))) return *c;
    // Texts longer than a key, or holding a zero byte: a point's due as the assistant wrote it.
    return due_text_of(a, a_row).compare(due_text_of(b, b_row));
}

std::optional<DueDate> DeadlineIndex::parsed_of(const Entry& entry, uint32_t row)
{
    if (row < entry.tasks.size()) {
        const TaskRow& task = entry.tasks[row];
        return task.dated ? due_date(task.due) : std::nullopt;
    }
    return entry.points[row - entry.tasks.size()].parsed;
}

bool DeadlineIndex::done_of(const Entry& entry, uint32_t row)
{
    return row < entry.tasks.size() && entry.tasks[row].done;
}

DeadlineIndex::Rank DeadlineIndex::major_rank(const records::ListedNote& note)
{
    return Rank{{note.pinned ? 0 : 1, -note.modified}, 0};
}

bool DeadlineIndex::has_rows(const records::ListedNote& note, const PointsByNote& points)
{
    if (!note.tasks.empty()) return true;
    if (points.empty()) return false;
    const auto found = points.find(note.id);
    return found != points.end() && !found->second.empty();
}

bool DeadlineIndex::stale(const Entry& entry, const records::ListedNote& note, bool made)
{
    // A note's text only changes with its modified time; a changed note is also named by the caller,
    // and then its entry is made again.
    return made || entry.modified != note.modified || entry.body_size != note.body_size;
}

DeadlineIndex::Entry& DeadlineIndex::entry_of(const records::ListedNote& note, const PointsByNote& points)
{
    auto [at, made] = entries_.try_emplace(note.id);
    Entry& entry = at->second;
    entry.id = &at->first;
    if (!stale(entry, note, made)) return entry;
    renew(entry, note, ++serials_);
    make_rows(entry, note, points);
    return entry;
}

void DeadlineIndex::renew(Entry& entry, const records::ListedNote& note, uint64_t serial)
{
    entry.serial = serial;
    entry.modified = note.modified;
    entry.pinned = note.pinned;
    entry.body_size = note.body_size;
}

void DeadlineIndex::make_rows(Entry& entry, const records::ListedNote& note, const PointsByNote& points) const
{
    // In an allocation of their size: a renewed entry may hold room for more rows.
    std::vector<TaskRow> tasks;
    tasks.reserve(note.tasks.size());
    note.tasks.for_each([&](const records::ListedTask& task) {
        TaskRow row;
        row.line = task.line;
        row.done = task.done;
        row.text_at = task.text_at;
        row.text_size = task.text_size;
        if (const auto due = find_due_in_text(task.text, day_)) {
            row.due = *due;
            row.dated = true;
        }
        tasks.push_back(row);
    });
    entry.tasks = std::move(tasks);
    entry.points.clear();
    if (const auto found = points.empty() ? points.end() : points.find(note.id); found != points.end()) {
        entry.points.reserve(found->second.size());
        for (const records::Point& point : found->second) {
            PointRow row;
            row.key = point_mark_key(note.id, point.texte);
            row.genre = point.genre;
            row.text = point_text_ ? point_text_(note, point.texte) : point.texte;
            row.due = point.echeance;
            if (!row.due.empty()) row.parsed = parse_due_date(row.due);
            row.due_key = due_key(row.due);
            entry.points.push_back(std::move(row));
        }
    }
}

bool DeadlineIndex::refresh(const std::vector<records::ListedNote>& notes, const PointsByNote& points,
                            const std::optional<std::vector<std::string>>& changed, const PointMarks* marks,
                            LocalTime now, int64_t now_ms, const std::atomic<bool>* stop)
{
    notes_ = &notes;
    const Date today = date_of(now);
    bool everything = !arranged_ || !changed || changed->size() > rearranged_at_most;
    if (!has_day_ || today != day_ || !changed) {
        // The task lines' words ("demain", "vendredi") name other dates from another day; and when
        // the caller cannot say which notes changed, any note may have been rewritten in place
        // (same modified time, same length): none of the kept rows can be trusted.
        entries_.clear();
        day_ = today;
        has_day_ = true;
        everything = true;
    } else if (everything) {
        for (const auto& id : *changed)
            entries_.erase(id);
    }
    now_ = now;
    now_ms_ = now_ms;
    if (!everything) {
        const uint64_t was = arrangement_;
        const bool moved = !changed->empty() || (marks && *marks != marks_);
        if (!moved || rearrange(notes, points, *changed, marks)) {
            pass_time();
            return arrangement_ != was;
        }
    }
    if (marks) marks_ = *marks;
    arrange(notes, points, stop);
    return true;
}

void DeadlineIndex::place(Entry& entry, uint32_t row, Gathered* into)
{
    RowState& state = state_of(entry, row);
    const bool point = row >= entry.tasks.size();
    bool done = done_of(entry, row);
    if (point) {
        const auto mark = marks_.find(entry.points[row - entry.tasks.size()].key);
        const std::string_view marked = mark == marks_.end() ? std::string_view() : mark->second;
        if (const auto until = snoozed_until(marked); until && *until > now_ms_) {
            entry.points[row - entry.tasks.size()].snoozed_until = *until;
            if (into)
                into->snoozes.emplace_back(*until, &entry, row);
            else
                snoozes_.insert({*until, &entry, row});
            return;
        }
        done = marked == mark_done;
    }
    const std::optional<DueDate> parsed = parsed_of(entry, row);
    const auto bucket = static_cast<std::size_t>(deadline_bucket(done, parsed, day_, now_));
    state.bucket = static_cast<int8_t>(bucket);
    const bool dated = dated_of(entry, row);
    state.badge = !done && parsed && days_between(parsed->date(), day_) >= 0;
    if (into) {
        // Every group is made again after a whole arrangement.
        (dated ? into->dated : into->undated)[bucket].push_back(Member{&entry, row});
        if (state.badge) ++into->badge;
    } else {
        if (dated)
            buckets_[bucket].dated.insert(Member{&entry, row});
        else
            buckets_[bucket].undated.insert(Member{&entry, row});
        regroup_[bucket] = true;
        if (state.badge) ++badge_;
    }
    if (parsed && parsed->moment() >= now_) {
        if (into)
            into->moments.emplace_back(parsed->moment(), &entry, row);
        else
            moments_.insert({parsed->moment(), &entry, row});
        state.waits = true;
    }
}

void DeadlineIndex::unplace(Entry& entry, uint32_t row)
{
    RowState& state = state_of(entry, row);
    if (state.bucket >= 0) {
        const auto bucket = static_cast<std::size_t>(static_cast<unsigned char>(state.bucket));
        if (dated_of(entry, row))
            buckets_[bucket].dated.erase(Member{&entry, row});
        else
            buckets_[bucket].undated.erase(Member{&entry, row});
        regroup_[bucket] = true;
        if (state.badge) --badge_;
    }
    if (state.waits) moments_.erase({parsed_of(entry, row)->moment(), &entry, row});
    if (state.bucket < 0 && row >= entry.tasks.size()) {
        if (const int64_t until = entry.points[row - entry.tasks.size()].snoozed_until)
            snoozes_.erase({until, &entry, row});
    }
    reset_state(entry, row);
}

void DeadlineIndex::add_rows(Entry& entry, Gathered* into)
{
    for (uint32_t row = 0; row < rows_of(entry); ++row)
        place(entry, row, into);
}

void DeadlineIndex::remove_rows(Entry& entry)
{
    for (uint32_t row = 0; row < rows_of(entry); ++row)
        unplace(entry, row);
}

void DeadlineIndex::pass_time()
{
    bool moved = false;
    while (!moments_.empty() && std::get<0>(moments_.front()) < now_) {
        auto [moment, entry, row] = moments_.front();
        moments_.pop_front();
        state_of(*entry, row).waits = false;
        moved = true;
        // A row done stays done; its pill takes the overdue colour.
        if (state_of(*entry, row).bucket == static_cast<int8_t>(DeadlineBucket::Done)) {
            regroup_[static_cast<std::size_t>(DeadlineBucket::Done)] = true;
            continue;
        }
        unplace(*entry, row);
        place(*entry, row);
    }
    while (!snoozes_.empty() && std::get<0>(snoozes_.front()) <= now_ms_) {
        auto [until, entry, row] = snoozes_.front();
        snoozes_.pop_front();
        reset_state(*entry, row);
        place(*entry, row);
        moved = true;
    }
    if (moved) ++arrangement_;
}

std::optional<std::size_t> DeadlineIndex::find_moved(const std::vector<records::ListedNote>& notes,
                                                     const std::string& id, const Entry* was) const
{
    const auto look = [&](std::size_t from, std::size_t count) -> std::optional<std::size_t> {
        for (std::size_t at = from; at < notes.size() && at < from + count; ++at) {
            if (notes[at].id == id) return at;
        }
        return std::nullopt;
    };
    // Where a written note lands: at the head, or after the pinned notes.
    if (auto at = look(0, looked_near)) return at;
    if (ranked_by_time_) {
        const auto unpinned = static_cast<std::size_t>(
            std::partition_point(notes.begin(), notes.end(),
                                 [](const records::ListedNote& n) { return n.pinned; }) -
            notes.begin());
        if (auto at = look(unpinned, looked_near)) return at;
    }
    if (!was) return std::nullopt;
    // A note changed without a new time (its points) stands where notes of its time stand.
    if (ranked_by_time_) {
        const Rank target{{was->pinned ? 0 : 1, -was->modified}, 0};
        const auto first =
            std::partition_point(notes.begin(), notes.end(), [&](const records::ListedNote& n) {
                return major_rank(n).major < target.major;
            });
        for (auto it = first; it != notes.end() && major_rank(*it).major == target.major; ++it) {
            if (it->id == id) return static_cast<std::size_t>(it - notes.begin());
        }
        return std::nullopt;
    }
    const std::size_t from = was->position > looked_near ? was->position - looked_near : 0;
    return look(from, 2 * looked_near + 1);
}

std::optional<DeadlineIndex::Rank> DeadlineIndex::rank_between(const Entry* before, const Entry* after,
                                                               const records::ListedNote& note) const
{
    Rank rank = ranked_by_time_ ? major_rank(note) : Rank{};
    // The room among the notes of the same major rank.
    const uint64_t low = before && before->rank.major == rank.major ? before->rank.minor : 0;
    const uint64_t high =
        after && after->rank.major == rank.major ? after->rank.minor : std::numeric_limits<uint64_t>::max();
    if ((before && before->rank.major > rank.major) || (after && after->rank.major < rank.major) ||
        high - low < 2)
        return std::nullopt;
    rank.minor = low + (high - low) / 2;
    return rank;
}

bool DeadlineIndex::rearrange(const std::vector<records::ListedNote>& notes, const PointsByNote& points,
                              const std::vector<std::string>& changed, const PointMarks* marks)
{
    // The count of the list below tells nothing when ids are shared.
    if (ids_shared_) return false;
    // The changed notes out of their groups, with where they stood to look for them.
    struct Moved
    {
        const std::string* id;
        std::optional<Entry> was;
        std::optional<std::size_t> at;
    };
    std::vector<Moved> moved;
    std::vector<uint64_t> gone;
    std::unordered_set<std::string_view> named;
    for (const auto& id : changed) {
        if (!named.insert(id).second) continue;
        gone.push_back(id_hash(id));
        Moved m{&id, std::nullopt, std::nullopt};
        if (auto it = entries_.find(id); it != entries_.end()) {
            Entry& entry = it->second;
            if (entry.listed) {
                remove_rows(entry);
                ranked_.erase(&entry);
            }
            Entry was;
            was.modified = entry.modified;
            was.pinned = entry.pinned;
            was.position = entry.position;
            m.was = std::move(was);
            entries_.erase(it);
        }
        moved.push_back(std::move(m));
    }
    // The changed notes that were in the last list (by their ids' hashes), and how many others were.
    std::ranges::sort(gone);
    std::vector<uint64_t> were;
    for (const uint64_t id : gone) {
        if (std::ranges::binary_search(listed_ids_, id)) were.push_back(id);
    }
    const std::size_t others = listed_ids_.size() - std::min(were.size(), listed_ids_.size());
    // The notes whose marks changed: their rows are placed again with the new marks.
    std::vector<Entry*> remarked;
    if (marks && *marks != marks_) {
        std::unordered_set<std::string> keys;
        auto a = marks_.cbegin(), b = marks->cbegin();
        while (a != marks_.end() || b != marks->end()) {
            if (b == marks->end() || (a != marks_.end() && a->first < b->first)) {
                keys.insert(a++->first);
            } else if (a == marks_.end() || b->first < a->first) {
                keys.insert(b++->first);
            } else {
                if (a->second != b->second) keys.insert(a->first);
                ++a;
                ++b;
            }
        }
        std::unordered_set<Entry*> seen;
        for (const std::string& key : keys) {
            const auto it = entries_.find(key.substr(0, key.find('|')));
            if (it == entries_.end() || !it->second.listed || !seen.insert(&it->second).second) continue;
            remove_rows(it->second);
            remarked.push_back(&it->second);
        }
        marks_ = *marks;
    }

    // Where the changed notes stand now; those not found near where notes land, when the count of
    // the list says some are still listed, are looked for in the whole list.
    std::size_t found = 0;
    for (Moved& m : moved) {
        m.at = find_moved(notes, *m.id, m.was ? &*m.was : nullptr);
        if (m.at) ++found;
    }
    if (others + found < notes.size()) {
        std::unordered_map<std::string_view, Moved*> missing;
        for (Moved& m : moved) {
            if (!m.at) missing.emplace(*m.id, &m);
        }
        for (std::size_t at = 0; at < notes.size() && !missing.empty(); ++at) {
            if (const auto it = missing.find(notes[at].id); it != missing.end()) {
                it->second->at = at;
                ++found;
                missing.erase(it);
            }
        }
    }
    if (others + found != notes.size()) return false;
    std::erase_if(moved, [](const Moved& m) { return !m.at; });
    std::ranges::sort(moved, {}, [](const Moved& m) { return *m.at; });
    std::vector<uint64_t> back;
    back.reserve(moved.size());
    for (const Moved& m : moved)
        back.push_back(id_hash(*m.id));
    std::ranges::sort(back);
    replace_sorted(listed_ids_, were, back);

    // Each note with rows at its new place, in the list's order, ranked between the nearest notes
    // with rows before and after it. The one before is looked for up the list from the note, down
    // to the place of the changed note before it (above which it is known), or, in a list sorted
    // by time, to the notes of an earlier time (the last of which by rank is the one); the one
    // after is the next by rank.
    const auto entry_at = [&](std::size_t at) -> Entry* {
        const auto it = entries_.find(notes[at].id);
        return it == entries_.end() || !it->second.listed ? nullptr : &it->second;
    };
    const Entry* above = nullptr; // the nearest entry above `swept`
    std::size_t swept = 0;
    std::vector<Entry*> placed;
    for (const Moved& m : moved) {
        const std::size_t at = *m.at;
        const records::ListedNote& note = notes[at];
        if (note.id != *m.id) return false;
        if (!has_rows(note, points)) continue;
        const Rank major = major_rank(note);
        const Entry* before = above;
        for (std::size_t p = at; p-- > swept;) {
            if (ranked_by_time_ && major_rank(notes[p]).major < major.major) {
                const Entry* const* last =
                    ranked_.last_of([&](const Entry* e) { return e->rank.major < major.major; });
                before = last ? *last : nullptr;
                break;
            }
            if (const Entry* entry = entry_at(p)) {
                before = entry;
                break;
            }
        }
        const Entry* const* next =
            before ? ranked_.first_past([&](const Entry* e) { return !InRankOrder{}(before, e); })
                   : (ranked_.empty() ? nullptr : &ranked_.front());
        const auto rank = rank_between(before, next ? *next : nullptr, note);
        if (!rank) return false;
        Entry& entry = entry_of(note, points);
        entry.rank = *rank;
        entry.position = static_cast<uint32_t>(at);
        entry.listed = true;
        ranked_.insert(&entry);
        placed.push_back(&entry);
        above = &entry;
        swept = at + 1;
    }
    for (Entry* entry : placed)
        add_rows(*entry);
    for (Entry* entry : remarked)
        add_rows(*entry);
    ++arrangement_;
    return true;
}

const records::ListedNote* DeadlineIndex::note_of(Entry& entry)
{
    if (!notes_) return nullptr;
    const std::vector<records::ListedNote>& notes = *notes_;
    // The notes that moved since the entry was placed went to the head of the list: the others
    // stand a few places further down, and once one is not found near its place, every entry's
    // place is found again at once.
    const auto near = [&]() -> const records::ListedNote* {
        const std::size_t from = entry.position > looked_near ? entry.position - looked_near : 0;
        for (std::size_t at = entry.position; at < notes.size() && at <= entry.position + looked_near; ++at) {
            if (notes[at].id == *entry.id) return &notes[entry.position = static_cast<uint32_t>(at)];
        }
        for (std::size_t at = std::min<std::size_t>(entry.position, notes.size()); at-- > from;) {
            if (notes[at].id == *entry.id) return &notes[entry.position = static_cast<uint32_t>(at)];
        }
        return nullptr;
    };
    if (const records::ListedNote* note = near()) return note;
    for (std::size_t at = 0; at < notes.size(); ++at) {
        if (const auto it = entries_.find(notes[at].id); it != entries_.end())
            it->second.position = static_cast<uint32_t>(at);
    }
    const std::size_t at = entry.position;
    return at < notes.size() && notes[at].id == *entry.id ? &notes[at] : nullptr;
}

DeadlineItem DeadlineIndex::item_of(const Entry& entry, uint32_t row, const records::ListedNote* note) const
{
    // The listed title has its confirmed passwords masked already.
    std::string title = note ? note->title : std::string();
    if (row < entry.tasks.size()) {
        const TaskRow& task = entry.tasks[row];
        // The note is the one the rows were made from (a changed note's rows are made again).
        const std::string_view text =
            note ? note->tasks.text_at(task.text_at, task.text_size) : std::string_view();
        return DeadlineItem{*entry.id,
                            std::move(title),
                            std::string(text),
                            task.dated ? std::optional<std::string>(due_text(task.due)) : std::nullopt,
                            DeadlineOrigin{DeadlineOrigin::TaskLine{task.line}},
                            task.done};
    }
    const PointRow& point = entry.points[row - entry.tasks.size()];
    return DeadlineItem{*entry.id,
                        std::move(title),
                        point.text,
                        point.due.empty() ? std::nullopt : std::optional<std::string>(point.due),
                        DeadlineOrigin{DeadlineOrigin::AiPoint{point.key, point.genre}},
                        state_of(entry, row).bucket == static_cast<int8_t>(DeadlineBucket::Done)};
}

DeadlineGroup DeadlineIndex::group_of(DeadlineBucket bucket, bool english, DeadlineGroup* before,
                                      Shown* before_shown, Shown& shown)
{
    const Bucket& rows = buckets_[static_cast<std::size_t>(bucket)];
    DeadlineGroup group{
        bucket, deadline_heading(bucket, english), rows.dated.size() + rows.undated.size(), {}};
    const std::size_t limit = std::min(group.total, bucket_row_limit(bucket));
    group.rows.reserve(limit);
    shown.clear();
    shown.reserve(limit);
    // The rows the group showed before, by their entry and row: they are taken as they were.
    std::unordered_map<uint64_t, std::size_t> was;
    if (before && before_shown) {
        was.reserve(before_shown->size());
        for (std::size_t i = 0; i < before_shown->size(); ++i) {
            const auto [serial, row] = (*before_shown)[i];
            was.emplace(serial << 20 ^ row, i);
        }
    }
    const auto add = [&](const Member& m) {
        if (group.rows.size() >= limit) return false;
        shown.emplace_back(m.entry->serial, m.row);
        if (const auto it = was.find(m.entry->serial << 20 ^ m.row);
            it != was.end() && (*before_shown)[it->second] == shown.back()) {
            DeadlineRow row = std::move(before->rows[it->second]);
            // Only the pill's colour follows the clock within a day.
            if (row.badge) row.badge->overdue = parsed_of(*m.entry, m.row)->moment() < now_;
            group.rows.push_back(std::move(row));
            return true;
        }
        DeadlineItem item = item_of(*m.entry, m.row, note_of(*m.entry));
        auto badge = item.due ? due_badge(*item.due, day_, now_, english) : std::nullopt;
        group.rows.push_back({0, std::move(item), std::move(badge)});
        return true;
    };
    for (auto it = rows.dated.begin(); it != rows.dated.end() && add(*it); ++it) {
    }
    for (auto it = rows.undated.begin(); it != rows.undated.end() && add(*it); ++it) {
    }
    return group;
}

const std::vector<DeadlineGroup>& DeadlineIndex::groups(bool english)
{
    // Another language: every heading and pill reads otherwise.
    const bool reuse = grouped_english_ == english;
    if (!reuse) regroup_.fill(true);
    grouped_english_ = english;
    if (std::ranges::none_of(regroup_, [](bool b) { return b; })) return groups_;
    std::vector<DeadlineGroup> kept = std::move(groups_);
    std::vector<Shown> kept_shown = std::move(shown_);
    groups_.clear();
    shown_.clear();
    std::size_t old = 0;
    for (DeadlineBucket bucket : all_deadline_buckets) {
        const auto b = static_cast<std::size_t>(bucket);
        while (old < kept.size() && kept[old].bucket < bucket)
            ++old;
        const bool had = old < kept.size() && kept[old].bucket == bucket && old < kept_shown.size();
        if (buckets_[b].dated.empty() && buckets_[b].undated.empty()) continue;
        if (had && !regroup_[b]) {
            // None of its rows moved: it is what it was, but for its rows' running numbers.
            groups_.push_back(std::move(kept[old]));
            shown_.push_back(std::move(kept_shown[old]));
            continue;
        }
        Shown shown;
        groups_.push_back(group_of(bucket, english, had && reuse ? &kept[old] : nullptr,
                                   had && reuse ? &kept_shown[old] : nullptr, shown));
        shown_.push_back(std::move(shown));
    }
    regroup_.fill(false);
    std::size_t number = 0;
    for (DeadlineGroup& group : groups_) {
        for (DeadlineRow& row : group.rows)
            row.number = number++;
    }
    return groups_;
}

std::vector<DeadlineItem> DeadlineIndex::items(const std::vector<records::ListedNote>& notes) const
{
    std::vector<DeadlineItem> rows;
    for (const records::ListedNote& note : notes) {
        const auto it = entries_.find(note.id);
        if (it == entries_.end()) continue;
        for (uint32_t row = 0; row < rows_of(it->second); ++row) {
            if (state_of(it->second, row).bucket >= 0) rows.push_back(item_of(it->second, row, &note));
        }
    }
    std::ranges::stable_sort(rows, [](const DeadlineItem& a, const DeadlineItem& b) {
        if (a.due.has_value() != b.due.has_value()) return a.due.has_value();
        return a.due && *a.due < *b.due;
    });
    return rows;
}

} // namespace tesmora::remember
