#pragma once
// The date finder: the due date that one line of French or English text names ("appeler le notaire
// demain 14h", "send the report friday 5pm"), relative to a given local "today". A pure function
// of the text and the date: no clock, store or language setting is read.

#include "remember/calendar.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tesmora::remember {

// The date one line names, with the time of day written beside it when there is one.
struct FoundDue
{
    Date date{};
    bool timed = false;
    uint8_t hour = 0;
    uint8_t minute = 0;

    bool operator==(const FoundDue&) const = default;
};

// What find_date_in_text gives as a text, read without writing the text (most task lines are read
// without allocating).
std::optional<FoundDue> find_due_in_text(std::string_view text, Date today);
// A due text: "YYYY-MM-DD", or "YYYY-MM-DDTHH:MM" when a time of day stands next to the date;
// none when no word of the text gives a date.
std::optional<std::string> find_date_in_text(std::string_view text, Date today);
// The due text of a found date, as find_date_in_text writes it.
std::string due_text(const FoundDue& due);

// A day number written as "15", "1er", "2nd", "21st" or "15th" ("3rd" and "2e" are not).
std::optional<uint32_t> day_number_from_word(std::string_view word);
// The month (1 to 12) of a lower-case French or English month word or abbreviation ("mars",
// "déc.", "decembre", "aug", "september"). A byte prefix test: "maison" is May.
std::optional<unsigned> month_from_word(std::string_view word);

} // namespace tesmora::remember
