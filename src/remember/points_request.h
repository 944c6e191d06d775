#pragma once
// The request that asks the model which points a note holds: things to do, appointments, facts to
// keep in mind and follow-ups, each with a due date when the note gives one.

#include "error/result.h"
#include "records/records.h"
#include "remember/calendar.h"
#include "remember/messages_client.h"

#include <string>
#include <string_view>
#include <vector>

namespace tesmora::remember {

// The date line of the request: "2026-12-14 (monday)", local date, English weekday in lower case.
std::string today_for_prompt();
std::string today_for_prompt(Date today);

// One model request about the note (its body masked, its display title); `today` is the date line.
// A refusal, or an answer whose `points` do not read as a list of points, gives the empty list.
Result<std::vector<records::Point>> request_remember_points(std::string_view api_key,
                                                            const records::Note& note, std::string_view today,
                                                            const MessagesEndpoint& endpoint = {});

} // namespace tesmora::remember
