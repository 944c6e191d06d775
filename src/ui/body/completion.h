#pragma once
// What the body editor asks of a completion provider. Ranges are byte offsets of the editor text;
// the editor converts them to its own positions when it applies an item.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::ui::body {

// Kinds of items, numbered as the Language Server Protocol numbers them.
enum class CompletionKind { Keyword = 14 };

// Replace the bytes start..end of the editor text with new_text.
struct CompletionEdit
{
    std::size_t start = 0;
    std::size_t end = 0;
    std::string new_text;
    bool operator==(const CompletionEdit&) const = default;
};

struct CompletionItem
{
    std::string label;
    std::string detail;
    std::string filter_text;
    CompletionKind kind = CompletionKind::Keyword;
    CompletionEdit edit;
    bool operator==(const CompletionItem&) const = default;
};

class CompletionProvider
{
public:
    virtual ~CompletionProvider() = default;

    // The items for the text and the cursor's byte offset.
    virtual std::vector<CompletionItem> completions(std::string_view text, std::size_t cursor) = 0;
    // Ghost text after the cursor; none by default.
    virtual std::optional<std::string> inline_completion(std::string_view, std::size_t)
    {
        return std::nullopt;
    }
    // How long the editor waits after a triggering keystroke before it asks for items.
    virtual std::chrono::milliseconds delay() const = 0;
    // Fills in further details of a shown item; true when it changed the item.
    virtual bool resolve(CompletionItem&) { return false; }
    // Whether inserting `inserted` at the cursor should open or refresh the menu.
    virtual bool is_completion_trigger(std::size_t cursor, std::string_view inserted) const = 0;
};

} // namespace tesmora::ui::body
