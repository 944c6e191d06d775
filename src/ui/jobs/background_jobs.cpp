// The tasks behind pairing, export and import; the root view takes their outcomes in
// (settings_handlers.cpp).
#include "ui/jobs/background_jobs.h"

#include "store/store.h"
#include "sync/pairing.h"
#include "ui/kit/background_job.h"

#include <utility>

namespace tesmora::ui::jobs {

using app::Tesmora;

Result<void> pairing_job(const std::filesystem::path& data_dir, const std::string& address,
                         const std::string& code)
{
    auto store = store::Store::open(data_dir);
    if (!store) return fail(std::move(store.error()));
    return sync::pair_with_server(*store, address, code);
}

void pairing_task(const app::WeakView& view, std::filesystem::path data_dir, std::string address,
                  std::string code)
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

void export_task(const app::WeakView& view, settings::PromptAnswer<std::filesystem::path> answer)
{
    if (!answer || !*answer) return;
    app::update_view(view, [&answer](Tesmora& v) { v.finish_export(**answer); });
}

void import_task(const app::WeakView& view, settings::PromptAnswer<settings::Paths> answer)
{
    if (!answer || !*answer || (*answer)->empty()) return;
    app::update_view(view, [&answer](Tesmora& v) { v.finish_import(**answer); });
}

} // namespace tesmora::ui::jobs
