/*
 * Walks a tree of JSON nodes and appends text to one output string. The top-level nodes are
 * written as blocks, each closed by a blank line; lists go through a recursive writer of their
 * own, and whatever is inside a block is reduced to inline text. Node types without a case of
 * their own are not lost: as blocks they become paragraphs, and inline they give the text of their
 * children. The blank lines left at the end are trimmed once, when the whole document is written.
 */
#include "import/rich_text.h"

#include "analysis/unicode.h"
#include "import/json_fields.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace tesmora::import {

namespace {

// Markdown has six heading levels; a larger level written in the document is read as 6.
constexpr std::size_t max_heading_level = 6;

const nlohmann::json* children(const nlohmann::json& node)
{
    return json_array(node, "children");
}

// Reads the digits after the "h", with a "+" allowed before them: "h3" gives 3 and "h9" gives 6. A
// missing tag, "h" alone, "hr" or a number too large to parse gives 1.
std::size_t heading_level(const nlohmann::json& node)
{
    std::string_view tag = json_text(node, "tag");
    if (!tag.starts_with('h') || tag.size() == 1) return 1;
    tag.remove_prefix(1);
    if (tag.starts_with('+')) tag.remove_prefix(1);
    std::size_t level = 0;
    const auto [end, ec] = std::from_chars(tag.data(), tag.data() + tag.size(), level);
    if (tag.empty() || ec != std::errc() || end != tag.data() + tag.size()) return 1;
    return std::min(level, max_heading_level);
}

void list_to_markdown(const nlohmann::json& list, std::string& out, std::size_t depth)
{
    const auto* style_value = json_member(list, "listType");
    const std::string_view style = (style_value != nullptr && style_value->is_string())
                                       ? style_value->get_ref<const std::string&>()
                                       : std::string_view("bullet");
    std::size_t number = 0;
    if (const auto* items = children(list)) {
        for (const auto& item : *items) {
            ++number;
            bool nested = false;
            // An item that holds lists stands for the deeper level: its lists are written one
            // level down, and it gets no line or marker itself.
            if (const auto* kids = children(item)) {
                for (const auto& kid : *kids) {
                    if (json_text(kid, "type") != "list") continue;
                    nested = true;
                    list_to_markdown(kid, out, depth + 1);
                }
            }
            if (nested) continue;
            // Two spaces for each level, so an item at depth 2 starts after four.
            for (std::size_t i = 0; i < depth; ++i)
                out += "  ";
            if (style == "number") {
                out += std::to_string(number) + ". ";
            } else if (style == "check") {
                out += json_true(item, "checked") ? "- [x] " : "- [ ] ";
            } else {
                out += "- ";
            }
            rich_text_plain(item, out);
            out += '\n';
        }
    }
    // Only the outermost list ends with a blank line; one after a nested list would split the list
    // around it.
    if (depth == 0) out += '\n';
}

} // namespace

void rich_text_plain(const nlohmann::json& node, std::string& out)
{
    const std::string_view type = json_text(node, "type");
    const std::string_view url = analysis::trim(json_text(node, "url"));
    if ((type == "link" || type == "autolink") && !url.empty()) {
        // The link's text is gathered apart from `out`, because it must be compared with the
        // address before either is written. A link without an address does not come here and gives
        // its children's text.
        std::string text;
        if (const auto* kids = children(node)) {
            for (const auto& kid : *kids)
                rich_text_plain(kid, text);
        }
        const std::string_view words = analysis::trim(text);
        // The address alone when it is what the link shows.
        if (words.empty() || words == url) {
            out += url;
        } else {
            out += "[";
            out += words;
            out += "](";
            out += url;
            out += ")";
        }
    } else if (type == "text" || type == "hashtag" || type == "code-highlight") {
        out += json_text(node, "text");
    } else if (type == "tab") {
        out += '\t';
    } else if (type == "linebreak") {
        out += '\n';
    } else if (const auto* kids = children(node)) {
        // Reached by containers such as paragraphs and list items, and by links with no address.
        for (const auto& kid : *kids)
            rich_text_plain(kid, out);
    }
}

void rich_text_node_to_markdown(const nlohmann::json& node, std::string& out, std::size_t depth)
{
    const std::string_view type = json_text(node, "type");
    if (type == "list") {
        list_to_markdown(node, out, depth);
    } else if (type == "code") {
        out += "```\n";
        rich_text_plain(node, out);
        out += "\n```\n\n";
    } else if (type == "quote") {
        out += "> ";
        rich_text_plain(node, out);
        out += "\n\n";
    } else if (type == "heading") {
        // append() returns `out` itself, so the space lands after the last "#".
        out.append(heading_level(node), '#') += ' ';
        rich_text_plain(node, out);
        out += "\n\n";
    } else if (type == "horizontalrule") {
        out += "---\n\n";
    } else {
        rich_text_plain(node, out);
        out += "\n\n";
    }
}

std::string rich_text_to_markdown(const nlohmann::json& document)
{
    const nlohmann::json* top = nullptr;
    // The node that holds the blocks may be under "root" or be the document itself; when "root" is
    // present it alone is looked at.
    if (const auto* root = json_member(document, "root")) {
        top = children(*root);
    } else {
        top = children(document);
    }
    std::string out;
    if (top != nullptr) {
        for (const auto& node : *top)
            rich_text_node_to_markdown(node, out, 0);
    }
    // trim_end() gives a view of the start of `out`, so its size is the length to keep.
    out.resize(analysis::trim_end(out).size());
    return out;
}

} // namespace tesmora::import
