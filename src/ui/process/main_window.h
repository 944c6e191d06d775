#pragma once
// The start-up of the window: the theme, the root view over the user's store, the size and place of
// the window.

#include <memory>

class QApplication;

namespace tesmora::ui::app {
class Tesmora;
} // namespace tesmora::ui::app

namespace tesmora::ui::process {

// Styles the application, builds the root view and shows it as the one window, centred on the primary
// screen at 1320 x 840 or the size TESMORA_SIZE gives. A store that cannot be opened ends the process
// with "database" and the error on standard error, after a message box that says why (a data folder
// that cannot be written, named as such).
std::unique_ptr<app::Tesmora> open_main_window(QApplication& app);

} // namespace tesmora::ui::process
