#pragma once
// The mark of a topic boundary: scissors and a dashed rule across the text. It takes no click: the
// pointer reaches the text under it.

#include <QWidget>

namespace tesmora::ui::inline_blocks {

class SplitMarkerView : public QWidget
{
public:
    explicit SplitMarkerView(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace tesmora::ui::inline_blocks
