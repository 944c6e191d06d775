#pragma once
// The painted box most elements of the screens are made of: a background, an optional hover
// background, rounded corners, a border, an opacity while hovered or pressed, and a click. A
// clickable box is a button for the keyboard and for assistive technology too: Tab reaches it,
// Space or Enter activates it, and it is announced as a button named by its label.

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <optional>

namespace tesmora::ui::kit {

class Box : public QWidget
{
    Q_OBJECT
public:
    explicit Box(QWidget* parent = nullptr);

    void set_background(std::optional<QColor> color);
    void set_hover_background(std::optional<QColor> color);
    // Corners: top-left, top-right, bottom-right, bottom-left.
    void set_radius(qreal radius);
    void set_radii(qreal top_left, qreal top_right, qreal bottom_right, qreal bottom_left);
    void set_border(std::optional<QColor> color, qreal width = 1);
    // Opacity of the whole box (children included) while the pointer is over it or it is pressed.
    void set_hover_opacity(std::optional<qreal> opacity);
    void set_pressed_opacity(std::optional<qreal> opacity);
    // A clickable box shows the pointing hand and emits clicked() when a press and release of the
    // left button both land on it, or when it has the keyboard focus and Space or Enter is pressed.
    void set_clickable(bool clickable);
    bool clickable() const { return clickable_; }

    // What assistive technology calls the box: its accessible name when one was set, else the
    // texts of the labels inside it, in order, else its element id.
    QString spoken_label() const;

    bool hovered() const { return hovered_; }
    const std::optional<QColor>& background() const { return background_; }

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void update_opacity();

    std::optional<QColor> background_;
    std::optional<QColor> hover_background_;
    qreal radii_[4] = {0, 0, 0, 0};
    std::optional<QColor> border_;
    qreal border_width_ = 1;
    std::optional<qreal> hover_opacity_;
    std::optional<qreal> pressed_opacity_;
    bool clickable_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    // The focus came from the keyboard: the ring is drawn, as for Qt's own buttons, only then.
    bool keyboard_focus_ = false;
};

// The outline of a rectangle with four corner radii.
QPainterPath rounded_rect_path(const QRectF& rect, const qreal radii[4]);

} // namespace tesmora::ui::kit
