#pragma once
// A photo block: the picture at its computed size with rounded corners, the photo's words as chips
// along its bottom, and, while the pointer is over the block or the model looks at the photo, the
// row of buttons in its top right corner: draw on it, ask the model for words, open it for words.

#include "ui/inline/inline_block.h"
#include "ui/kit/box.h"

#include <memory>
#include <string_view>

class QImage;

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::inline_blocks {

// The pill of the photo block's buttons: an icon and a label on black at 65 % (85 % under the
// pointer). The caller names it and connects its click.
kit::Box* inline_block_frame(std::string_view icon_name, const QString& label, QWidget* parent = nullptr);

class PhotoBlockView : public kit::Box
{
public:
    PhotoBlockView(app::Tesmora& view, const PhotoBlock& block, QWidget* parent = nullptr);

    bool buttons_shown() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void place_children();

    std::shared_ptr<const QImage> picture_;
    bool in_flight_ = false;
    QWidget* words_ = nullptr;
    QWidget* buttons_ = nullptr;
};

} // namespace tesmora::ui::inline_blocks
