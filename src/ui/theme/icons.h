#pragma once
// SVG icons drawn at one size in one colour.

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <string_view>

namespace tesmora::ui::theme {

// The icon "icons/{name}.svg" rendered as a size x size square (device pixel ratio `dpr`), every
// use of `currentColor` drawn in `color`, the colour's alpha applied as opacity. Rendered pixmaps
// are cached per name, size, colour and ratio. An unknown name gives a transparent pixmap.
QPixmap icon_pixmap(std::string_view name, int size, const QColor& color, qreal dpr = 1.0);

// An icon as a widget: exactly size x size, never growing nor shrinking in a layout.
class IconView : public QWidget
{
    // Gives the class its own meta-object, so that findChildren<IconView*> finds icons only.
    Q_OBJECT
public:
    IconView(std::string_view name, int size, const QColor& color, QWidget* parent = nullptr);

    void set_name(std::string_view name);
    void set_color(const QColor& color);
    const QString& name() const { return name_; }
    const QColor& color() const { return color_; }
    int icon_size() const { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString name_;
    int size_;
    QColor color_;
};

// The icon element of the screens: a new IconView.
IconView* icon(std::string_view name, int size, const QColor& color, QWidget* parent = nullptr);

} // namespace tesmora::ui::theme
