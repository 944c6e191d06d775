#pragma once
// Numbers and days as the interface writes them.

#include <chrono>
#include <cstdint>
#include <string>

namespace tesmora::ui::lists {

// Decimal digits grouped by three from the right: "," in English, U+202F in French.
std::string format_count(uint64_t count);

// "Aujourd'hui"/"Today", "Hier"/"Yesterday", else "lundi 3 mars" / "Monday, March 3" (never a year).
std::string relative_day_label(std::chrono::year_month_day date, std::chrono::year_month_day today);
// The same against the local date of now.
std::string relative_day_label(std::chrono::year_month_day date);

} // namespace tesmora::ui::lists
