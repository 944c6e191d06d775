// Stand-ins for the photo handlers until the photo viewer and the drawing view are in the tree:
// opening a photo only records which one is open, the rest does nothing yet.
#include "ui/app/tesmora.h"

namespace tesmora::ui::app {

void Tesmora::on_open_photo(const std::string& image_id)
{
    open_photo_id = image_id;
    notify();
}

void Tesmora::on_scribble_image(const std::string&) {}

void Tesmora::ask_photo_words(const std::string&) {}

} // namespace tesmora::ui::app
