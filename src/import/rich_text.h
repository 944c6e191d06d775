#pragma once
// Standard Notes' rich-text documents (a tree of typed nodes) to the Markdown-like text of a note
// body. Only the text and the block structure are kept; inline formatting is dropped.

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace tesmora::import {

// The Markdown of the whole document, trailing white space removed. Never fails.
std::string rich_text_to_markdown(const nlohmann::json& document);

// Appends the Markdown of one block node; `depth` is the list nesting level (0 outside lists).
void rich_text_node_to_markdown(const nlohmann::json& node, std::string& out, std::size_t depth);

// Appends the inline text of a node.
void rich_text_plain(const nlohmann::json& node, std::string& out);

} // namespace tesmora::import
