#pragma once
// The per-note driver: asks the model about a note only when its title or body changed since the
// points stored for it, and stores the answer with the fingerprint of the text it came from.

#include "error/result.h"
#include "remember/messages_client.h"

#include <string>
#include <string_view>

namespace tesmora::store {
class Store;
} // namespace tesmora::store

namespace tesmora::records {
struct Note;
} // namespace tesmora::records

namespace tesmora::remember {

// short_digest of the stored title, a line feed and the stored body (unmasked).
std::string note_fingerprint(const records::Note& note);

// True when new points were stored, false when the stored ones already belong to this title and
// body (nothing asked, nothing written). A body of fewer than 3 words stores the empty list
// without asking. A failed request writes nothing, so the same text is asked about next time.
//
// Within the process, analyses of one note run one after the other: a second analysis of the
// same text waits for the first and then finds its fingerprint stored, so one text never costs
// two requests.
Result<bool> analyse_note(store::Store& store, std::string_view api_key, const records::Note& note,
                          const MessagesEndpoint& endpoint = {});

} // namespace tesmora::remember
