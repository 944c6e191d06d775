#pragma once
// The small pieces of the editor's AI corner: the sparkle drawn in the AI button, and the pill
// buttons that mark a remembered point done or snooze it.

#include <QString>
#include <QWidget>

#include <string_view>

namespace tesmora::ui::kit {

class Box;

// The white "tesmora-etincelles" icon, 22 px unless told, drawn at an opacity that the button's
// animations change on every frame.
class SparkleIcon : public QWidget
{
public:
    explicit SparkleIcon(qreal opacity, QWidget* parent = nullptr);
    SparkleIcon(qreal opacity, int size, QWidget* parent);

    void set_opacity(qreal opacity);
    qreal opacity() const { return opacity_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal opacity_;
    int size_;
};

SparkleIcon* sparkle_icon(float opacity, QWidget* parent = nullptr);

// A pill with the named icon at 15 px and the label at 12 px, both in entry 12; hover background
// entry 7; it keeps its size in a row. The caller attaches the click.
Box* point_mark_button(std::string_view id, std::string_view icon_name, const QString& label,
                       QWidget* parent = nullptr);

} // namespace tesmora::ui::kit
