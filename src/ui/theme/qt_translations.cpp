/*
 * Installs or removes Qt's French catalogue to match the language flag, loading it the first time
 * French is wanted and keeping it loaded afterwards.
 */
#include "ui/theme/qt_translations.h"

#include "ui/theme/language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace tesmora::ui::theme {

void follow_language_in_qt()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Owned by the application object, so gone with it.
    static QPointer<QTranslator> catalogue;
    static bool installed = false;
    const bool french = !is_english();
    if (!catalogue) {
        // The pointer is also null once an earlier application object has gone; a leftover true
        // would then skip the installation.
        installed = false;
        if (!french) return;
        auto* loaded = new QTranslator(app);
        if (!loaded->load(QLocale(QLocale::French), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            // The catalogue stays null, so the next call in French tries to load again.
            delete loaded;
            return;
        }
        catalogue = loaded;
    }
    if (french == installed) return;
    if (french)
        QCoreApplication::installTranslator(catalogue);
    else
        QCoreApplication::removeTranslator(catalogue);
    installed = french;
}

} // namespace tesmora::ui::theme
