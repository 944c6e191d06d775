#pragma once
// The interface language. Every shown text exists as a (French, English) pair and is chosen when it
// is drawn, so a language change shows at the next frame.

#include <QString>

#include <atomic>
#include <string>
#include <string_view>

namespace tesmora::ui::theme {

// True: English. False (the value at process start): French. Written only by set_language.
extern std::atomic<bool> UI_IS_ENGLISH;

bool is_english();

// "en" and "fr" (exactly) choose directly; any other value follows LC_ALL when it is set and not
// empty, else LANG, and picks French only when that value, lower-cased, begins with "fr". Qt's own
// texts follow (follow_language_in_qt).
void set_language(std::string_view setting);

// The English text when UI_IS_ENGLISH is set, else the French one; returns one of its arguments.
// Inside a QObject subclass, call it qualified (theme::tr): QObject::tr would hide it.
std::string_view tr(std::string_view fr, std::string_view en);
std::string tr_owned(std::string fr, std::string en);

// tr converted for a widget.
QString qtr(std::string_view fr, std::string_view en);

} // namespace tesmora::ui::theme
