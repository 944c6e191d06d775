/*
 * Reads the arguments of a call by name and type; every getter goes through find, which treats
 * arguments that are not an object as having no members.
 */
#include "mcp/tool_args.h"

namespace tesmora::mcp {

const Json* ToolArgs::find(const char* name) const
{
    if (!arguments_.is_object()) return nullptr;
    auto member = arguments_.find(name);
    return member == arguments_.end() ? nullptr : &*member;
}

std::optional<std::string> ToolArgs::text(const char* name) const
{
    const Json* value = find(name);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> ToolArgs::take_text(const char* name)
{
    // The check comes before the indexing, which would otherwise add a null member for a missing
    // name.
    if (find(name) == nullptr || !arguments_[name].is_string()) return std::nullopt;
    std::string value = std::move(arguments_[name].get_ref<std::string&>());
    // Without the erase, the moved-from string would still read as present.
    arguments_.erase(name);
    return value;
}

std::string ToolArgs::text_or_empty(const char* name) const
{
    return text(name).value_or(std::string());
}

std::optional<uint64_t> ToolArgs::whole_number(const char* name) const
{
    const Json* value = find(name);
    // Fractions and exponents (5.0, 1e3) are floating-point numbers to the parser and stay absent.
    if (value == nullptr || !value->is_number_integer()) return std::nullopt;
    // Taken first because values above 2^63 - 1 do not fit the signed read below, which is left to
    // turn away negatives such as -1.
    if (value->is_number_unsigned()) return value->get<uint64_t>();
    auto number = value->get<int64_t>();
    if (number < 0) return std::nullopt;
    return static_cast<uint64_t>(number);
}

std::optional<bool> ToolArgs::boolean(const char* name) const
{
    const Json* value = find(name);
    if (value == nullptr || !value->is_boolean()) return std::nullopt;
    return value->get<bool>();
}

} // namespace tesmora::mcp
