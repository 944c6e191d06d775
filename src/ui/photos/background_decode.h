#pragma once
// Decoding a large picture away from the UI thread: a 12-megapixel PNG takes far longer than a
// frame to read, so the views that show photos large ask for it here and draw what they have
// until it arrives.

#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>

#include <functional>

namespace tesmora::ui::photos {

// Reads the file on a pool of two threads of its own (not the global pool, which painting uses),
// scaled down to cover `shown` (decode_picture_file), then calls `done` on the UI thread with the
// picture (null on failure, with the decoder's message). Nothing is called once `context` is
// destroyed.
void decode_in_background(QObject* context, QString path, QSize shown,
                          std::function<void(QImage picture, QString error)> done);

} // namespace tesmora::ui::photos
