#pragma once
// The request that asks the model for search words of a photo: 3 to 8 short lower-case words in
// the interface language, so that the photo grid's search finds the picture later.

#include "error/result.h"
#include "remember/messages_client.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::remember {

// `image` holds the bytes of the picture as pasted (any common format); `note_title` is the masked
// display title of the photo's note (secrets::redacted_display_title), never its own; `language` "en" asks
// for English words, anything else for French. The words come back as the model wrote them (the store cleans
// them); a refusal or an answer whose `mots` is no list of texts gives none. Bytes that are no picture fail
// before any request.
Result<std::vector<std::string>> request_photo_words(std::string_view api_key, std::string_view image,
                                                     std::string_view note_title, std::string_view language,
                                                     const MessagesEndpoint& endpoint = {});

// The model's words that the photo does not have yet, cleaned as the store cleans words, each once,
// in the model's order: the words already typed or given before are not added a second time.
std::vector<std::string> new_photo_words(const std::vector<std::string>& stored,
                                         const std::vector<std::string>& returned);

} // namespace tesmora::remember
