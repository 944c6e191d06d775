#pragma once
// The painted box most elements of the screens are made of: a background, an optional hover
// background, rounded corners, a border, an opacity while hovered or pressed, and a click. A
// clickable box is a button for the keyboard and for assistive technology too: Tab reaches it and
// draws the focus ring, Space or Enter activates it, the arrows go to the buttons beside it, and it
// is announced as a button named by its label or by the names given to it.

#include <QColor>
#include <QPainterPath>
#include <QWidget>

#include <optional>
#include <string>
#include <string_view>

class QGraphicsOpacityEffect;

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

    // What assistive technology calls the box: its accessible name when one was set, else its names
    // in the interface language, else the texts of the labels it shows, in order, else its tooltip,
    // else its element id (ui/kit/accessible.h adds its role, its states and its target).
    QString spoken_label() const;
    // The name and tooltip of a box that shows no text (an icon), in French and in English; both
    // follow the interface language whenever they are read or shown.
    void set_names(std::string_view fr, std::string_view en);
    // Its names in the interface language; empty without names.
    QString name() const;

    bool hovered() const { return hovered_; }
    const std::optional<QColor>& background() const { return background_; }

Q_SIGNALS:
    void clicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    // The focus came from the keyboard and is still here: the ring is to be drawn.
    bool shows_focus_ring() const { return keyboard_focus_ && hasFocus(); }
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
    QGraphicsOpacityEffect* opacity_effect_ = nullptr;
    bool clickable_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    // The focus came from the keyboard: the ring is drawn, as for Qt's own buttons, only then.
    bool keyboard_focus_ = false;
    std::string name_fr_, name_en_;
};

// The outline of a rectangle with four corner radii.
QPainterPath rounded_rect_path(const QRectF& rect, const qreal radii[4]);

} // namespace tesmora::ui::kit
