#pragma once
// The words pill of a photo, drawn in the photo viewer and on the photo block of a note: it asks the
// model for search words, and while a request for the photo runs it pulses and takes no click.

#include <QString>
#include <QWidget>

#include <functional>

namespace tesmora::ui::photos {

// The words pill of a photo ("Mots par Claude" / "Words by Claude", or the pulsing
// "Claude regarde…" while a request runs, which takes no click and carries no element id: its
// pulsing sparkle is "photo-ia-anim").
QWidget* photo_ai_label(const QString& element_id, bool in_flight, std::function<void()> on_click,
                        QWidget* parent = nullptr);

// The sparkle's opacity at the point t (0 to 1) of its 900 ms cycle: from 0.35 up to 1 and back.
double sparkle_pulse(double t);

} // namespace tesmora::ui::photos
