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

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace tesmora::ui::inline_blocks {

namespace {

constexpr int RIGHT_MARGIN = 14;

QRect to_rect(const QRectF& rect)
{
    return QRect(static_cast<int>(std::lround(rect.x())), static_cast<int>(std::lround(rect.y())),
                 static_cast<int>(std::lround(rect.width())), static_cast<int>(std::lround(rect.height())));
}

// What a block's widget shows: a block whose content is unchanged keeps its widget.
std::string content_of(const InlineBlock& block)
{
    return std::visit(
        [](const auto& b) -> std::string {
            using T = std::decay_t<decltype(b)>;
            if constexpr (std::is_same_v<T, PhotoBlock>) {
                std::string words;
                for (const auto& word : b.words)
                    words += word + '\x1f';
                return fmt::format("{}x{}|{}|{}|{}", std::lround(b.rect.width()),
                                   std::lround(b.rect.height()), words, b.in_flight,
                                   static_cast<const void*>(b.picture.get()));
            } else if constexpr (std::is_same_v<T, SecretOverlay>) {
                return fmt::format("{}|{}|{}x{}", b.digest, b.value, std::lround(b.rect.width()),
                                   std::lround(b.rect.height()));
            } else if constexpr (std::is_same_v<T, CopyButton>) {
                return fmt::format("{}|{}|{}", b.value, b.label, std::lround(b.height));
            } else {
                return fmt::format("{}x{}", std::lround(b.rect.width()), std::lround(b.rect.height()));
            }
        },
        block.content);
}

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
    setGeometry(0, 0, std::max(box->width() - RIGHT_MARGIN, 0), box->height());
}

QWidget* InlineLayer::build(const InlineBlock& block)
{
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

void InlineLayer::show_blocks(std::vector<InlineBlock> blocks)
{
    std::vector<std::string> previous;
    previous.reserve(entries_.size());
    std::unordered_map<std::string, Entry> old;
    for (Entry& entry : entries_) {
        previous.push_back(entry.key);
        old.emplace(entry.key, std::move(entry));
    }
    std::vector<Entry> next;
    next.reserve(blocks.size());
    bool order_changed = blocks.size() != previous.size();
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const InlineBlock& block = blocks[i];
        Entry entry;
        entry.key = block.key();
        entry.content = content_of(block);
        if (!order_changed && previous[i] != entry.key) order_changed = true;
        if (auto found = old.find(entry.key); found != old.end()) {
            if (found->second.widget && found->second.content == entry.content)
                entry.widget = found->second.widget;
            else if (found->second.widget) {
                found->second.widget->hide();
                found->second.widget->deleteLater();
            }
            old.erase(found);
        }
        if (!entry.widget) {
            entry.widget = build(block);
            order_changed = true;
        }
        if (const auto* overlay = std::get_if<SecretOverlay>(&block.content))
            static_cast<SecretOverlayView*>(entry.widget.data())->set_revealed(overlay->revealed);
        entry.rect = placement(block, entry.widget);
        entry.anchor = block.anchor;
        if (entry.anchor && entry.anchor->document_position >= 0) {
            entry.cursor = QTextCursor(editor_.document());
            entry.cursor.setPosition(
                std::min(entry.anchor->document_position, editor_.document()->characterCount() - 1));
        }
        entry.widget->setGeometry(entry.rect);
        entry.widget->show();
        next.push_back(std::move(entry));
    }
    // A widget may be the one whose click is being handled: it goes once the event is over.
    for (auto& [key, entry] : old) {
        if (!entry.widget) continue;
        entry.widget->hide();
        entry.widget->deleteLater();
    }
    entries_ = std::move(next);
    if (order_changed) {
        for (Entry& entry : entries_)
            entry.widget->raise();
    }
    follow_editor();
}

void InlineLayer::follow_editor()
{
    if (entries_.empty()) {
        update_mask();
        return;
    }
    const body::BodyEditor::LaidOutBlocks laid = editor_.laid_out_blocks(editor_.viewport()->height());
    const QPointF origin(editor_.viewport()->mapTo(parentWidget(), QPoint(0, 0)));
    for (Entry& entry : entries_) {
        if (!entry.widget) continue;
        QPoint shift;
        if (entry.anchor && !entry.cursor.isNull()) {
            if (auto point =
                    editor_.slot_point(laid, entry.cursor.blockNumber(), entry.cursor.positionInBlock())) {
                const QPointF moved = origin + *point - entry.anchor->fallback;
                shift = QPoint(static_cast<int>(std::lround(moved.x())),
                               static_cast<int>(std::lround(moved.y())));
            }
        }
        const QPoint at = entry.rect.topLeft() + shift;
        if (entry.widget->pos() != at) entry.widget->move(at);
    }
    update_mask();
}

void InlineLayer::update_mask()
{
    QRegion region;
    for (const Entry& entry : entries_) {
        if (entry.widget && !entry.widget->isHidden()) region += entry.widget->geometry();
    }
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
        QMouseEvent copy(mouse->type(), target->mapFromGlobal(mouse->globalPosition()),
                         mouse->scenePosition(), mouse->globalPosition(), mouse->button(), mouse->buttons(),
                         mouse->modifiers(), mouse->pointingDevice());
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
