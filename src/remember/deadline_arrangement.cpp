// A whole arrangement of the deadline list, phase by phase: the list is cut into a few runs of
// notes, and each phase works its runs side by side (at most one thread a run), then joins them.
#include "remember/deadline_index.h"

#include "records/listed_note.h"
#include "remember/workers.h"

#include <algorithm>
#include <functional>
#include <iterator>

namespace tesmora::remember {

namespace {

// The room left between two notes' ranks when the list is arranged.
constexpr uint64_t rank_step = uint64_t{1} << 32;

// A run holds at least this many notes: on shorter runs, sharing the work out costs more than it
// saves.
constexpr std::size_t notes_per_run = 2048;
constexpr std::size_t most_runs = 4;

// Two sorted runs as one, the values of the first run first among equal values.
template <typename T, typename Less>
std::vector<T> merge_runs(std::vector<T> first, std::vector<T> second, Less less)
{
    if (first.empty()) return second;
    if (second.empty()) return first;
    std::vector<T> both;
    both.reserve(first.size() + second.size());
    std::merge(first.begin(), first.end(), second.begin(), second.end(), std::back_inserter(both), less);
    return both;
}

} // namespace

// What one whole arrangement hands from one phase to the next.
struct DeadlineIndex::Arrangement
{
    // A row with its due key, in 32 bytes: the key's `whole` in the top bit of `at`, where the row
    // stands among the rows its run gathered.
    struct Keyed
    {
        uint64_t head = 0;
        uint64_t tail = 0;
        Entry* entry = nullptr;
        uint32_t row = 0;
        uint32_t at = 0;

        DueKey key() const { return DueKey{head, tail, (at >> 31) != 0}; }
        // As InDueOrder compares the rows' dues.
        static int compare(const Keyed& x, const Keyed& y)
        {
            if (const auto c = compare_due_keys(x.key(), y.key())) return *c;
            return due_text_of(*x.entry, x.row).compare(due_text_of(*y.entry, y.row));
        }
    };
    using KeyedBuckets = std::array<std::vector<Keyed>, all_deadline_buckets.size()>;

    const std::vector<records::ListedNote>& notes;
    const PointsByNote& points;
    const std::atomic<bool>* stop = nullptr;
    Workers& workers;
    std::size_t runs = 1;
    // Each listed note's entry, null for the notes without rows; the notes whose rows are made anew.
    std::vector<Entry*> order;
    std::vector<std::size_t> renewed;
    // With no entry kept, each run makes its entries in a map of its own, moved into entries_ after.
    std::vector<std::unordered_map<std::string, Entry>> apart;
    std::vector<const Entry*> ranked;
    // Each run's rows, its dated rows sorted by due, and its ids' hashes (sorted within each run).
    std::vector<Gathered> gathered;
    std::vector<KeyedBuckets> sorted;
    std::vector<uint64_t> ids;

    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
    // The notes of the t-th run.
    std::pair<std::size_t, std::size_t> run(std::size_t t) const
    {
        return {t * notes.size() / runs, (t + 1) * notes.size() / runs};
    }
    // work(t) for each run t, side by side; no run waits for another.
    void on_runs(const std::function<void(std::size_t)>& work) const { workers.for_each(runs, work); }
};

void DeadlineIndex::arrange(const std::vector<records::ListedNote>& notes, const PointsByNote& points,
                            const std::atomic<bool>* stop)
{
    Arrangement a{notes, points, stop, *workers_};
    a.runs = std::clamp<std::size_t>(std::min(workers_->width(), most_runs), 1,
                                     std::max<std::size_t>(1, notes.size() / notes_per_run));
    clear_arrangement(notes);
    make_entries(a);
    make_new_rows(a);
    if (a.stopped()) return;
    rank_entries(a);
    gather_rows(a);
    if (a.stopped()) return;
    fill_groups(a);
    keep_arrangement(a);
}

void DeadlineIndex::clear_arrangement(const std::vector<records::ListedNote>& notes)
{
    // The entries it holds may be gone (a refresh drops entries before it arranges): it is emptied
    // before anything in it is compared, and made again at the end.
    ranked_.clear();
    for (Bucket& bucket : buckets_) {
        bucket.dated.clear();
        bucket.undated.clear();
    }
    moments_.clear();
    snoozes_.clear();
    badge_ = 0;
    grouped_english_.reset();
    arranged_ = false;
    for (auto& [id, entry] : entries_)
        entry.listed = false;
    // Ranks by the time the list is sorted by, when it is, so that a note written later lands
    // among notes of other times with room to spare.
    ranked_by_time_ = true;
    for (std::size_t i = 1; i < notes.size() && ranked_by_time_; ++i)
        ranked_by_time_ = major_rank(notes[i - 1]).major <= major_rank(notes[i]).major;
    regroup_.fill(true);
    strays_.clear();
}

void DeadlineIndex::make_entries(Arrangement& a)
{
    const auto& notes = a.notes;
    a.order.assign(notes.size(), nullptr);
    if (!entries_.empty() || a.runs == 1) {
        for (std::size_t i = 0; i < notes.size(); ++i) {
            if (!has_rows(notes[i], a.points)) continue;
            auto [at, made] = entries_.try_emplace(notes[i].id);
            Entry& entry = at->second;
            entry.id = &at->first;
            if (stale(entry, notes[i], made)) {
                renew(entry, notes[i], ++serials_);
                a.renewed.push_back(i);
            }
            a.order[i] = &entry;
        }
        return;
    }
    a.apart.resize(a.runs);
    std::vector<std::vector<std::size_t>> made(a.runs);
    const uint64_t serials = serials_;
    serials_ += notes.size();
    a.on_runs([&](std::size_t t) {
        const auto [from, to] = a.run(t);
        for (std::size_t i = from; i < to; ++i) {
            if (!has_rows(notes[i], a.points)) continue;
            // A node keeps its place in memory from map to map: so does the id the entry names.
            auto [at, fresh] = a.apart[t].try_emplace(notes[i].id);
            Entry& entry = at->second;
            entry.id = &at->first;
            if (fresh) {
                renew(entry, notes[i], serials + i + 1);
                made[t].push_back(i);
            }
            a.order[i] = &entry;
        }
    });
    for (const auto& part : made)
        a.renewed.insert(a.renewed.end(), part.begin(), part.end());
}

void DeadlineIndex::make_new_rows(Arrangement& a)
{
    // Finding the dates of every task line is most of the work: the entries are taken by chunks
    // from one count, each by one thread alone.
    std::atomic<std::size_t> next{0};
    a.on_runs([&](std::size_t t) {
        if (t == 0 && !a.apart.empty()) {
            entries_.reserve(a.renewed.size());
            for (auto& part : a.apart) {
                while (!part.empty()) {
                    auto moved = entries_.insert(part.extract(part.begin()));
                    // A second note of the same id keeps its entry out of the map.
                    if (!moved.inserted) strays_.push_back(std::move(moved.node));
                }
            }
        }
        constexpr std::size_t chunk = 256;
        const std::vector<std::size_t>& renewed = a.renewed;
        for (std::size_t from = next.fetch_add(chunk); from < renewed.size(); from = next.fetch_add(chunk)) {
            if (a.stopped()) return;
            for (std::size_t k = from; k < std::min(renewed.size(), from + chunk); ++k)
                make_rows(*a.order[renewed[k]], a.notes[renewed[k]], a.points);
        }
    });
}

void DeadlineIndex::rank_entries(Arrangement& a)
{
    a.ranked.reserve(entries_.size());
    const Entry* previous = nullptr;
    for (std::size_t i = 0; i < a.notes.size(); ++i) {
        if (!a.order[i]) continue;
        Entry& entry = *a.order[i];
        for (uint32_t row = 0; row < rows_of(entry); ++row)
            reset_state(entry, row);
        entry.position = static_cast<uint32_t>(i);
        if (ranked_by_time_) {
            entry.rank = major_rank(a.notes[i]);
            const bool same = previous && previous->rank.major == entry.rank.major;
            entry.rank.minor = (same ? previous->rank.minor : 0) + rank_step;
        } else {
            entry.rank = Rank{{}, (i + 1) * rank_step};
        }
        entry.listed = true;
        a.ranked.push_back(&entry);
        previous = &entry;
    }
    std::erase_if(entries_, [](const auto& entry) { return !entry.second.listed; });
}

void DeadlineIndex::gather_rows(Arrangement& a)
{
    // Each run's dated rows are sorted by their due keys, side by side, then by where the run
    // gathered them (in list order, as InDueOrder orders them).
    a.gathered.resize(a.runs);
    a.sorted.resize(a.runs);
    a.ids.resize(a.notes.size());
    a.on_runs([&](std::size_t t) {
        const auto [from, to] = a.run(t);
        for (std::size_t i = from; i < to; ++i) {
            if (i % 1024 == 0 && a.stopped()) return;
            a.ids[i] = id_hash(a.notes[i].id);
            if (a.order[i]) add_rows(*a.order[i], &a.gathered[t]);
        }
        std::sort(a.ids.begin() + static_cast<std::ptrdiff_t>(from),
                  a.ids.begin() + static_cast<std::ptrdiff_t>(to));
        for (std::size_t b = 0; b < buckets_.size(); ++b) {
            std::vector<Member>& rows = a.gathered[t].dated[b];
            std::vector<Arrangement::Keyed>& keyed = a.sorted[t][b];
            keyed.reserve(rows.size());
            for (uint32_t at = 0; at < rows.size(); ++at) {
                const DueKey key = due_key_of(*rows[at].entry, rows[at].row);
                keyed.push_back(Arrangement::Keyed{key.head, key.tail, rows[at].entry, rows[at].row,
                                                   at | (key.whole ? uint32_t{1} << 31 : 0)});
            }
            std::ranges::sort(keyed, [](const Arrangement::Keyed& x, const Arrangement::Keyed& y) {
                const int c = Arrangement::Keyed::compare(x, y);
                return c != 0 ? c < 0 : (x.at << 1) < (y.at << 1);
            });
            std::vector<Member>().swap(rows);
        }
        std::ranges::sort(a.gathered[t].moments);
    });
}

void DeadlineIndex::fill_groups(Arrangement& a)
{
    // Each bucket's runs merged in the list's order, and the moments', one bucket (or the moments)
    // by one thread.
    std::atomic<std::size_t> next_bucket{0};
    a.on_runs([&](std::size_t) {
        for (std::size_t b = next_bucket++; b <= buckets_.size(); b = next_bucket++) {
            if (b == buckets_.size()) {
                std::vector<std::tuple<LocalTime, Entry*, uint32_t>> moments;
                for (Gathered& part : a.gathered)
                    moments = merge_runs(std::move(moments), std::move(part.moments), std::less<>{});
                moments_.assign(moments);
                continue;
            }
            std::vector<Arrangement::Keyed> keyed;
            std::vector<Member> undated;
            for (std::size_t t = 0; t < a.runs; ++t) {
                keyed = merge_runs(std::move(keyed), std::move(a.sorted[t][b]),
                                   [](const Arrangement::Keyed& x, const Arrangement::Keyed& y) {
                                       return Arrangement::Keyed::compare(x, y) < 0;
                                   });
                undated.insert(undated.end(), a.gathered[t].undated[b].begin(),
                               a.gathered[t].undated[b].end());
                std::vector<Member>().swap(a.gathered[t].undated[b]);
            }
            buckets_[b].dated.assign(keyed, [](const Arrangement::Keyed& k) {
                return Member{k.entry, k.row};
            });
            buckets_[b].undated.assign(undated);
        }
    });
}

void DeadlineIndex::keep_arrangement(Arrangement& a)
{
    for (const Gathered& part : a.gathered) {
        badge_ += part.badge;
        for (const auto& snooze : part.snoozes)
            snoozes_.insert(snooze);
    }
    for (std::size_t t = 1; t < a.runs; ++t) {
        const auto [from, to] = a.run(t);
        std::inplace_merge(a.ids.begin(), a.ids.begin() + static_cast<std::ptrdiff_t>(from),
                           a.ids.begin() + static_cast<std::ptrdiff_t>(to));
    }
    ids_shared_ = std::ranges::adjacent_find(a.ids) != a.ids.end();
    listed_ids_ = std::move(a.ids);
    // Under a shared id one entry stands at two places: it has no one rank, and none is looked for.
    if (!ids_shared_) ranked_.assign(a.ranked);
    arranged_ = true;
    ++arrangement_;
}

} // namespace tesmora::remember
