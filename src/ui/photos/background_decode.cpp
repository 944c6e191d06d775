#include "ui/photos/background_decode.h"

#include "ui/photos/image_cache.h"

#include <QCoreApplication>
#include <QFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <utility>

namespace tesmora::ui::photos {

namespace {

struct Decoded
{
    QImage picture;
    QString error;
};

} // namespace

void decode_in_background(QObject* context, QString path, QSize shown,
                          std::function<void(QImage picture, QString error)> done)
{
    QFuture<Decoded> job = QtConcurrent::run([path = std::move(path), shown]() {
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
