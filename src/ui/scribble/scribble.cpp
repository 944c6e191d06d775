/*
 * Lets the user draw strokes over a photo and hands the resulting list to whoever listens to
 * `emitted`; nothing is written to the store here. Mouse events reach the drawing area, which
 * passes them on in the view's coordinates; the view turns them into canvas points, grows
 * `current_`, and moves it to `strokes_` on release. Since strokes are kept in canvas units, a
 * resize changes the scale they are painted at and not their data. The toolbar sets the colour,
 * tool and width that the next stroke takes at its press. The picture is decoded in the background
 * at the size the area needs, and again when the area outgrows it.
 */
#include "ui/scribble/scribble.h"

#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/photos/background_decode.h"
#include "ui/scribble/scribble_geometry.h"
#include "ui/scribble/scribble_toolbar.h"
#include "ui/scribble/stroke_painting.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

namespace tesmora::ui::scribble {

using theme::PALETTE;

// The drawing area: the picture fitted in its middle, the committed strokes over it and the stroke
// being drawn on top. The committed strokes are kept drawn in a layer of the picture box's size,
// so that a frame while drawing paints one stroke, not every stroke of the photo again; the layer
// is redrawn only when strokes go away or the box changes size.
class DrawingArea : public QWidget
{
public:
    explicit DrawingArea(Scribble& view) : QWidget(&view), view_(view)
    {
        setObjectName(QStringLiteral("zone-dessin"));
        setCursor(Qt::CrossCursor);
        // Moves are reported with no button held too, which lets on_mouse_move end a stroke whose
        // release did not arrive.
        setMouseTracking(true);
        setMinimumSize(1, 1);
    }

    // Strokes were removed or replaced: the layer is drawn again at the next frame.
    void forget_layer() { layer_count_ = 0, layer_valid_ = false; }

    // The part of the area that the stroke being drawn covers between its last two points.
    void update_current_tail()
    {
        const auto& current = view_.current_;
        // A single point has no segment to bound, so the whole area is repainted.
        if (!current || current->points.size() < 2) return update();
        const QRectF box = picture_box(size(), view_.canvas_size_);
        const float s = fit_scale(size(), view_.canvas_size_);
        const auto& a = current->points[current->points.size() - 2];
        const auto& b = current->points.back();
        // Half the width on screen, taken as at least one pixel, plus two pixels to spare: a width
        // of 6 at scale 0.5 gives 3 / 2 + 2 = 3.5 on each side.
        const qreal reach = std::max(double(current->width) * s, 1.0) / 2 + 2;
        // Normalized because the newer point may lie left of or above the older one, which would
        // make the size negative; the reach then gives a flat segment some height.
        const QRectF tail = QRectF(QPointF(a.first, a.second) * s, QPointF(b.first, b.second) * s)
                                .normalized()
                                .translated(box.topLeft())
                                .adjusted(-reach, -reach, reach, reach);
        update(tail.toAlignedRect());
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRectF box = picture_box(size(), view_.canvas_size_);
        const float s = fit_scale(size(), view_.canvas_size_);
        if (!view_.picture_.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(box, view_.picture_);
        }
        // Brought up to date before it is drawn, so a stroke just released shows in the same frame
        // in which `current_` no longer paints it.
        refresh_layer(box.size(), s);
        if (!layer_.isNull()) painter.drawPixmap(box.topLeft(), layer_);
        if (view_.current_) paint_stroke(painter, *view_.current_, s, box.topLeft());
    }

    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        // A larger area may need a sharper picture. The constructor asks for none, so the first
        // resize is also what starts the first decode.
        view_.want_picture();
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
        // Given in the view's coordinates, because to_canvas takes the area's corner off again.
        view_.on_mouse_down(mapTo(&view_, event->position()));
        event->accept();
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        view_.on_mouse_move(mapTo(&view_, event->position()), event->buttons());
        event->accept();
    }

    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
        view_.on_mouse_up();
        event->accept();
    }

private:
    // Paints only the strokes the layer lacks: with 4 in it and 5 committed, the loop runs once.
    // An invalid layer starts again from transparent and takes them all.
    void refresh_layer(QSizeF box, float scale)
    {
        const qreal dpr = devicePixelRatioF();
        // Device pixels, rounded up so the box's edge is not cut, and at least one so the pixmap
        // is not null: a box 300.5 wide at a ratio of 2 gives 601.
        const QSize pixels(std::max(1, int(std::ceil(box.width() * dpr))),
                           std::max(1, int(std::ceil(box.height() * dpr))));
        const auto& strokes = view_.strokes_;
        // The count alone does not reveal every change: an undo followed by a new stroke before
        // the next frame leaves it equal, so whoever removes strokes must also call forget_layer.
        if (layer_.size() != pixels || layer_.devicePixelRatio() != dpr || layer_count_ > strokes.size()) {
            layer_valid_ = false;
        }
        if (!layer_valid_) {
            layer_ = QPixmap(pixels);
            // With the ratio set, the painter below works in logical pixels, and strokes take the
            // same scale as in paintEvent.
            layer_.setDevicePixelRatio(dpr);
            layer_.fill(Qt::transparent);
            layer_count_ = 0;
            layer_valid_ = true;
        }
        if (layer_count_ == strokes.size()) return;
        QPainter painter(&layer_);
        for (std::size_t i = layer_count_; i < strokes.size(); ++i)
            paint_stroke(painter, strokes[i], scale, QPointF());
        layer_count_ = strokes.size();
    }

    Scribble& view_;
    QPixmap layer_;
    // How many strokes from the front of the view's list are already in the layer.
    std::size_t layer_count_ = 0;
    bool layer_valid_ = false;
};

// Asks the reader for the size without decoding the picture here. `missing` is written only on
// failure, so the caller sets it beforehand; it becomes true when the file is not found or its
// device fails, and false for content that cannot be read as a picture.
Result<QSize> Scribble::picture_size(const QString& path, bool* missing)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (reader.canRead() && size.isValid() && size.width() > 0 && size.height() > 0) return size;
    if (missing) {
        *missing =
            reader.error() == QImageReader::FileNotFoundError || reader.error() == QImageReader::DeviceError;
    }
    return fail(reader.errorString().toStdString());
}

// The opening strokes are copied to saved_strokes_, which unsaved() compares against, and then
// moved into strokes_. Members are initialised in the order of their declaration, so
// saved_strokes_ must stay declared before strokes_, or it would copy an emptied list.
Scribble::Scribble(std::string image_id, QString path, QSize canvas, std::vector<records::Stroke> strokes,
                   QWidget* parent)
    : QWidget(parent), image_id_(std::move(image_id)), path_(std::move(path)), saved_strokes_(strokes),
      strokes_(std::move(strokes)), canvas_size_(canvas), color_(SCRIBBLE_SWATCHES[0])
{
    setObjectName(QStringLiteral("dessin"));
    // The view holds the keyboard while it is open (its root view gives it the focus).
    setFocusPolicy(Qt::StrongFocus);
    auto* column = new QVBoxLayout(this);
    // place_message and resizeEvent count on this margin of 24 in their own arithmetic; change
    // them together.
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    column->addWidget(build_toolbar());
    area_ = new DrawingArea(*this);
    column->addWidget(area_, 1);

    // Kept out of the column layout and placed by hand, so that showing it does not shrink the
    // drawing area.
    message_ = new kit::Box(this);
    message_->setObjectName(QStringLiteral("dessin-message"));
    message_->set_background(PALETTE.control());
    message_->set_radius(6);
    message_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* message_layout = new QHBoxLayout(message_);
    message_layout->setContentsMargins(10, 2, 10, 2);
    message_text_ = kit::text_label(QString(), 13, PALETTE.text(), 400, message_);
    message_layout->addWidget(message_text_);
    message_->hide();
    // Needs the buttons that build_toolbar stored, and marks the starting colour, tool and width.
    refresh_tools();
}

QWidget* Scribble::build_toolbar()
{
    auto* bar = new kit::Box(this);
    bar->setObjectName(QStringLiteral("outils-dessin"));
    bar->set_background(PALETTE.darkest_surface());
    bar->set_radius(12);
    auto* grid = new QGridLayout(bar);
    grid->setContentsMargins(14, 10, 14, 10);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);

    // Two groups: the colours and tools on the left, the undo, clear, close and done buttons on the
    // right; a window too narrow for one row puts the second group under the first.
    tools_left_ = new QWidget(bar);
    auto* left = new QHBoxLayout(tools_left_);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(10);
    tools_right_ = new QWidget(bar);
    auto* right = new QHBoxLayout(tools_right_);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(10);

    auto* swatch_row = new QHBoxLayout;
    swatch_row->setSpacing(6);
    for (std::size_t i = 0; i < SCRIBBLE_SWATCHES.size(); ++i) {
        auto* swatch = new Swatch(SCRIBBLE_SWATCHES[i], tools_left_);
        swatch->setObjectName(kit::indexed_id("couleur", i));
        connect(swatch, &kit::Box::clicked, this,
                [this, color = SCRIBBLE_SWATCHES[i]]() { set_color(color); });
        swatch_row->addWidget(swatch);
        swatches_[i] = swatch;
    }
    left->addLayout(swatch_row);

    // The button's parent is the group its row is laid out in. The pointer returned is kept for
    // the buttons that show a selected state; the others need just their connection.
    auto tool = [&](QHBoxLayout* row, std::string_view id, std::string_view icon_name,
                    const std::optional<QString>& label, void (Scribble::*action)()) {
        ToolButton* button = scribble_tool_button(id, icon_name, label, false, row->parentWidget());
        connect(button, &kit::Box::clicked, this, [this, action]() { (this->*action)(); });
        row->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    pen_ = tool(left, "stylo", "pen", theme::qtr("Stylo", "Pen"), &Scribble::use_pen);
    highlighter_button_ = tool(left, "surligneur", "highlighter", theme::qtr("Surligneur", "Highlighter"),
                               &Scribble::use_highlighter);
    // The three widths have an icon and no label, so they are given names in both languages.
    thin_ = tool(left, "fin", "minus", std::nullopt, &Scribble::set_width_thin);
    thin_->set_names("Trait fin", "Thin line");
    medium_ = tool(left, "moyen", "equal", std::nullopt, &Scribble::set_width_medium);
    medium_->set_names("Trait moyen", "Medium line");
    thick_ = tool(left, "epais", "menu", std::nullopt, &Scribble::set_width_thick);
    thick_->set_names("Trait épais", "Thick line");
    tool(right, "annuler-trait", "undo-2", theme::qtr("Annuler", "Undo"), &Scribble::undo);
    tool(right, "effacer", "eraser", theme::qtr("Tout effacer", "Clear"), &Scribble::clear);
    tool(right, "fermer", "x", theme::qtr("Fermer", "Close"), &Scribble::close);

    auto* done_button = new kit::Box(tools_right_);
    done_button->setObjectName(QStringLiteral("termine"));
    done_button->set_background(PALETTE.accent());
    done_button->set_radius(8);
    done_button->set_clickable(true);
    done_button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* done_row = new QHBoxLayout(done_button);
    done_row->setContentsMargins(14, 6, 14, 6);
    done_row->setSpacing(6);
    done_row->addWidget(theme::icon("check", 16, PALETTE.text(), done_button), 0, Qt::AlignVCenter);
    done_label_ = kit::text_label(theme::qtr("Terminé", "Done"), 13, PALETTE.text(), 400, done_button);
    done_row->addWidget(done_label_, 0, Qt::AlignVCenter);
    connect(done_button, &kit::Box::clicked, this, [this]() { done(); });
    right->addWidget(done_button, 0, Qt::AlignVCenter);

    toolbar_ = bar;
    // The grid is still empty here, so arrange_toolbar does its work whatever toolbar_one_row_
    // holds.
    arrange_toolbar(true);
    return bar;
}

// Puts the second group beside the first or under it. Nothing is done when the arrangement stays
// the same, which is the common case while a window is being resized.
void Scribble::arrange_toolbar(bool one_row)
{
    auto* grid = static_cast<QGridLayout*>(toolbar_->layout());
    if (grid->count() > 0 && one_row == toolbar_one_row_) return;
    toolbar_one_row_ = one_row;
    // Both groups leave the grid before they are added again, so that neither keeps an entry in
    // its former cell.
    grid->removeWidget(tools_left_);
    grid->removeWidget(tools_right_);
    // In one row the empty column 1 takes the spare width and pushes the second group to the right
    // edge; in two rows it must not stretch.
    grid->setColumnStretch(1, one_row ? 1 : 0);
    grid->addWidget(tools_left_, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    if (one_row)
        grid->addWidget(tools_right_, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
    else
        grid->addWidget(tools_right_, 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

// Derives every selected state from the current colour, tool and width, so each setter changes its
// value and then calls this.
void Scribble::refresh_tools()
{
    for (Swatch* swatch : swatches_)
        swatch->set_selected(swatch->color() == color_);
    pen_->set_selected(!highlighter_);
    highlighter_button_->set_selected(highlighter_);
    // The bands leave no gap and do not overlap: the setters' 3, 6 and 12 select thin, medium and
    // thick in turn.
    thin_->set_selected(width_ <= 3);
    medium_->set_selected(width_ > 3 && width_ < 10);
    thick_->set_selected(width_ >= 10);
}

// The drawing area's place in the view's coordinates, the same ones the mouse handlers receive.
QRectF Scribble::bounds() const
{
    return QRectF(area_->geometry());
}

void Scribble::set_color(uint32_t color)
{
    color_ = color;
    refresh_tools();
}

void Scribble::use_pen()
{
    highlighter_ = false;
    refresh_tools();
}

void Scribble::use_highlighter()
{
    highlighter_ = true;
    refresh_tools();
}

void Scribble::set_width_thin()
{
    width_ = 3.0f;
    refresh_tools();
}

void Scribble::set_width_medium()
{
    width_ = 6.0f;
    refresh_tools();
}

void Scribble::set_width_thick()
{
    width_ = 12.0f;
    refresh_tools();
}

void Scribble::undo()
{
    if (strokes_.empty()) return;
    strokes_.pop_back();
    strokes_changed();
}

void Scribble::clear()
{
    if (strokes_.empty()) return;
    strokes_.clear();
    strokes_changed();
}

void Scribble::strokes_changed()
{
    area_->forget_layer();
    area_->update();
}

void Scribble::close()
{
    // No list at all, which a receiver can tell from the empty list that done() sends after
    // everything was cleared.
    Q_EMIT emitted(std::nullopt);
}

void Scribble::done()
{
    // Keeps a second click from sending the strokes again during a save. Sending them does not
    // lock the view: saving_ changes in set_saving, which the receiver has to call.
    if (saving_) return;
    Q_EMIT emitted(strokes_);
}

// Compares the strokes with those the view opened with, so drawing one and undoing it counts as no
// change. A stroke still under the mouse or a save under way counts as unsaved.
bool Scribble::unsaved() const
{
    const auto same = [](const records::Stroke& a, const records::Stroke& b) {
        return a.color == b.color && a.width == b.width && a.highlighter == b.highlighter &&
               a.points == b.points;
    };
    // Given both ends of each list, std::equal also reports lists of different lengths as
    // different.
    return saving_ || current_ ||
           !std::equal(strokes_.begin(), strokes_.end(), saved_strokes_.begin(), saved_strokes_.end(), same);
}

// Leaves the view open when something would be lost; the user then has to choose Close or Done.
void Scribble::escape()
{
    if (!unsaved()) close();
}

QPointF Scribble::to_canvas(QPointF position) const
{
    const QRectF area = bounds();
    // The namespace is needed: inside the class the plain name finds this method, not the free
    // function.
    return scribble::to_canvas(position - area.topLeft(), area.size(), canvas_size_);
}

void Scribble::on_mouse_down(QPointF position)
{
    if (saving_) return;
    const QPointF p = to_canvas(position);
    // The scale at the press fixes the stroke's width in canvas units, so after a resize the line
    // keeps its proportion to the picture.
    const float s = fit_scale(bounds().size(), canvas_size_);
    records::Stroke stroke;
    stroke.color = color_;
    stroke.highlighter = highlighter_;
    stroke.width = stroke_width(width_, highlighter_, s);
    // The press itself is the first point, so a click without a move still commits a stroke of one
    // point.
    stroke.points.emplace_back(float(p.x()), float(p.y()));
    current_ = std::move(stroke);
    area_->update();
}

void Scribble::on_mouse_move(QPointF position, Qt::MouseButtons buttons)
{
    if (!current_) return;
    if (buttons & Qt::LeftButton) {
        const QPointF p = to_canvas(position);
        current_->points.emplace_back(float(p.x()), float(p.y()));
        area_->update_current_tail();
        return;
    }
    // The left button is no longer held although a stroke is open: its release was missed. The
    // stroke ends at its last point, and this position is not added.
    on_mouse_up();
}

// Commits the stroke by adding it at the end of the list, where the layer picks it up without
// redrawing the others. Without an open stroke, as after a press ignored during a save, nothing
// happens.
void Scribble::on_mouse_up()
{
    if (!current_) return;
    strokes_.push_back(std::move(*current_));
    // Moving from the optional's value leaves it engaged; without the reset, later moves would go
    // on adding points.
    current_.reset();
    area_->update();
}

void Scribble::set_saving(bool saving)
{
    if (saving == saving_) return;
    saving_ = saving;
    // Disabled widgets get no mouse input, so neither the tools nor the drawing can change the
    // strokes while they are being saved.
    toolbar_->setEnabled(!saving);
    area_->setEnabled(!saving);
    area_->setCursor(saving ? Qt::BusyCursor : Qt::CrossCursor);
    done_label_->setText(saving ? theme::qtr("Enregistrement…", "Saving…") : theme::qtr("Terminé", "Done"));
}

void Scribble::show_message(const std::optional<QString>& message)
{
    if (!message) {
        message_->hide();
        return;
    }
    if (message_text_->text() != *message) message_text_->setText(*message);
    // The size must follow the new text before place_message centres the box by it.
    message_->adjustSize();
    place_message();
    message_->show();
    // The box may overlap its siblings, so it goes on top of them.
    message_->raise();
}

void Scribble::place_message()
{
    // In the margin under the drawing area, centred, where it hides no part of the picture.
    const QSize size = message_->sizeHint();
    // In a view 840 high, a message 20 high starts at 840 - 24 + 2 = 818, with 2 pixels free above
    // and below it in the margin.
    message_->setGeometry((QWidget::width() - size.width()) / 2, height() - 24 + (24 - size.height()) / 2,
                          size.width(), size.height());
}

// Starts a decode when the picture held is too small for the area. One runs at a time, marked by a
// valid decoding_, and a failure ends all further tries.
void Scribble::want_picture()
{
    if (decode_failed_ || decoding_.isValid()) return;
    const QRectF box = picture_box(area_->size(), canvas_size_);
    const qreal dpr = devicePixelRatioF();
    const QSize wanted(int(std::ceil(box.width() * dpr)), int(std::ceil(box.height() * dpr)));
    if (wanted.isEmpty()) return;
    // At the canvas's own size there is no more detail to gain. Without this test, an 800 x 600
    // photo in a 1600 x 1200 box would be decoded over and over if each decode came back at 800 x
    // 600.
    const bool whole = picture_.size() == canvas_size_.toSize();
    if (!picture_.isNull() &&
        (whole || (picture_.width() >= wanted.width() && picture_.height() >= wanted.height())))
        return;
    decoding_ = wanted;
    photos::decode_in_background(this, path_, wanted, [this](QImage picture, const QString& error) {
        // Cleared first, or the want_picture call at the end would return at once.
        decoding_ = QSize();
        if (picture.isNull()) {
            // Keeps later resizes from decoding the same file again and repeating the signal.
            decode_failed_ = true;
            Q_EMIT picture_failed(error);
            return;
        }
        picture_ = std::move(picture);
        area_->update();
        want_picture(); // the area may have grown meanwhile
    });
}

void Scribble::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor veil = PALETTE.black();
    // Slightly translucent, so what lies beneath the view still shows faintly around the picture.
    veil.setAlphaF(0.92f);
    painter.fillRect(rect(), veil);
}

void Scribble::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QMargins margins = toolbar_->layout()->contentsMargins();
    // QWidget::width(): the view's own width() is the width of the next stroke.
    const int room = QWidget::width() - 48 - margins.left() - margins.right();
    // The 48 above is the column's margin on both sides, and 10 is the gap between the groups.
    // Groups of 500 and 300 need 810: a view 1320 wide leaves 1320 - 48 - 28 = 1244 and keeps one
    // row, while one 880 wide leaves 804 and takes two.
    arrange_toolbar(tools_left_->sizeHint().width() + 10 + tools_right_->sizeHint().width() <= room);
    if (message_->isVisible()) place_message();
}

} // namespace tesmora::ui::scribble
