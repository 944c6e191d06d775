#include "import/import_note.h"

#include "analysis/unicode.h"
#include "import/import_merge.h"
#include "import/import_report.h"
#include "records/note_limits.h"
#include "store/store.h"

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

namespace tesmora::import {

namespace {

// The new notes of a batch, held back and written together at the end of the batch's transaction
// (see Store::put_new_notes), with their bases. A note whose key one of them holds would not find
// it in the store: they are written before that note is looked up.
class NewNotes
{
public:
    bool holds_source(const std::string& source) const { return sources_.contains(source); }

    void add(records::Note note)
    {
        if (!note.source.empty()) sources_.insert(note.source);
        bases_.push_back(base_of_import(note, note, store::ImportOrigin::source));
        notes_.push_back(std::move(note));
    }

    Result<void> write(store::Store& store, ImportReport& report)
    {
        // The bases first: the notes' own arrival then finds theirs and keeps it.
        if (auto put = store.put_import_bases(bases_); !put) return put;
        if (auto put = store.put_new_notes(notes_); !put) return put;
        report.created += notes_.size();
        notes_.clear();
        bases_.clear();
        sources_.clear();
        return {};
    }

private:
    std::vector<records::Note> notes_;
    std::vector<store::ImportBaseWrite> bases_;
    std::unordered_set<std::string> sources_;
};

// A conflict copy made already (by an earlier import, or by sync for the same version) stays as
// the user left it.
Result<void> add_conflict_copy(store::Store& store, const records::Note& copy, ImportReport& report)
{
    auto kept = store.get_note(copy.id);
    if (!kept) return fail(kept.error());
    if (*kept) return {};
    if (auto put = store.put_note(copy); !put) return put;
    ++report.created;
    return {};
}

// `held` takes the note when it is new instead of writing it now.
Result<void> import_by_source(store::Store& store, records::Note note, ImportReport& report,
                              NewNotes* held = nullptr)
{
    if (analysis::trim(note.title).empty() && analysis::trim(note.body).empty()) {
        ++report.skipped;
        return {};
    }
    auto stored = store.imported_note_by_source(note.source);
    if (!stored) return fail(std::move(stored.error()));

    if (!stored->has_value()) {
        if (held) {
            held->add(std::move(note));
            return {};
        }
        NewNotes alone;
        alone.add(std::move(note));
        return alone.write(store, report);
    }

    const Reimport outcome = reimport_from_source(note, **stored);
    if (outcome.write) {
        if (auto put = store.put_note(*outcome.write); !put) return put;
        ++report.updated;
    } else {
        ++report.skipped;
    }
    if (outcome.conflict) {
        if (auto added = add_conflict_copy(store, *outcome.conflict, report); !added) return added;
    }
    if (!outcome.keep_base) return {};
    const store::ImportBaseWrite base =
        base_of_import(note, outcome.write ? *outcome.write : (*stored)->note, store::ImportOrigin::source);
    return store.put_import_bases(std::span(&base, 1));
}

} // namespace

Result<void> import_note(store::Store& store, records::Note note, ImportReport& report)
{
    // The lookup by source and the write are one write transaction: two imports of the same files
    // at once then find each other's notes instead of both creating one.
    return store.write_transaction([&] { return import_by_source(store, std::move(note), report); });
}

ImportBatches::ImportBatches(store::Store& store, ImportReport& report, std::size_t notes, std::size_t bytes)
    : store_(store), report_(report), max_notes_(std::max<std::size_t>(notes, 1)), max_bytes_(bytes)
{
}

Result<void> ImportBatches::add(records::Note note, std::string_view file_name)
{
    const std::size_t bytes = note.title.size() + note.body.size();
    if (bytes > records::max_note_bytes) {
        report_.errors.push_back(
            note_error_line(file_name, note.title, records::note_too_large_message(bytes)));
        return {};
    }
    queued_bytes_ += bytes;
    queued_.push_back(std::move(note));
    if (queued_.size() >= max_notes_ || queued_bytes_ >= max_bytes_) return flush();
    return {};
}

Result<void> ImportBatches::flush()
{
    if (queued_.empty()) return {};
    std::vector<records::Note> batch = std::move(queued_);
    queued_.clear();
    queued_bytes_ = 0;
    // Counted apart, so that a batch rolled back counts nothing.
    ImportReport counted;
    auto written = store_.write_transaction([&]() -> Result<void> {
        NewNotes held;
        for (auto& note : batch) {
            if (held.holds_source(note.source)) {
                if (auto done = held.write(store_, counted); !done) return done;
            }
            if (auto done = import_by_source(store_, std::move(note), counted, &held); !done) return done;
        }
        return held.write(store_, counted);
    });
    if (!written) return written;
    report_.created += counted.created;
    report_.updated += counted.updated;
    report_.skipped += counted.skipped;
    return {};
}

NoteSink ImportBatches::sink(std::string file_name)
{
    return [this, file_name = std::move(file_name)](records::Note note) {
        return add(std::move(note), file_name);
    };
}

} // namespace tesmora::import
