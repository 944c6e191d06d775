// The root view's side of the model's analyses: scheduling the open note's analysis, the search of
// the recent notes, and taking their results back. The decisions are the remember module's; the
// tasks that wait and run the jobs are in analysis_tasks.cpp.
#include "ui/app/tesmora.h"

#include "remember/api_failure.h"
#include "ui/jobs/analysis_tasks.h"
#include "ui/theme/language.h"

namespace tesmora::ui::app {

void Tesmora::request_note_analysis()
{
    auto request = remember::request_note_analysis(store, editing.open_note_id, ai.ai_request_counter);
    if (!request) return;
    jobs::note_analysis_task(WeakView(this), std::move(*request), ai.analysis_delay);
}

bool Tesmora::analysis_still_wanted(uint64_t counter, const std::string& note_id) const
{
    return remember::analysis_still_wanted(ai.ai_request_counter, editing.dirty, ai.ai_in_flight, counter,
                                           note_id);
}

void Tesmora::mark_analysis_started(const std::string& note_id)
{
    remember::mark_analysis_started(ai.ai_in_flight, note_id);
    notify();
}

void Tesmora::finish_note_analysis(const std::string& note_id, const Result<bool>& result)
{
    lists::PointsByNote read;
    remember::finish_note_analysis(store, ai.ai_in_flight, ai.ai_error, read, note_id, result);
    for (auto& [id, points] : read)
        lists_.set_points(id, std::move(points));
    if (!result) say_analysis_failure(result.error());
    notify();
}

void Tesmora::say_analysis_failure(const Error& error)
{
    // What failed, in the interface language, in the toast and under the key in the settings; the
    // client has already taken the key out of every message.
    ai.ai_failure = error;
    ai.ai_error = remember::api_failure_text(error, theme::is_english());
    show_toast(*ai.ai_error);
}

void Tesmora::say_analysis_failure_again()
{
    // A success since has cleared ai_error: nothing to say.
    if (!ai.ai_error || !ai.ai_failure) return;
    ai.ai_error = remember::api_failure_text(*ai.ai_failure, theme::is_english());
}

void Tesmora::on_find_deadlines()
{
    auto search = remember::start_recent_deadlines(store, lists_.notes(), ai.ai_in_flight);
    if (!search) return;
    notify();
    jobs::recent_deadlines_task(WeakView(this), std::move(*search));
}

void Tesmora::finish_recent_deadlines(const Result<uint32_t>& result)
{
    if (auto toast =
            remember::finish_recent_deadlines(ai.ai_in_flight, ai.ai_error, result, theme::is_english()))
        show_toast(std::move(*toast));
    if (!result) say_analysis_failure(result.error());
    // The notes analysed before an error keep their new points: they are shown either way.
    reload();
    notify();
}

} // namespace tesmora::ui::app
