/*
 * Makes the box that frames single-line inputs, restyles an input to sit in it, and paints blocks
 * that are nothing but a shadow. A floating block stores its box in its parent's coordinates and
 * covers a larger area, so painting has to shift the box into the widget's own coordinates.
 */
#include "ui/kit/panels.h"

#include "ui/kit/shadows.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include <cmath>

namespace tesmora::ui::kit {

Box* panel_box(QWidget* parent)
{
    auto* box = new Box(parent);
    box->set_background(theme::PALETTE.panel_surface());
    box->set_radius(8);
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(10, 2, 10, 2);
    layout->setSpacing(6);
    return box;
}

void adopt_input(QLineEdit* input, QWidget* parent)
{
    input->setParent(parent);
    input->setFrame(false);
    QPalette palette = input->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, theme::PALETTE.text());
    palette.setColor(QPalette::PlaceholderText, theme::PALETTE.muted_text());
    input->setPalette(palette);
    // setParent() hides the widget, so it has to be shown again.
    input->show();
}

namespace {

int blur_margin(qreal blur)
{
    // Rounded up with a pixel to spare: a blur of 7 gives 10.5, then 11, then 12.
    return static_cast<int>(std::ceil(blur * 1.5)) + 1;
}

} // namespace

FloatingPanel::FloatingPanel(const QRectF& box, const QColor& shadow, qreal blur, QWidget* parent)
    : QWidget(parent), box_(box), shadow_(shadow), blur_(blur)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    const int m = blur_margin(blur);
    // toAlignedRect() rounds outwards, so a box at fractional coordinates stays wholly inside.
    setGeometry(box.toAlignedRect().adjusted(-m, -m, m, m));
}

void FloatingPanel::paint(QPainter& painter, const QRectF& box, const QColor& shadow, qreal blur)
{
    paint_box_shadow(painter, box, 0, BoxShadow{shadow, QPointF(0, 0), blur, -2});
}

void FloatingPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A box at 40 with a blur of 10 has its widget at 24, and is drawn at 16.
    paint(painter, box_.translated(-QPointF(pos())), shadow_, blur_);
}

FloatingPanel* floating_panel(qreal left, qreal top, qreal width, qreal height, const QColor& shadow,
                              qreal blur, QWidget* parent)
{
    return new FloatingPanel(QRectF(left, top, width, height), shadow, blur, parent);
}

} // namespace tesmora::ui::kit
