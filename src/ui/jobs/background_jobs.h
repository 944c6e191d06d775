#pragma once
// The work started from the settings that waits on something outside the UI thread: the pairing
// server's answer (a job on the thread pool) and the user's choice in a file prompt. Each task holds
// only a weak handle of the root view and hands its result to the view's continuation on the UI
// thread; a view that is gone by then makes the error "entity released", which is dropped with the
// result.

#include "error/result.h"
#include "ui/app/weak_view.h"
#include "ui/settings/file_prompts.h"

#include <filesystem>
#include <string>

namespace tesmora::ui::jobs {

// Opens a store connection of its own on `data_dir` and pairs it with the server. Runs off the UI
// thread and touches no widget.
Result<void> pairing_job(const std::filesystem::path& data_dir, const std::string& address,
                         const std::string& code);

// Runs pairing_job on the thread pool, then Tesmora::finish_pairing on the UI thread.
void pairing_task(const app::WeakView& view, std::filesystem::path data_dir, std::string address,
                  std::string code);

// The continuations of the prompts: a path or paths go on to Tesmora::finish_export or finish_import;
// a cancelled or failed prompt ends here without effect or message.
void export_task(const app::WeakView& view, settings::PromptAnswer<std::filesystem::path> answer);
void import_task(const app::WeakView& view, settings::PromptAnswer<settings::Paths> answer);

} // namespace tesmora::ui::jobs
