// The root view's door to the image cache: the displayed copy of a photo (strokes drawn in), never
// the picture as pasted. A picture not yet held is decoded away from the UI thread; the window is
// drawn again when it arrives.
#include "ui/app/tesmora.h"

#include "ui/app/weak_view.h"
#include "ui/photos/image_cache.h"
#include "ui/photos/picture_loads.h"

namespace tesmora::ui::app {

std::shared_ptr<const QImage> Tesmora::cached_image(const store::ImageInfo& image, QSize shown)
{
    // A paste still being stored has no file yet: its block shows the placeholder.
    if (pictures.pastes_in_flight.contains(image.id)) return photos::PictureLoads::placeholder();
    auto path = store.image_path(image.id);
    if (!path) return nullptr;
    return pictures.picture_loads.picture(pictures.image_cache, this, image.id, image.modified,
                                          QString::fromStdString(path->string()), shown,
                                          [weak = WeakView(this)]() {
                                              update_view(weak, [](Tesmora& v) {
                                                  // Thumbnails and blocks paint from the cache: every
                                                  // shown part of the window is drawn again.
                                                  v.update();
                                                  v.notify();
                                              });
                                          });
}

} // namespace tesmora::ui::app
