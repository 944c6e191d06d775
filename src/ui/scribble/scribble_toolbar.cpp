/*
 * Builds the controls of the drawing toolbar: discs that paint themselves and buttons made of an
 * icon with an optional label. Both keep a selected flag, compare it with the requested state to
 * avoid needless repainting, and report the choice to accessibility as a checked radio button.
 * Nothing here unselects the neighbours of a chosen control; the caller has to update each one.
 */
#include "ui/scribble/scribble_toolbar.h"

#include "ui/kit/accessible.h"
#include "ui/kit/labels.h"
#include "ui/scribble/stroke_painting.h"
#include "ui/theme/icons.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QPainter>

namespace tesmora::ui::scribble {

using theme::PALETTE;

namespace {

constexpr int SWATCH_SIZE = 24;
constexpr qreal RING = 2;

struct ColourName
{
    std::string_view fr;
    std::string_view en;
};

// The names of the swatches' colours, in the order of SCRIBBLE_SWATCHES.
constexpr std::array<ColourName, SCRIBBLE_SWATCHES.size()> SWATCH_NAMES = {{
    {"Rouge", "Red"},
    {"Jaune", "Yellow"},
    {"Vert", "Green"},
    {"Bleu", "Blue"},
    {"Blanc", "White"},
    {"Noir", "Black"},
}};

} // namespace

Swatch::Swatch(uint32_t color, QWidget* parent) : kit::Box(parent), color_(color)
{
    setFixedSize(SWATCH_SIZE, SWATCH_SIZE);
    set_clickable(true);
    // The index links the two tables, so a colour added to or moved in SCRIBBLE_SWATCHES needs the
    // same change in SWATCH_NAMES. A colour outside the table gets no names here.
    for (std::size_t i = 0; i < SCRIBBLE_SWATCHES.size(); ++i)
        if (SCRIBBLE_SWATCHES[i] == color) set_names(SWATCH_NAMES[i].fr, SWATCH_NAMES[i].en);
}

void Swatch::set_selected(bool selected)
{
    // One colour among the swatches: the one drawn with is checked.
    kit::present_as(*this, QAccessible::RadioButton);
    // Set before the early return: a swatch starts unselected, so a first call with false would
    // otherwise leave its role and checked state unset.
    kit::set_checked(*this, selected);
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void Swatch::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the outline, so half the ring lies outside the ellipse. Insetting the
    // 24 px square by 1 on each side keeps the 2 px ring from being cut off at the widget's edge.
    const QRectF disc = QRectF(rect()).adjusted(RING / 2, RING / 2, -RING / 2, -RING / 2);
    painter.setBrush(stroke_color(color_, false));
    painter.setPen(QPen(selected_ ? PALETTE.text() : PALETTE.line(), RING));
    painter.drawEllipse(disc);
}

ToolButton::ToolButton(std::string_view id, std::string_view icon_name, const std::optional<QString>& label,
                       QWidget* parent)
    : kit::Box(parent)
{
    setObjectName(QString::fromUtf8(id.data(), qsizetype(id.size())));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    set_radius(8);
    set_hover_background(PALETTE.hover());
    set_clickable(true);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(6);
    icon_ = theme::icon(icon_name, 16, PALETTE.text(), this);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    if (label) layout->addWidget(kit::text_label(*label, 13, PALETTE.secondary_text(), 400, this));
    // selected_ starts as true, so this call gets past the comparison in show_selected and sets
    // the unselected background and icon colour. It bypasses set_selected, which would turn an
    // action button into a radio button.
    show_selected(false);
}

void ToolButton::set_selected(bool selected)
{
    // Only the tools and widths are ever selected: one of a set of choices, checked when chosen. The
    // buttons that act (undo, close) stay buttons.
    kit::present_as(*this, QAccessible::RadioButton);
    kit::set_checked(*this, selected);
    show_selected(selected);
}

void ToolButton::show_selected(bool selected)
{
    if (selected == selected_) return;
    selected_ = selected;
    set_background(selected ? PALETTE.control() : PALETTE.card_surface());
    icon_->set_color(selected ? PALETTE.text() : PALETTE.dim_icon());
}

ToolButton* scribble_tool_button(std::string_view id, std::string_view icon_name,
                                 const std::optional<QString>& label, bool selected, QWidget* parent)
{
    auto* button = new ToolButton(id, icon_name, label, parent);
    // An unselected button is left alone, as it may be an action. A choice that starts unselected
    // gets its radio role at its first set_selected call.
    if (selected) button->set_selected(true);
    return button;
}

} // namespace tesmora::ui::scribble
