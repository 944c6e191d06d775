/*
 * Reads outside JSON in two passes: a scan that only counts brackets refuses a text nested too
 * deeply, then nlohmann's parser builds the value. The parser's exceptions end here and become
 * error results, without the library's prefix.
 */
#include "import/json_document.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

namespace tesmora::import {

namespace {

// The deepest nesting of arrays and objects, counted outside strings. Stops counting past `limit`.
int nesting_depth(std::string_view text, int limit)
{
    int depth = 0, deepest = 0;
    bool in_string = false, escaped = false;
    for (const char c : text) {
        // Brackets inside a string do not nest, and an escaped quote does not end the string:
        // ["\"["] has depth 1.
        if (in_string) {
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                in_string = false;
            }
            continue;
        }
        if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            ++depth;
            if (depth > deepest) {
                deepest = depth;
                // With a limit of 256 the scan ends at the 257th open level, and 257 is enough for
                // the caller to refuse the text.
                if (deepest > limit) return deepest;
            }
        } else if (c == ']' || c == '}') {
            // A stray closing bracket can take the depth below zero; the parser later fails on it.
            --depth;
        }
    }
    return deepest;
}

// nlohmann's messages start with "[json.exception.parse_error.101] "; the user needs only the rest.
std::string reader_message(const char* what)
{
    std::string_view text = what;
    if (text.starts_with('[')) {
        const auto close = text.find("] ");
        if (close != std::string_view::npos) text.remove_prefix(close + 2);
    }
    return std::string(text);
}

} // namespace

Result<nlohmann::json> parse_json_document(std::string_view bytes)
{
    if (nesting_depth(bytes, max_json_depth) > max_json_depth) {
        return fail(fmt::format("JSON trop imbriqué / JSON nested deeper than {} levels", max_json_depth));
    }
    try {
        return nlohmann::json::parse(bytes.begin(), bytes.end());
    } catch (const nlohmann::json::exception& e) {
        return fail(reader_message(e.what()));
    }
}

} // namespace tesmora::import
