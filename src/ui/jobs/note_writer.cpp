#include "ui/jobs/note_writer.h"

#include "analysis/line_merge.h"
#include "secrets/redact.h"
#include "store/store.h"

#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace tesmora::ui::jobs {

std::string conflict_copy_title(const records::Note& stored, const std::string& suffix)
{
    return secrets::redacted_display_title(stored) + suffix;
}

Result<NoteWritten> write_note_text(store::Store& store, const NoteText& text)
{
    NoteWritten out;
    auto written = store.write_transaction([&]() -> Result<void> {
        auto loaded = store.get_note(text.id);
        if (!loaded) return fail(loaded.error());
        // A note purged elsewhere meanwhile gets nothing written into it: it would otherwise take
        // back the content that was deleted for good. What was typed since is the user's all the
        // same: it goes into a note of its own.
        if (!*loaded || (*loaded)->purged) {
            if (text.title == text.base_title && text.body == text.base_body) {
                out.gone = true;
                return {};
            }
            out.note = records::Note::create(text.title, text.body, *loaded ? (*loaded)->folder : "");
            out.recovered_from = text.id;
        } else if ((*loaded)->deleted) {
            if (auto back = store.restore_note(text.id); !back) return back;
            loaded = store.get_note(text.id);
            if (!loaded) return fail(loaded.error());
            if (!*loaded || (*loaded)->deleted) return fail("note not restored");
            out.restored = true;
        }
        if (!out.recovered_from) out.note = std::move(**loaded);
        out.was_pinned = out.note.pinned;
        out.was_modified = out.note.modified;
        if (out.recovered_from) {
            // Nothing stored to merge with: the note is the editor's text.
        } else if (out.note.title == text.base_title && out.note.body == text.base_body) {
            out.note.title = text.title;
            out.note.body = text.body;
        } else {
            // Written by another connection since the editor was filled: an assistant, a sync pull.
            out.merged = true;
            out.sent_title = text.title;
            out.sent_body = text.body;
            const analysis::ValueMerge title =
                analysis::merge_value(text.base_title, text.title, out.note.title);
            analysis::LineMerge body = analysis::merge_lines(text.base_body, text.body, out.note.body);
            if (title.conflicted || body.conflicted) {
                records::Note copy = records::Note::create(
                    conflict_copy_title(out.note, text.conflict_suffix), out.note.body, out.note.folder);
                copy.secrets = out.note.secrets;
                if (auto saved = store.save_note(copy); !saved) return saved;
                out.conflict_copy = std::move(copy);
            }
            out.note.title = title.value;
            out.note.body = std::move(body.text);
        }
        if (auto saved = store.save_note(out.note); !saved) return saved;
        // The write lock is still held: the highest revision is this write's.
        auto rev = store.highest_note_rev();
        if (!rev) return fail(rev.error());
        out.rev = *rev;
        return {};
    });
    if (!written) return fail(std::move(written.error()));
    return out;
}

NoteWriter::NoteWriter(std::filesystem::path data_dir) : data_dir_(std::move(data_dir))
{
    // One thread: the writes land in the order they were asked for.
    pool_.setMaxThreadCount(1);
}

NoteWriter::~NoteWriter()
{
    pool_.waitForDone();
}

void NoteWriter::empty_log_left_behind()
{
    // The pool's one thread owns the connection; it runs this after the writes asked for. Nobody
    // waits for it (the pool's end does), and emptying the log is all that can be done, whether or
    // not it succeeds.
    (void)QtConcurrent::run(&pool_, [this]() {
        if (store_) (void)store_->empty_log_left_behind();
    });
}

NoteWriter::Write NoteWriter::write(NoteText text)
{
    Write started;
    started.outcome = std::make_shared<std::optional<Result<NoteWritten>>>();
    started.done = QtConcurrent::run(&pool_, [this, outcome = started.outcome, text = std::move(text)]() {
        if (!store_) {
            auto opened = store::Store::open(data_dir_);
            if (!opened) {
                *outcome = fail(std::move(opened.error()));
                return;
            }
            store_ = std::make_unique<store::Store>(std::move(*opened));
            // Only a bound on memory: a connection whose cache it could not bound works as well.
            (void)store_->limit_page_cache(store::Store::window_page_cache_kib);
        }
        *outcome = write_note_text(*store_, text);
    });
    return started;
}

} // namespace tesmora::ui::jobs
