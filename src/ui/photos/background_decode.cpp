#include "ui/photos/background_decode.h"

#include "ui/photos/image_cache.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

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
    QFuture<Decoded> job = QtConcurrent::run(decode_pool(), [path = std::move(path), shown]() {
        Decoded decoded;
        decoded.picture = decode_picture_file(path, shown, &decoded.error);
        return decoded;
    });
    // The continuation runs on the application's thread and asks the context whether it still
    // exists, as every other background job of the window does.
    job.then(QCoreApplication::instance(),
             [context = QPointer<QObject>(context), done = std::move(done)](Decoded decoded) {
                 if (context) done(std::move(decoded.picture), std::move(decoded.error));
             });
}

} // namespace tesmora::ui::photos
