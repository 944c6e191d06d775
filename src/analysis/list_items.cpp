/*
 * Cuts the bullet, arrow, dash or list number off a line and gives back the rest, or nothing when
 * the line is no list item. Leading white space goes first and task lines are turned away; then
 * the fixed markers, the letter "o" and short list numbers are tried in turn.
 */
#include "analysis/list_items.h"

#include "analysis/tasks.h"
#include "analysis/unicode.h"

#include <array>

namespace tesmora::analysis {

namespace {

// Tried in this order: "->" before "-" and ">", so that an arrow is not read as a dash.
constexpr std::array<std::string_view, 17> markers = {
    "[]",     "\u2610", "\u25A1", "->", "=>", "\u2192", "\u2022", "\u25E6", "\u25AA",
    "\u2023", "\u00B7", "-",      "*",  "+",  "\u2013", "\u2014", ">",
};

bool is_ascii_digit(char c)
{
    return c >= '0' && c <= '9';
}

bool is_ascii_alnum(char c)
{
    return is_ascii_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

std::optional<std::string_view> strip_list_marker(std::string_view line)
{
    const std::string_view rest = trim_start(line);
    // A task line also starts with "-", "*" or "+", so without this check the markers below would
    // give "[ ] Milk" as an item.
    if (parse_task_line(rest)) {
        return std::nullopt;
    }
    for (std::string_view marker : markers) {
        if (!rest.starts_with(marker)) {
            continue;
        }
        const std::string_view item = trim_start(rest.substr(marker.size()));
        // A second dash rules out "-", so "---" is no item. No space is needed after a marker:
        // "-5" gives "5".
        if (item.empty() || (marker == "-" && item.front() == '-')) {
            continue;
        }
        return item;
    }
    if (rest.starts_with("o ")) {
        const std::string_view item = trim_start(rest.substr(2));
        if (item.empty()) {
            return std::nullopt;
        }
        return item;
    }
    std::size_t run = 0;
    bool all_digits = true;
    while (run < rest.size() && is_ascii_alnum(rest[run])) {
        all_digits = all_digits && is_ascii_digit(rest[run]);
        ++run;
    }
    // In "12. Milk" run is 2, with the mark at 2 and the space at 3; "2024. " has a run of 4 and
    // fails. The size test comes before both reads to keep them inside the line.
    const bool list_number = run == 1 || (all_digits && run >= 1 && run <= 3);
    if (!list_number || rest.size() < run + 2 || rest[run + 1] != ' ') {
        return std::nullopt;
    }
    const char punct = rest[run];
    if (punct != '.' && punct != ')' && punct != '-') {
        return std::nullopt;
    }
    const std::string_view item = trim_start(rest.substr(run + 2));
    if (item.empty()) {
        return std::nullopt;
    }
    return item;
}

} // namespace tesmora::analysis
