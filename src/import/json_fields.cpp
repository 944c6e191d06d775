/*
 * Looks up one key of a JSON object and gives its value only when the type fits. The typed readers
 * all go through json_member, so a value that is no object acts like a missing key. Returned
 * pointers and views point into the document and must not outlive it.
 */
#include "import/json_fields.h"

#include "import/dates.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace tesmora::import {

const nlohmann::json* json_member(const nlohmann::json& value, const char* key)
{
    if (!value.is_object()) return nullptr;
    const auto it = value.find(key);
    return it == value.end() ? nullptr : &*it;
}

std::string_view json_text(const nlohmann::json& value, const char* key)
{
    const auto* m = json_member(value, key);
    if (m == nullptr || !m->is_string()) return {};
    return m->get_ref<const std::string&>();
}

bool json_true(const nlohmann::json& value, const char* key)
{
    const auto* m = json_member(value, key);
    return m != nullptr && m->is_boolean() && m->get<bool>();
}

std::optional<int64_t> json_integer(const nlohmann::json& value, const char* key)
{
    const auto* m = json_member(value, key);
    if (m == nullptr) return std::nullopt;
    // Tested first because is_number_integer is also true for unsigned values.
    // 9223372036854775808, one above the signed maximum, gives none instead of turning negative.
    if (m->is_number_unsigned()) {
        const auto u = m->get<uint64_t>();
        if (u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
        return static_cast<int64_t>(u);
    }
    // A number written with a fraction, such as 1.0, is a float to the parser and gives none.
    if (m->is_number_integer()) return m->get<int64_t>();
    return std::nullopt;
}

const nlohmann::json* json_array(const nlohmann::json& value, const char* key)
{
    const auto* m = json_member(value, key);
    return (m != nullptr && m->is_array()) ? m : nullptr;
}

std::optional<int64_t> json_rfc3339(const nlohmann::json& value, const char* key)
{
    const auto* m = json_member(value, key);
    if (m == nullptr || !m->is_string()) return std::nullopt;
    return parse_rfc3339_millis(m->get_ref<const std::string&>());
}

} // namespace tesmora::import
