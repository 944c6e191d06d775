/*
 * Prepares the application's look, then builds the Tesmora view, sizes it, centres it and shows
 * it. The caller owns the returned window. When the view cannot be created, the reason goes to
 * stderr and the process exits with status 1, so the function returns only after a successful
 * creation.
 */
#include "ui/app/main_window.h"

#include "ui/app/tesmora.h"
#include "ui/shell/window_size.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>

namespace tesmora::ui::app {

std::unique_ptr<Tesmora> open_main_window(QApplication& app)
{
    // One style on every desktop, so that the look is the palette's and not the desktop theme's.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QGuiApplication::setDesktopFileName(QStringLiteral("tesmora"));
    theme::apply_theme(app, false);

    // An unset variable becomes nullopt, since a string_view must not be built from a null
    // pointer.
    const char* requested = std::getenv("TESMORA_SIZE");
    const QSizeF size = window_size(requested ? std::optional<std::string_view>(requested) : std::nullopt);

    auto created = Tesmora::create();
    if (!created) {
        std::fprintf(stderr, "database: %s\n", created.error().message().c_str());
        std::exit(1);
    }
    std::unique_ptr<Tesmora> window = std::move(*created);
    window->setWindowTitle(QStringLiteral("Tesmora"));
    const QSize pixels = size.toSize();
    window->resize(pixels);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // The available area leaves out panels and docks. With an area of 1920x1040 at the origin,
        // the centre is (959, 519), so a 1000x700 window moves to (459, 169).
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(pixels.width() / 2, pixels.height() / 2));
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace tesmora::ui::app
