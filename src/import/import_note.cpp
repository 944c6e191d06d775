#include "import/import_note.h"

#include "analysis/unicode.h"
#include "import/import_report.h"
#include "store/store.h"

#include <algorithm>

namespace tesmora::import {

namespace {

Result<void> import_by_source(store::Store& store, store::Note note, ImportReport& report)
{
    if (analysis::trim(note.title).empty() && analysis::trim(note.body).empty()) {
        ++report.skipped;
        return {};
    }
    auto stored = store.note_by_source(note.source);
    if (!stored) return fail(std::move(stored.error()));

    if (!stored->has_value()) {
        if (auto put = store.put_note(note); !put) return put;
        ++report.created;
        return {};
    }

    const store::Note& old = **stored;
    if (old.title != note.title || old.body != note.body || old.folder != note.folder) {
        note.id = old.id;
        note.secrets = old.secrets;
        // The rewrite must be newer than what the store (and any peer) holds, whatever the file says.
        note.modified = std::max(note.modified, old.modified + 1);
        if (auto put = store.put_note(note); !put) return put;
        ++report.updated;
        return {};
    }

    // Standard Notes backups may carry corrected dates for unchanged text: only the dates move.
    if (note.source.starts_with("sn:") && (note.created != old.created || note.modified != old.modified)) {
        store::Note copy = old;
        copy.created = note.created;
        copy.modified = note.modified;
        if (auto put = store.put_note(copy); !put) return put;
        ++report.updated;
        return {};
    }

    ++report.skipped;
    return {};
}

} // namespace

Result<void> import_note(store::Store& store, store::Note note, ImportReport& report)
{
    // The lookup by source and the write are one write transaction: two imports of the same files
    // at once then find each other's notes instead of both creating one.
    return store.write_transaction([&] { return import_by_source(store, std::move(note), report); });
}

NoteSink import_note_sink(store::Store& store, ImportReport& report)
{
    return [&store, &report](store::Note note) { return import_note(store, std::move(note), report); };
}

} // namespace tesmora::import
