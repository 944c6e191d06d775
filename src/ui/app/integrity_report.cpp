// The database's check at the window's start: it runs on the thread pool with its own read-only
// connection, and a database that does not read whole is told to the user in a message that stays
// until closed, with the way to export what still reads.
#include "ui/app/tesmora.h"

#include "ui/app/weak_view.h"
#include "ui/jobs/integrity_check.h"
#include "ui/kit/background_job.h"
#include "ui/theme/language.h"

#include <QMessageBox>

#include <fmt/format.h>

namespace tesmora::ui::app {

void Tesmora::start_integrity_check()
{
    kit::run_in_background(
        WeakView(this), [dir = store.dir()]() { return jobs::quick_check(dir); },
        [](Tesmora& v, const Result<std::vector<std::string>>& found) { v.finish_integrity_check(found); });
}

void Tesmora::finish_integrity_check(const Result<std::vector<std::string>>& found)
{
    // A database that cannot be opened a second time says nothing about its pages.
    if (!found) return;
    health.integrity_problems = *found;
    if (found->empty()) return;
    const std::string& first = found->front();
    const std::string text = theme::tr_owned(
        fmt::format(
            "La base de données de Tesmora est endommagée ({}). Des notes peuvent manquer ou ne plus "
            "s'enregistrer. Exporte ce qui se lit encore : Réglages › Données › « Exporter tout… », ou "
            "« tesmora export » dans un terminal.",
            first),
        fmt::format("Tesmora's database is damaged ({}). Notes may be missing or fail to save. Export what "
                    "still reads: Settings › Data › “Export everything…”, or “tesmora export” in a terminal.",
                    first));
    show_toast(text);
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Tesmora"), QString::fromStdString(text),
                                QMessageBox::Close, this);
    box->setObjectName(QStringLiteral("base-endommagee"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    notify();
}

} // namespace tesmora::ui::app
