#pragma once
// What the window knows of its requests to the model: where they go, which run, what failed, which
// hints were seen. The analysis, the photo words and the deadlines search change it; the AI corner,
// the settings and the photo viewer read it.

#include "error/result.h"
#include "remember/analysis_schedule.h"
#include "remember/messages_endpoint.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>

namespace tesmora::ui::app {

struct AiState
{
    // Where the model is asked; tests point it at a local server.
    remember::MessagesEndpoint messages_endpoint;
    // How long the open note's analysis waits after it was asked for; tests shorten it.
    std::chrono::milliseconds analysis_delay = remember::analysis_delay;
    std::optional<std::string> ai_error;
    // The failure that ai_error says, so that a language switch can say it again in the new one.
    std::optional<Error> ai_failure;
    std::set<std::string> ai_seen_hints;
    // The requests under way: a note's id, "photo:" and an image id, or "*" for the deadlines search.
    std::set<std::string> ai_in_flight;
    uint64_t ai_request_counter = 0;
    bool ai_panel_open = false;
};

} // namespace tesmora::ui::app
