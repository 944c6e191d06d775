#pragma once
// Storing a pasted picture away from the UI thread: decoding and encoding a camera photo as PNG
// takes seconds, so the window puts the photo's image line into the note at once and this job,
// on the thread pool with a store connection of its own, writes the picture's two files and then
// its record under the id the line names. Its outcome goes to Tesmora::finish_paste. The job runs
// to its end even when the window closes meanwhile: the application waits for the thread pool
// before it exits, so the line the closing window saved never names a photo that is not stored.

#include "error/result.h"
#include "records/records.h"
#include "ui/app/weak_view.h"
#include "ui/editor/clipboard_image.h"

#include <filesystem>

namespace tesmora::ui::jobs {

// Writes the picture's files and then `info` (its id, note and times set by the caller). Errors:
// "unreadable image" over the decoder's message, or the failed write's.
Result<void> paste_picture_job(const std::filesystem::path& data_dir, const records::ImageInfo& info,
                               const editor::ClipboardPicture& picture);

// Runs paste_picture_job on the thread pool, then Tesmora::finish_paste on the UI thread.
void paste_picture_task(const app::WeakView& view, std::filesystem::path data_dir, records::ImageInfo info,
                        editor::ClipboardPicture picture);

// While held, pastes wait at their start: tests look at the window while a paste runs.
void hold_pastes(bool held);

} // namespace tesmora::ui::jobs
