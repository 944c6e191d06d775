#pragma once
// The panel that frames single-line inputs, and the blurred ghost block.

#include "ui/kit/box.h"

#include <QColor>

class QLineEdit;

namespace tesmora::ui::kit {

// Panel background, corner radius 8, padding 10 left and right and 2 top and bottom; the caller
// adds the input (drawn without its own frame) to its layout.
Box* panel_box(QWidget* parent = nullptr);

// Moves one of the root view's single-line inputs (each made once, framed by whichever screen shows
// it) into `parent` and shows it without its own frame: transparent behind its text, in the
// palette's text colour with the muted placeholder. The caller adds it to a layout.
void adopt_input(QLineEdit* input, QWidget* parent);

// A block that paints only a soft shadow (offset 0, spread -2) of the given colour and blur, with its
// box at (left, top, width, height) of the parent. The widget itself is larger than the box, so that
// the blur has room.
class FloatingPanel : public QWidget
{
public:
    FloatingPanel(const QRectF& box, const QColor& shadow, qreal blur, QWidget* parent = nullptr);
    const QRectF& box() const { return box_; }

    // Paints such a panel straight onto a painter (for surfaces that draw many of them).
    static void paint(QPainter& painter, const QRectF& box, const QColor& shadow, qreal blur);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF box_;
    QColor shadow_;
    qreal blur_;
};

FloatingPanel* floating_panel(qreal left, qreal top, qreal width, qreal height, const QColor& shadow,
                              qreal blur, QWidget* parent = nullptr);

} // namespace tesmora::ui::kit
