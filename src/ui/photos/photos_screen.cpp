/*
 * Lays out the photos under one heading per day, filtered by the search input. A refresh passes
 * two gates before it touches the cells: first the inputs of the list are compared with the last
 * ones, then a hash of the resulting items, and only a difference in both leads to rebuild(). That
 * method replaces the whole content of the scroll area and keeps the scroll offset. A click on a
 * cell leaves the screen as the photo_opened signal with the photo's id.
 */
#include "ui/photos/photos_screen.h"

#include "store/store.h"
#include "ui/app/tesmora.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/kit/panels.h"
#include "ui/kit/scrolling.h"
#include "ui/lists/counts.h"
#include "ui/lists/orderings.h"
#include "ui/notes/sip_hash.h"
#include "ui/photos/flow_layout.h"
#include "ui/photos/photo_cell.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"
#include "ui/timeline/timeline_rows.h"

#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <cmath>
#include <optional>

namespace tesmora::ui::photos {

using app::Tesmora;
using theme::PALETTE;

namespace {

// Whether the displayed file of the photo can be decoded, from its header alone; its size is
// looked up once and kept, 4 × 3 when the header gives none.
bool picture_header(Tesmora& view, const records::ImageInfo& image, std::pair<uint32_t, uint32_t>& size)
{
    auto path = view.store.image_path(image.id);
    if (!path) return false;
    QImageReader reader(QString::fromStdString(path->string()));
    // The file is checked before the kept size is looked up, so a photo whose size is known but
    // whose file no longer reads gets no cell.
    if (!reader.canRead()) return false;
    if (auto known = view.pictures.image_sizes.find(image.id); known != view.pictures.image_sizes.end()) {
        size = known->second;
        return true;
    }
    const QSize read = reader.size();
    // The 4 × 3 fallback gives a cell of 190 × 4 / 3, about 253 px wide.
    size = (read.isValid() && read.width() > 0 && read.height() > 0)
               ? std::pair<uint32_t, uint32_t>{uint32_t(read.width()), uint32_t(read.height())}
               : std::pair<uint32_t, uint32_t>{4, 3};
    view.pictures.image_sizes.emplace(image.id, size);
    return true;
}

} // namespace

PhotosScreen::PhotosScreen(Tesmora& view, QWidget* parent) : Screen(view, parent)
{
    setObjectName(QStringLiteral("ecran-photos"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QWidget(this);
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(28, 22, 28, 6);
    header_layout->setSpacing(16);
    QLabel* title = kit::text_label(QStringLiteral("Photos"), 24, PALETTE.text(), 700, header);
    title->setObjectName(QStringLiteral("titre-photos"));
    header_layout->addWidget(title, 0, Qt::AlignVCenter);
    count_ = kit::text_label(QString(), 13, PALETTE.muted_text(), 400, header);
    count_->setObjectName(QStringLiteral("compte-photos"));
    header_layout->addWidget(count_, 0, Qt::AlignVCenter);
    header_layout->addStretch(1);

    // 280 px wide where the screen has the room; in a narrower window it gives way, so that the
    // window never widens for it.
    kit::Box* search = kit::panel_box(header);
    search->setMaximumWidth(280);
    search->setSizePolicy(QSizePolicy::Expanding, search->sizePolicy().verticalPolicy());
    // Relies on panel_box() giving its box a QHBoxLayout.
    auto* search_layout = static_cast<QHBoxLayout*>(search->layout());
    search_layout->setSpacing(6);
    search_layout->addWidget(theme::icon("search", 14, PALETTE.muted_text(), search), 0, Qt::AlignVCenter);
    QLineEdit* input = view.inputs.photo_search_input;
    kit::adopt_input(input, search);
    search_layout->addWidget(input, 1);
    // The empty stretch before it has weight 1 and the search box 2, so the box takes the larger
    // part of the free width until it reaches its maximum.
    header_layout->addWidget(search, 2, Qt::AlignVCenter);
    column->addWidget(header);

    grid_ = kit::column_scroll_area(this);
    grid_->setObjectName(QStringLiteral("photos"));
    // Lets the grid shrink and scroll instead of holding the window to a minimum height.
    grid_->setMinimumHeight(0);
    column->addWidget(grid_, 1);
}

void PhotosScreen::refresh()
{
    Tesmora& v = view();
    v.inputs.photo_search_input->setPlaceholderText(
        theme::qtr("Chercher (mots, note…)", "Search (words, note…)"));
    kit::name_control(*v.inputs.photo_search_input,
                      theme::qtr("Chercher dans les photos", "Search the photos"));
    const std::string query = lists::photo_query(v.inputs.photo_search_input->text().toStdString());
    // The items are worked out again only when the lists, the query, the language or the day moved.
    const auto inputs = std::make_tuple(v.lists().generation(), query, theme::is_english(),
                                        timeline::local_day(records::now_millis()));
    // built_ stays false until the first rebuild, so the first refresh goes through whatever
    // shown_inputs_ starts with. The day is among the inputs because the headings are relative to
    // today.
    if (built_ && inputs == shown_inputs_) return;
    shown_inputs_ = inputs;
    std::vector<lists::PhotoItem> items = lists::photo_items(
        v.lists().images_by_note(), v.lists().notes(), query,
        [&v](std::string_view asked_query, std::span<const records::ListedNote* const> asked) {
            return v.lists().notes_holding(asked_query, asked);
        });
    // rebuild() opens a heading each time the day differs from that of the item before, so photos
    // of one day must stand next to each other after this sort.
    lists::sort_photo_items(items);

    // Set before the second gate, so the count follows the items even when the cells stay as they
    // are.
    count_->setText(QString::fromStdString(fmt::format("{} photo(s)", items.size())));

    // What the cells show: the photos and their texts, the language and today's date.
    notes::SipHasher13 hasher;
    hasher.write_u64_le(items.size());
    for (const auto& item : items) {
        hasher.write(item.image.id);
        // Marks the end of the id, as the one below does for the title, so that two texts side by
        // side cannot be read as another pair.
        hasher.write_u8(0xFF);
        hasher.write_u64_le(uint64_t(item.image.modified));
        hasher.write_u64_le(uint64_t(item.image.created));
        hasher.write(item.title);
        hasher.write_u8(0xFF);
    }
    hasher.write_u8(theme::is_english() ? 1 : 0);
    hasher.write_u64_le(uint64_t(timeline::local_day(records::now_millis())));
    const uint64_t key = hasher.finish();
    // The key may take any value, 0 included, so built_ and not a reserved key tells whether
    // something has been shown.
    if (built_ && key == shown_key_) return;
    shown_key_ = key;
    built_ = true;
    rebuild(items);
}

void PhotosScreen::rebuild(const std::vector<lists::PhotoItem>& items)
{
    Tesmora& v = view();
    // Read before the content is replaced, and put back at the end.
    const int scroll = grid_->verticalScrollBar()->value();
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(28, 0, 28, 24);
    layout->setSpacing(6);

    cells_ = 0;
    QWidget* day_row = nullptr;
    FlowLayout* day_flow = nullptr;
    std::optional<int64_t> previous_day;
    // Ends the current day: a row with cells goes into the layout, and one whose photos all failed
    // to read is deleted. Clearing day_row afterwards makes a second call harmless.
    auto close_row = [&]() {
        if (day_row && day_flow->count() > 0)
            layout->addWidget(day_row);
        else
            delete day_row;
        day_row = nullptr;
    };
    for (std::size_t i = 0; i < items.size(); ++i) {
        const lists::PhotoItem& item = items[i];
        const int64_t day = timeline::local_day(item.image.created);
        // The empty optional differs from every day, so the first item opens a heading. For the
        // days 10, 10, 9 the third item closes the row of two cells before the heading of 9 is
        // added, which keeps each row under its own heading.
        if (previous_day != day) {
            close_row();
            QLabel* heading =
                kit::text_label(QString::fromStdString(lists::relative_day_label(timeline::day_date(day))),
                                15, PALETTE.text(), 600, content);
            heading->setContentsMargins(0, 18, 0, 6);
            layout->addWidget(heading);
            day_row = new QWidget(content);
            day_flow = new FlowLayout(day_row, 4);
            previous_day = day;
        }
        std::pair<uint32_t, uint32_t> size;
        // A photo passed over here still uses up its index, so the numbers in the cell names
        // follow the items and may have gaps, while cells_ counts the cells made.
        if (!picture_header(v, item.image, size)) continue;
        auto* cell = new PhotoCell(v, item.image, QString::fromStdString(item.title), day_row);
        cell->setObjectName(kit::indexed_id("vignette", i));
        // A 1600 × 900 photo gives 337.8, rounded to 338 px; the height is the same for each cell,
        // so the rows line up.
        cell->setFixedSize(int(std::lround(photo_cell_width(size.first, size.second))), PHOTO_CELL_HEIGHT);
        // The id is copied into the handler because the items are gone once refresh() returns.
        connect(cell, &kit::Box::clicked, this,
                [this, id = QString::fromStdString(item.image.id)]() { Q_EMIT photo_opened(id); });
        day_flow->addWidget(cell);
        ++cells_;
    }
    // The loop closes a row only when the next day begins, so the last one is closed here; without
    // items there is no row and nothing happens.
    close_row();

    if (items.empty()) {
        QLabel* empty =
            kit::text_label(theme::qtr("Aucune photo. Colle une capture d'écran dans une note (Ctrl+V).",
                                       "No photos. Paste a screenshot into a note (Ctrl+V)."),
                            15, PALETTE.muted_text(), 400, content);
        empty->setObjectName(QStringLiteral("aucune-photo"));
        empty->setContentsMargins(0, 30, 0, 0);
        empty->setWordWrap(true);
        layout->addWidget(empty);
    }
    layout->addStretch(1);
    // The new content is complete before it takes the place of the old one in the scroll area.
    kit::set_column_content(*grid_, content);
    grid_->verticalScrollBar()->setValue(scroll);
}

} // namespace tesmora::ui::photos
