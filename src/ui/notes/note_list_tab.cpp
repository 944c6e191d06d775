/*
 * Builds a tab from an icon, a label and a count badge in one row, then recolours and refills them
 * on each state change. The constructor leaves the label empty and the badge hidden, so set_state
 * has to run before the tab shows any text.
 */
#include "ui/notes/note_list_tab.h"

#include "ui/kit/accessible.h"
#include "ui/kit/labels.h"
#include "ui/theme/icons.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>

namespace tesmora::ui::notes {

using theme::PALETTE;

NoteListTab::NoteListTab(std::string_view id, std::string_view icon_name, QWidget* parent) : kit::Box(parent)
{
    setObjectName(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
    set_radius(8);
    set_clickable(true);
    set_hover_background(PALETTE.hover());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(6);
    // This stretch and the one after the badge share the spare width, which keeps the contents
    // centred as the label or badge changes size.
    layout->addStretch(1);
    icon_ = theme::icon(icon_name, 15, PALETTE.dim_icon(), this);
    label_ = kit::text_label(QString(), 13, PALETTE.secondary_text(), 400, this);
    badge_ = new kit::Box(this);
    badge_->set_background(PALETTE.red());
    badge_->set_radius(999);
    auto* badge_layout = new QHBoxLayout(badge_);
    badge_layout->setContentsMargins(6, 0, 6, 0);
    badge_label_ = kit::text_label(QString(), 11, PALETTE.text(), 700, badge_);
    badge_layout->addWidget(badge_label_);
    layout->addWidget(icon_);
    layout->addWidget(label_);
    layout->addWidget(badge_);
    layout->addStretch(1);
    badge_->hide();
    kit::present_as(*this, QAccessible::PageTab);
}

void NoteListTab::set_state(bool selected, const QString& label, std::size_t badge)
{
    selected_ = selected;
    set_background(selected ? PALETTE.control() : PALETTE.column_surface());
    icon_->set_color(selected ? PALETTE.text() : PALETTE.dim_icon());
    kit::set_text_color(label_, selected ? PALETTE.text() : PALETTE.secondary_text());
    label_->setText(label);
    badge_->setVisible(badge > 0);
    badge_label_->setText(QString::number(badge));
    kit::set_selected(*this, selected);
}

QString NoteListTab::badge_text() const
{
    // isVisibleTo asks whether the badge would show once the tab does, so the count can be read
    // while the tab itself is not shown.
    return badge_->isVisibleTo(this) ? badge_label_->text() : QString();
}

} // namespace tesmora::ui::notes
