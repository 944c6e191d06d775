/*
 * Shows the open photo large, beside a column with its details and words. On each refresh the
 * viewer reads the record again, leaves the screen empty if a step fails, and otherwise hashes
 * what the details show, so that their widgets are made again only when the hash moves. The
 * picture goes its own way: show_photo notes which file is wanted, the next paint looks for it in
 * the image cache, and a miss starts a background decode that ends in another paint. The word
 * input, the hint and the frame are made once and outlive the rebuilt details.
 */
#include "ui/photos/photo_viewer.h"

#include "records/records.h"
#include "store/store.h"
#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/body/body_editor.h"
#include "ui/body/completion_menu.h"
#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/kit/panels.h"
#include "ui/notes/local_time.h"
#include "ui/notes/sip_hash.h"
#include "ui/photos/background_decode.h"
#include "ui/photos/flow_layout.h"
#include "ui/photos/photo_ai_label.h"
#include "ui/process/key_bindings.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace tesmora::ui::photos {

using app::Tesmora;
using theme::PALETTE;

namespace {

constexpr int PICTURE_PADDING = 24;
constexpr int SIDE_WIDTH = 300;

// The note link and the draw button: a row on a card background that lights up under the pointer.
kit::Box* side_button(const char* id, QWidget* parent)
{
    // The box comes back with an empty QHBoxLayout, and rebuild() casts layout() to that type to
    // fill it, so the layout's type must stay the same.
    auto* button = new kit::Box(parent);
    button->setObjectName(QString::fromLatin1(id));
    button->set_background(PALETTE.card_surface());
    button->set_hover_background(PALETTE.hover());
    button->set_radius(8);
    button->set_clickable(true);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    return button;
}

kit::Box* word_chip(const std::string& word, std::size_t index, QWidget* parent, QWidget*& remove)
{
    auto* chip = new kit::Box(parent);
    chip->set_background(PALETTE.control());
    chip->set_radius(999);
    // Fixed both ways, so the chip keeps the size of its text and button instead of being
    // stretched.
    chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(9, 2, 4, 2);
    row->setSpacing(4);
    row->addWidget(kit::text_label(QString::fromStdString("#" + word), 13, PALETTE.orange(), 400, chip), 0,
                   Qt::AlignVCenter);
    auto* button = new kit::Box(chip);
    // The index keeps the names of the buttons apart within one photo.
    button->setObjectName(kit::indexed_id("mot-x", index));
    button->set_names("Retirer ce mot", "Remove this word");
    button->set_radius(9999);
    button->set_hover_background(PALETTE.hover());
    button->set_clickable(true);
    auto* inner = new QHBoxLayout(button);
    inner->setContentsMargins(0, 0, 0, 0);
    inner->addWidget(theme::icon("x", 12, PALETTE.muted_text(), button));
    row->addWidget(button, 0, Qt::AlignVCenter);
    // Handed back through the parameter so that the caller, which knows the photo, can attach the
    // click.
    remove = button;
    return chip;
}

} // namespace

PhotoPicture::PhotoPicture(Tesmora& view, QWidget* parent) : QWidget(parent), view_(view)
{
    setObjectName(QStringLiteral("photo-image"));
    setMinimumWidth(0);
    // Ignored both ways: the picture takes the room the layout gives it and its own size never
    // pushes the window wider.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
}

void PhotoPicture::show_photo(const std::string& id, int64_t modified, const QString& path, QSize full)
{
    // refresh() calls this even when nothing has changed; without the early return each frame
    // would reset sharp_ and ask for a paint. The modification time is compared too, so a photo
    // that was drawn over is fetched again under the same id.
    if (id == id_ && modified == modified_ && path == path_ && full == full_) return;
    id_ = id;
    modified_ = modified;
    path_ = path;
    full_ = full;
    sharp_ = false;
    update();
}

QRectF PhotoPicture::fitted() const
{
    const QRectF area =
        QRectF(rect()).adjusted(PICTURE_PADDING, PICTURE_PADDING, -PICTURE_PADDING, -PICTURE_PADDING);
    // An empty rectangle means there is nothing to draw: the widget is smaller than its padding,
    // or the size of the photo is not known yet.
    if (area.width() <= 0 || area.height() <= 0 || full_.isEmpty()) return {};
    // Small photos are enlarged as well. In a widget of 1048 × 848 the area is 1000 × 800; a 4000
    // × 2000 photo becomes 1000 × 500 with its corner at (24, 174), and a 100 × 50 one gets the
    // same rectangle.
    const QSizeF size = QSizeF(full_).scaled(area.size(), Qt::KeepAspectRatio);
    return {area.center() - QPointF(size.width() / 2, size.height() / 2), size};
}

QSize PhotoPicture::shown_size() const
{
    const QRectF target = fitted();
    const qreal dpr = devicePixelRatioF();
    // Rounded up to whole pixels. This size is also part of the cache key, so paintEvent and
    // decode() must work with the same value. An empty target gives 0 × 0, which decode() turns
    // away.
    return {int(std::ceil(target.width() * dpr)), int(std::ceil(target.height() * dpr))};
}

void PhotoPicture::paintEvent(QPaintEvent*)
{
    const QRectF target = fitted();
    if (target.isEmpty()) return;
    const QSize shown = shown_size();
    // Only a picture stored for this very size counts as sharp; after a resize the lookup misses
    // and the larger or smaller one already held is drawn scaled below.
    auto picture = view_.pictures.image_cache.find(id_, modified_, shown);
    sharp_ = picture != nullptr;
    if (!picture) {
        decode(shown);
        picture = view_.pictures.image_cache.largest(id_, modified_);
    }
    if (!picture || picture->isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, *picture);
}

void PhotoPicture::decode(QSize shown)
{
    // One decode at a time: while the window is being resized the sizes asked for come faster than
    // pictures are read, and only the last one matters.
    if (decoding_ || shown.isEmpty()) return;
    // A failed read ends in update(), and the paint that follows comes back here. Without this
    // memory of the failure the two would chase each other for as long as the file does not read.
    // A new modification time or another size is tried again.
    if (failed_ && *failed_ == std::pair(modified_, shown)) return;
    decoding_ = true;
    // The id, time and size are copied into the callback because show_photo() may have moved on to
    // another photo by then; the result is filed under the photo it was read for, not the one now
    // shown.
    decode_in_background(
        this, path_, shown, [this, id = id_, modified = modified_, shown](QImage picture, const QString&) {
            // Cleared before update(), so that the next paint can start the decode of a size or
            // photo that was turned away in the meantime.
            decoding_ = false;
            if (picture.isNull())
                failed_ = {modified, shown};
            else // the paint that update() asks for finds it there
                (void)view_.pictures.image_cache.put(id, modified, shown, std::move(picture));
            update();
        });
}

PhotoViewer::PhotoViewer(Tesmora& view, QWidget* parent) : Screen(view, parent)
{
    // The view's word input and body editor are both used in here, so they must exist before the
    // viewer is made.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* overlay = new kit::Box(this);
    overlay->setObjectName(QStringLiteral("visionneuse"));
    overlay->set_background(QColor::fromHslF(0.0f, 0.0f, 0.0f, 0.94f));
    overlay_ = overlay;
    outer->addWidget(overlay_);
    auto* row = new QHBoxLayout(overlay_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    picture_ = new PhotoPicture(view, overlay_);
    // The picture has the stretch and the column a fixed width, so a wider window enlarges the
    // picture alone.
    row->addWidget(picture_, 1);

    auto* side = new kit::Box(overlay_);
    side->setObjectName(QStringLiteral("photo-cote"));
    side->set_background(PALETTE.column_surface());
    side->setFixedWidth(SIDE_WIDTH);
    side_layout_ = new QVBoxLayout(side);
    side_layout_->setContentsMargins(18, 18, 18, 18);
    side_layout_->setSpacing(14);

    // The word input is one of the view's own inputs, made once; the viewer only frames it.
    kit::Box* input_box = kit::panel_box(side);
    QLineEdit* input = view.inputs.photo_word_input;
    kit::adopt_input(input, input_box);
    input_box->layout()->addWidget(input);
    side_layout_->addWidget(input_box);

    // Nothing is typed into the window hidden under the viewer; Escape closes it.
    auto* hold = new process::KeyboardHold(overlay_, input, [weak = app::WeakView(&view)]() {
        app::update_view(weak, [](Tesmora& t) { t.on_close_photo(); });
    });
    hold->hide_while_held(body::as_body(view.inputs.body_editor).completion_menu()->completer()->popup());

    hint_ = kit::text_label(QString(), 12, PALETTE.muted_text(), 400, side);
    hint_->setWordWrap(true);
    side_layout_->addWidget(hint_);
    // From top to bottom the column holds the input, the hint and this stretch; rebuild() puts the
    // details above them at index 0.
    side_layout_->addStretch(1);
    row->addWidget(side);
}

bool PhotoViewer::showing() const
{
    // isHidden() tells whether the overlay itself was hidden, whatever its parents do; isVisible()
    // would also turn false when a parent is hidden.
    return !overlay_->isHidden();
}

void PhotoViewer::show_nothing()
{
    overlay_->hide();
    // Nothing drawn: the screen beneath takes the pointer.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Forgetting the key makes the next photo shown build its details again, even if it is the
    // same one.
    shown_key_ = 0;
}

void PhotoViewer::refresh()
{
    Tesmora& v = view();
    if (!v.shown.open_photo_id) return show_nothing();
    auto info = v.store.get_image(*v.shown.open_photo_id);
    // Two tests before the value is used: that the store answered, and that the answer holds a
    // record.
    if (!info || !*info) return show_nothing();
    const records::ImageInfo& image = **info;
    auto path = v.store.image_path(image.id);
    if (!path) return show_nothing();
    const QString file = QString::fromStdString(path->string());
    // The header is read once per id and modification time, and both are kept only after a good
    // read. A photo drawn over has a new time, so its proportions are looked up again.
    if (!header_of_ || *header_of_ != std::pair(image.id, image.modified)) {
        // The header alone says whether there is a picture to show, and its proportions. A file
        // that does not read is tried again at the next frame: it may come back (a sync, a restore).
        QImageReader reader(file);
        const QSize size = reader.canRead() ? reader.size() : QSize();
        if (!size.isValid() || size.isEmpty()) return show_nothing();
        header_of_ = {image.id, image.modified};
        header_size_ = size;
    }

    const records::ListedNote* found = v.lists().listed(image.note_id);
    // Running requests are listed by a text key, "photo:" and then the id.
    const bool in_flight = v.ai.ai_in_flight.contains(fmt::format("photo:{}", image.id));

    // What the details show goes into the hash, and anything new that rebuild() draws must be
    // added here or a change to it will not appear. Rebuilding on every frame instead would take
    // buttons away between a press and its release.
    notes::SipHasher13 hasher;
    hasher.write(image.id);
    hasher.write_u64_le(uint64_t(image.modified));
    hasher.write_u64_le(uint64_t(image.created));
    hasher.write_u64_le(image.words.size());
    for (const auto& word : image.words) {
        hasher.write(word);
        // The byte 0xFF does not occur in UTF-8 text, so it marks where a word ends: "ab", "c" and
        // "a", "bc" give different input.
        hasher.write_u8(0xFF);
    }
    if (found) {
        hasher.write(found->id);
        hasher.write(found->title);
    }
    hasher.write_u8(found ? 1 : 0);
    hasher.write_u8(in_flight ? 1 : 0);
    hasher.write_u8(theme::is_english() ? 1 : 0);
    const uint64_t key = hasher.finish() | 1; // never 0, the key of nothing shown
    if (key != shown_key_) {
        shown_key_ = key;
        rebuild(image, found, in_flight);
    }
    // These two texts belong to widgets that are made once, so they are set here to follow the
    // language.
    v.inputs.photo_word_input->setPlaceholderText(theme::qtr("Ajouter un mot…", "Add a word…"));
    hint_->setText(theme::qtr("Entrée pour ajouter. Ces mots se cherchent dans Photos.",
                              "Enter to add. Search Photos for these words."));
    picture_->show_photo(image.id, image.modified, file, header_size_);
    // Undoes what show_nothing() set; otherwise clicks would go through the photo to the screen
    // beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
    overlay_->show();
}

void PhotoViewer::rebuild(const records::ImageInfo& image, const records::ListedNote* note, bool in_flight)
{
    Tesmora& v = view();
    if (details_) {
        // A click on one of the old buttons may be what asked for this frame.
        details_->hide();
        // Deleted later, not now, for that same reason. Being hidden, the old widget takes no room
        // in the column while it waits beside the new one.
        details_->deleteLater();
    }
    details_ = new QWidget(side_layout_->parentWidget());
    auto* column = new QVBoxLayout(details_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(0);
    QLabel* date =
        kit::text_label(QString::fromStdString(notes::format_local(image.created, "%Y-%m-%d %H:%M")), 12,
                        PALETTE.muted_text(), 400, details_);
    date->setObjectName(QStringLiteral("photo-date"));
    header->addWidget(date, 1, Qt::AlignVCenter);
    auto* close = new kit::Box(details_);
    close->setObjectName(QStringLiteral("photo-fermer"));
    close->set_names("Fermer", "Close");
    close->set_radius(6);
    close->set_hover_background(PALETTE.hover());
    close->set_clickable(true);
    auto* close_layout = new QHBoxLayout(close);
    close_layout->setContentsMargins(5, 5, 5, 5);
    close_layout->addWidget(theme::icon("x", 18, PALETTE.muted_text(), close));
    app::on_click(close, v, [](Tesmora& t) { t.on_close_photo(); });
    header->addWidget(close, 0, Qt::AlignVCenter);
    column->addLayout(header);

    // No link is made when the note is not among the listed ones.
    if (note) {
        kit::Box* link = side_button("photo-note", details_);
        auto* row = static_cast<QHBoxLayout*>(link->layout());
        row->addWidget(theme::icon("notebook", 15, PALETTE.accent(), link), 0, Qt::AlignVCenter);
        auto* title =
            new kit::ElidedLabel(QString::fromStdString(note->title), 14, PALETTE.text(), 400, link);
        row->addWidget(title, 1, Qt::AlignVCenter);
        row->addWidget(theme::icon("arrow-right", 14, PALETTE.muted_text(), link), 0, Qt::AlignVCenter);
        // The id is copied: note is a pointer into the view's lists and is used only while this
        // method runs, whereas the click comes later.
        app::on_click(link, v, [id = note->id](Tesmora& t) { t.on_open_photo_note(id); });
        column->addWidget(link);
    }

    kit::Box* draw = side_button("photo-gribouiller", details_);
    auto* draw_row = static_cast<QHBoxLayout*>(draw->layout());
    draw_row->addWidget(theme::icon("pencil", 15, PALETTE.secondary_text(), draw), 0, Qt::AlignVCenter);
    draw_row->addWidget(kit::text_label(theme::qtr("Gribouiller dessus", "Scribble on it"), 14,
                                        PALETTE.secondary_text(), 400, draw),
                        1, Qt::AlignVCenter);
    app::on_click(draw, v, [id = image.id](Tesmora& t) { t.on_scribble_image(id); });
    column->addWidget(draw);

    auto* words_header = new QHBoxLayout;
    words_header->setContentsMargins(0, 6, 0, 0);
    // The label gives way to the pill: it wraps rather than push the pill out of the column.
    QLabel* words_label = kit::text_label(theme::qtr("MOTS POUR LA RETROUVER", "WORDS TO FIND IT"), 12,
                                          PALETTE.muted_text(), 600, details_);
    words_label->setWordWrap(true);
    words_header->addWidget(words_label, 1, Qt::AlignVCenter);
    words_header->addWidget(photo_ai_label(
                                QStringLiteral("photo-ia"), in_flight,
                                [weak = app::WeakView(&v), id = image.id]() {
                                    app::update_view(weak, [&id](Tesmora& t) { t.ask_photo_words(id); });
                                },
                                details_),
                            0, Qt::AlignVCenter);
    column->addLayout(words_header);

    auto* chips = new QWidget(details_);
    chips->setObjectName(QStringLiteral("photo-mots"));
    auto* flow = new FlowLayout(chips, 6);
    // The click carries the word itself and not its index, so it still names the right word if the
    // list has shifted since the chip was made.
    for (std::size_t i = 0; i < image.words.size(); ++i) {
        QWidget* remove = nullptr;
        flow->addWidget(word_chip(image.words[i], i, chips, remove));
        app::on_click(static_cast<kit::Box*>(remove), v, [id = image.id, word = image.words[i]](Tesmora& t) {
            t.on_remove_photo_word(id, word);
        });
    }
    column->addWidget(chips);

    // Index 0 keeps the details above the input, the hint and the stretch.
    side_layout_->insertWidget(0, details_);
}

} // namespace tesmora::ui::photos
