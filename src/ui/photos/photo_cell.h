#pragma once
// One cell of the photo grid: the picture scaled to cover the cell, and while the pointer is over
// it a caption with the note's title and the photo's words. The picture is read from the image
// cache when the cell is first drawn, at the cell's size.

#include "records/records.h"
#include "ui/kit/box.h"

#include <QString>

#include <cstdint>

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::photos {

inline constexpr int PHOTO_CELL_HEIGHT = 190;

// 190 × width / height, at least 110 and at most 420; a height of 0 counts as 1.
float photo_cell_width(uint32_t width, uint32_t height);

class PhotoCell : public kit::Box
{
    // Its own meta-object, so that findChildren<PhotoCell*> finds these only.
    Q_OBJECT

public:
    PhotoCell(app::Tesmora& view, records::ImageInfo image, const QString& title, QWidget* parent = nullptr);

    const records::ImageInfo& image() const { return image_; }
    // Whether the caption shows (the pointer is over the cell).
    bool caption_shown() const { return hovered(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    app::Tesmora& view_;
    records::ImageInfo image_;
    QString title_;
    QString words_;
};

} // namespace tesmora::ui::photos
