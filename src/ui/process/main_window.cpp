#include "ui/process/main_window.h"

#include "store/store.h"
#include "ui/app/tesmora.h"
#include "ui/shell/window_size.h"
#include "ui/theme/language.h"
#include "ui/theme/theme.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QStyleFactory>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <fmt/format.h>

namespace tesmora::ui::process {

using app::Tesmora;

namespace {

// Says in a message box, in the interface's language, why the window cannot open, and waits for
// the user to close it. The language chosen in the settings is read from the store when it can be
// read at all.
void tell_open_failure(const std::filesystem::path& dir, const Error& error, bool read_only)
{
    std::string lang = "auto";
    if (auto readable = store::Store::open_read_only(dir)) lang = readable->meta_get("lang").value_or("auto");
    theme::set_language(lang);
    const std::string folder = dir.string();
    const QString text =
        read_only
            ? QString::fromStdString(theme::tr_owned(
                  fmt::format("Le dossier des données {} est en lecture seule : Tesmora ne peut pas y ouvrir "
                              "ses notes.",
                              folder),
                  fmt::format("The data folder {} is read-only: Tesmora cannot open its notes there.",
                              folder)))
            : theme::qtr("Tesmora ne peut pas ouvrir ses notes.", "Tesmora cannot open its notes.");
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Tesmora"), text, QMessageBox::Close);
    box.setObjectName(QStringLiteral("ouverture-impossible"));
    box.setInformativeText(QString::fromStdString(error.full()));
    box.exec();
}

} // namespace

std::unique_ptr<Tesmora> open_main_window(QApplication& app)
{
    // One style on every desktop, so that the look is the palette's and not the desktop theme's.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    QGuiApplication::setDesktopFileName(QStringLiteral("tesmora"));
    theme::apply_theme(app, false);

    const char* requested = std::getenv("TESMORA_SIZE");
    const QSizeF size =
        shell::window_size(requested ? std::optional<std::string_view>(requested) : std::nullopt);

    auto created = Tesmora::create();
    if (!created) {
        const std::filesystem::path dir = store::data_dir();
        const std::string plain = created.error().message();
        const Error error = store::explain_open_failure(dir, std::move(created.error()));
        std::fprintf(stderr, "database: %s\n", error.full().c_str());
        tell_open_failure(dir, error, error.message() != plain);
        std::exit(1);
    }
    std::unique_ptr<Tesmora> window = std::move(*created);
    const QSize pixels = size.toSize();
    window->resize(pixels);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        window->move(area.center() - QPoint(pixels.width() / 2, pixels.height() / 2));
    }
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

} // namespace tesmora::ui::process
