// Refilling the root view's lists from the store, and the counters computed from them. The first
// reload reads every listed note; later ones read only the rows written since the revision they
// last saw (every write of a note or a photo takes the next revision, whatever connection makes
// it), and the points written since, and fold those into the lists and their counts. A store whose
// revisions went back (another database in its place), or a change of most of the notes, is read
// whole again.
#include "ui/app/tesmora.h"

#include "ui/lists/lists_reading.h"
#include "ui/lists/note_listing.h"
#include "ui/theme/language.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace tesmora::ui::app {

namespace {

// The notes of the head of each list shown while a large store is read.
constexpr std::size_t head_size = 200;

// Up to this many notes are placed one by one; more are sorted and merged with the list.
constexpr std::size_t placed_one_by_one = 32;

template <typename Before>
void place(std::vector<records::ListedNote>& list, std::vector<records::ListedNote> come,
           const Before& before)
{
    if (come.size() <= placed_one_by_one) {
        for (auto& note : come)
            list.insert(std::upper_bound(list.begin(), list.end(), note, before), std::move(note));
        return;
    }
    std::sort(come.begin(), come.end(), before);
    std::vector<records::ListedNote> merged;
    merged.reserve(list.size() + come.size());
    std::merge(std::make_move_iterator(list.begin()), std::make_move_iterator(list.end()),
               std::make_move_iterator(come.begin()), std::make_move_iterator(come.end()),
               std::back_inserter(merged), before);
    list = std::move(merged);
}

// Up to this many notes are looked for by comparing ids, and the search stops once all are found;
// more are looked up in a set by every note of the list.
constexpr std::size_t found_one_by_one = 16;

// Takes the notes named in `ids` out of the list, each also counted out of the index when given.
void take_out(std::vector<records::ListedNote>& list, const std::unordered_set<std::string>& ids,
              ListIndex* index)
{
    if (ids.empty()) return;
    if (ids.size() <= found_one_by_one) {
        // Hashing the id of every note of a long list costs far more than the compares.
        std::vector<std::size_t> found;
        for (std::size_t at = 0; at < list.size() && found.size() < ids.size(); ++at) {
            const std::string& id = list[at].id;
            if (std::any_of(ids.begin(), ids.end(), [&](const std::string& wanted) { return wanted == id; }))
                found.push_back(at);
        }
        for (auto at = found.rbegin(); at != found.rend(); ++at) {
            if (index) index->remove_live(list[*at]);
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(*at));
        }
        return;
    }
    std::erase_if(list, [&](const records::ListedNote& note) {
        if (!ids.contains(note.id)) return false;
        if (index) index->remove_live(note);
        return true;
    });
}

// Why a whole reading gave no lists; it tells no more than that.
std::string unreadable_store_text()
{
    return theme::tr_owned("la base de données ne se lit pas", "the database cannot be read");
}

} // namespace

void Tesmora::reload()
{
    reload_lists(false);
}

void Tesmora::reload_lists(bool own_writes_stay)
{
    const auto start = std::chrono::steady_clock::now();
    health.lists_read_failure.reset();
    if (lists_loading_) {
        // The whole reading is under way on the thread pool; the head is read again meanwhile.
        reload_head();
    } else if (!reload_changes(own_writes_stay)) {
        reload_everything();
    }
    data_version = store.data_version();
    read_open_record();
    if (health.lists_read_failure) {
        // The lists stay as the last reading left them; the tick reads again.
        const std::string& why = *health.lists_read_failure;
        show_toast(theme::tr_owned(
            fmt::format("Lecture des notes impossible : {}. La liste montrée date de la dernière lecture.",
                        why),
            fmt::format("Could not read the notes: {}. The list shown is from the last reading.", why)));
        return;
    }

    if (std::getenv("TESMORA_DEBUG_RENDERS")) {
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        std::fputs(fmt::format("reload in {:.3f}ms\n", took.count()).c_str(), stderr);
    }
    update_counters();
}

void Tesmora::reload_note(const std::string&)
{
    // The rows this view wrote carry new revisions like anyone else's: the reload reads them, and
    // whatever another connection wrote meanwhile.
    reload();
}

void Tesmora::reload_everything()
{
    // Without a stop there is always an answer; without revisions, the notes could not be read.
    ReadLists lists = std::move(*read_lists(store, nullptr));
    if (lists.note_rev < 0 || lists.image_rev < 0) {
        health.lists_read_failure = unreadable_store_text();
        return;
    }
    take_lists(std::move(lists));
}

void Tesmora::take_lists(ReadLists lists)
{
    folded_writes_.clear();
    note_rev_seen_ = lists.note_rev;
    image_rev_seen_ = lists.image_rev;
    points_written_ = std::move(lists.points_written);
    notes = std::move(lists.notes);
    trashed_notes = std::move(lists.trashed);
    ai_points_by_note = std::move(lists.points);
    images_by_note = std::move(lists.images);
    list_index_.take(std::move(lists.index));
    *known_tags = list_index_.tag_counts();
    folder_counts = list_index_.folder_counts();
    compute_rail_counts();
}

void Tesmora::reload_head(const store::ListedCounts* counted)
{
    // Everything is read before anything is replaced: a failed read leaves the lists as they are.
    auto head = store.listed_head(head_size, false);
    auto with_images = head ? store.listed_with_images() : fail(head.error());
    auto trash = with_images ? store.listed_head(head_size, true) : fail(with_images.error());
    auto images = trash ? store.live_images() : fail(trash.error());
    // The open note is listed even when it lies beyond the head: the editor shows a listed note.
    std::optional<records::Note> open;
    if (images && editing.open_note_id) {
        auto found = store.get_note(*editing.open_note_id);
        if (!found) {
            images = fail(found.error());
        } else if (*found && !(*found)->deleted && !(*found)->purged) {
            open = std::move(**found);
        }
    }
    if (!images) {
        health.lists_read_failure = images.error().message();
        return;
    }

    list_index_.clear();
    notes.clear();
    trashed_notes.clear();
    ai_points_by_note.clear();
    std::vector<records::ListedNote> owners;
    std::unordered_set<std::string> listed_ids;
    const auto add_live = [&](store::ListedRow& row, std::vector<records::ListedNote>& into) {
        if (!listed_ids.insert(row.note.id).second) return;
        records::ListedNote listed = listed_note_of(row.note, row.rowid);
        list_index_.add_live(listed);
        if (row.points && !row.points->empty())
            ai_points_by_note.insert_or_assign(row.note.id, std::move(*row.points));
        into.push_back(std::move(listed));
    };
    for (auto& row : *head)
        add_live(row, notes);
    // The photo grid shows every live picture with its note's title.
    for (auto& row : *with_images)
        add_live(row, owners);
    if (open) {
        // Its row number only orders it among notes of the same modified time.
        store::ListedRow row{0, 0, std::move(*open), std::nullopt};
        add_live(row, owners);
    }
    place(notes, std::move(owners), ListIndex::comes_before);
    for (auto& row : *trash)
        trashed_notes.push_back(listed_note_of(row.note, row.rowid));
    images_by_note.clear();
    for (auto& image : *images)
        images_by_note[image.note_id].push_back(std::move(image));
    // Counted over the whole store once it is read: none are shown meanwhile.
    known_tags->clear();
    folder_counts.clear();
    // The photos are all here, and the notes that hold them; the notes are counted by the store.
    compute_rail_counts();
    const auto counts = counted ? Result<store::ListedCounts>(*counted) : store.listed_counts();
    if (counts) {
        rail_counts_.notes = counts->live;
        rail_counts_.trash = counts->trashed;
    }
}

bool Tesmora::reload_changes(bool own_writes_stay)
{
    if (note_rev_seen_ < 0 || image_rev_seen_ < 0) return false;
    // A read that fails changes nothing: the lists stay, and the next reload reads again.
    const auto failed = [this](const Error& error) {
        health.lists_read_failure = error.message();
        return true;
    };
    // Revisions only grow: a store whose highest one went back is another store.
    auto highest = store.highest_note_rev();
    if (!highest) return failed(highest.error());
    if (*highest < note_rev_seen_) return false;
    auto changed = store.listed_notes(note_rev_seen_);
    if (!changed) return failed(changed.error());
    // Most of the notes changed (an import into an empty store): reading them all costs no more.
    if (changed->size() > std::max<std::size_t>(1024, notes.size() / 2)) return false;
    auto images = store.images_since(image_rev_seen_, std::numeric_limits<int64_t>::max());
    if (!images) return failed(images.error());
    auto written = store.ai_points_written();
    if (!written) return failed(written.error());

    bool lists_changed = false;

    // At the tick, rows that only this view wrote, as the lists hold them already, change nothing:
    // they keep the places they had before the writes, as after a save that no reload follows,
    // and are placed where they now belong at the next change of anyone else or reload of this
    // view's own.
    const bool only_own =
        own_writes_stay && std::all_of(changed->begin(), changed->end(), [&](const store::ListedRow& row) {
            auto folded = folded_writes_.find(row.note.id);
            return folded != folded_writes_.end() && folded->second == row.rev;
        });
    if (only_own) changed->clear();
    for (const auto& row : *changed)
        folded_writes_.erase(row.note.id);

    // Notes: out of the lists as they were, back in where they now belong.
    std::unordered_set<std::string> ids;
    for (const auto& row : *changed) {
        ids.insert(row.note.id);
        note_rev_seen_ = std::max(note_rev_seen_, row.rev);
    }
    take_out(notes, ids, &list_index_);
    take_out(trashed_notes, ids, nullptr);
    std::vector<records::ListedNote> live, trashed;
    for (auto& row : *changed) {
        list_index_.record(row.note.id);
        lists_changed = true;
        if (row.note.purged) {
            ai_points_by_note.erase(row.note.id);
        } else if (row.note.deleted) {
            ai_points_by_note.erase(row.note.id);
            trashed.push_back(listed_note_of(row.note, row.rowid));
        } else {
            records::ListedNote listed = listed_note_of(row.note, row.rowid);
            list_index_.add_live(listed);
            if (row.points && !row.points->empty())
                ai_points_by_note.insert_or_assign(row.note.id, std::move(*row.points));
            else
                ai_points_by_note.erase(row.note.id);
            live.push_back(std::move(listed));
        }
    }
    place(notes, std::move(live), ListIndex::comes_before);
    place(trashed_notes, std::move(trashed), ListIndex::trashed_before);

    // Points written without their note (an analysis): read again for the live notes. The notes
    // in the trash keep none; the others are looked up in the store, which knows every note.
    std::unordered_set<std::string_view> in_trash;
    bool trash_known = false;
    for (auto& [id, at] : *written) {
        auto known = points_written_.find(id);
        if (known != points_written_.end() && known->second == at) continue;
        if (!trash_known) {
            for (const auto& note : trashed_notes)
                in_trash.insert(note.id);
            trash_known = true;
        }
        if (ids.contains(id) || in_trash.contains(id)) {
            points_written_.insert_or_assign(id, at);
            continue;
        }
        auto points = store.ai_points(id);
        // Not taken as read: the next reload reads them again.
        if (!points) {
            health.lists_read_failure = points.error().message();
            continue;
        }
        points_written_.insert_or_assign(id, at);
        if (points->empty())
            ai_points_by_note.erase(id);
        else
            ai_points_by_note.insert_or_assign(id, std::move(*points));
        list_index_.record(id);
        lists_changed = true;
    }

    // Photos: the lists of the notes whose photos were written, read again.
    std::unordered_set<std::string> with_images;
    int64_t image_rev = image_rev_seen_;
    for (const auto& [rev, image] : *images) {
        image_rev = std::max(image_rev, rev);
        with_images.insert(image.note_id);
    }
    bool images_read = true;
    for (const auto& note_id : with_images) {
        auto listed = store.live_images_of_note(note_id);
        if (!listed) {
            // The photos shown stay; they are read again from the same revision next time.
            health.lists_read_failure = listed.error().message();
            images_read = false;
            continue;
        }
        if (!listed->empty())
            images_by_note.insert_or_assign(note_id, std::move(*listed));
        else
            images_by_note.erase(note_id);
        list_index_.record(note_id);
        lists_changed = true;
    }
    if (images_read) image_rev_seen_ = image_rev;

    if (lists_changed) {
        *known_tags = list_index_.tag_counts();
        folder_counts = list_index_.folder_counts();
        compute_rail_counts();
    }
    return true;
}

void Tesmora::compute_rail_counts()
{
    rail_counts_.notes = notes.size();
    rail_counts_.trash = trashed_notes.size();
    // Pictures of notes in the trash are not counted. Every other note a photo names is live: a
    // purged note's photos go with it.
    rail_counts_.photos = 0;
    for (const auto& [note_id, images] : images_by_note)
        rail_counts_.photos += images.size();
    if (images_by_note.empty()) return;
    for (const auto& note : trashed_notes) {
        if (auto found = images_by_note.find(note.id); found != images_by_note.end())
            rail_counts_.photos -= found->second.size();
    }
}

void Tesmora::update_counters()
{
    // The counters ease in from nothing once the whole store is read.
    if (lists_loading_) return;
    // The index keeps each note's words and task lines: the totals are sums it keeps up to date.
    const uint64_t words = list_index_.words();
    counters.tasks_done = list_index_.tasks_done();
    counters.tasks_total = list_index_.tasks();
    if (words == counters.word_count) return;
    if (counters.word_count != 0 && words > counters.word_count)
        counters.word_gain = {{words - counters.word_count, std::chrono::steady_clock::now()}};
    counters.word_count = words;
    if (!counters.counter_animating) start_counter_easing();
}

} // namespace tesmora::ui::app
