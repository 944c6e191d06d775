// Reading an export document back into the store: its notes as they are read, new ones many to a
// statement, and then its image records.
#include "import/export_archive.h"

#include "import/export_check.h"
#include "import/import_merge.h"
#include "records/base64.h"
#include "records/exchanged_records.h"
#include "records/json_text_decoder.h"
#include "store/store.h"
#include "sync/image_record.h"

#include <unordered_set>
#include <vector>

namespace tesmora::import {

namespace {

// The writes that wait: the notes the store did not hold, written together many to a statement (the
// search index then writes one segment for each batch instead of one for each note), and the bases
// of the copies applied. A note of an id that waits is written before that id is looked up again.
class CopyBatch
{
public:
    explicit CopyBatch(store::Store& store) : store_(store) {}

    bool holds(const std::string& id) const { return ids_.contains(id); }

    Result<void> add_new(const records::Note& note, store::ImportBaseWrite base)
    {
        ids_.insert(note.id);
        notes_.push_back(note);
        add_base(std::move(base));
        return notes_.size() < notes_per_batch ? Result<void>() : write();
    }

    void add_base(store::ImportBaseWrite base)
    {
        ids_.insert(base.note_id);
        bases_.push_back(std::move(base));
    }

    // The new notes first: a base replaces the row that a note's arrival makes.
    Result<void> write()
    {
        if (auto put = store_.put_new_notes(notes_); !put) return put;
        if (auto put = store_.put_import_bases(bases_); !put) return put;
        notes_.clear();
        bases_.clear();
        ids_.clear();
        return {};
    }

private:
    // As many as an import of other applications' notes writes at once: fewer segments of the
    // index to merge, and no more than a few megabytes of notes held.
    static constexpr std::size_t notes_per_batch = 2000;

    store::Store& store_;
    std::vector<records::Note> notes_;
    std::vector<store::ImportBaseWrite> bases_;
    std::unordered_set<std::string> ids_;
};

// One note of the document: written when the store lacks it, and otherwise as a re-import decides
// (import/import_merge.h).
Result<void> apply_export_copy(store::Store& store, const records::Note& copy, CopyBatch& batch,
                               ExportCounts& counts)
{
    if (batch.holds(copy.id)) {
        if (auto written = batch.write(); !written) return written;
    }
    auto stored = store.imported_note(copy.id, store::ImportOrigin::export_copy);
    if (!stored) return fail(stored.error());
    if (!*stored) {
        ++counts.created;
        return batch.add_new(copy, base_of_import(copy, copy, store::ImportOrigin::export_copy));
    }
    const Reimport outcome = reimport_export_copy(copy, **stored);
    if (outcome.write) {
        if (auto put = store.put_note(*outcome.write); !put) return put;
    }
    ++(outcome.write ? counts.applied : counts.not_applied);
    if (outcome.conflict) {
        if (batch.holds(outcome.conflict->id)) {
            if (auto written = batch.write(); !written) return written;
        }
        auto kept = store.get_note(outcome.conflict->id);
        if (!kept) return fail(kept.error());
        if (!*kept) {
            if (auto put = store.put_note(*outcome.conflict); !put) return put;
            ++counts.copies;
        }
    }
    if (outcome.keep_base)
        batch.add_base(base_of_import(copy, outcome.write ? *outcome.write : (*stored)->note,
                                      store::ImportOrigin::export_copy));
    return {};
}

} // namespace

Result<ExportCounts> read_export(store::Store& store, std::string_view document, const ImageLookup& images,
                                 const DocumentRead& read)
{
    // All or nothing: the document is applied in one transaction as it is read, and a fault
    // anywhere takes back everything. Its faults are told as a reading of the whole document
    // first would find them: its form first, then the first note out of range, then the first
    // image; once a note is found out of range, the rest is only read.
    const char* nothing_applied =
        "document refusé, aucune note appliquée / document refused, no note applied";
    ExportCounts counts;
    auto applied = store.write_transaction([&]() -> Result<void> {
        counts = {};
        CopyBatch batch(store);
        std::optional<Error> refused;
        std::size_t notes = 0;
        std::vector<records::ImageInfo> image_records;
        records::JsonTextDecoder reader(document);
        const records::Export::Visitor visitor{
            .note = [&](const records::Note& note) -> Result<void> {
                const std::size_t index = notes++;
                if (!refused) {
                    if (auto checked = check_export_note(index, note); !checked) {
                        refused = std::move(checked.error());
                    } else if (auto done = apply_export_copy(store, note, batch, counts); !done) {
                        return done;
                    }
                }
                if (read) read(reader.position());
                return {};
            },
            .image = [&](records::ImageInfo image) -> Result<void> {
                image_records.push_back(std::move(image));
                return {};
            }};
        if (auto visited = records::Export::visit(reader, visitor); !visited) return fail(visited.error());
        if (auto end = reader.finish(); !end) return end;
        if (refused) return fail(std::move(*refused));
        for (std::size_t i = 0; i < image_records.size(); ++i) {
            if (auto checked = check_export_image(i, image_records[i]); !checked) return checked;
        }
        if (auto written = batch.write(); !written) return written;
        for (const auto& info : image_records) {
            std::optional<std::string> picture;
            if (images) {
                auto found = images(info.id);
                if (!found) return fail(found.error());
                picture = std::move(*found);
            }
            const std::string png = picture ? records::base64_encode(*picture) : std::string();
            if (auto put = sync::apply_image_record(store, info, png); !put) return fail(put.error());
        }
        return {};
    });
    if (!applied) return fail(applied.error().context(nothing_applied));
    return counts;
}

} // namespace tesmora::import
