/*
 * Shows the provider's items in a QCompleter popup and reports the chosen one by its index.
 * show_items keeps the items, fills the model with one row for each and then places and resizes
 * the popup; the delegate draws the rows from the model's data. Each row carries its index into
 * the kept items, which comes back through the chosen signal. The index is meaningful only against
 * the list of the latest show_items call.
 */
#include "ui/body/completion_menu.h"

#include "ui/kit/accessible.h"
#include "ui/kit/buttons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFrame>
#include <QPainter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>

namespace tesmora::ui::body {

using theme::PALETTE;

namespace {

// The delegate reads the detail text from the first role; the second holds the row's index into
// items_.
constexpr int DETAIL_ROLE = Qt::UserRole + 1;
constexpr int ITEM_ROLE = Qt::UserRole + 2;

class ItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The detail is drawn whole and the label gets what remains. In a row 220 wide, inner is 200;
    // a detail of 40 takes 52 with its gap, so the label is shortened with an ellipsis beyond 148.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        painter->save();
        if (option.state & QStyle::State_Selected) painter->fillRect(option.rect, PALETTE.accent());
        const QRect inner = option.rect.adjusted(10, 0, -10, 0);
        const QString detail = index.data(DETAIL_ROLE).toString();
        QFont font = option.font;
        painter->setFont(font);
        painter->setPen(PALETTE.muted_text());
        painter->drawText(inner, Qt::AlignVCenter | Qt::AlignRight, detail);
        const int detail_width = option.fontMetrics.horizontalAdvance(detail) + 12;
        painter->setPen(PALETTE.text());
        const QString label = option.fontMetrics.elidedText(index.data(Qt::DisplayRole).toString(),
                                                            Qt::ElideRight, inner.width() - detail_width);
        painter->drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, label);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The extra 44 must cover what paint takes away: 10 on each side and the gap of 12, which
        // leaves 12 to spare. Raising those in paint without raising this would cut labels short.
        const int width = option.fontMetrics.horizontalAdvance(index.data(Qt::DisplayRole).toString()) +
                          option.fontMetrics.horizontalAdvance(index.data(DETAIL_ROLE).toString()) + 44;
        return {width, option.fontMetrics.height() + 10};
    }
};

} // namespace

// The menu is a child of the editor, and the completer and model are children of the menu, so they
// are destroyed along with the editor.
CompletionMenu::CompletionMenu(QWidget* editor)
    : QObject(editor), editor_(editor), completer_(new QCompleter(this)), model_(new QStandardItemModel(this))
{
    completer_->setModel(model_);
    completer_->setWidget(editor);
    // The provider has already picked the items, so the completer must not filter them again by a
    // prefix.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setMaxVisibleItems(12);
    QAbstractItemView* popup = completer_->popup();
    popup->setObjectName(QStringLiteral("completion"));
    // A list in the window for assistive technology, though Qt shows it as a popup window.
    kit::present_rows(*popup);
    kit::present_in_window(*popup);
    popup->setItemDelegate(new ItemDelegate(popup));
    // The rows cover the whole menu: no frame, no room kept for a scroll bar.
    if (auto* frame = qobject_cast<QFrame*>(popup)) frame->setFrameShape(QFrame::NoFrame);
    popup->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    popup->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette palette = popup->palette();
    palette.setColor(QPalette::Base, PALETTE.control());
    palette.setColor(QPalette::Text, PALETTE.text());
    popup->setPalette(palette);
    // The index belongs to the completer's own completion model, so the item's number is read from
    // the row's data and not taken from its row.
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) { Q_EMIT chosen(index.data(ITEM_ROLE).toInt()); });
}

// An empty list also clears items_, so no earlier item can be looked up once the menu is hidden
// this way.
void CompletionMenu::show_items(std::vector<CompletionItem> items, const QRect& cursor_rect)
{
    items_ = std::move(items);
    model_->clear();
    if (items_.empty()) {
        hide();
        return;
    }
    for (std::size_t i = 0; i < items_.size(); ++i) {
        auto* row = new QStandardItem(QString::fromStdString(items_[i].label));
        row->setData(QString::fromStdString(items_[i].detail), DETAIL_ROLE);
        row->setData(static_cast<int>(i), ITEM_ROLE);
        // The detail is painted by the delegate and is not part of the display text, so it is
        // joined to the label here for a screen reader: label "a" with detail "b" is read as "a,
        // b".
        row->setData(items_[i].detail.empty()
                         ? QString::fromStdString(items_[i].label)
                         : QString::fromStdString(items_[i].label + ", " + items_[i].detail),
                     Qt::AccessibleTextRole);
        row->setEditable(false);
        model_->appendRow(row);
    }
    completer_->setCompletionPrefix(QString());
    QAbstractItemView* popup = completer_->popup();
    kit::name_control(*popup, theme::qtr("Hashtags proposés", "Suggested hashtags"));
    QRect rect = cursor_rect;
    // The width is measured from the rows, so they must be in the model by now; complete() takes
    // the popup's width from this rectangle.
    rect.setWidth(std::max(220, popup->sizeHintForColumn(0) + 16));
    completer_->complete(rect);
    popup->setCurrentIndex(model_->index(0, 0));
    // QCompleter makes the menu a few pixels taller than its rows, which showed as a strip of the
    // menu's background under the last one: it is made exactly as tall as they are, its edge next to
    // the cursor kept where QCompleter put it.
    const int rows = std::min(model_->rowCount(), completer_->maxVisibleItems());
    // One row's height can stand for the others because sizeHint derives it from the font alone.
    // With rows of 27 pixels, 3 items give 81 and 15 items give 324, as 12 are visible at most.
    const int height = popup->sizeHintForRow(0) * rows;
    const QRect placed = popup->geometry();
    // A popup window's geometry is in screen coordinates, so the cursor's top is mapped to them
    // before the two are compared.
    const QPoint cursor_top = editor_->mapToGlobal(cursor_rect.topLeft());
    const bool above = placed.bottom() < cursor_top.y();
    // QRect::bottom() is the last row of pixels inside, hence the + 1. A menu placed above the
    // cursor at y 100 with height 90 has its bottom at 189; cut to 81 it starts at 109 and still
    // ends at 189.
    popup->setGeometry(placed.x(), above ? placed.bottom() + 1 - height : placed.y(), placed.width(), height);
}

// items_ is kept, so items() still returns the last list after hiding.
void CompletionMenu::hide()
{
    completer_->popup()->hide();
}

// Asks the popup itself, so the answer is also right after Qt has closed it on its own.
bool CompletionMenu::visible() const
{
    return completer_->popup()->isVisible();
}

} // namespace tesmora::ui::body
