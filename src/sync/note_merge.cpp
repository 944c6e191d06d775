#include "sync/note_merge.h"

#include "records/records_json.h"
#include "secrets/digest.h"
#include "secrets/redact.h"
#include "store/store.h"
#include "sync/sync_code.h"
#include "sync/text_merge.h"

#include <openssl/sha.h>

#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace tesmora::sync {

namespace {

using Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;
using store::NoteText;

Digest digest_of(std::string_view text)
{
    Digest digest{};
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest.data());
    return digest;
}

Digest note_digest(const records::Note& note)
{
    return digest_of(note.serialize(records::JsonLayout::compact));
}

// A UUID-shaped id (version 8: made from a digest) of the note's id and the lost copy's digest.
std::string conflict_copy_id(const records::Note& loser)
{
    Digest of_loser = note_digest(loser);
    std::string seed = loser.id;
    seed.append(reinterpret_cast<const char*>(of_loser.data()), of_loser.size());
    Digest bytes = digest_of(seed);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x80);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80);
    std::string hex;
    secrets::append_hex_prefix(hex, std::span<const unsigned char>(bytes), 16);
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) +
           '-' + hex.substr(20, 12);
}

// A lost copy whose text the winner does not hold, and which is still a note to read.
bool worth_a_copy(const records::Note& loser, const records::Note& winner)
{
    if (loser.deleted || loser.purged) return false;
    return loser.title != winner.title || loser.body != winner.body;
}

// Writes the conflict copy of `loser` unless it was made already, here or by a peer: what the user
// did with it since stays.
Result<bool> keep_conflict_copy(store::Store& store, const records::Note& loser)
{
    records::Note copy = conflict_copy(loser);
    auto kept = store.get_note(copy.id);
    if (!kept) return fail(kept.error());
    if (*kept) return false;
    if (auto put = store.put_note(copy); !put) return fail(put.error());
    return true;
}

// The rule of records without a lineage, inside the caller's transaction.
Result<bool> merge_by_time(store::Store& store, const records::Note& incoming, const records::Note& local)
{
    bool changed = false;
    const bool wins = received_note_wins(incoming, local);
    if (wins) {
        if (auto put = store.put_note(incoming); !put) return fail(put.error());
        changed = true;
    }
    if (incoming.modified != local.modified) return changed;
    const records::Note& loser = wins ? local : incoming;
    const records::Note& winner = wins ? incoming : local;
    if (!worth_a_copy(loser, winner)) return changed;
    auto copied = keep_conflict_copy(store, loser);
    if (!copied) return fail(copied.error());
    return changed || *copied;
}

void add_unique(std::vector<std::string>& list, const std::string& digest)
{
    if (list.size() < max_lineage && std::find(list.begin(), list.end(), digest) == list.end())
        list.push_back(digest);
}

// The digests of `lists`, in order, each once, at most max_lineage.
std::vector<std::string> joined(std::initializer_list<const std::vector<std::string>*> lists)
{
    std::vector<std::string> out;
    for (const auto* list : lists) {
        for (const std::string& digest : *list)
            add_unique(out, digest);
    }
    return out;
}

std::vector<std::string> without(std::vector<std::string> list, const std::string& digest)
{
    list.erase(std::remove(list.begin(), list.end(), digest), list.end());
    return list;
}

std::size_t position(const std::vector<std::string>& list, const std::string& digest)
{
    auto at = std::find(list.begin(), list.end(), digest);
    return at == list.end() ? std::numeric_limits<std::size_t>::max() : std::size_t(at - list.begin());
}

// The name of one version of a note: its text and its `modified`, which every write moves, so
// that a text written again later (a task ticked, then unticked) is another version.
std::string version_digest(const NoteText& text, int64_t modified)
{
    return secrets::short_digest(text_digest(text) + ":" + std::to_string(modified));
}

// A version of a note and what is known of the versions it grew from: its own digest first, then
// the version last exchanged (when it is another), then older ones.
struct Known
{
    NoteText text;
    std::string digest;
    std::vector<std::string> lineage; // own digest first
    NoteText base;                    // the version last exchanged
    int64_t base_modified = 0;
    std::string base_digest;
};

Known known_version(const records::Note& note, NoteText base, int64_t base_modified,
                    const std::vector<std::string>& older)
{
    Known known;
    known.text = store::text_of(note);
    known.digest = version_digest(known.text, note.modified);
    known.base = std::move(base);
    known.base_modified = base_modified;
    known.base_digest = version_digest(known.base, base_modified);
    std::vector<std::string> own{known.digest, known.base_digest};
    known.lineage = joined({&own, &older});
    return known;
}

Known known_local(const records::Note& note, const std::optional<store::SyncBase>& row)
{
    const std::vector<std::string> none;
    if (row && row->text) return known_version(note, *row->text, row->modified, row->older);
    return known_version(note, store::text_of(note), note.modified, row ? row->older : none);
}

Known known_incoming(const records::Payload::Note& incoming)
{
    if (incoming.base) {
        const auto& base = *incoming.base;
        return known_version(incoming.note, NoteText{base.title, base.body, base.folder}, base.modified,
                             *incoming.lineage);
    }
    return known_version(incoming.note, store::text_of(incoming.note), incoming.note.modified,
                         *incoming.lineage);
}

records::SharedText shared(const NoteText& text, int64_t modified)
{
    return records::SharedText{text.title, text.body, text.folder, modified};
}

// The version both grew from that the two histories name nearest to both (ties: the smaller
// digest), among the texts at hand: the last exchanged of either side.
std::optional<NoteText> shared_version(const Known& local, const Known& incoming)
{
    std::optional<NoteText> best;
    std::size_t best_rank = std::numeric_limits<std::size_t>::max();
    std::string best_digest;
    for (const Known* side : {&local, &incoming}) {
        const std::string& digest = side->base_digest;
        const std::size_t in_local = position(local.lineage, digest);
        const std::size_t in_incoming = position(incoming.lineage, digest);
        if (in_local == std::numeric_limits<std::size_t>::max() ||
            in_incoming == std::numeric_limits<std::size_t>::max())
            continue;
        const std::size_t rank = in_local + in_incoming;
        if (!best || rank < best_rank || (rank == best_rank && digest < best_digest)) {
            best = side->base;
            best_rank = rank;
            best_digest = digest;
        }
    }
    return best;
}

void set_text(records::Note& note, const NoteText& text)
{
    note.title = text.title;
    note.body = text.body;
    note.folder = text.folder;
}

int64_t after_both(int64_t a, int64_t b)
{
    const int64_t later = std::max(a, b);
    return later == std::numeric_limits<int64_t>::max() ? later : later + 1;
}

// The newer version's fields with `text`: one of the two versions when it is that, else a new
// version after both.
records::Note combined(const records::Note& local, const records::Note& incoming, const NoteText& text)
{
    const records::Note& newer = received_note_wins(incoming, local) ? incoming : local;
    const records::Note& older = &newer == &incoming ? local : incoming;
    if (store::text_of(newer) == text) return newer;
    records::Note note = newer;
    set_text(note, text);
    // The marks answer for the passwords of a text: those of the version whose text stands.
    if (store::text_of(older) == text) note.secrets = older.secrets;
    note.modified = after_both(local.modified, incoming.modified);
    return note;
}

bool same_note(const records::Note& a, const records::Note& b)
{
    return a == b;
}

Result<bool> merge_by_history(store::Store& store, const records::Payload::Note& in,
                              const records::Note& local)
{
    const records::Note& incoming = in.note;
    auto row = store.sync_base(local.id);
    if (!row) return fail(row.error());
    const Known ours = known_local(local, *row);
    const Known theirs = known_incoming(in);

    std::optional<records::Note> result;
    std::optional<records::Note> copy_of;
    // What this device keeps of the history once the result stands.
    std::optional<store::SyncBase> kept;
    bool keep_row = false;

    if (theirs.text == ours.text) {
        // The same text: it is exchanged now, with both histories.
        result = combined(local, incoming, ours.text);
        kept = store::SyncBase{std::nullopt, 0, joined({&ours.lineage, &theirs.lineage})};
        keep_row = true;
    } else if (position(theirs.lineage, ours.digest) != std::numeric_limits<std::size_t>::max()) {
        // Grew from this device's version.
        result = combined(local, incoming, theirs.text);
        kept = store::SyncBase{std::nullopt, 0, joined({&theirs.lineage, &ours.lineage})};
        keep_row = true;
    } else if (position(ours.lineage, theirs.digest) != std::numeric_limits<std::size_t>::max()) {
        // This device's version grew from it.
        result = combined(local, incoming, ours.text);
    } else if (auto base = shared_version(ours, theirs)) {
        const bool incoming_newer = received_note_wins(incoming, local);
        const Known& newer = incoming_newer ? theirs : ours;
        const Known& older = incoming_newer ? ours : theirs;
        TextMerge merged = merge_text(*base, newer.text, older.text);
        result = combined(local, incoming, merged.text);
        if (merged.conflicted) copy_of = incoming_newer ? local : incoming;
        // Exchanged with the sender: its version; both versions are where the merge grew from.
        std::vector<std::string> both{ours.digest};
        kept = store::SyncBase{theirs.text, incoming.modified,
                               without(joined({&theirs.lineage, &both, &ours.lineage}), theirs.digest)};
        keep_row = true;
    } else {
        // No version known to both: the newer stands, the other is kept beside it unless the newer
        // holds all of its lines.
        const bool incoming_newer = received_note_wins(incoming, local);
        const records::Note& winner = incoming_newer ? incoming : local;
        const records::Note& loser = incoming_newer ? local : incoming;
        result = winner;
        if (!holds_all_of(store::text_of(winner), store::text_of(loser)) && !loser.purged) copy_of = loser;
        if (incoming_newer) {
            kept = store::SyncBase{std::nullopt, 0, theirs.lineage};
            keep_row = true;
        }
    }

    bool changed = false;
    if (!same_note(*result, local)) {
        if (auto put = store.put_note(*result); !put) return fail(put.error());
        changed = true;
    }
    // After the write, whose trigger keeps the version it replaced as if it were a local edit: what
    // a result that grew from this device's version needs. The others are exchanged as they stand.
    if (keep_row) {
        if (!kept->text)
            kept->older = without(kept->older, version_digest(store::text_of(*result), result->modified));
        if (auto put = store.put_sync_base(local.id, kept); !put) return fail(put.error());
    }
    if (copy_of && store::text_of(*copy_of) != store::text_of(*result) && !copy_of->purged) {
        auto copied = keep_conflict_copy(store, *copy_of);
        if (!copied) return fail(copied.error());
        changed = changed || *copied;
    }
    return changed;
}

} // namespace

bool received_note_wins(const records::Note& incoming, const records::Note& local)
{
    if (incoming.modified != local.modified) return incoming.modified > local.modified;
    return note_digest(incoming) > note_digest(local);
}

records::Note conflict_copy(const records::Note& loser)
{
    records::Note copy = loser;
    copy.id = conflict_copy_id(loser);
    // Made from the masked text, as the window's own conflict copies are: the stored title is shown
    // and sent as it stands, and the body's first line may hold a confirmed password.
    copy.title = secrets::redacted_display_title(loser) + std::string(conflict_copy_suffix);
    copy.source.clear();
    return copy;
}

Result<bool> merge_received_note(store::Store& store, const records::Payload::Note& incoming)
{
    bool changed = false;
    auto done = store.write_transaction([&]() -> Result<void> {
        auto local = store.get_note(incoming.note.id);
        if (!local) return fail(local.error());
        if (!*local) {
            if (auto put = store.put_note(incoming.note); !put) return put;
            changed = true;
            return keep_received_history(store, incoming);
        }
        // A store without a sync code keeps no history of its notes (the records come from a
        // test or a tool): there is nothing to merge by.
        const bool by_time =
            !incoming.lineage || incoming.note.purged || (*local)->purged || !load_sync_code(store);
        Result<bool> merged = by_time ? merge_by_time(store, incoming.note, **local)
                                      : merge_by_history(store, incoming, **local);
        if (!merged) return fail(merged.error());
        changed = *merged;
        return {};
    });
    if (!done) return fail(done.error());
    return changed;
}

Result<void> keep_received_history(store::Store& store, const records::Payload::Note& received)
{
    if (!received.lineage || received.note.purged) return {};
    const Known theirs = known_incoming(received);
    return store.put_sync_base(received.note.id,
                               store::SyncBase{std::nullopt, 0, without(theirs.lineage, theirs.digest)});
}

Result<records::Payload::Note> note_to_send(const store::Store& store, const records::Note& note)
{
    records::Payload::Note payload{note, std::nullopt, std::nullopt};
    auto row = store.sync_base(note.id);
    if (!row) return fail(row.error());
    const Known known = known_local(note, *row);
    payload.lineage = without(known.lineage, known.digest);
    if (known.base_digest != known.digest) payload.base = shared(known.base, known.base_modified);
    return payload;
}

Result<void> keep_sent(store::Store& store, std::span<const SentNote> sent)
{
    if (sent.empty()) return {};
    return store.write_transaction([&]() -> Result<void> {
        for (const SentNote& note : sent) {
            auto row = store.sync_base(note.id);
            if (!row) return fail(row.error());
            // Without a row, or holding what it last exchanged, the note went as it stands.
            if (!*row || !(*row)->text) continue;
            const std::string sent_digest = version_digest(note.text, note.modified);
            std::vector<std::string> before{version_digest(*(*row)->text, (*row)->modified)};
            std::vector<std::string> older = without(joined({&before, &(*row)->older}), sent_digest);
            auto current = store.get_note(note.id);
            if (!current) return fail(current.error());
            if (!*current) continue;
            // Changed since it was read for the peer: what it grew from is what the peer got.
            store::SyncBase kept{std::nullopt, 0, std::move(older)};
            if (store::text_of(**current) != note.text || (*current)->modified != note.modified) {
                kept.text = note.text;
                kept.modified = note.modified;
            }
            if (auto put = store.put_sync_base(note.id, kept); !put) return put;
        }
        return {};
    });
}

} // namespace tesmora::sync
