#include "ui/jobs/analysis_tasks.h"
#include "ui/kit/background_job.h"

#include <QCoreApplication>
#include <QTimer>

#include <filesystem>
#include <optional>
#include <utility>

namespace tesmora::ui::jobs {

using app::Tesmora;

namespace {

// What a job needs of the view, copied on the UI thread before it starts: the job never reads the
// view.
struct JobPlace
{
    std::filesystem::path data_dir;
    remember::MessagesEndpoint endpoint;
};

JobPlace job_place(const Tesmora& view)
{
    return {view.store.dir(), view.ai.messages_endpoint};
}

void start_note_analysis(const app::WeakView& view, remember::AnalysisRequest request)
{
    std::optional<JobPlace> place;
    app::update_view(view, [&](Tesmora& v) {
        if (!v.analysis_still_wanted(request.counter, request.note_id)) return;
        v.mark_analysis_started(request.note_id);
        place = job_place(v);
    });
    if (!place) return; // dropped, or the view is gone
    kit::run_in_background(
        view,
        [place = std::move(*place), request]() {
            return remember::note_analysis_job(place.data_dir, request.note_id, request.api_key,
                                               place.endpoint);
        },
        [id = request.note_id](Tesmora& v, const Result<bool>& result) {
            v.finish_note_analysis(id, result);
        });
}

} // namespace

void note_analysis_task(app::WeakView view, remember::AnalysisRequest request, std::chrono::milliseconds wait)
{
    // A timer of the application, not of the view: it always fires, and the weak handle decides.
    QTimer::singleShot(wait, QCoreApplication::instance(),
                       [view = std::move(view), request = std::move(request)]() mutable {
                           start_note_analysis(view, std::move(request));
                       });
}

void recent_deadlines_task(const app::WeakView& view, remember::RecentSearch search)
{
    std::optional<JobPlace> place;
    update_view(view, [&](Tesmora& v) { place = job_place(v); });
    if (!place) return;
    kit::run_in_background(
        view,
        [place = std::move(*place), search = std::move(search)]() {
            return remember::recent_deadlines_job(place.data_dir, search.note_ids, search.api_key,
                                                  place.endpoint);
        },
        [](Tesmora& v, const Result<uint32_t>& result) { v.finish_recent_deadlines(result); });
}

} // namespace tesmora::ui::jobs
