#include "ui/theme/theme.h"

#include "ui/theme/palette.h"

#include <QApplication>
#include <QFont>
#include <QPalette>
#include <QStyle>
#include <QWidget>

#include <utility>
#include <vector>

namespace tesmora::ui::theme {

const Theme& theme()
{
    static const Theme values = [] {
        Theme t;
        t.control_background = PALETTE.control();
        t.text = PALETTE.text();
        t.focus_ring = PALETTE.black();
        t.item_hover = PALETTE.line();
        t.group_box_text = PALETTE.accent();
        t.drag_border = PALETTE.text();
        t.info_hover = PALETTE.panel_surface();
        t.list_background = PALETTE.control();
        t.list_header = PALETTE.hover();
        t.muted_background = PALETTE.muted_text();
        t.muted_text = PALETTE.editor_surface();
        t.popover_background = PALETTE.text();
        t.selection = with_alpha(PALETTE.accent(), 0.35);
        t.window_border = PALETTE.darkest_surface();
        return t;
    }();
    return values;
}

namespace {

// The theme colours that have a counterpart among Qt's palette roles; the others (focus ring, hover
// backgrounds, list header, muted background, group-box text, drag border) are read from theme() by
// the widgets that draw those states.
std::vector<std::pair<QPalette::ColorRole, QColor>> role_colors(const Theme& t)
{
    return {
        {QPalette::Base, t.control_background},
        {QPalette::Button, t.control_background},
        {QPalette::Text, t.text},
        {QPalette::WindowText, t.text},
        {QPalette::ButtonText, t.text},
        {QPalette::HighlightedText, t.text},
        {QPalette::Highlight, t.selection},
        {QPalette::PlaceholderText, t.muted_text},
        {QPalette::ToolTipBase, t.popover_background},
        {QPalette::Window, t.window_border},
    };
}

} // namespace

void apply_theme(QApplication& app, bool refresh)
{
    const Theme& t = theme();
    const QFont old_font = QApplication::font();
    const QPalette old_palette = QApplication::palette();

    QFont font(t.font_family);
    font.setPixelSize(t.font_size);
    QApplication::setFont(font);

    QPalette palette = old_palette;
    for (const auto& [role, color] : role_colors(t)) {
        const QColor before = old_palette.color(QPalette::Active, role);
        palette.setColor(QPalette::Active, role, color);
        // The inactive and disabled variants follow the new colour where they still held the old one.
        for (auto group : {QPalette::Inactive, QPalette::Disabled}) {
            if (old_palette.color(group, role) == before) palette.setColor(group, role, color);
        }
    }
    QApplication::setPalette(palette);

    // Menu fades and combo-box slides have no counterpart in the application's own drawing.
    QApplication::setEffectEnabled(Qt::UI_General, false);

    if (refresh) QApplication::setPalette(app.style()->standardPalette());

    if (refresh || QApplication::font().family() != old_font.family()) {
        for (QWidget* widget : QApplication::allWidgets())
            widget->updateGeometry();
    }
    for (QWidget* window : QApplication::topLevelWidgets())
        window->update();
}

} // namespace tesmora::ui::theme
