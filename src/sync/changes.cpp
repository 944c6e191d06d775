#include "sync/changes.h"

#include "records/base64.h"
#include "records/note_limits.h"
#include "records/records_json.h"
#include "secrets/digest.h"
#include "store/store.h"
#include "store/store_files.h"
#include "sync/blob.h"
#include "sync/image_record.h"
#include "sync/note_merge.h"

#include <algorithm>
#include <functional>
#include <string>
#include <unordered_set>
#include <variant>

namespace tesmora::sync {

namespace {

// One change above the cursor: a note, or an image whose picture is read only when its turn comes.
struct Change
{
    int64_t rev = 0;
    const records::Payload::Note* note = nullptr;
    const records::ImageInfo* image = nullptr;
};

// The original picture in Base64, or the empty text when it cannot be read: the record then
// travels without picture bytes.
std::string original_picture_base64(const store::Store& store, const records::ImageInfo& info)
{
    auto path = store.original_image_path(info.id);
    if (!path) return {};
    auto bytes = store::read_whole_file(*path);
    if (!bytes) return {};
    return records::base64_encode(*bytes);
}

// The payload's plain text. An image's picture is spliced in as it is: Base64 needs no escaping,
// and a JSON writer would go through megabytes of it character by character.
std::string payload_text(const store::Store& store, const Change& change)
{
    if (change.note) return records::Payload{*change.note}.serialize(records::JsonLayout::compact);
    std::string png = change.image->deleted ? std::string() : original_picture_base64(store, *change.image);
    std::string text = "{\"kind\":\"image\",\"info\":";
    text += change.image->serialize(records::JsonLayout::compact);
    text.reserve(text.size() + png.size() + 12);
    text += ",\"png\":\"";
    text += png;
    text += "\"}";
    return text;
}

// The notes of a page that this device does not hold, held back and written together (see
// Store::put_new_notes) before any other record of the page is applied: they are then written as
// if each had been applied in its turn, inside the page's transaction.
class NewNotes
{
public:
    bool holds(const std::string& id) const { return ids_.contains(id); }

    void add(const records::Payload::Note& note)
    {
        ids_.insert(note.note.id);
        notes_.push_back(note.note);
        if (note.lineage && !note.lineage->empty()) histories_.push_back(note);
    }

    Result<void> write(store::Store& store)
    {
        if (auto put = store.put_new_notes(notes_); !put) return put;
        // The versions the notes grew from, for those whose senders know more than the note.
        for (const records::Payload::Note& note : histories_) {
            if (auto kept = keep_received_history(store, note); !kept) return kept;
        }
        notes_.clear();
        ids_.clear();
        histories_.clear();
        return {};
    }

private:
    std::vector<records::Note> notes_;
    std::vector<records::Payload::Note> histories_;
    std::unordered_set<std::string> ids_;
};

// A note received that this device does not hold (nor holds back in `held`) is held back;
// anything else is applied once the notes held back are written.
Result<void> apply_record(store::Store& store, const SyncCode& code, const records::Record& record,
                          AppliedRecords& applied, NewNotes& held)
{
    auto plain = decrypt_blob(code, record.blob);
    if (!plain) return {};
    if (!applied.last_genuine_rev || record.rev >= *applied.last_genuine_rev) {
        applied.last_genuine_rev = record.rev;
        applied.last_genuine_digest = secrets::short_digest(*plain);
    }

    auto skip = [&](std::string reason) {
        applied.unusable.push_back(secrets::short_digest(*plain));
        applied.reasons.push_back(std::move(reason));
    };
    auto payload = records::parse_payload(*plain);
    if (!payload) {
        skip(payload.error().message());
        return {};
    }
    if (auto* note = std::get_if<records::Payload::Note>(&payload->content)) {
        // Refused as every way in refuses it; the rest of the list goes on.
        const std::size_t bytes = note->note.title.size() + note->note.body.size();
        if (bytes > records::max_note_bytes) {
            skip(records::note_too_large_message(bytes));
            return {};
        }
        if (!held.holds(note->note.id)) {
            auto local = store.get_note(note->note.id);
            if (!local) return fail(local.error());
            if (!*local) {
                held.add(*note);
                ++applied.written;
                return {};
            }
        }
        if (auto written = held.write(store); !written) return written;
        auto merged = merge_received_note(store, *note);
        if (!merged) return fail(merged.error());
        if (*merged) ++applied.written;
        return {};
    }
    const auto& image = std::get<records::Payload::Image>(payload->content);
    if (auto written = held.write(store); !written) return written;
    auto received = receive_image_record(store, image.info, image.png);
    if (!received) return fail(received.error());
    if (received->unusable) skip(received->unusable->message());
    if (received->written) ++applied.written;
    return {};
}

} // namespace

Result<ChangeBatch> collect_changes_since(store::Store& store, const SyncCode& code, int64_t since,
                                          const std::function<void()>& between_reads)
{
    // Both reads see one moment: a note and its image written in one transaction between them
    // would otherwise give the image without the note, and the cursor would pass the note.
    std::vector<std::pair<int64_t, records::Payload::Note>> notes;
    std::vector<std::pair<int64_t, records::ImageInfo>> images;
    auto read = store.read_transaction([&]() -> Result<void> {
        auto read_notes = store.notes_since(since, static_cast<int64_t>(batch_max_records));
        if (!read_notes) return fail(read_notes.error());
        notes.reserve(read_notes->size());
        for (auto& [rev, note] : *read_notes) {
            auto payload = note_to_send(store, note);
            if (!payload) return fail(payload.error());
            notes.emplace_back(rev, std::move(*payload));
        }
        if (between_reads) between_reads();
        auto read_images = store.images_since(since, static_cast<int64_t>(batch_max_records));
        if (!read_images) return fail(read_images.error());
        images = std::move(*read_images);
        return {};
    });
    if (!read) return fail(read.error());

    std::vector<Change> changes;
    changes.reserve(notes.size() + images.size());
    for (const auto& [rev, note] : notes)
        changes.push_back(Change{.rev = rev, .note = &note});
    for (const auto& [rev, info] : images)
        changes.push_back(Change{.rev = rev, .image = &info});
    // Each read gave the lowest revisions of its kind, so the first entries of the merged list are
    // the lowest revisions overall and asking again from the last one skips nothing.
    std::stable_sort(changes.begin(), changes.end(),
                     [](const Change& a, const Change& b) { return a.rev < b.rev; });

    ChangeBatch batch;
    std::size_t blob_bytes = 0;
    for (const Change& change : changes) {
        if (batch.records.size() == batch_max_records) break;
        std::string plain = payload_text(store, change);
        auto blob = encrypt_blob(code, plain);
        if (!blob) return fail(blob.error());
        blob_bytes += blob->size();
        batch.records.push_back(records::Record{change.rev, std::move(*blob)});
        if (change.note)
            batch.notes.push_back(SentNote{change.note->note.id, store::text_of(change.note->note),
                                           change.note->note.modified});
        else
            batch.notes.emplace_back();
        if (blob_bytes > batch_max_blob_bytes) {
            batch.more = true;
            return batch;
        }
    }
    batch.more = notes.size() + images.size() >= batch_max_records;
    return batch;
}

std::string record_json(const records::Record& record)
{
    std::string text = "{\"rev\":" + std::to_string(record.rev) + ",\"blob\":\"";
    text.reserve(text.size() + record.blob.size() + 2);
    text += record.blob;
    text += "\"}";
    return text;
}

Result<AppliedRecords> apply_records(store::Store& store, const SyncCode& code,
                                     const std::vector<records::Record>& records)
{
    AppliedRecords applied;
    // One write transaction for the whole list: a transaction for each note made a first sync
    // spend its time in commits. Each record's read-change-write runs inside it, under the lock.
    // A failing record ends the list there; those before it are kept and committed.
    std::optional<Error> stopped;
    auto written = store.write_transaction([&]() -> Result<void> {
        NewNotes held;
        for (const records::Record& record : records) {
            auto one = apply_record(store, code, record, applied, held);
            if (!one) {
                stopped = std::move(one.error());
                break;
            }
        }
        if (auto rest = held.write(store); !rest && !stopped) stopped = std::move(rest.error());
        return {};
    });
    if (stopped) return fail(std::move(*stopped));
    if (!written) return fail(written.error());
    return applied;
}

} // namespace tesmora::sync
