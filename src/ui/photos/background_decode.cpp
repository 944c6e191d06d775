#include "ui/photos/background_decode.h"

#include "ui/kit/background_job.h"
#include "ui/photos/image_cache.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <utility>

namespace tesmora::ui::photos {

namespace {

struct Decoded
{
    QImage picture;
    QString error;
};

// The decodes run on a pool of their own, two at a time. Qt's painting splits its smooth scaling
// and conversions of large images over the global pool and waits for them: a frame drawn while the
// global pool's threads decode camera photos waits for a decode to end (a grid of 12-megapixel
// photos held the UI thread 0.2 to 0.5 s per frame). Two decoders leave the other cores to the
// window and to the other background jobs.
QThreadPool* decode_pool()
{
    static QPointer<QThreadPool> pool;
    if (!pool) {
        pool = new QThreadPool(QCoreApplication::instance());
        pool->setMaxThreadCount(2);
        // Decodes still waiting when the application ends are dropped, not run.
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, pool,
                         [p = pool.data()]() { p->clear(); });
    }
    return pool;
}

} // namespace

void decode_in_background(QObject* context, QString path, QSize shown,
                          std::function<void(QImage picture, QString error)> done)
{
    // The continuation runs on the application's thread and asks the context whether it still
    // exists, as every other background job of the window does.
    kit::run_in_background(
        QPointer<QObject>(context),
        [path = std::move(path), shown]() {
            Decoded decoded;
            decoded.picture = decode_picture_file(path, shown, &decoded.error);
            return decoded;
        },
        [done = std::move(done)](QObject&, Decoded decoded) {
            done(std::move(decoded.picture), std::move(decoded.error));
        },
        decode_pool());
}

} // namespace tesmora::ui::photos
