// The tasks behind pairing, export and import, and the root view's continuations of them.
#include "ui/jobs/background_jobs.h"

#include "import/export_archive.h"
#include "import/import_path.h"
#include "store/store.h"
#include "sync/pairing.h"
#include "sync/sync_handle.h"
#include "ui/jobs/import_lines.h"
#include "ui/kit/background_job.h"
#include "ui/theme/error_words.h"
#include "ui/theme/language.h"

#include <QLineEdit>

#include <fmt/format.h>

#include <utility>

namespace tesmora::ui::app {

Result<void> pairing_job(const std::filesystem::path& data_dir, const std::string& address,
                         const std::string& code)
{
    auto store = store::Store::open(data_dir);
    if (!store) return fail(std::move(store.error()));
    return sync::pair_with_server(*store, address, code);
}

void pairing_task(WeakView view, std::filesystem::path data_dir, std::string address, std::string code)
{
    // The job holds no handle of the view; the weak handle stays with the continuation, which runs
    // on the UI thread (the application object's thread) whether or not the view still exists.
    kit::run_in_background(
        view,
        [data_dir = std::move(data_dir), address = std::move(address), code = std::move(code)]() {
            return pairing_job(data_dir, address, code);
        },
        [](Tesmora& v, const Result<void>& result) { v.finish_pairing(result); });
}

void export_task(const WeakView& view, settings::PromptAnswer<std::filesystem::path> answer)
{
    if (!answer || !*answer) return;
    update_view(view, [&answer](Tesmora& v) { v.finish_export(**answer); });
}

void import_task(const WeakView& view, settings::PromptAnswer<settings::Paths> answer)
{
    if (!answer || !*answer || (*answer)->empty()) return;
    update_view(view, [&answer](Tesmora& v) { v.finish_import(**answer); });
}

void Tesmora::finish_pairing(const Result<void>& result)
{
    shown.pairing = false;
    if (!result) {
        show_error(result.error());
    } else {
        inputs.pairing_code_input->clear();
        if (!sync && sync_options_) start_sync_service(*sync_options_);
        if (sync) sync->request_sync();
        show_toast(std::string(theme::tr("Jumelé : synchro en cours", "Paired: syncing")));
    }
    // The job stored the code and the server's address with a connection of its own.
    read_stored_settings();
    notify();
}

void Tesmora::finish_export(const std::filesystem::path& path)
{
    auto written = import::write_export(store, path);
    if (!written) {
        show_error(written.error());
    } else {
        const std::string shown = path.string();
        show_toast(theme::tr_owned(fmt::format("{} note(s) exportée(s) : {}", *written, shown),
                                   fmt::format("{} note(s) exported: {}", *written, shown)));
    }
    notify();
}

void Tesmora::finish_import(const std::vector<std::filesystem::path>& paths)
{
    std::vector<std::string> lines;
    for (const auto& path : paths) {
        auto report = import::import_path(store, path);
        if (!report) {
            lines.push_back(theme::error_words(report.error()));
            continue;
        }
        std::string sources;
        for (const auto& source : report->sources) {
            if (!sources.empty()) sources += ", ";
            sources += source;
        }
        lines.push_back(theme::tr_owned(
            fmt::format("{} : {} créées, {} mises à jour", sources, report->created, report->updated),
            fmt::format("{}: {} created, {} updated", sources, report->created, report->updated)));
        if (report->attachments_left_out > 0)
            lines.push_back(attachments_left_out_line(report->attachments_left_out));
        for (std::size_t i = 0; i < report->errors.size() && i < 3; ++i)
            lines.push_back(report->errors[i]);
    }
    reload();
    announce_change();
    std::string toast;
    for (const auto& line : lines) {
        if (!toast.empty()) toast += " · ";
        toast += line;
    }
    show_toast(std::move(toast));
    notify();
}

} // namespace tesmora::ui::app
