// The root view's door to the image cache: the displayed copy of a photo (strokes drawn in), never
// the picture as pasted.
#include "ui/app/tesmora.h"

#include "ui/photos/image_cache.h"

namespace tesmora::ui::app {

std::shared_ptr<const QImage> Tesmora::cached_image(const store::ImageInfo& image, QSize shown)
{
    auto path = store.image_path(image.id);
    if (!path) return nullptr;
    return image_cache.get(image.id, image.modified, QString::fromStdString(path->string()), shown);
}

} // namespace tesmora::ui::app
