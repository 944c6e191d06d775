#pragma once
// The inline-block layer: one widget over the body editor, as large as the editor box less 14 px on
// the right, that holds the blocks of the last render as child widgets and clips them. It lets the
// pointer through to the editor wherever no block stands, and hands the editor what lands on a
// block that takes no click (a split marker) or no wheel.
//
// A block keeps its widget across renders while what it shows is unchanged; only its place moves.
// Between renders each block follows its text: when the editor scrolls or its text changes, every
// block whose anchored line is still laid out moves by as much as its text moved, before anything
// is painted.

#include "ui/inline/inline_block.h"
#include "ui/kit/keyed_rows.h"

#include <QSize>
#include <QTextCursor>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::body {
class BodyEditor;
}

namespace tesmora::ui::inline_blocks {

class InlineLayer : public QWidget
{
    Q_OBJECT
public:
    InlineLayer(app::Tesmora& view, body::BodyEditor& editor, QWidget* box);

    void show_blocks(const std::vector<InlineBlock>& blocks);
    // Covers the editor box it lies in, less the right margin.
    void fit_to_box();

    // Block widgets made since the layer was created: a render that changes nothing makes none.
    uint64_t widgets_built() const { return built_; }
    std::size_t block_count() const { return blocks_.size(); }

protected:
    bool event(QEvent* event) override;

private:
    // What a block's widget shows, its place aside: a block whose look is unchanged keeps its
    // widget, wherever it now stands.
    struct PhotoLook
    {
        QSize size;
        std::vector<std::string> words;
        bool in_flight = false;
        const QImage* picture = nullptr;
        bool operator==(const PhotoLook&) const = default;
    };
    struct SecretLook
    {
        std::string digest;
        std::string value;
        QSize size;
        bool operator==(const SecretLook&) const = default;
    };
    struct CopyLook
    {
        std::string value;
        std::string label;
        long height = 0;
        bool operator==(const CopyLook&) const = default;
    };
    struct MarkerLook
    {
        QSize size;
        bool operator==(const MarkerLook&) const = default;
    };
    using Look = std::variant<PhotoLook, SecretLook, CopyLook, MarkerLook>;
    static Look look_of(const InlineBlock& block);

    // Where the render placed a block, row for row with the blocks' widgets.
    struct Place
    {
        QRect rect;
        std::optional<TextAnchor> anchor;
        QTextCursor cursor; // the anchor's start, moving with edits of the text
    };

    QWidget* build(const InlineBlock& block);
    // Moves every anchored block by the distance its text moved since the render.
    void follow_editor();
    void update_mask();

    app::Tesmora& view_;
    body::BodyEditor& editor_;
    kit::KeyedRows<std::string, Look, QWidget> blocks_;
    std::vector<Place> places_;
    uint64_t built_ = 0;
};

} // namespace tesmora::ui::inline_blocks
