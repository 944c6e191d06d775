/*
 * Stores an image's strokes, then decodes the resulting picture once and scales it to each asked
 * size. An error comes back only when the store cannot be opened or the strokes cannot be saved.
 * After that point a failure returns success with whatever was filled so far, so `modified` can be
 * set while `pictures` is empty.
 */
#include "ui/jobs/save_strokes_task.h"

#include "image/flatten.h"
#include "store/store.h"
#include "ui/kit/background_job.h"
#include "ui/photos/image_cache.h"

#include <QString>

namespace tesmora::ui::jobs {

Result<SavedStrokes> save_strokes_job(const std::filesystem::path& data_dir, const std::string& image_id,
                                      std::vector<records::Stroke> strokes, const std::vector<QSize>& sizes)
{
    auto store = store::Store::open(data_dir);
    if (!store) return fail(std::move(store.error()));
    if (auto saved = store->set_image_strokes(image_id, std::move(strokes), image::flatten_strokes); !saved)
        return fail(saved.error());

    // The strokes are stored: what follows only spares the window a decode, and may fail quietly.
    SavedStrokes out;
    auto info = store->get_image(image_id);
    auto path = store->image_path(image_id);
    // `info` and `*info` are separate tests: the read can succeed and still find no record.
    if (!info || !*info || !path || sizes.empty()) return out;
    out.modified = (*info)->modified;
    const QImage whole = photos::decode_picture_file(QString::fromStdString(path->string()), QSize());
    if (whole.isNull()) return out;
    for (const QSize& size : sizes)
        out.pictures.emplace_back(size, photos::scaled_to_cover(whole, size));
    return out;
}

void save_strokes_task(const app::WeakView& view, std::filesystem::path data_dir, const std::string& image_id,
                       std::vector<records::Stroke> strokes, std::vector<QSize> sizes)
{
    kit::run_in_background(
        view,
        [data_dir = std::move(data_dir), image_id, strokes = std::move(strokes),
         sizes = std::move(sizes)]() mutable {
            // The lambda is mutable so that its captured strokes can be moved into the job rather
            // than copied.
            return save_strokes_job(data_dir, image_id, std::move(strokes), sizes);
        },
        [image_id](app::Tesmora& v, const Result<SavedStrokes>& result) {
            v.finish_strokes_save(image_id, result);
        });
}

} // namespace tesmora::ui::jobs
