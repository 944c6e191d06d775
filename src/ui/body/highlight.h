#pragma once
// One entry of the body editor's highlight set: a byte range of the editor text drawn in a colour,
// with an optional font weight. Nothing else about the text changes.

#include <QColor>

#include <cstddef>
#include <optional>

namespace tesmora::ui::body {

struct EditorHighlight
{
    std::size_t start = 0; // byte offsets into the editor text
    std::size_t end = 0;
    QColor color;
    std::optional<int> weight; // 100 to 900

    bool operator==(const EditorHighlight&) const = default;
};

} // namespace tesmora::ui::body
