#pragma once
// The words pill of a photo: "Mots par Claude" / "Words by Claude", which asks the model for the
// photo's search words, or "Claude regarde…" / "Claude is looking…" while it looks.

#include <QString>
#include <QWidget>

#include <functional>

namespace tesmora::ui::photos {

// The words pill of a photo ("Mots par Claude" / "Words by Claude", or the pulsing
// "Claude regarde…" while a request runs, which takes no click).
QWidget* photo_ai_label(const QString& element_id, bool in_flight, std::function<void()> on_click,
                        QWidget* parent = nullptr);

} // namespace tesmora::ui::photos
