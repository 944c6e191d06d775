#pragma once
// Qt's own texts (the buttons of message boxes, the file dialogs, the menus of text fields) in the
// interface language: Qt's French catalogue is installed while the interface speaks French, and none
// while it speaks English, whose texts Qt holds itself.

namespace tesmora::ui::theme {

// Brings Qt's texts in line with UI_IS_ENGLISH; does nothing before the application object exists
// or when the catalogue is not installed on this machine (Qt then speaks English).
void follow_language_in_qt();

} // namespace tesmora::ui::theme
