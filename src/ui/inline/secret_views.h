#pragma once
// Over a confirmed password: a rounded box that masks it with softly glowing, drifting dots,
// reveals it (every occurrence of the value) while the pointer is over it and copies it on a click.
// After a line that holds a secret: the "Copier" / "Copy" pill. The dots move on Qt's shared
// animation timer only while they are shown, and each frame repaints the dots alone.

#include "ui/inline/inline_block.h"
#include "ui/kit/box.h"

class QVariantAnimation;

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::inline_blocks {

// The dots and the veil over them: element id "secret-flou-{i}".
class SecretDots : public QWidget
{
    // Its own meta-object, so that findChildren<SecretDots*> finds the dots only.
    Q_OBJECT
public:
    SecretDots(std::size_t index, QWidget* parent = nullptr);

    // Frames painted since the widget was made.
    uint64_t frames_painted() const { return frames_; }
    bool animating() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QVariantAnimation* animation_;
    double progress_ = 0;
    uint64_t frames_ = 0;
};

// The masked box of a secret overlay, w x h.
class BlurredSecret : public QWidget
{
public:
    BlurredSecret(std::size_t index, QSize size, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class SecretOverlayView : public kit::Box
{
public:
    SecretOverlayView(app::Tesmora& view, const SecretOverlay& overlay, QWidget* parent = nullptr);

    // Shows the text under it in clear, or masks it.
    void set_revealed(bool revealed);
    bool revealed() const;

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    app::Tesmora& view_;
    std::string digest_;
    BlurredSecret* mask_;
};

kit::Box* copy_button(app::Tesmora& view, const CopyButton& button, QWidget* parent = nullptr);

} // namespace tesmora::ui::inline_blocks
