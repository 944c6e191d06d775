/*
 * Encodes a clipboard picture as PNG and stores it with its record, stopping at the first step
 * that fails. One process-wide flag decides whether jobs may start, shared by whoever holds or
 * releases the pastes and the jobs waiting on it. The PNG is made before the store is opened, so
 * an unreadable picture costs no connection.
 */
#include "ui/jobs/paste_picture_task.h"

#include "image/picture.h"
#include "store/store.h"
#include "ui/kit/background_job.h"

#include <QCoreApplication>

#include <condition_variable>
#include <mutex>

namespace tesmora::ui::jobs {

namespace {

struct PasteGate
{
    std::mutex mutex;
    std::condition_variable opened;
    bool held = false;
};

PasteGate& gate()
{
    static PasteGate g;
    return g;
}

void pass_gate()
{
    PasteGate& g = gate();
    std::unique_lock lock(g.mutex);
    // The predicate is tested before sleeping and after each wake: an open gate lets the job
    // straight through, and a spurious wake does not.
    g.opened.wait(lock, [&] { return !g.held; });
}

Result<std::string> png_of(const editor::ClipboardPicture& picture)
{
    // A decoded image wins; the raw bytes are used when it is null.
    if (!picture.image.isNull()) return image::encode_png(picture.image);
    return image::picture_as_png(
        std::string_view(picture.bytes.constData(), std::size_t(picture.bytes.size())));
}

} // namespace

void hold_pastes(bool held)
{
    PasteGate& g = gate();
    {
        const std::lock_guard lock(g.mutex);
        g.held = held;
    }
    g.opened.notify_all();
}

Result<void> paste_picture_job(const std::filesystem::path& data_dir, const records::ImageInfo& info,
                               const editor::ClipboardPicture& picture)
{
    pass_gate();
    auto png = png_of(picture);
    if (!png) return fail(png.error());
    auto store = store::Store::open(data_dir);
    if (!store) return fail(std::move(store.error()));
    return store->add_picture(info, *png);
}

void paste_picture_task(const app::WeakView& view, std::filesystem::path data_dir, records::ImageInfo info,
                        editor::ClipboardPicture picture)
{
    // Copied before `info` is moved into the job, since the finishing callback still needs it.
    const std::string id = info.id;
    kit::run_in_background(
        view,
        [data_dir = std::move(data_dir), info = std::move(info), picture = std::move(picture)]() {
            return paste_picture_job(data_dir, info, picture);
        },
        [id](app::Tesmora& v, const Result<void>& result) { v.finish_paste(id, result); });
}

} // namespace tesmora::ui::jobs
