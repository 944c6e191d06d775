#pragma once
// Writing the open note's text. The autosave's writes go through a NoteWriter: one thread with a
// store connection of its own writes them in the order they were asked for, so the search index's
// trigger and merges and the log's checkpoint of a long note's write do not hold the window. A
// write that must be in the store before the window goes on (another note opens, the window
// closes) waits for the writer and then writes on the window's own connection.

#include "error/result.h"
#include "records/records.h"

#include <QFuture>
#include <QThreadPool>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::ui::jobs {

// What the editor holds of a note when it is saved, and the text it was filled from (or last
// saved as): the base against which its edits and the stored note's changes since are merged.
struct NoteText
{
    std::string id;
    std::string title;
    std::string body;
    std::string base_title;
    std::string base_body;
    // Appended to the title of the conflict copy, in the interface's language.
    std::string conflict_suffix;
};

struct NoteWritten
{
    // Purged by another connection meanwhile, with nothing typed since the editor was filled:
    // nothing was written.
    bool gone = false;
    // The id of the note purged by another connection meanwhile after the user typed into it: the
    // editor's text went into `note`, a new note, rather than back into what was deleted for good
    // or nowhere.
    std::optional<std::string> recovered_from;
    // Moved to the trash by another connection meanwhile: the write put it back, with the text.
    bool restored = false;
    // The record as written, and where the store held it before: the lists hold it there.
    records::Note note;
    bool was_pinned = false;
    int64_t was_modified = 0;
    // The revision the write took.
    int64_t rev = 0;
    // The stored note had moved since the base: `note` holds the merge of the editor's text and
    // the stored one, which `sent_title` and `sent_body` hold the editor's side of.
    bool merged = false;
    std::string sent_title, sent_body;
    // Both changed the same lines: the note holds the editor's side there, and this new note the
    // stored text as it was.
    std::optional<records::Note> conflict_copy;
};

// The title of the conflict copy of `stored`: its title (the masked first line of its body when
// it has none) and the suffix.
std::string conflict_copy_title(const records::Note& stored, const std::string& suffix);

// Loads the note, puts the text in and saves it, in one write transaction: another process's
// trash or write cannot come between. When the stored text is no longer the base, the editor's
// changes and the stored changes are merged line by line; where they touch the same lines, the
// editor's side goes into the note and the stored text into a conflict copy, written in the same
// transaction. A note that another connection moved to the trash since the editor was filled comes
// back out of it with the text: the edits were made after the trash, and in the trash nobody would
// look for them. Typing into a note purged meanwhile is kept as a new note of its own.
Result<NoteWritten> write_note_text(store::Store& store, const NoteText& text);

class NoteWriter
{
public:
    // The writes' outcome, there once `done` has finished.
    struct Write
    {
        QFuture<void> done;
        std::shared_ptr<std::optional<Result<NoteWritten>>> outcome;
    };

    explicit NoteWriter(std::filesystem::path data_dir);
    // Waits for the writes asked for: none is lost when the window closes.
    ~NoteWriter();
    NoteWriter(const NoteWriter&) = delete;
    NoteWriter& operator=(const NoteWriter&) = delete;

    // Starts writing `text` after the writes asked for before it.
    Write write(NoteText text);
    // After the writes asked for, its connection empties the log it leaves behind at the data
    // folder's path (Store::empty_log_left_behind), which another database now stands beside.
    void empty_log_left_behind();

private:
    std::filesystem::path data_dir_;
    // Opened by the first write; only ever used by the one write running.
    std::unique_ptr<store::Store> store_;
    // Declared last so that it is destroyed first: its destructor waits for the writes.
    QThreadPool pool_;
};

// The window's autosave under way: which it is, the edits it holds, and whether the typing paused
// again while it ran (then the next write starts once this one is taken in).
struct PendingNoteWrite
{
    uint64_t number = 0;
    uint64_t generation = 0;
    NoteWriter::Write write;
    bool again = false;
};

} // namespace tesmora::ui::jobs
