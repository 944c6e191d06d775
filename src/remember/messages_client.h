#pragma once
// The one place where the application talks to the Claude Messages API: one POST of a complete
// request body, and the reply turned into the model's JSON value, a refusal or an error. Blocking
// (up to the time limit): call it from background jobs only.

#include "error/result.h"
#include "remember/messages_endpoint.h"

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>

namespace tesmora::remember {

struct MessagesReply
{
    // The JSON value that the model wrote (its text blocks joined, parsed as one document).
    struct Answer
    {
        nlohmann::ordered_json value;
    };
    // The model declined to answer (`stop_reason` "refusal"); callers treat it as an empty answer.
    struct Refused
    {
    };

    std::variant<Answer, Refused> form;
};

// Sends `body` to `/v1/messages` with the key (trimmed) in its header. The key never appears in an
// error message. Text in the body that is not valid UTF-8 is sent as U+FFFD.
Result<MessagesReply> call_messages_api(std::string_view api_key, nlohmann::ordered_json body,
                                        const MessagesEndpoint& endpoint = {});

} // namespace tesmora::remember
