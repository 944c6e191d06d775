/*
 * Stacks three widgets over a password: the overlay takes hover and click, the mask inside it
 * paints a solid shape, and the dots inside the mask animate. The mask and the dots let the mouse
 * through, so the overlay is the one that reacts. Hover goes to the root view under the secret's
 * digest, and the mask changes through set_revealed. Hiding the mask also hides the dots, which
 * stops their animation. The copy pill is a separate widget with its own click.
 */
#include "ui/inline/secret_views.h"

#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/accessible.h"
#include "ui/kit/labels.h"
#include "ui/kit/shadows.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QVariantAnimation>

#include <fmt/format.h>

#include <algorithm>

#include <vector>

namespace tesmora::ui::inline_blocks {

using theme::PALETTE;

namespace {

constexpr int DOTS_PERIOD_MS = 4000;
constexpr int GLOW_BLUR = 8;
constexpr int GLOW_SPREAD = 1;
// Room on each side of a dot in its sprite: 8 + 1 + 4 = 13. Sprite drawing and paintEvent must use
// the same margin, or the dots land off their places.
constexpr int GLOW_MARGIN = GLOW_BLUR + GLOW_SPREAD + 4;

// A radius of half the height makes the two ends half circles.
QPainterPath pill(const QRectF& rect)
{
    const qreal r = rect.height() / 2;
    const qreal radii[4] = {r, r, r, r};
    return kit::rounded_rect_path(rect, radii);
}

// The image's alpha blurred by a Gaussian of the given sigma, in the glow's grey.
void blur(QImage& image, double sigma)
{
    // The blurred alpha comes back as a separate array, one value per pixel in row order, so the
    // rows below can be overwritten while it is read.
    const std::vector<int> alpha = kit::blurred_alpha(image, sigma);
    // hsla(0, 0, 0.85, 1): the glow's grey.
    const int grey = qRound(0.85 * 255);
    const int w = image.width();
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            const int a = std::clamp(alpha[(static_cast<std::size_t>(y) * w) + x], 0, 255);
            // The sprite's format is premultiplied, so the grey is scaled by the alpha: 217 at
            // alpha 128 becomes 217 * 128 / 255 = 108.
            const int g = grey * a / 255;
            line[x] = qRgba(g, g, g, a);
        }
    }
}

// The glow of a dot of that width, drawn once per width and pixel ratio: the dot's shape grown by
// the spread and blurred by the blur radius, in the glow's grey at full opacity.
const QImage& glow_sprite(qreal dot_width, qreal dpr)
{
    static QHash<QPair<int, int>, QImage> sprites;
    // Widths are keyed to a quarter of a pixel, so 6.0 and 6.1 both give 24 and share the sprite
    // drawn first. The cache has no lock and belongs to the painting thread.
    const QPair<int, int> key(qRound(dot_width * 4), qRound(dpr * 100));
    auto found = sprites.find(key);
    if (found != sprites.end()) return *found;
    // A dot 6 wide needs 6 + 2 * 13 = 32 logical pixels each way, so 64 by 64 real pixels at a
    // ratio of 2.
    const QSizeF logical(dot_width + 2 * GLOW_MARGIN, 6 + 2 * GLOW_MARGIN);
    QImage image((logical * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The braces end the painter before blur writes to the same pixels. The image still has a
        // ratio of 1 here, so the painter scales by hand.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(dpr, dpr);
        painter.fillPath(pill(QRectF(GLOW_MARGIN - GLOW_SPREAD, GLOW_MARGIN - GLOW_SPREAD,
                                     dot_width + 2 * GLOW_SPREAD, 6 + 2 * GLOW_SPREAD)),
                         Qt::white);
    }
    // Sigma is half the blur radius, in real pixels: 8 / 2 * 2 = 8 at a ratio of 2.
    blur(image, GLOW_BLUR / 2.0 * dpr);
    image.setDevicePixelRatio(dpr);
    // The reference points into the hash, and a later insert may move its entries: draw with it
    // before asking for another sprite.
    return *sprites.insert(key, image);
}

} // namespace

SecretDots::SecretDots(std::size_t index, QWidget* parent) : QWidget(parent)
{
    setObjectName(QString::fromStdString(fmt::format("secret-flou-{}", index)));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(DOTS_PERIOD_MS);
    // Loops without end once started; showEvent starts it and hideEvent stops it. A start after a
    // stop begins again at 0.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toDouble();
        // Scrolled out of the editor box: nothing of it is on screen to move.
        if (!visibleRegion().isEmpty()) update();
    });
}

bool SecretDots::animating() const
{
    return animation_->state() == QAbstractAnimation::Running;
}

void SecretDots::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    animation_->start();
}

void SecretDots::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    animation_->stop();
}

void SecretDots::paintEvent(QPaintEvent*)
{
    ++frames_;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The glows reach past their dots, and this cuts them at the mask's rounded outline.
    painter.setClipPath(pill(QRectF(rect())));
    const qreal dpr = devicePixelRatioF();
    for (const Dot& dot : dots_at(width(), height(), progress_)) {
        const QImage& sprite = glow_sprite(dot.rect.width(), dpr);
        painter.setOpacity(dot.alpha);
        // The dot lies 13 px inside its sprite, so a dot at (20, 5) has its sprite drawn at (7,
        // -8).
        painter.drawImage(dot.rect.topLeft() - QPointF(GLOW_MARGIN, GLOW_MARGIN), sprite);
    }
    // Without this the veil would take on the last dot's opacity.
    painter.setOpacity(1);
    painter.fillPath(pill(QRectF(rect())), theme::with_alpha(PALETTE.panel_surface(), 0.35));
}

BlurredSecret::BlurredSecret(std::size_t index, QSize size, QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(size);
    auto* dots = new SecretDots(index, this);
    // The mask's size is fixed, so placing the dots once is enough.
    dots->setGeometry(rect());
}

void BlurredSecret::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(pill(QRectF(rect())), PALETTE.panel_surface());
}

SecretOverlayView::SecretOverlayView(app::Tesmora& view, const SecretOverlay& overlay, QWidget* parent)
    : kit::Box(parent), view_(view), digest_(overlay.digest)
{
    setObjectName(QString::fromStdString(fmt::format("secret-{}", overlay.index)));
    set_names("Copier le mot de passe", "Copy the password");
    set_radius(9999);
    set_clickable(true);
    // Rounded to whole pixels, 83.6 by 21.4 becoming 84 by 21. The mask keeps this size for life,
    // so a block of another size needs a new widget, as SecretLook's size ensures.
    const QSize size(qRound(overlay.rect.width()), qRound(overlay.rect.height()));
    mask_ = new BlurredSecret(overlay.index, size, this);
    app::on_click(this, view, [value = overlay.value](app::Tesmora& v) { v.on_copy_password(value); });
    set_revealed(overlay.revealed);
}

void SecretOverlayView::set_revealed(bool revealed)
{
    mask_->setVisible(!revealed);
}

bool SecretOverlayView::revealed() const
{
    // Asks whether the mask was hidden explicitly. isVisible would also be false while a parent is
    // hidden, and would report a masked secret as revealed.
    return mask_->isHidden();
}

void SecretOverlayView::enterEvent(QEnterEvent* event)
{
    kit::Box::enterEvent(event);
    // Only reports the hover: the mask is left as it is, because the same digest may stand in
    // several places.
    app::update_view(app::WeakView(&view_), [this](app::Tesmora& v) { v.on_secret_hover(digest_, true); });
}

void SecretOverlayView::leaveEvent(QEvent* event)
{
    kit::Box::leaveEvent(event);
    app::update_view(app::WeakView(&view_), [this](app::Tesmora& v) { v.on_secret_hover(digest_, false); });
}

kit::Box* copy_button(app::Tesmora& view, const CopyButton& button, QWidget* parent)
{
    auto* pill = new kit::Box(parent);
    pill->setObjectName(QString::fromStdString(fmt::format("copier-{}", button.index)));
    pill->set_radius(9999);
    pill->set_background(PALETTE.card_surface());
    pill->set_hover_background(PALETTE.control());
    pill->set_clickable(true);
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(11, 0, 11, 0);
    row->setSpacing(5);
    row->setAlignment(Qt::AlignVCenter);
    row->addWidget(theme::icon("copy", 12, PALETTE.dim_icon(), pill));
    row->addWidget(kit::text_label(theme::qtr("Copier", "Copy"), 12, PALETTE.secondary_text(), 400, pill));
    // Each says which field of its line it copies, never the value.
    kit::set_spoken_target(*pill, QString::fromStdString(button.label));
    pill->setFixedHeight(qRound(button.height));
    // Measured after the icon and label are in the row, so the width fits the word of the current
    // language.
    pill->setFixedWidth(pill->sizeHint().width());
    app::on_click(pill, view, [value = button.value, label = button.label](app::Tesmora& v) {
        v.on_copy_secret_field(value, label);
    });
    return pill;
}

} // namespace tesmora::ui::inline_blocks
