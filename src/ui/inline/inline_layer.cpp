/*
 * Shows a render's blocks as child widgets over the body editor and keeps them on their text.
 * show_blocks matches blocks to widgets by key and look, records a place for each and ends in
 * follow_editor, which moves the widgets by as much as their anchors have moved since the render.
 * Each update request of the editor runs follow_editor again, and it ends by having update_mask
 * cut the layer down to the blocks. Mouse and wheel events that reach the layer itself are passed
 * to the editor's viewport.
 */
#include "ui/inline/inline_layer.h"

#include "ui/body/body_editor.h"
#include "ui/inline/photo_block_view.h"
#include "ui/inline/secret_views.h"
#include "ui/inline/split_marker_view.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QRegion>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace tesmora::ui::inline_blocks {

namespace {

constexpr int RIGHT_MARGIN = 14;

QRect to_rect(const QRectF& rect)
{
    // Position and size are rounded apart, so a block keeps its size when it moves by a fraction:
    // width 20.4 gives 20 at x 10.4 and at x 10.6 alike.
    return QRect(static_cast<int>(std::lround(rect.x())), static_cast<int>(std::lround(rect.y())),
                 static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())));
}

QSize rounded(const QSizeF& size)
{
    return {static_cast<int>(std::lround(size.width())), static_cast<int>(std::lround(size.height()))};
}

// Needs the built widget, because a copy button's size is known only from its content; the other
// kinds carry their whole rectangle.
QRect placement(const InlineBlock& block, const QWidget* widget)
{
    return std::visit(
        [widget](const auto& b) -> QRect {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, CopyButton>) {
                return QRect(static_cast<int>(std::lround(b.top_left.x())),
                             static_cast<int>(std::lround(b.top_left.y())), widget->width(),
                             widget->height());
            } else {
                return to_rect(b.rect);
            }
        },
        block.content);
}

} // namespace

// The look leaves out the position and `revealed`, which show_blocks sets on the widget itself. A
// picture is represented by its address, not its pixels, so the same photo decoded again has
// another look.
InlineLayer::Look InlineLayer::look_of(const InlineBlock& block)
{
    return std::visit(
        [](const auto& b) -> Look {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, PhotoBlock>) {
                return PhotoLook{rounded(b.rect.size()), b.words, b.in_flight, b.picture.get()};
            } else if constexpr (std::is_same_v<T, SecretOverlay>) {
                return SecretLook{b.digest, b.value, rounded(b.rect.size())};
            } else if constexpr (std::is_same_v<T, CopyButton>) {
                return CopyLook{b.value, b.label, std::lround(b.height)};
            } else {
                return MarkerLook{rounded(b.rect.size())};
            }
        },
        block.content);
}

InlineLayer::InlineLayer(app::Tesmora& view, body::BodyEditor& editor, QWidget* box)
    : QWidget(box), view_(view), editor_(editor)
{
    setObjectName(QStringLiteral("blocs-editeur"));
    setCursor(Qt::IBeamCursor);
    hide();
    // The editor reports every scroll and every change of its text here, before it paints them.
    connect(&editor_, &QPlainTextEdit::updateRequest, this, [this](const QRect&, int) { follow_editor(); });
}

void InlineLayer::fit_to_box()
{
    const QWidget* box = parentWidget();
    // The layer starts at the box's own origin, so block rectangles in box coordinates serve
    // unchanged as child geometry. A box narrower than the margin gives width 0, not a negative
    // one.
    setGeometry(0, 0, std::max(box->width() - RIGHT_MARGIN, 0), box->height());
}

QWidget* InlineLayer::build(const InlineBlock& block)
{
    // Counts the widgets made, not the blocks shown.
    ++built_;
    return std::visit(
        [this](const auto& b) -> QWidget* {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, PhotoBlock>) return new PhotoBlockView(view_, b, this);
            if constexpr (std::is_same_v<T, SecretOverlay>) return new SecretOverlayView(view_, b, this);
            if constexpr (std::is_same_v<T, CopyButton>) return copy_button(view_, b, this);
            if constexpr (std::is_same_v<T, SplitMarker>) return new SplitMarkerView(this);
        },
        block.content);
}

void InlineLayer::show_blocks(const std::vector<InlineBlock>& blocks)
{
    // A widget may be the one whose click is being handled: it goes once the event is over.
    const auto drop = [](QWidget* widget) {
        widget->hide();
        widget->deleteLater();
    };
    const auto remake = [](QWidget&, const Look&, const Look&) { return false; };
    blocks_.restart();
    // Places are rebuilt on every call, even for blocks whose widget is kept.
    places_.clear();
    places_.reserve(blocks.size());
    for (const InlineBlock& block : blocks) {
        QWidget* widget =
            blocks_
                .put(
                    block.key(), look_of(block), [&](const Look&) { return build(block); }, remake, drop)
                .widget;
        // Revealing goes through the widget, so moving the pointer over a secret does not change
        // its look. The cast relies on build making a SecretOverlayView for this kind and on the
        // "secret-" keys belonging to no other kind.
        if (const auto* overlay = std::get_if<SecretOverlay>(&block.content))
            static_cast<SecretOverlayView*>(widget)->set_revealed(overlay->revealed);
        Place& place = places_.emplace_back(Place{placement(block, widget), block.anchor, {}});
        // The cursor moves along with edits to the document, so the anchor stays on its text until
        // the next render. A block without a position gets a null cursor and is not shifted.
        if (place.anchor && place.anchor->document_position >= 0) {
            place.cursor = QTextCursor(editor_.document());
            // characterCount includes the final paragraph separator, so the last valid position is
            // one less: an empty document counts 1 and allows only 0.
            place.cursor.setPosition(
                std::min(place.anchor->document_position, editor_.document()->characterCount() - 1));
        }
        widget->setGeometry(place.rect);
        widget->show();
    }
    const auto changes = blocks_.finish(drop);
    // New widgets and blocks that changed places are stacked in the blocks' order again.
    if (changes.order_changed || changes.made > 0) {
        for (const auto& row : blocks_)
            row.widget->raise();
    }
    follow_editor();
}

void InlineLayer::follow_editor()
{
    if (blocks_.empty()) {
        update_mask();
        return;
    }
    // Asked for once and shared by all the blocks of this pass.
    const body::BodyEditor::LaidOutBlocks laid = editor_.laid_out_blocks(editor_.viewport()->height());
    const QPointF origin(editor_.viewport()->mapTo(parentWidget(), QPoint(0, 0)));
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        QWidget* widget = blocks_[i].widget;
        // places_ and blocks_ are matched by index, so both must keep the order show_blocks gave
        // them.
        const Place& place = places_[i];
        // Stays zero without a cursor or a laid-out place, which puts the block where the render
        // placed it.
        QPoint shift;
        if (place.anchor && !place.cursor.isNull()) {
            if (auto point =
                    editor_.slot_point(laid, place.cursor.blockNumber(), place.cursor.positionInBlock())) {
                // The shift is measured from the render's point, not from the last move, so
                // rounding does not add up over many scrolls. An anchor rendered at y 200 and now
                // at 140 gives -60, and a block at y 203 goes to 143.
                const QPointF moved = origin + *point - place.anchor->fallback;
                shift = QPoint(static_cast<int>(std::lround(moved.x())),
                               static_cast<int>(std::lround(moved.y())));
            }
        }
        const QPoint at = place.rect.topLeft() + shift;
        if (widget->pos() != at) widget->move(at);
    }
    update_mask();
}

// The mask limits mouse events as well as painting, so between the blocks the editor gets its
// clicks directly.
void InlineLayer::update_mask()
{
    QRegion region;
    for (const auto& row : blocks_) {
        // isHidden tells only of the widget itself. isVisible would be false for all of them while
        // the layer is hidden, and the layer could then never come back.
        if (!row.widget->isHidden()) region += row.widget->geometry();
    }
    // Blocks scrolled wholly out of the layer add nothing here, so the layer hides when none is
    // left in sight.
    region &= rect();
    if (region.isEmpty()) {
        hide();
        return;
    }
    if (mask() != region) setMask(region);
    if (isHidden()) {
        show();
        raise();
    }
}

bool InlineLayer::event(QEvent* event)
{
    QWidget* target = editor_.viewport();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // What lands here lies on a block that takes no click: the text under it gets it.
        auto* mouse = static_cast<QMouseEvent*>(event);
        // The event's own position is relative to the layer, so the copy carries one mapped to the
        // viewport.
        QMouseEvent copy(mouse->type(), target->mapFromGlobal(mouse->globalPosition()),
                         mouse->scenePosition(), mouse->globalPosition(), mouse->button(), mouse->buttons(),
                         mouse->modifiers(), mouse->pointingDevice());
        // The press landed on the layer, and an event sent by hand does not bring the focus with
        // it.
        if (event->type() == QEvent::MouseButtonPress) editor_.setFocus(Qt::MouseFocusReason);
        QCoreApplication::sendEvent(target, &copy);
        return true;
    }
    case QEvent::Wheel:
        // A wheel turned over a photo scrolls the text it stands on.
        QCoreApplication::sendEvent(target, event);
        return true;
    default:
        return QWidget::event(event);
    }
}

} // namespace tesmora::ui::inline_blocks
