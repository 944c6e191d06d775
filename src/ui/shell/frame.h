#pragma once
// The frame of the window below the header: the body that holds the rail and the content frame, and
// the content frame that holds the screens.

#include <QWidget>

class QHBoxLayout;

namespace tesmora::ui::app {
class Tesmora;
} // namespace tesmora::ui::app

namespace tesmora::ui::shell {

// Holds the rail and the content column in its layout; in the narrow layout it also places the
// floating new-note button, the drawer's backdrop and the drawer over the content. Tab and
// Shift+Tab inside it, and on the root view itself, follow kit::focus_order over the root view.
class Body : public QWidget
{
public:
    explicit Body(app::Tesmora& view, QWidget* parent);
    // Puts the floating pieces at their places for the current size.
    void place_overlays();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    app::Tesmora& view_;
};

// The black frame of the screens: rounded by 12 px in the wide layout, square in the narrow one.
// Screens lie side by side in its layout; an overlay (the photo viewer) covers it whole, and while
// it is shown Tab stays inside it.
class ContentFrame : public QWidget
{
public:
    explicit ContentFrame(QWidget* parent);

    void set_rounded(bool rounded);
    bool rounded() const { return rounded_; }
    void add_panel(QWidget* panel, int stretch);
    void set_overlay(QWidget* overlay);
    // Puts the overlay over the screens and the corner rounding over everything.
    void restack();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QHBoxLayout* layout_;
    QWidget* overlay_ = nullptr;
    QWidget* corners_;
    bool rounded_ = true;
};

} // namespace tesmora::ui::shell
