#include "ui/lists/note_lists.h"

#include "remember/deadline_index.h"
#include "remember/point_marks.h"
#include "remember/workers.h"
#include "store/store.h"
#include "ui/lists/lists_reading.h"
#include "ui/lists/masked_point_texts.h"
#include "ui/lists/note_listing.h"
#include "ui/theme/language.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <unordered_set>

namespace tesmora::ui::lists {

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

NoteLists::NoteLists(store::Store& store)
    : store_(store),
      workers_(std::make_shared<remember::Workers>(remember::Workers::helpers_for_this_machine())),
      known_tags_(std::make_shared<std::vector<records::TagCount>>()), data_version_(store.data_version())
{
}

NoteLists::~NoteLists() = default;

std::optional<std::string> NoteLists::reload(bool own_writes_stay, const std::optional<std::string>& open_id)
{
    std::optional<std::string> failure;
    if (loading_) {
        // The whole reading is under way away from the UI thread; the head is read again meanwhile.
        failure = reload_head(open_id);
    } else {
        if (!reload_changes(own_writes_stay, failure)) failure = reload_everything();
    }
    data_version_ = store_.data_version();
    return failure;
}

std::optional<std::string> NoteLists::reload_note(const std::string& id,
                                                  const std::optional<std::string>& open_id)
{
    // The rows this view wrote carry new revisions like anyone else's: the reading of the changes
    // reads them, and whatever another connection wrote meanwhile. While only the head is listed,
    // the note written is kept among it, as the open note is: the screen that wrote it shows it.
    if (!loading_) return reload(false, open_id);
    std::vector<std::string> kept{id};
    if (open_id && *open_id != id) kept.push_back(*open_id);
    auto failure = reload_head(kept);
    data_version_ = store_.data_version();
    return failure;
}

bool NoteLists::first_load(const std::optional<std::string>& open_id)
{
    const auto counts = store_.listed_counts();
    if (!counts || counts->live + counts->trashed < read_in_background_from) return false;
    loading_ = true;
    (void)reload_head(open_id, &*counts); // a head that does not read leaves the lists empty meanwhile
    data_version_ = store_.data_version();
    return true;
}

void NoteLists::take_whole_reading(std::optional<ReadLists> lists,
                                   std::unique_ptr<remember::DeadlineIndex> deadlines)
{
    loading_ = false;
    if (!lists || lists->note_rev < 0 || lists->image_rev < 0) return;
    take_lists(std::move(*lists));
    if (deadlines) {
        deadline_index_ = std::move(deadlines);
        // It masked through the reading's own connection, which goes with the reading.
        mask_point_texts(*deadline_index_, store_);
        deadline_generation_ = generation();
        // Read again: another connection may have marked a point since the reading read the marks.
        marks_read_.reset();
    }
}

std::optional<std::string> NoteLists::reload_everything()
{
    // Without a stop there is always an answer; without revisions, the notes could not be read.
    ReadLists lists = std::move(*read_lists(store_, *workers_, nullptr));
    if (lists.note_rev < 0 || lists.image_rev < 0) return unreadable_store_text();
    take_lists(std::move(lists));
    return std::nullopt;
}

void NoteLists::take_lists(ReadLists lists)
{
    folded_writes_.clear();
    note_rev_seen_ = lists.note_rev;
    image_rev_seen_ = lists.image_rev;
    points_written_ = std::move(lists.points_written);
    notes_ = std::move(lists.notes);
    trashed_notes_ = std::move(lists.trashed);
    ai_points_by_note_ = std::move(lists.points);
    images_by_note_ = std::move(lists.images);
    index_.take(std::move(lists.index));
    *known_tags_ = index_.tag_counts();
    folder_counts_ = index_.folder_counts();
    compute_rail_counts();
}

std::optional<std::string> NoteLists::reload_head(std::span<const std::string> kept,
                                                  const store::ListedCounts* counted)
{
    // Everything is read before anything is replaced: a failed read leaves the lists as they are.
    auto head = store_.listed_head(head_size, false);
    auto with_images = head ? store_.listed_with_images() : fail(head.error());
    auto trash = with_images ? store_.listed_head(head_size, true) : fail(with_images.error());
    auto images = trash ? store_.live_images() : fail(trash.error());
    // The open note is listed even when it lies beyond the head: the editor shows a listed note.
    std::vector<records::Note> beyond;
    for (const std::string& id : kept) {
        if (!images) break;
        auto found = store_.get_note(id);
        if (!found) {
            images = fail(found.error());
        } else if (*found && !(*found)->deleted && !(*found)->purged) {
            beyond.push_back(std::move(**found));
        }
    }
    if (!images) return images.error().message();

    index_.clear();
    notes_.clear();
    trashed_notes_.clear();
    ai_points_by_note_.clear();
    std::vector<records::ListedNote> owners;
    std::unordered_set<std::string> listed_ids;
    const auto add_live = [&](store::ListedRow& row, std::vector<records::ListedNote>& into) {
        if (!listed_ids.insert(row.note.id).second) return;
        records::ListedNote listed = listed_note_of(row.note, row.rowid);
        index_.add_live(listed);
        if (row.points && !row.points->empty())
            ai_points_by_note_.insert_or_assign(row.note.id, std::move(*row.points));
        into.push_back(std::move(listed));
    };
    for (auto& row : *head)
        add_live(row, notes_);
    // The photo grid shows every live picture with its note's title.
    for (auto& row : *with_images)
        add_live(row, owners);
    for (auto& note : beyond) {
        // Its row number only orders it among notes of the same modified time.
        store::ListedRow row{0, 0, std::move(note), std::nullopt};
        add_live(row, owners);
    }
    place(notes_, std::move(owners), ListIndex::comes_before);
    for (auto& row : *trash)
        trashed_notes_.push_back(listed_note_of(row.note, row.rowid));
    images_by_note_.clear();
    for (auto& image : *images)
        images_by_note_[image.note_id].push_back(std::move(image));
    // Counted over the whole store once it is read: none are shown meanwhile.
    known_tags_->clear();
    folder_counts_.clear();
    // The photos are all here, and the notes that hold them; the notes are counted by the store.
    compute_rail_counts();
    const auto counts = counted ? Result<store::ListedCounts>(*counted) : store_.listed_counts();
    if (counts) {
        rail_counts_.notes = counts->live;
        rail_counts_.trash = counts->trashed;
    }
    return std::nullopt;
}

std::optional<std::string> NoteLists::reload_head(const std::optional<std::string>& open_id,
                                                  const store::ListedCounts* counted)
{
    if (!open_id) return reload_head(std::span<const std::string>{}, counted);
    return reload_head(std::span<const std::string>(&*open_id, 1), counted);
}

bool NoteLists::reload_changes(bool own_writes_stay, std::optional<std::string>& failure)
{
    if (note_rev_seen_ < 0 || image_rev_seen_ < 0) return false;
    // A read that fails changes nothing: the lists stay, and the next reload reads again.
    const auto failed = [&failure](const Error& error) {
        failure = error.message();
        return true;
    };
    // Revisions only grow: a store whose highest one went back is another store.
    auto highest = store_.highest_note_rev();
    if (!highest) return failed(highest.error());
    if (*highest < note_rev_seen_) return false;
    auto changed = store_.listed_notes(note_rev_seen_);
    if (!changed) return failed(changed.error());
    // Most of the notes changed (an import into an empty store): reading them all costs no more.
    if (changed->size() > std::max<std::size_t>(1024, notes_.size() / 2)) return false;
    auto images = store_.images_since(image_rev_seen_, std::numeric_limits<int64_t>::max());
    if (!images) return failed(images.error());
    auto written = store_.ai_points_written();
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
    take_out(notes_, ids, &index_);
    take_out(trashed_notes_, ids, nullptr);
    std::vector<records::ListedNote> live, trashed;
    for (auto& row : *changed) {
        index_.record(row.note.id);
        lists_changed = true;
        if (row.note.purged) {
            ai_points_by_note_.erase(row.note.id);
        } else if (row.note.deleted) {
            ai_points_by_note_.erase(row.note.id);
            trashed.push_back(listed_note_of(row.note, row.rowid));
        } else {
            records::ListedNote listed = listed_note_of(row.note, row.rowid);
            index_.add_live(listed);
            if (row.points && !row.points->empty())
                ai_points_by_note_.insert_or_assign(row.note.id, std::move(*row.points));
            else
                ai_points_by_note_.erase(row.note.id);
            live.push_back(std::move(listed));
        }
    }
    place(notes_, std::move(live), ListIndex::comes_before);
    place(trashed_notes_, std::move(trashed), ListIndex::trashed_before);

    // Points written without their note (an analysis): read again for the live notes. The notes
    // in the trash keep none; the others are looked up in the store, which knows every note.
    std::unordered_set<std::string_view> in_trash;
    bool trash_known = false;
    for (auto& [id, at] : *written) {
        auto known = points_written_.find(id);
        if (known != points_written_.end() && known->second == at) continue;
        if (!trash_known) {
            for (const auto& note : trashed_notes_)
                in_trash.insert(note.id);
            trash_known = true;
        }
        if (ids.contains(id) || in_trash.contains(id)) {
            points_written_.insert_or_assign(id, at);
            continue;
        }
        auto points = store_.ai_points(id);
        // Not taken as read: the next reload reads them again.
        if (!points) {
            failure = points.error().message();
            continue;
        }
        points_written_.insert_or_assign(id, at);
        if (points->empty())
            ai_points_by_note_.erase(id);
        else
            ai_points_by_note_.insert_or_assign(id, std::move(*points));
        index_.record(id);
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
        auto listed = store_.live_images_of_note(note_id);
        if (!listed) {
            // The photos shown stay; they are read again from the same revision next time.
            failure = listed.error().message();
            images_read = false;
            continue;
        }
        if (!listed->empty())
            images_by_note_.insert_or_assign(note_id, std::move(*listed));
        else
            images_by_note_.erase(note_id);
        index_.record(note_id);
        lists_changed = true;
    }
    if (images_read) image_rev_seen_ = image_rev;

    if (lists_changed) {
        *known_tags_ = index_.tag_counts();
        folder_counts_ = index_.folder_counts();
        compute_rail_counts();
    }
    return true;
}

void NoteLists::compute_rail_counts()
{
    rail_counts_.notes = notes_.size();
    rail_counts_.trash = trashed_notes_.size();
    // Pictures of notes in the trash are not counted. Every other note a photo names is live: a
    // purged note's photos go with it.
    rail_counts_.photos = 0;
    for (const auto& [note_id, images] : images_by_note_)
        rail_counts_.photos += images.size();
    if (images_by_note_.empty()) return;
    for (const auto& note : trashed_notes_) {
        if (auto found = images_by_note_.find(note.id); found != images_by_note_.end())
            rail_counts_.photos -= found->second.size();
    }
}

const records::ListedNote* NoteLists::listed(std::string_view id) const
{
    const auto found =
        std::find_if(notes_.begin(), notes_.end(), [&](const records::ListedNote& n) { return n.id == id; });
    return found == notes_.end() ? nullptr : &*found;
}

std::optional<records::Note> NoteLists::stored_note(std::string_view id) const
{
    auto found = store_.get_note(id);
    if (!found || !*found || (*found)->purged) return std::nullopt;
    return std::move(*found);
}

std::optional<std::vector<bool>>
NoteLists::notes_holding(std::string_view query, std::span<const records::ListedNote* const> asked) const
{
    std::vector<store::NoteRef> refs;
    refs.reserve(asked.size());
    for (const records::ListedNote* note : asked)
        refs.push_back(store::NoteRef{note->rowid, note->id});
    auto holding = store_.notes_holding(query, refs);
    if (!holding) return std::nullopt;
    return std::move(*holding);
}

remember::DeadlineIndex& NoteLists::deadline_list() const
{
    if (!deadline_index_) {
        deadline_index_ = std::make_unique<remember::DeadlineIndex>(*workers_);
        mask_point_texts(*deadline_index_, store_);
    }
    std::optional<std::vector<std::string>> changed = std::vector<std::string>{};
    if (deadline_generation_ != generation()) {
        changed = deadline_generation_ ? changed_since(*deadline_generation_) : std::nullopt;
        deadline_generation_ = generation();
    }
    std::optional<remember::PointMarks> marks;
    const std::pair<uint64_t, int64_t> marks_key{marks_written_, data_version_};
    if (marks_read_ != marks_key) {
        marks = remember::read_point_marks(store_);
        marks_read_ = marks_key;
    }
    // Whether the rows changed is the renders' question; here the index is only brought up to date.
    (void)deadline_index_->refresh(notes_, ai_points_by_note_, changed, marks ? &*marks : nullptr,
                                   remember::local_now(), records::now_millis());
    return *deadline_index_;
}

void NoteLists::take_written(const records::Note& note, bool was_pinned, int64_t was_modified, int64_t rev)
{
    auto listed = listed_note(note.id, was_pinned, was_modified);
    if (listed != notes_.end()) {
        // Moved by another connection since the lists last read it: the next reload must place it.
        const bool moved_elsewhere = listed->pinned != was_pinned || listed->modified != was_modified;
        records::ListedNote now = listed_note_of(note, listed->rowid);
        const bool tags_changed = now.tags != listed->tags;
        index_.remove_live(*listed);
        index_.add_live(now);
        index_.record(note.id);
        *listed = std::move(now);
        if (moved_elsewhere)
            folded_writes_.erase(note.id);
        else
            folded_writes_.insert_or_assign(note.id, rev);
        // While the store is read away from the UI thread, the counts wait for the whole reading.
        // Sorting every hashtag again is worth it only when this note's hashtags changed.
        if (!loading_ && tags_changed) *known_tags_ = index_.tag_counts();
    } else if (!loading_) {
        auto tags = store_.hashtag_counts();
        *known_tags_ = tags ? std::move(*tags) : std::vector<records::TagCount>{};
    }
}

std::size_t NoteLists::listed_place(const std::string& id, bool pinned, int64_t modified) const
{
    // Among notes of the same pinning and time the newer row comes first: the search finds the
    // first of them, and the note is looked for from there.
    records::ListedNote probe;
    probe.pinned = pinned;
    probe.modified = modified;
    probe.rowid = std::numeric_limits<int64_t>::max();
    std::size_t at = static_cast<std::size_t>(
        std::lower_bound(notes_.begin(), notes_.end(), probe, ListIndex::comes_before) - notes_.begin());
    for (std::size_t k = at;
         k < notes_.size() && notes_[k].pinned == pinned && notes_[k].modified == modified; ++k) {
        if (notes_[k].id == id) return k;
    }
    return at;
}

std::vector<records::ListedNote>::iterator NoteLists::listed_note(const std::string& id, bool pinned,
                                                                  int64_t modified)
{
    // Comparing the ids of a hundred thousand notes costs a long note's autosave more than its
    // write: the note is looked for where it was found last, then by halving the list, which is in
    // the index's order except for the notes this view saved since the last reload.
    if (listed_hint_ < notes_.size() && notes_[listed_hint_].id == id)
        return notes_.begin() + long(listed_hint_);
    auto at = notes_.begin() + long(listed_place(id, pinned, modified));
    if (at == notes_.end() || at->id != id)
        at = std::find_if(notes_.begin(), notes_.end(),
                          [&](const records::ListedNote& n) { return n.id == id; });
    if (at != notes_.end()) listed_hint_ = std::size_t(at - notes_.begin());
    return at;
}

void NoteLists::set_points(const std::string& note_id, std::vector<records::Point> points)
{
    ai_points_by_note_[note_id] = std::move(points);
}

} // namespace tesmora::ui::lists
