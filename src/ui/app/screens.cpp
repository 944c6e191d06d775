// The screens of the content area. Each screen of the workspace, the photos, the timeline and the
// settings is created here and handed to install_screen; a view whose screen is not built yet shows
// the empty content frame.
#include "ui/app/tesmora.h"

#include "ui/settings/settings_screen.h"

namespace tesmora::ui::app {

void Tesmora::create_screens()
{
    install_screen(Panel::Settings, new settings::SettingsScreen(*this));
}

} // namespace tesmora::ui::app
