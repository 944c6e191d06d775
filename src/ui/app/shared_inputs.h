#pragma once
// The window's text inputs, created once by the root view; a screen puts the ones it shows into its
// own layout, and the handlers read and fill them.

class QLineEdit;
class QPlainTextEdit;

namespace tesmora::ui::app {

// The most characters a search field holds: far more than any search, and few enough that a whole
// page pasted into it is taken at once (the line edit's paste takes a time that grows with the
// square of what it keeps).
inline constexpr int longest_search_text = 1000;

struct SharedInputs
{
    QLineEdit* title_input = nullptr;
    QPlainTextEdit* body_editor = nullptr;
    QLineEdit* search_input = nullptr;
    QLineEdit* new_task_input = nullptr;
    QLineEdit* server_address_input = nullptr;
    QLineEdit* pairing_code_input = nullptr;
    QLineEdit* api_key_input = nullptr;
    QLineEdit* photo_search_input = nullptr;
    QLineEdit* photo_word_input = nullptr;
};

} // namespace tesmora::ui::app
