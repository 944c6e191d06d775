// The screens of the content area. Each screen of the workspace, the photos, the timeline and the
// settings is created here and handed to install_screen; a view whose screen is not built yet shows
// the empty content frame.
#include "ui/app/tesmora.h"

namespace tesmora::ui::app {

void Tesmora::create_screens() {}

} // namespace tesmora::ui::app
