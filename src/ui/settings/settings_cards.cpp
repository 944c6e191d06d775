/*
 * Builds the widgets of the settings screen and switches their look between chosen and not chosen.
 * Headings, muted lines and tile labels start empty and get their text from the caller. The click
 * handlers of a language button or a tile only pass its value to the root view; the widget's new
 * look comes from a later call of show_language_choice or set_selected.
 */
#include "ui/settings/settings_cards.h"

#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/accessible.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

#include <string>

namespace tesmora::ui::settings {

using theme::PALETTE;

SettingsCard::SettingsCard(QWidget* parent) : kit::Box(parent)
{
    set_background(PALETTE.darkest_surface());
    set_radius(12);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 18);
    layout->setSpacing(10);
    heading_ = kit::text_label(QString(), 15, PALETTE.text(), 600, this);
    layout->addWidget(heading_);
}

QVBoxLayout* SettingsCard::card_layout() const
{
    // The cast needs no check because the constructor installs a QVBoxLayout; a card must not be
    // given a layout of another type.
    return static_cast<QVBoxLayout*>(layout());
}

QLabel* muted_line(QWidget* parent)
{
    QLabel* line = kit::text_label(QString(), 13, PALETTE.muted_text(), 400, parent);
    line->setWordWrap(true);
    line->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return line;
}

kit::Box* language_option(std::string_view id, const QString& label, std::string_view value,
                          app::Tesmora& view, QWidget* parent)
{
    kit::Box* option = kit::text_button(id, label, view.lang == value, parent);
    // The handler keeps its own copy of the value, since the characters behind a string_view may
    // be gone by the time of the click.
    app::on_click(option, view, [value = std::string(value)](app::Tesmora& v) { v.on_set_language(value); });
    return option;
}

// Brings an existing button up to date, as language_option compares the setting with the value
// only once, when it builds the button. The accessible state is set along with the colour so that
// the two agree.
void show_language_choice(kit::Box* option, bool chosen)
{
    option->set_background(PALETTE[chosen ? 15 : 6]);
    option->update();
    kit::present_as(*option, QAccessible::RadioButton);
    kit::set_checked(*option, chosen);
}

ClientStatus::ClientStatus(const QString& name, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    dot_ = new kit::Box(this);
    dot_->setFixedSize(8, 8);
    // Half of the 8 px side, which makes the square a circle.
    dot_->set_radius(4);
    row->addWidget(dot_, 0, Qt::AlignVCenter);
    row->addWidget(kit::text_label(name, 13, PALETTE.secondary_text(), 400, this), 0, Qt::AlignVCenter);
    set_linked(false);
}

void ClientStatus::set_linked(bool linked)
{
    dot_->set_background(PALETTE[linked ? 18 : 12]);
    dot_->update();
}

IconTile::IconTile(std::string_view id, IconVariant variant, std::string_view value, app::Tesmora& view,
                   QWidget* parent)
    : kit::Box(parent)
{
    // A string_view need not end in a null character, so its length is passed along.
    setObjectName(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
    set_radius(14);
    set_hover_background(PALETTE.hover());
    set_clickable(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(8);
    layout->setAlignment(Qt::AlignCenter);
    auto* picture = new QLabel(this);
    picture->setFixedSize(64, 64);
    QPixmap pixmap = QPixmap::fromImage(app_icon_picture(variant, 128));
    picture->setPixmap(pixmap.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    layout->addWidget(picture, 0, Qt::AlignHCenter);
    label_ = kit::text_label(QString(), 13, PALETTE.secondary_text(), 400, this);
    layout->addWidget(label_, 0, Qt::AlignHCenter);
    app::on_click(this, view, [value = std::string(value)](app::Tesmora& v) { v.on_set_icon(value); });
    // Gives the tile its accessible role and its transparent border before the first refresh.
    set_selected(false);
}

void IconTile::set_selected(bool selected)
{
    selected_ = selected;
    kit::present_as(*this, QAccessible::RadioButton);
    kit::set_checked(*this, selected);
    // Both states have a 2 px border, transparent when not selected, so that selecting a tile does
    // not change the border's width.
    set_border(selected ? PALETTE.accent() : QColor(0, 0, 0, 0), 2);
    update();
}

} // namespace tesmora::ui::settings
