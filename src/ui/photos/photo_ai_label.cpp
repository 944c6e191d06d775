#include "ui/photos/photo_ai_label.h"

#include "ui/kit/box.h"
#include "ui/kit/labels.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>

namespace tesmora::ui::photos {

using theme::PALETTE;

QWidget* photo_ai_label(const QString& element_id, bool in_flight, std::function<void()> on_click,
                        QWidget* parent)
{
    auto* pill = new kit::Box(parent);
    pill->set_radius(999);
    pill->set_background(QColor(0, 0, 0, 166));
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    if (in_flight) {
        pill->setObjectName(QStringLiteral("photo-ia-anim"));
        row->addWidget(kit::text_label(theme::qtr("Claude regarde…", "Claude is looking…"), 12,
                                       PALETTE.text(), 500, pill));
        return pill;
    }
    pill->setObjectName(element_id);
    pill->set_hover_background(QColor(0, 0, 0, 217));
    pill->set_clickable(true);
    row->addWidget(theme::icon("tesmora-etincelles", 12, PALETTE.text(), pill));
    row->addWidget(
        kit::text_label(theme::qtr("Mots par Claude", "Words by Claude"), 12, PALETTE.text(), 500, pill));
    QObject::connect(pill, &kit::Box::clicked, pill, [on_click = std::move(on_click)]() {
        if (on_click) on_click();
    });
    return pill;
}

} // namespace tesmora::ui::photos
