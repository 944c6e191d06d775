/*
 * Writes counts and dates as text in the interface's language, which is asked for at each call, so
 * a label made before a change of language has to be made again. The one-argument day label reads
 * the local clock and hands over to the two-argument one, whose result depends only on its dates
 * and the language.
 */
#include "ui/lists/counts.h"

#include "ui/theme/language.h"

#include <fmt/format.h>

#include <ctime>

namespace tesmora::ui::lists {

namespace {

// Monday 0 ... Sunday 6.
unsigned weekday_of(std::chrono::year_month_day date)
{
    return std::chrono::weekday(std::chrono::sys_days(date)).iso_encoding() - 1;
}

} // namespace

std::string format_count(uint64_t count)
{
    const std::string digits = std::to_string(count);
    // A string and not a character, since U+202F takes several bytes in UTF-8.
    const std::string_view separator = theme::is_english() ? "," : "\u202F";
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits still to come are a multiple of three: 1234567 gets
        // one before the 2 (six left) and one before the 5 (three left), while 999 gets none.
        if (i > 0 && (digits.size() - i) % 3 == 0) out += separator;
        out += digits[i];
    }
    return out;
}

std::string relative_day_label(std::chrono::year_month_day date, std::chrono::year_month_day today)
{
    using namespace std::chrono;
    if (date == today) return std::string(theme::tr("Aujourd'hui", "Today"));
    // Compared as day numbers, so the day before March 1 is the last of February. A date after
    // today gets the full form, tomorrow included.
    if (sys_days(date) == sys_days(today) - days(1)) return std::string(theme::tr("Hier", "Yesterday"));
    static constexpr const char* weekdays_en[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                  "Friday", "Saturday", "Sunday"};
    static constexpr const char* weekdays_fr[] = {"lundi",    "mardi",  "mercredi", "jeudi",
                                                  "vendredi", "samedi", "dimanche"};
    static constexpr const char* months_en[] = {"January",   "February", "March",    "April",
                                                "May",       "June",     "July",     "August",
                                                "September", "October",  "November", "December"};
    static constexpr const char* months_fr[] = {"janvier",   "février", "mars",     "avril",
                                                "mai",       "juin",    "juillet",  "août",
                                                "septembre", "octobre", "novembre", "décembre"};
    // The date has to be a real one, as its weekday and month become indexes into the tables:
    // March is 3 - 1 = 2.
    const unsigned weekday = weekday_of(date);
    const unsigned month = static_cast<unsigned>(date.month()) - 1;
    const unsigned day = static_cast<unsigned>(date.day());
    if (theme::is_english()) return fmt::format("{}, {} {}", weekdays_en[weekday], months_en[month], day);
    return fmt::format("{} {} {}", weekdays_fr[weekday], day, months_fr[month]);
}

std::string relative_day_label(std::chrono::year_month_day date)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The C fields count years from 1900 and months from 0: tm_year 125 and tm_mon 2 mean March
    // 2025.
    localtime_r(&now, &local);
    const std::chrono::year_month_day today{std::chrono::year(local.tm_year + 1900),
                                            std::chrono::month(static_cast<unsigned>(local.tm_mon + 1)),
                                            std::chrono::day(static_cast<unsigned>(local.tm_mday))};
    return relative_day_label(date, today);
}

} // namespace tesmora::ui::lists
