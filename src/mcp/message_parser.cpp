#include "mcp/message_parser.h"

#include <vector>

namespace tesmora::mcp {
namespace {

// Builds the value from the parser's events, taking each text from the parser's own buffer.
class MovingBuilder
{
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    explicit MovingBuilder(Message& message) : message_(message) {}

    bool null() { return add(Json(nullptr)); }
    bool boolean(bool value) { return add(Json(value)); }
    bool number_integer(number_integer_t value) { return add(Json(value)); }
    bool number_unsigned(number_unsigned_t value) { return add(Json(value)); }
    bool number_float(number_float_t value, const string_t&) { return add(Json(value)); }
    bool string(string_t& value) { return add(Json(std::move(value))); }
    bool binary(binary_t& value) { return add(Json::binary(std::move(value))); }

    bool start_object(std::size_t) { return open(Json::object()); }
    bool key(string_t& name)
    {
        slot_ = &(*stack_.back())[std::move(name)];
        return true;
    }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(Json::array()); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
    // Where the next value goes: the whole value, the next element of an array, or the member
    // whose key was just read.
    Json* place(Json&& value)
    {
        if (stack_.empty()) {
            message_.value = std::move(value);
            return &message_.value;
        }
        Json& parent = *stack_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        *slot_ = std::move(value);
        return slot_;
    }
    bool add(Json&& value)
    {
        place(std::move(value));
        return true;
    }
    bool open(Json&& container)
    {
        if (stack_.size() >= max_nesting) return false;
        stack_.push_back(place(std::move(container)));
        return true;
    }
    bool close()
    {
        stack_.pop_back();
        return true;
    }

    Message& message_;
    // The containers being filled, outermost first. A pointer stays valid while its container is
    // open: only the innermost one grows.
    std::vector<Json*> stack_;
    Json* slot_ = nullptr;
};

// The scanning below reads a text the parser accepted: every string ends, every bracket closes.

constexpr std::string_view json_white_space = " \t\n\r";

std::size_t skip_white_space(std::string_view text, std::size_t at)
{
    at = text.find_first_not_of(json_white_space, at);
    return at == std::string_view::npos ? text.size() : at;
}

// Past the string whose quotation mark is at `at`.
std::size_t skip_string(std::string_view text, std::size_t at)
{
    for (std::size_t i = at + 1;;) {
        i = text.find_first_of("\"\\", i);
        if (text[i] == '"') return i + 1;
        i += 2;
    }
}

// Past the value that starts at `at`.
std::size_t skip_value(std::string_view text, std::size_t at)
{
    if (text[at] == '"') return skip_string(text, at);
    if (text[at] != '{' && text[at] != '[') {
        const std::size_t end = text.find_first_of(",}]", at);
        return text.find_last_not_of(json_white_space,
                                     end == std::string_view::npos ? text.size() - 1 : end - 1) +
               1;
    }
    std::size_t depth = 0;
    for (std::size_t i = at;;) {
        i = text.find_first_of("\"{}[]", i);
        if (text[i] == '"') {
            i = skip_string(text, i);
            continue;
        }
        depth = text[i] == '{' || text[i] == '[' ? depth + 1 : depth - 1;
        ++i;
        if (depth == 0) return i;
    }
}

// Whether the key as written (quotation marks included) reads as `name`.
bool key_reads_as(std::string_view written, std::string_view name)
{
    const std::string_view inner = written.substr(1, written.size() - 2);
    if (inner.find('\\') == std::string_view::npos) return inner == name;
    // Each character takes at most six bytes escaped; a longer key is another one.
    if (inner.size() > 6 * name.size()) return false;
    return Json::parse(written) == name;
}

// The text of the last member of the object at the top of `text` named `name`; empty when it has
// none.
std::string_view top_level_member_text(std::string_view text, std::string_view name)
{
    std::string_view found;
    std::size_t i = skip_white_space(text, 0);
    if (i == text.size() || text[i] != '{') return found;
    for (i = skip_white_space(text, i + 1); i < text.size() && text[i] == '"';) {
        const std::size_t key_end = skip_string(text, i);
        const std::string_view key = text.substr(i, key_end - i);
        const std::size_t value = skip_white_space(text, skip_white_space(text, key_end) + 1);
        const std::size_t value_end = skip_value(text, value);
        if (key_reads_as(key, name)) found = text.substr(value, value_end - value);
        i = skip_white_space(text, value_end);
        if (i < text.size() && text[i] == ',') i = skip_white_space(text, i + 1);
    }
    return found;
}

} // namespace

std::optional<Message> parse_message(std::string_view line)
{
    // The parser would skip a byte-order mark, which is no JSON white space, and read a NUL byte
    // as the end of the text: whatever follows it would go unread.
    if (line.starts_with("\xEF\xBB\xBF")) return std::nullopt;
    if (line.find('\0') != std::string_view::npos) return std::nullopt;
    Message message;
    MovingBuilder builder(message);
    if (!Json::sax_parse(line, &builder)) return std::nullopt;
    if (message.value.is_object() && message.value.contains("id"))
        message.raw_id = top_level_member_text(line, "id");
    return message;
}

} // namespace tesmora::mcp
