#pragma once
// The look of Qt's own controls (inputs, the body editor, menus, selections), set once at start-up
// so that they match the palette. Screens draw their own surfaces from PALETTE.

#include <QColor>
#include <QString>

class QApplication;

namespace tesmora::ui::theme {

// The values apply_theme puts into the application; screens that style Qt controls read them here.
struct Theme
{
    QString font_family = QStringLiteral("Adwaita Sans");
    int font_size = 15; // px
    int radius = 10;    // corner radius of controls, px
    QColor control_background;
    QColor text;
    QColor focus_ring;
    QColor item_hover; // list and menu items under the pointer
    QColor group_box_text;
    QColor drag_border;
    QColor info_hover; // informational elements under the pointer
    QColor list_background;
    QColor list_header;
    QColor muted_background;
    QColor muted_text;
    QColor popover_background;
    QColor selection; // accent at alpha 0.35
    QColor window_border;
};

// The theme built from PALETTE.
const Theme& theme();

// Puts the theme into the application's font and palette. With `refresh` set, the style's own
// palette is applied again afterwards, which replaces the theme's colours (the program passes false).
void apply_theme(QApplication& app, bool refresh);

} // namespace tesmora::ui::theme
