#pragma once
// A layout that places its items left to right and wraps onto a new line when the next one does not
// fit, with one gap both ways; its height follows its width.

#include "ui/kit/placing_layout.h"

namespace tesmora::ui::photos {

class FlowLayout : public kit::PlacingLayout
{
public:
    explicit FlowLayout(QWidget* parent = nullptr, int gap = 4);

    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;

private:
    int place(const QRect& rect, bool apply) const override;

    int gap_;
};

} // namespace tesmora::ui::photos
