#pragma once
// Where the Claude Messages API is asked, apart from the client itself, so that the holders of an
// endpoint need not see the client's JSON types.

#include <chrono>
#include <string>

namespace tesmora::remember {

// Where requests go and how long one may take. Only https is used, except towards a loopback
// address (127.0.0.0/8, ::1), where plain http is accepted so that a local server can stand in
// for the service.
struct MessagesEndpoint
{
    std::string base_url = "https://api.anthropic.com";
    // The whole exchange: connecting, sending, waiting and reading.
    std::chrono::milliseconds timeout{120'000};
};

} // namespace tesmora::remember
