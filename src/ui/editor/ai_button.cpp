/*
 * Builds the square button that stands for a note's points and animates it. The view's state is
 * first condensed into corner data, and a button is made from that data unless the state is
 * Hidden. The constructor picks the sparkle and halo animations once, so a new state needs a new
 * button. Pop frames pass through set_scale, which resizes and recentres before calling on_frame;
 * halo frames store their brightness before that call, so a listener that repaints reads current
 * values.
 */
#include "ui/editor/ai_button.h"

#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/ai_marks.h"
#include "ui/theme/palette.h"

#include <QLinearGradient>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tesmora::ui::editor {

using remember::AiButtonState;
using theme::PALETTE;

namespace {

// The shadow layer in ai_corner.cpp cuts its shadows around the button with its own literal 16;
// change both together.
constexpr qreal RADIUS = 16;
constexpr int GLOSS_HEIGHT = 20;

// Eases from 0 to 1 with no slope at either end, so pieces joined there meet without a jerk.
double smoothstep(double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// A repeating animation owned by `owner` that hands `frame` the wave 0.5 + 0.5 sin(2 pi p) of its
// progress p, starting with the first frame at once.
void breathe(QObject* owner, int period_ms, const std::function<void(double)>& frame)
{
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(period_ms);
    animation->setLoopCount(-1);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner, [frame](const QVariant& value) {
        // The wave is 0.5 at both p = 0 and p = 1, so the endless loop restarts without a jump; it
        // peaks at p = 0.25.
        frame(0.5 + 0.5 * std::sin(2 * std::numbers::pi * value.toDouble()));
    });
    frame(0.5);
    animation->start();
}

} // namespace

// Signature and state are derived from the same list of points, so they cannot disagree about what
// is visible.
AiCornerData ai_corner_data(const app::Tesmora& view, const std::string& note_id)
{
    AiCornerData data;
    data.note_id = note_id;
    data.busy = view.ai.ai_in_flight.contains(note_id);
    data.points = view.visible_points(note_id);
    data.signature = remember::hint_signature(note_id, data.points);
    data.state = remember::ai_button_state(note_id, data.points, view.ai.ai_in_flight, view.ai.ai_seen_hints);
    return data;
}

// The three pieces meet at 1.25 (p = 0.45) and 0.95 (p = 0.72). At p = 0.225, rest is 0.5 and the
// factor is 1.25 * 0.75 = 0.9375.
double pop_scale(double p)
{
    if (p < 0.45) {
        const double rest = 1 - p / 0.45;
        return 1.25 * (1 - rest * rest);
    }
    if (p < 0.72) return 1.25 - 0.3 * smoothstep((p - 0.45) / 0.27);
    return 0.95 + 0.05 * smoothstep((p - 0.72) / 0.28);
}

AiButton::AiButton(const AiCornerData& data, bool panel_open, QWidget* parent)
    : kit::Box(parent), note_id_(QString::fromStdString(data.note_id))
{
    setObjectName(QStringLiteral("contexte-bouton"));
    setFixedSize(AI_BUTTON_SIZE, AI_BUTTON_SIZE);
    set_radius(RADIUS);
    set_background(panel_open ? theme::with_alpha(PALETTE.accent(), 0.6) : theme::grey(0.16, 0.72));
    set_hover_background(theme::grey(0.24, 0.78));
    set_border(theme::grey(1, 0.35), 1);
    set_clickable(true);
    set_names("À retenir", "Worth remembering");

    const float still = remember::sparkle_opacity(data.state);
    switch (data.state) {
    case AiButtonState::Busy:
        sparkle_ = kit::sparkle_icon(still, this);
        sparkle_->setObjectName(QStringLiteral("contexte-occupe"));
        // Opacity swings between 0.35 and 0.75. The sparkle owns the animation, so the captured
        // pointer lives as long as the frames do.
        breathe(sparkle_, 900, [sparkle = sparkle_](double d) { sparkle->set_opacity(0.35 + 0.4 * d); });
        break;
    case AiButtonState::Glowing:
        halo_ = new QWidget(this);
        halo_->setObjectName(QStringLiteral("contexte-halo"));
        halo_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The halo is a light around the button, drawn by the corner's shadow layer from glow().
        breathe(halo_, 1600, [this](double d) {
            glow_ = d;
            // The first frame runs inside this constructor, before a caller can have set on_frame.
            if (on_frame) on_frame();
        });
        sparkle_ = kit::sparkle_icon(still, this);
        sparkle_->setObjectName(QStringLiteral("contexte-brille"));
        breathe(sparkle_, 1600, [sparkle = sparkle_](double d) { sparkle->set_opacity(0.45 + 0.55 * d); });
        break;
    case AiButtonState::Quiet:
    case AiButtonState::Hidden:
        sparkle_ = kit::sparkle_icon(still, this);
        break;
    }
}

void AiButton::set_slot_center(QPoint center)
{
    // Applying the current scale again moves the button at once and keeps a running pop at its
    // size.
    center_ = center;
    set_scale(scale_);
}

void AiButton::start_pop(int elapsed_ms)
{
    if (elapsed_ms >= POP_MILLIS) return;
    if (!pop_) {
        pop_ = new QVariantAnimation(this);
        pop_->setObjectName(QStringLiteral("pop-") + note_id_);
        pop_->setStartValue(0.0);
        pop_->setEndValue(1.0);
        pop_->setDuration(POP_MILLIS);
        connect(pop_, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& value) { set_scale(pop_scale(value.toDouble())); });
        connect(pop_, &QVariantAnimation::finished, this, [this]() { set_scale(1.0); });
    }
    set_scale(pop_scale(static_cast<double>(std::max(elapsed_ms, 0)) / POP_MILLIS));
    pop_->start();
    // Seek after start(), which rewinds a stopped animation to 0. With 210 ms elapsed the pop
    // resumes at p = 0.5, a side of 56 px.
    pop_->setCurrentTime(std::max(elapsed_ms, 0));
}

std::optional<qreal> AiButton::glow() const
{
    return glow_;
}

void AiButton::set_scale(double scale)
{
    scale_ = scale;
    // At the peak, 46 * 1.25 = 57.5 rounds to 58, so the button reaches 29 px left of and above
    // its centre.
    const int side = std::max(0, static_cast<int>(std::lround(AI_BUTTON_SIZE * scale)));
    setFixedSize(side, side);
    move(center_ - QPoint(side / 2, side / 2));
    if (on_frame) on_frame();
}

void AiButton::resizeEvent(QResizeEvent* event)
{
    kit::Box::resizeEvent(event);
    // Each pop frame that changes the size lands here; the halo exists only in the Glowing state.
    if (halo_) halo_->setGeometry(rect());
    if (sparkle_) sparkle_->move((width() - sparkle_->width()) / 2, (height() - sparkle_->height()) / 2);
}

void AiButton::paintEvent(QPaintEvent* event)
{
    kit::Box::paintEvent(event);
    // The gloss over the upper part: white fading out downwards, within the rounded top corners.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radii[4] = {RADIUS, RADIUS, 0, 0};
    // Early in the pop the button is lower than 20 px, and the gloss shrinks with it.
    const QRectF gloss(0, 0, width(), std::min(GLOSS_HEIGHT, height()));
    QLinearGradient gradient(gloss.topLeft(), gloss.bottomLeft());
    gradient.setColorAt(0, theme::grey(1, 0.28));
    gradient.setColorAt(1, theme::grey(1, 0));
    painter.fillPath(kit::rounded_rect_path(gloss, radii), gradient);
}

AiButton* render_ai_button(app::Tesmora& view, const AiCornerData& data, int pop_elapsed_ms, QWidget* parent)
{
    if (data.state == AiButtonState::Hidden) return nullptr;
    auto* button = new AiButton(data, view.ai.ai_panel_open, parent);
    // The signature is captured by value because the click comes after `data` may be gone.
    app::on_click(button, view,
                  [signature = data.signature](app::Tesmora& v) { v.on_toggle_ai_panel(signature); });
    button->start_pop(pop_elapsed_ms);
    return button;
}

} // namespace tesmora::ui::editor
