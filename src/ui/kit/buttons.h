#pragma once
// The shared buttons of every screen.

#include "ui/kit/box.h"

#include <QString>

#include <cstdint>
#include <string_view>

namespace tesmora::ui::kit {

// A rounded text button with element id `id`: accent background when primary, control background
// otherwise, white 13 px label, drawn at opacity 0.85 while hovered. The caller connects clicked().
Box* text_button(std::string_view id, const QString& label, bool primary, QWidget* parent = nullptr);
// The same with the element id "{name}-{index}", for a button repeated on every row of a list.
Box* text_button_indexed(std::string_view name, uint64_t index, const QString& label, bool primary,
                         QWidget* parent = nullptr);
// A 40 px square with the named icon at 20 px, hover background entry 7.
Box* icon_button(std::string_view id, std::string_view icon_name, QWidget* parent = nullptr);

// The accessible name of a control that is not a box (an input, a list), in the interface
// language; a render sets it at each frame, so only a change is written. Inputs show no tooltip:
// their placeholder says what they take, and a tooltip would cover what is typed.
void name_control(QWidget& control, const QString& name);
// The same for its accessible description (what to know to use it).
void describe_control(QWidget& control, const QString& description);

// The element id of the `index`th repeated element named `name`: "note-3".
QString indexed_id(std::string_view name, uint64_t index);

} // namespace tesmora::ui::kit
