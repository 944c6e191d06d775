#pragma once
// Saving the strokes of the drawing view away from the UI thread: the store redraws the whole
// picture with them (decoding, drawing and encoding a 12-megapixel PNG takes seconds on a busy
// machine), so the job runs on the thread pool with a store connection of its own and hands its
// outcome to Tesmora::finish_strokes_save. It also decodes the new picture at the sizes the window
// already shows the photo at, so that every view shows the strokes at the next frame without
// decoding anything on the UI thread.

#include "error/result.h"
#include "records/records.h"
#include "ui/app/weak_view.h"

#include <QImage>
#include <QSize>

#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tesmora::ui::jobs {

struct SavedStrokes
{
    // The record's modified time after the save, 0 when it could not be read back.
    int64_t modified = 0;
    // The new displayed picture at each asked size.
    std::vector<std::pair<QSize, QImage>> pictures;
};

Result<SavedStrokes> save_strokes_job(const std::filesystem::path& data_dir, const std::string& image_id,
                                      std::vector<records::Stroke> strokes, const std::vector<QSize>& sizes);

// Runs save_strokes_job on the thread pool, then Tesmora::finish_strokes_save on the UI thread.
void save_strokes_task(const app::WeakView& view, std::filesystem::path data_dir, const std::string& image_id,
                       std::vector<records::Stroke> strokes, std::vector<QSize> sizes);

} // namespace tesmora::ui::jobs
