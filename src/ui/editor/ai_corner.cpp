#include "ui/editor/ai_corner.h"

#include "remember/calendar.h"
#include "remember/due_dates.h"
#include "ui/app/tesmora.h"
#include "ui/editor/ai_button.h"
#include "ui/editor/ai_panel.h"
#include "ui/kit/box.h"
#include "ui/kit/rebuild.h"
#include "ui/kit/shadows.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace tesmora::ui::editor {

using kit::BoxShadow;

namespace {

constexpr int CORNER_INSET = 18;
constexpr int CORNER_GAP = 8;
// How far the widest shadow (the panel's: 24 px of blur, 8 px down) reaches past its box.
constexpr int SHADOW_REACH = 48;

// Paints a box's shadow only around the box, as a box shadow is, so that it never darkens the
// translucent box itself.
void shadow_around(QPainter& painter, const QRectF& bounds, const QRectF& box, qreal radius,
                   const kit::BoxShadow& shadow)
{
    const qreal radii[4] = {radius, radius, radius, radius};
    QPainterPath outside;
    outside.addRect(bounds);
    painter.save();
    painter.setClipPath(outside.subtracted(kit::rounded_rect_path(box, radii)));
    kit::paint_box_shadow(painter, box, radius, shadow);
    painter.restore();
}

} // namespace

// Lets the mouse through to the editor; paints under the button and the panel.
class AiShadowLayer : public QWidget
{
public:
    explicit AiShadowLayer(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

    QPointer<AiButton> button;
    QPointer<QWidget> panel;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds(rect());
        if (button && button->isVisible() && button->width() > 0) {
            const QRectF box(QRectF(button->geometry()).translated(-QPointF(pos())));
            shadow_around(painter, bounds, box, 16,
                          kit::BoxShadow{theme::grey(0, 0.35), QPointF(0, 6), 14, 0});
            if (std::optional<qreal> glow = button->glow()) {
                // In steps of 1/48, so that the blurred halos are made once and then reused.
                const qreal d = std::round(*glow * 48) / 48;
                shadow_around(painter, bounds, box, 16,
                              kit::BoxShadow{theme::grey(1, 0.1 + 0.35 * d), QPointF(0, 0), 6 + 12 * d, 0});
            }
        }
        if (panel && panel->isVisible()) {
            const QRectF box(QRectF(panel->geometry()).translated(-QPointF(pos())));
            shadow_around(painter, bounds, box, 14,
                          kit::BoxShadow{theme::grey(0, 0.45), QPointF(0, 8), 24, 0});
        }
    }
};

AiCorner::Shown AiCorner::shown_of(const app::Tesmora& view, const AiCornerData& data)
{
    const remember::LocalTime now = remember::local_now();
    Shown shown{theme::is_english(),
                data.note_id,
                data.state,
                view.ai.ai_panel_open,
                data.signature,
                remember::local_today(),
                {}};
    shown.points.reserve(data.points.size());
    for (const auto& point : data.points) {
        shown.points.push_back(
            {point.genre, point.texte, point.echeance, remember::is_due_before(point.echeance, now)});
    }
    return shown;
}

AiCorner::AiCorner(app::Tesmora& view, QWidget* pane)
    : QObject(pane), view_(view), pane_(pane), shadows_(new AiShadowLayer(pane))
{
    pane_->installEventFilter(this);
}

bool AiCorner::refresh(const std::string& note_id)
{
    const AiCornerData data = ai_corner_data(view_, note_id);
    if (data.state == remember::AiButtonState::Hidden) {
        // The panel may still be open: it shows again with the note's next points.
        clear();
        return false;
    }
    if (present_for_ != note_id) {
        present_for_ = note_id;
        present_since_.start();
    }
    Shown shown = shown_of(view_, data);
    if (shown == shown_ && button_) return true;
    shown_ = std::move(shown);
    drop_widgets();

    const auto elapsed = static_cast<int>(std::min<qint64>(present_since_.elapsed(), POP_MILLIS));
    button_ = render_ai_button(view_, data, elapsed, pane_);
    panel_ = render_ai_panel(view_, data, ai_panel_width(pane_->width(), CORNER_INSET), pane_);
    shadows_->button = button_;
    shadows_->panel = panel_;
    button_->on_frame = [layer = QPointer<QWidget>(shadows_)]() {
        if (layer) layer->update();
    };
    place();
    shadows_->show();
    shadows_->raise();
    button_->show();
    button_->raise();
    if (panel_) {
        panel_->show();
        panel_->raise();
    }
    return true;
}

void AiCorner::clear()
{
    drop_widgets();
    shown_.reset();
    present_for_.reset();
}

void AiCorner::drop_widgets()
{
    for (QWidget* widget : {static_cast<QWidget*>(button_.data()), panel_.data()})
        kit::discard(widget);
    button_.clear();
    panel_.clear();
    shadows_->hide();
}

void AiCorner::place()
{
    const int right = pane_->width() - CORNER_INSET;
    const QRect slot(right - AI_BUTTON_SIZE, CORNER_INSET, AI_BUTTON_SIZE, AI_BUTTON_SIZE);
    // The pop grows the button to 1.25 times the slot.
    const int grown = (AI_BUTTON_SIZE * 5 / 4 - AI_BUTTON_SIZE) / 2 + 1;
    QRect area = slot.adjusted(-grown, -grown, grown, grown);
    if (button_) button_->set_slot_center(slot.topLeft() + QPoint(AI_BUTTON_SIZE / 2, AI_BUTTON_SIZE / 2));
    if (panel_) {
        panel_->move(right - panel_->width(), slot.bottom() + 1 + CORNER_GAP);
        area = area.united(panel_->geometry());
    }
    shadows_->setGeometry(area.adjusted(-SHADOW_REACH, -SHADOW_REACH, SHADOW_REACH, SHADOW_REACH));
    shadows_->update();
}

bool AiCorner::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pane_) {
        if (event->type() == QEvent::Resize) {
            place();
            // A pane too narrow for the panel gets a narrower one, made again at the next frame.
            if (panel_ && panel_->width() != ai_panel_width(pane_->width(), CORNER_INSET)) {
                shown_.reset();
                view_.notify();
            }
        } else if (event->type() == QEvent::Hide && !event->spontaneous()) {
            // Shown again later, the button pops in again.
            shown_.reset();
            present_for_.reset();
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tesmora::ui::editor
