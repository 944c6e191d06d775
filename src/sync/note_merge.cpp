#include "sync/note_merge.h"

#include "records/records_json.h"
#include "secrets/digest.h"
#include "secrets/redact.h"
#include "store/store.h"

#include <openssl/sha.h>

#include <array>
#include <span>

namespace tesmora::sync {

namespace {

using Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;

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

Result<bool> merge_received_note(store::Store& store, const records::Note& incoming)
{
    bool changed = false;
    auto done = store.write_transaction([&]() -> Result<void> {
        auto local = store.get_note(incoming.id);
        if (!local) return fail(local.error());
        if (!*local) {
            changed = true;
            return store.put_note(incoming);
        }
        const bool wins = received_note_wins(incoming, **local);
        if (wins) {
            if (auto put = store.put_note(incoming); !put) return put;
            changed = true;
        }
        if (incoming.modified != (*local)->modified) return {};
        const records::Note& loser = wins ? **local : incoming;
        const records::Note& winner = wins ? incoming : **local;
        if (!worth_a_copy(loser, winner)) return {};
        records::Note copy = conflict_copy(loser);
        auto kept = store.get_note(copy.id);
        if (!kept) return fail(kept.error());
        // Made already, here or by the peer: what the user did with it since stays.
        if (*kept) return {};
        changed = true;
        return store.put_note(copy);
    });
    if (!done) return fail(done.error());
    return changed;
}

} // namespace tesmora::sync
