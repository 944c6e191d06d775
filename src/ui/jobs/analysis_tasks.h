#pragma once
// The two tasks that ask the model about notes away from the UI thread: the analysis of the open
// note, started after a wait, and the search of the recent notes for deadlines. Each holds only a
// weak handle of the root view; the steps that need the view run on the UI thread and do nothing
// once it is gone, while a job already running ends on its own store connection and its result is
// dropped.

#include "remember/analysis_schedule.h"
#include "ui/app/weak_view.h"

#include <chrono>

namespace tesmora::ui::jobs {

// Waits `wait` (the window stays free), then, if the view still wants this analysis, marks the note
// in flight, runs note_analysis_job on the thread pool and hands its result to
// Tesmora::finish_note_analysis.
void note_analysis_task(app::WeakView view, remember::AnalysisRequest request,
                        std::chrono::milliseconds wait);

// Runs recent_deadlines_job on the thread pool at once, then Tesmora::finish_recent_deadlines.
void recent_deadlines_task(const app::WeakView& view, remember::RecentSearch search);

} // namespace tesmora::ui::jobs
