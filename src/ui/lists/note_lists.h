#pragma once
// What the window keeps of the store: the notes list and the trash as records::ListedNote (no
// bodies), the photos and the points by note, the counts of the rail and of the hashtags and
// folders, the revisions read so far, the previews of the notes drawn lately and the deadline
// list. The root view holds one and its handlers change it through the operations below; the
// screens read it. It needs no window: it reads through the store connection it is given, on the
// thread that owns that connection.
//
// The first reading fills the lists; later ones read only the rows written since the revision they
// last saw (every write of a note or a photo takes the next revision, whatever connection makes it)
// and the points written since, and fold those into the lists and their counts. A store whose
// revisions went back (another database in its place), or a change of most of the notes, is read
// whole again.

#include "records/listed_note.h"
#include "records/records.h"
#include "ui/lists/list_index.h"
#include "ui/lists/lists_reading.h"
#include "ui/lists/note_previews.h"
#include "ui/lists/orderings.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tesmora::store {
class Store;
struct ListedCounts;
} // namespace tesmora::store

namespace tesmora::remember {
class DeadlineIndex;
class Workers;
} // namespace tesmora::remember

namespace tesmora::ui::lists {

class NoteLists
{
public:
    // Reads through `store`, which outlives the lists.
    explicit NoteLists(store::Store& store);
    ~NoteLists();
    NoteLists(const NoteLists&) = delete;
    NoteLists& operator=(const NoteLists&) = delete;

    // The whole reading of a store's lists at its first load, when the store holds at least this
    // many notes, runs away from the UI thread, and the window shows the head of its lists meanwhile.
    // Below it the whole reading takes less than the head's extra queries save. A store of
    // 10,000 notes shows its first frame in about 0.2 s with the head, against 0.4-0.6 s read at
    // once (arranging every note's deadline rows is most of that).
    static inline std::size_t read_in_background_from = 5000;

    // Counts the rail shows, computed from the lists once per reload.
    struct RailCounts
    {
        std::size_t notes = 0;
        std::size_t photos = 0;
        std::size_t trash = 0;
    };

    // --- what the screens read
    // The live notes in the notes list's order: pinned first, newest modified, newer row.
    const std::vector<records::ListedNote>& notes() const { return notes_; }
    // Notes in the trash as of the last reload: the rail counts them without asking the store.
    const std::vector<records::ListedNote>& trashed_notes() const { return trashed_notes_; }
    const std::vector<FolderCount>& folder_counts() const { return folder_counts_; }
    // Shared with the body editor's hashtag completion, which reads it as the lists change.
    const std::shared_ptr<std::vector<records::TagCount>>& known_tags() const { return known_tags_; }
    const ImagesByNote& images_by_note() const { return images_by_note_; }
    const PointsByNote& ai_points_by_note() const { return ai_points_by_note_; }
    const RailCounts& rail_counts() const { return rail_counts_; }
    // The counts of every live note (words, task lines, hashtags, folders).
    const ListIndex& index() const { return index_; }
    // PRAGMA data_version as the last reading saw it.
    int64_t data_version() const { return data_version_; }
    // Whether the first reading of the store still runs away from the UI thread: the lists then
    // hold the head of each list, and the counts wait.
    bool loading() const { return loading_; }
    // Increases whenever the lists change (a reload that read a change, a save), so that widgets
    // rebuild their rows only when the lists changed.
    uint64_t generation() const { return index_.generation(); }
    // The notes changed (written, gone, their points or photos changed) since a generation; none
    // when every note is to be taken as changed.
    std::optional<std::vector<std::string>> changed_since(uint64_t generation) const
    {
        return index_.changed_since(generation);
    }
    // The live note of this id among the lists, null when it is not listed.
    const records::ListedNote* listed(std::string_view id) const;
    // The stored note of this id, trashed or not, as the store holds it now: what a screen reads
    // to show a body. None when there is no such note or it cannot be read (the reason is not
    // told: the screen shows nothing of the body).
    std::optional<records::Note> stored_note(std::string_view id) const;
    // For each of the listed notes, whether its stored title or body holds `query` (lower-cased);
    // none when the store could not be read.
    std::optional<std::vector<bool>> notes_holding(std::string_view query,
                                                   std::span<const records::ListedNote* const> asked) const;
    // What the rows and cards preview of a listed note's body (see NotePreviews::of).
    const NotePreview& preview_of(const records::ListedNote& note) const
    {
        return previews_.of(store_, note);
    }
    // Reads the previews of many notes about to be shown at once, together.
    void read_previews(std::span<const records::ListedNote> listed) const
    {
        previews_.read_ahead(store_, listed);
    }
    // The deadline list of the listed notes, brought up to date with the lists, the marks and the
    // clock. The deadlines tab and its badge read it.
    remember::DeadlineIndex& deadline_list() const;
    // The threads that every whole reading of the store and every whole arrangement of the deadline
    // list share their work among, on whichever thread they run; shared with the work that reads
    // the store away from the UI thread, which may outlive the lists.
    const std::shared_ptr<remember::Workers>& workers() const { return workers_; }

    // --- what the view's handlers change
    // Reads what changed in the store since the last reading into the lists (everything the first
    // time); the lists are then what reading the whole store gives. `own_writes_stay`: this view's
    // writes that the lists hold already keep their places when nothing else changed (the tick's
    // reload). While the whole reading runs away from the UI thread, the head is read again, with
    // the open note `open_id` among it. Gives why the store could not be read, and the lists then
    // stay as the last reading left them.
    std::optional<std::string> reload(bool own_writes_stay, const std::optional<std::string>& open_id);
    // The lists after this view wrote the one note `id`: its row and whatever else was written
    // meanwhile are read, and nothing else is looked at when only this note changed.
    std::optional<std::string> reload_note(const std::string& id, const std::optional<std::string>& open_id);
    // The first reading of a store of at least read_in_background_from notes: the head of each list
    // (with the open note) and the counts of the rail, and true: the whole reading is to run away
    // from the UI thread and be taken in by take_whole_reading. A smaller store is not read (false):
    // reload reads it whole at once.
    bool first_load(const std::optional<std::string>& open_id);
    // The lists of a whole reading made away from the UI thread, and the deadline list it arranged
    // over them (when it did), in place of the head; the loading is over either way. A reading that
    // failed leaves the head, which the next reload reads whole.
    void take_whole_reading(std::optional<ReadLists> lists,
                            std::unique_ptr<remember::DeadlineIndex> deadlines);
    // This view's write of the open note (as stored now, of revision `rev`), taken into the lists
    // without a reading: the note keeps its place until the next reload, and the hashtag counts
    // follow its text at once. `was_pinned` and `was_modified` are where the store held it before.
    void take_written(const records::Note& note, bool was_pinned, int64_t was_modified, int64_t rev);
    // A note's points as an analysis stored them.
    void set_points(const std::string& note_id, std::vector<records::Point> points);
    // This view wrote a point's mark: the deadline list reads the marks again.
    void note_marks_written() { ++marks_written_; }

private:
    // False when the store's history does not allow reading only the changes: it is then read whole.
    bool reload_changes(bool own_writes_stay, std::optional<std::string>& failure);
    std::optional<std::string> reload_everything();
    void take_lists(ReadLists lists);
    // The head of each list, with the notes `kept` (the open one, one just written) beyond it.
    std::optional<std::string> reload_head(std::span<const std::string> kept,
                                           const store::ListedCounts* counted = nullptr);
    std::optional<std::string> reload_head(const std::optional<std::string>& open_id,
                                           const store::ListedCounts* counted = nullptr);
    void compute_rail_counts();
    // The open note's entry in `notes_`, given where the store held it before this view's write;
    // end() when it is not listed.
    std::vector<records::ListedNote>::iterator listed_note(const std::string& id, bool pinned,
                                                           int64_t modified);
    // Where a note of this pinned state and modified time belongs in the list, by its order.
    std::size_t listed_place(const std::string& id, bool pinned, int64_t modified) const;

    store::Store& store_;
    // Before the deadline list, which shares its work among them.
    std::shared_ptr<remember::Workers> workers_;
    std::vector<records::ListedNote> notes_;
    std::vector<records::ListedNote> trashed_notes_;
    std::vector<FolderCount> folder_counts_;
    std::shared_ptr<std::vector<records::TagCount>> known_tags_;
    ImagesByNote images_by_note_;
    PointsByNote ai_points_by_note_;
    RailCounts rail_counts_;
    ListIndex index_;
    int64_t data_version_ = 0;
    bool loading_ = false;
    // The highest revisions of notes and photos read so far (-1: nothing read yet), and when the
    // points of each note were last written.
    int64_t note_rev_seen_ = -1;
    int64_t image_rev_seen_ = -1;
    std::unordered_map<std::string, int64_t> points_written_;
    // This view's writes of notes that the lists hold already, by note id: the revision each took.
    // The tick's reload that finds only these has nothing to change (see reload_changes).
    std::unordered_map<std::string, int64_t> folded_writes_;
    // Where the open note was last found in `notes_`, where listed_note looks first.
    std::size_t listed_hint_ = 0;
    mutable NotePreviews previews_;
    // The deadline list, the lists' generation it was brought to, and the marks' writes (this
    // view's, and other connections' through data_version) it was read after.
    mutable std::unique_ptr<remember::DeadlineIndex> deadline_index_;
    mutable std::optional<uint64_t> deadline_generation_;
    uint64_t marks_written_ = 0;
    mutable std::optional<std::pair<uint64_t, int64_t>> marks_read_;
};

} // namespace tesmora::ui::lists
