#include "ui/photos/photo_ai_label.h"

#include "ui/kit/ai_marks.h"
#include "ui/kit/box.h"
#include "ui/kit/labels.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace tesmora::ui::photos {

using theme::PALETTE;

namespace {

constexpr int PULSE_MILLIS = 900;
constexpr int SPARKLE_PX = 13;

QColor grey(float lightness, float alpha)
{
    return QColor::fromHslF(0.0f, 0.0f, lightness, alpha);
}

// The sparkle of a running request. Its animation runs only while the sparkle is on screen: a pill
// scrolled away or under a closed viewer costs no frame, and each frame repaints the sparkle alone.
class PulsingSparkle : public kit::SparkleIcon
{
public:
    explicit PulsingSparkle(QWidget* parent)
        : kit::SparkleIcon(sparkle_pulse(0), SPARKLE_PX, parent), pulse_(new QVariantAnimation(this))
    {
        setObjectName(QStringLiteral("photo-ia-anim"));
        pulse_->setStartValue(0.0);
        pulse_->setEndValue(1.0);
        pulse_->setDuration(PULSE_MILLIS);
        pulse_->setLoopCount(-1);
        connect(pulse_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& t) { set_opacity(sparkle_pulse(t.toDouble())); });
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        kit::SparkleIcon::showEvent(event);
        pulse_->start();
    }
    void hideEvent(QHideEvent* event) override
    {
        kit::SparkleIcon::hideEvent(event);
        pulse_->stop();
    }

private:
    QVariantAnimation* pulse_;
};

} // namespace

double sparkle_pulse(double t)
{
    return 0.35 + 0.65 * (0.5 + 0.5 * std::sin(2 * std::numbers::pi * t));
}

QWidget* photo_ai_label(const QString& element_id, bool in_flight, std::function<void()> on_click,
                        QWidget* parent)
{
    auto* pill = new kit::Box(parent);
    // The element id names what the user can click: the running form, which takes no click, goes
    // by its sparkle's "photo-ia-anim" alone.
    if (!in_flight) pill->setObjectName(element_id);
    pill->set_radius(999);
    pill->set_background(grey(0.16f, 0.85f));
    pill->set_hover_background(grey(0.26f, 0.9f));
    pill->set_border(grey(1.0f, 0.3f), 1);
    pill->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(pill);
    layout->setContentsMargins(9, 3, 9, 3);
    layout->setSpacing(5);
    if (in_flight) {
        layout->addWidget(new PulsingSparkle(pill), 0, Qt::AlignVCenter);
    } else {
        layout->addWidget(new kit::SparkleIcon(1.0, SPARKLE_PX, pill), 0, Qt::AlignVCenter);
    }
    layout->addWidget(kit::text_label(in_flight ? theme::qtr("Claude regarde…", "Claude is looking…")
                                                : theme::qtr("Mots par Claude", "Words by Claude"),
                                      12, PALETTE.text(), 400, pill),
                      0, Qt::AlignVCenter);
    if (!in_flight && on_click) {
        pill->set_clickable(true);
        QObject::connect(pill, &kit::Box::clicked, pill, std::move(on_click));
    }
    // The pill shows the pointing hand in both forms; only the idle one answers a click.
    pill->setCursor(Qt::PointingHandCursor);
    return pill;
}

} // namespace tesmora::ui::photos
