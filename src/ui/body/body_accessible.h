#pragma once
// The body editor as assistive technology reads it: its text, its text changes and its positions
// are those of its spoken text (spoken_text.h), in which the confirmed passwords are masked, as
// its picture shows them.

#include <memory>

class QAccessibleEvent;

namespace tesmora::ui::body {

// A change of a body editor's text, or a move of its cursor, as its spoken text tells it. Qt's
// text control reports every change with the text it puts in (a note opened, all of it; a line
// formatted again, that line) and every move in the editor's positions: a password the picture
// hides would reach a screen reader in clear. None when the event needs no change.
std::unique_ptr<QAccessibleEvent> spoken_event(QAccessibleEvent& event);

// Puts the body editor's accessible interface in place, and the masking of its text changes in
// front of whatever handles accessibility updates now (Qt's way to the platform, or a handler of
// the caller's). Each body editor calls it when it is made; calling it again is harmless.
void install_body_accessibility();

} // namespace tesmora::ui::body
