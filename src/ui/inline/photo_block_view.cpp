/*
 * Paints the picture on the block itself and lays two child widgets over it, the word chips and
 * the button row. The constructor builds both and connects their clicks to the root view, giving
 * each handler its own copy of the image id. No layout manages the two overlays: place_children
 * sets their geometry by hand on a resize and when the pointer enters. Enter shows the button row,
 * and leave puts it back to the in-flight state, so the row stays up while the model works.
 */
#include "ui/inline/photo_block_view.h"

#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/labels.h"
#include "ui/photos/flow_layout.h"
#include "ui/photos/photo_ai_label.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QPainter>

#include <algorithm>

namespace tesmora::ui::inline_blocks {

using theme::PALETTE;
using theme::qtr;

namespace {

constexpr qreal RADIUS = 10;
constexpr int INSET = 8;

// Black at a share of full opacity, rounded to the 0 to 255 scale: 0.65 gives 165.75, so an alpha
// of 166.
QColor black(double alpha)
{
    return QColor(0, 0, 0, qRound(alpha * 255));
}

QWidget* word_chips(const std::vector<std::string>& words, QWidget* parent)
{
    auto* strip = new QWidget(parent);
    // The flow layout is installed on the strip itself: place_children asks words_->layout() for a
    // height and would find null without it.
    auto* flow = new photos::FlowLayout(strip, 4);
    for (const std::string& word : words) {
        auto* chip = new kit::Box(strip);
        chip->set_radius(999);
        chip->set_background(black(0.6));
        auto* row = new QHBoxLayout(chip);
        row->setContentsMargins(7, 1, 7, 1);
        row->addWidget(kit::text_label(QString::fromStdString("#" + word), 12, PALETTE.text(), 400, chip));
        flow->addWidget(chip);
    }
    return strip;
}

} // namespace

kit::Box* inline_block_frame(std::string_view icon_name, const QString& label, QWidget* parent)
{
    auto* pill = new kit::Box(parent);
    pill->set_radius(999);
    pill->set_background(black(0.65));
    pill->set_hover_background(black(0.85));
    pill->set_clickable(true);
    auto* row = new QHBoxLayout(pill);
    row->setContentsMargins(8, 3, 8, 3);
    row->setSpacing(4);
    row->setAlignment(Qt::AlignVCenter);
    row->addWidget(theme::icon(icon_name, 12, PALETTE.text(), pill));
    row->addWidget(kit::text_label(label, 12, PALETTE.text(), 500, pill));
    return pill;
}

PhotoBlockView::PhotoBlockView(app::Tesmora& view, const PhotoBlock& block, QWidget* parent)
    : kit::Box(parent), picture_(block.picture), in_flight_(block.in_flight)
{
    const QString id = QString::fromStdString(block.image_id);
    setObjectName(QStringLiteral("photo-") + id);
    set_names("Ouvrir la photo", "Open the photo");
    set_radius(RADIUS);
    set_background(PALETTE.card_surface());
    set_clickable(true);
    app::on_click(this, view, [image = block.image_id](app::Tesmora& v) { v.on_open_photo(image); });

    // words_ stays null for a photo without words, and place_children tests for that.
    if (!block.words.empty()) words_ = word_chips(block.words, this);

    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    kit::Box* scribble = inline_block_frame("pencil", qtr("Gribouiller", "Scribble"), buttons_);
    scribble->setObjectName(QStringLiteral("g-") + id);
    app::on_click(scribble, view, [image = block.image_id](app::Tesmora& v) { v.on_scribble_image(image); });
    row->addWidget(scribble);
    const app::WeakView weak(&view);
    row->addWidget(photos::photo_ai_label(
        QStringLiteral("ia-") + id, block.in_flight,
        [weak, image = block.image_id]() {
            app::update_view(weak, [&image](app::Tesmora& v) { v.ask_photo_words(image); });
        },
        buttons_));
    kit::Box* words = inline_block_frame("tag", qtr("Mots", "Words"), buttons_);
    words->setObjectName(QStringLiteral("m-") + id);
    app::on_click(words, view, [image = block.image_id](app::Tesmora& v) { v.on_open_photo(image); });
    row->addWidget(words);
    // The class sets in_flight_ here and nowhere later, so a change of that state needs a new
    // widget; the layer's PhotoLook compares it for that reason.
    buttons_->setVisible(in_flight_);
}

bool PhotoBlockView::buttons_shown() const
{
    return buttons_->isVisible();
}

void PhotoBlockView::paintEvent(QPaintEvent* event)
{
    // The frame's background goes first, so it remains as the placeholder when there is no
    // picture. Qt paints the child widgets after this, which keeps chips and buttons on top.
    kit::Box::paintEvent(event);
    if (!picture_ || picture_->isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal radii[4] = {RADIUS, RADIUS, RADIUS, RADIUS};
    // The image has square corners, so the clip rounds them. It is stretched to the whole
    // rectangle, whatever its own proportions: the block's size has to carry the right ratio.
    painter.setClipPath(kit::rounded_rect_path(QRectF(rect()), radii));
    painter.drawImage(QRectF(rect()), *picture_);
}

void PhotoBlockView::resizeEvent(QResizeEvent* event)
{
    kit::Box::resizeEvent(event);
    place_children();
}

void PhotoBlockView::enterEvent(QEnterEvent* event)
{
    kit::Box::enterEvent(event);
    buttons_->setVisible(true);
    place_children();
}

void PhotoBlockView::leaveEvent(QEvent* event)
{
    kit::Box::leaveEvent(event);
    buttons_->setVisible(in_flight_);
}

void PhotoBlockView::place_children()
{
    const QSize row = buttons_->sizeHint();
    // Anchored to the right edge: a block 400 wide with a row of 180 puts it at x = 400 - 8 - 180
    // = 212. A block narrower than the row gives a negative x, and the row's left end is cut off.
    buttons_->setGeometry(width() - INSET - row.width(), INSET, row.width(), row.height());
    if (words_) {
        // The floor of 0 covers a block narrower than both insets. The chips wrap at this width
        // and the strip grows upwards from the bottom: in a block 300 high, a strip of 44 starts
        // at y = 300 - 8 - 44 = 248.
        const int strip_width = std::max(width() - 2 * INSET, 0);
        const int strip_height = words_->layout()->heightForWidth(strip_width);
        words_->setGeometry(INSET, height() - INSET - strip_height, strip_width, strip_height);
    }
}

} // namespace tesmora::ui::inline_blocks
