/*
 * Builds the rail of navigation rows and keeps it in step with the root view's state. The
 * constructor makes the fixed rows once, without labels, and ties their clicks to the root view;
 * refresh() then gives them text, counts and the lit state, so it has to run before the rail reads
 * properly. When the folders, the hashtags or the language differ from the copies kept at the last
 * rebuild, refresh() first calls update_lists(), which reuses row widgets by key and puts them in
 * layout order. The click handlers only call the root view, and the lit row follows at the next
 * refresh().
 */
#include "ui/shell/nav_rail.h"

#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/accessible.h"
#include "ui/kit/buttons.h"
#include "ui/kit/focus_order.h"
#include "ui/kit/labels.h"
#include "ui/kit/rebuild.h"
#include "ui/kit/scrolling.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tesmora::ui::shell {

using app::Tesmora;
using lists::View;
using theme::PALETTE;
using theme::qtr;

namespace {

constexpr int rail_width = 230;
// Bounds the widgets made for hashtags; folder rows have no such bound.
constexpr std::size_t max_tag_rows = 60;

QString qstring(std::string_view text)
{
    // The length is passed because a string_view need not end in a null character.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

// The icon and the two labels are given no parent here. Adding them to this row's layout makes
// them its children, so they are deleted with the row.
NavItem::NavItem(std::string_view id, std::string_view icon_name, const QString& label, QWidget* parent)
    : kit::Box(parent), icon_(theme::icon(icon_name, 16, PALETTE.dim_icon())),
      label_(new kit::ElidedLabel(label, 14, PALETTE.secondary_text())),
      count_(kit::text_label(QString(), 12, PALETTE.muted_text()))
{
    setObjectName(qstring(id));
    set_radius(8);
    set_clickable(true);
    set_hover_background(PALETTE.hover());
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(10);
    layout->addWidget(icon_, 0, Qt::AlignVCenter);
    // The stretch gives the label the spare width, which keeps the count against the right edge.
    layout->addWidget(label_, 1);
    layout->addWidget(count_, 0, Qt::AlignVCenter);
    count_->hide();
    // The rail's rows are one set of choices: the lit one is what the content shows.
    kit::present_as(*this, QAccessible::RadioButton);
}

void NavItem::set_label(const QString& label)
{
    label_->set_text(label);
}

QString NavItem::label() const
{
    return label_->text();
}

// No value hides the count, while zero is a value and shows as 0. A caller that wants zero hidden
// passes nullopt, as refresh() does for the trash.
void NavItem::set_count(std::optional<uint64_t> count)
{
    if (!count) {
        count_->hide();
        count_->clear();
        return;
    }
    const QString text = QString::number(*count);
    if (count_->text() != text) count_->setText(text);
    count_->show();
}

QString NavItem::count_text() const
{
    // isHidden() looks at the label's own state. isVisible() would also be false while a parent is
    // not on screen, and the count would then read as empty.
    return count_->isHidden() ? QString() : count_->text();
}

// The lit look, the checked state for assistive technology and the focus home change together
// here, so a row should be lit only through this method.
void NavItem::set_selected(bool selected)
{
    selected_ = selected;
    kit::set_checked(*this, selected);
    kit::set_focus_home(*this, selected);
    // Selected: lit background, no hover change; otherwise only the hover background.
    set_background(selected ? std::optional<QColor>(PALETTE.control()) : std::nullopt);
    set_hover_background(selected ? std::optional<QColor>(PALETTE.control())
                                  : std::optional<QColor>(PALETTE.hover()));
    icon_->set_color(PALETTE[selected ? 10 : 14]);
    label_->set_color(PALETTE[selected ? 10 : 11]);
}

void NavItem::set_left_padding(int px)
{
    auto* layout = static_cast<QHBoxLayout*>(this->layout());
    // Setting the margins replaces all four, so the other three repeat the constructor's values
    // and must change with them. The cast holds because the constructor installs a QHBoxLayout.
    layout->setContentsMargins(px, 6, 10, 6);
}

// Count and selection go through the setters, so a new row starts in the same state that a later
// change would give it. The parent owns the row; without one, the caller does until a layout takes
// it.
NavItem* nav_item(std::string_view id, std::string_view icon_name, const QString& label,
                  std::optional<uint64_t> count, bool selected, QWidget* parent)
{
    auto* item = new NavItem(id, icon_name, label, parent);
    item->set_count(count);
    item->set_selected(selected);
    return item;
}

QLabel* nav_section_title(const QString& text, QWidget* parent)
{
    // The capitals are made here, so callers pass the text in normal case, and a later comparison
    // with the shown text has to use capitals too.
    QLabel* title = kit::text_label(text.toUpper(), 11, PALETTE.muted_text(), 700, parent);
    title->setContentsMargins(0, 10, 0, 4);
    return title;
}

NavRail::NavRail(Tesmora& view, QWidget* parent) : QWidget(parent), view_(view)
{
    setObjectName(QStringLiteral("rail"));
    kit::set_focus_region(*this);
    setFixedWidth(rail_width);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 14, 10, 0);
    layout->setSpacing(2);

    auto* header = new QWidget(this);
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(10, 0, 10, 12);
    header_layout->setSpacing(8);
    product_ = kit::text_label(QStringLiteral("Tesmora"), 19, PALETTE.text(), 700);
    header_layout->addWidget(product_, 0, Qt::AlignVCenter);
    header_layout->addStretch(1);
    auto* create = new kit::Box(header);
    create->setObjectName(QStringLiteral("nouvelle"));
    create->set_radius(8);
    create->set_background(PALETTE.accent());
    create->set_clickable(true);
    // The button holds only an icon, so its words come from these names.
    create->set_names("Nouvelle note", "New note");
    auto* create_layout = new QHBoxLayout(create);
    create_layout->setContentsMargins(6, 6, 6, 6);
    create_layout->addWidget(theme::icon("plus", 16, PALETTE.text()));
    on_click(create, view_, [](Tesmora& v) { v.on_new_note(); });
    header_layout->addWidget(create, 0, Qt::AlignVCenter);
    layout->addWidget(header);

    // The labels stay empty because refresh() sets them in the current language, which can change
    // while the rail lives.
    timeline_ = nav_item("nav-temps", "gallery-vertical-end", QString(), std::nullopt, false, this);
    all_notes_ = nav_item("nav-notes", "notebook", QString(), std::nullopt, false, this);
    tasks_ = nav_item("nav-taches", "list-checks", QString(), std::nullopt, false, this);
    photos_ = nav_item("nav-photos", "images", QString(), std::nullopt, false, this);
    on_click(timeline_, view_, [](Tesmora& v) { v.on_show_timeline(); });
    on_click(all_notes_, view_, [](Tesmora& v) { v.on_show_all_notes(); });
    on_click(tasks_, view_, [](Tesmora& v) { v.on_show_tasks(); });
    on_click(photos_, view_, [](Tesmora& v) { v.on_show_photos(); });
    for (NavItem* item : {timeline_, all_notes_, tasks_, photos_})
        layout->addWidget(item);

    lists_ = kit::column_scroll_area(this);
    lists_->setObjectName(QStringLiteral("rail-listes"));
    // With no minimum height and an ignored size hint, a long list cannot push the rows below it
    // out of a low window: the scroll area takes what height is left and scrolls the rest.
    lists_->setMinimumHeight(0);
    lists_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    // One content widget for the life of the rail: its rows are made again in it, so the place the
    // middle part was scrolled to stays.
    lists_content_ = new QWidget(lists_);
    auto* lists_layout = new QVBoxLayout(lists_content_);
    lists_layout->setContentsMargins(0, 14, 0, 0);
    lists_layout->setSpacing(2);
    // This stretch packs the rows at the top. update_lists() places widgets from index 0, so the
    // stretch stays last.
    lists_layout->addStretch(1);
    kit::set_column_content(*lists_, lists_content_);
    layout->addWidget(lists_, 1);

    // The trash and the settings sit outside the scroll area, so they do not move with the lists.
    auto* bottom = new QWidget(this);
    auto* bottom_layout = new QVBoxLayout(bottom);
    bottom_layout->setContentsMargins(0, 0, 0, 8);
    bottom_layout->setSpacing(2);
    trash_ = nav_item("nav-corbeille", "trash", QString(), std::nullopt, false, bottom);
    settings_ = nav_item("nav-reglages", "settings", QString(), std::nullopt, false, bottom);
    on_click(trash_, view_, [](Tesmora& v) { v.on_show_trash(); });
    on_click(settings_, view_, [](Tesmora& v) { v.on_show_settings(); });
    bottom_layout->addWidget(trash_);
    bottom_layout->addWidget(settings_);
    layout->addWidget(bottom);
}

void NavRail::set_own_background(bool on)
{
    // An unchanged value returns before update(), so repeating the call asks for no repaint.
    if (on == own_background_) return;
    own_background_ = on;
    update();
}

void NavRail::paintEvent(QPaintEvent*)
{
    // With nothing painted here, what lies behind the rail shows through, such as the drawer's
    // frosted base.
    if (!own_background_) return;
    QPainter painter(this);
    painter.fillRect(rect(), PALETTE.darkest_surface());
}

// The folder and hashtag rows are lit last, because update_lists() makes new rows unlit and may
// discard old ones.
void NavRail::refresh()
{
    const lists::NoteLists::RailCounts& counts = view_.lists().rail_counts();
    // The full list, a folder and a hashtag all show in the Notes view, so the view alone cannot
    // tell which row to light; the list filter decides.
    const bool notes_view = view_.shown.view == View::Notes;

    timeline_->set_label(qtr("Ligne du temps", "Timeline"));
    timeline_->set_selected(view_.shown.view == View::Timeline);
    all_notes_->set_label(qtr("Toutes les notes", "All notes"));
    all_notes_->set_count(counts.notes);
    all_notes_->set_selected(notes_view && view_.shown.list_filter.is_none());
    tasks_->set_label(qtr("Tâches", "Tasks"));
    // Counts the tasks still open. Done is capped at the total so that the difference cannot pass
    // below zero: 5 tasks with 2 done give 3, and 3 tasks with 5 done give 0.
    tasks_->set_count(view_.counters.tasks_total -
                      std::min(view_.counters.tasks_done, view_.counters.tasks_total));
    tasks_->set_selected(view_.shown.view == View::Tasks);
    photos_->set_label(qtr("Photos", "Photos"));
    photos_->set_count(counts.photos);
    photos_->set_selected(view_.shown.view == View::Photos);
    trash_->set_label(qtr("Corbeille", "Trash"));
    // An empty trash shows no count at all rather than 0.
    trash_->set_count(counts.trash ? std::optional<uint64_t>(counts.trash) : std::nullopt);
    trash_->set_selected(view_.shown.view == View::Trash);
    settings_->set_label(qtr("Réglages", "Settings"));
    settings_->set_selected(view_.shown.view == View::Settings);

    // The language counts as a change because the section headings are translated. built_ forces
    // the first pass, when empty lists would equal the copies that are still empty.
    const bool english = theme::is_english();
    if (!built_ || english != shown_english_ || view_.lists().folder_counts() != shown_folders_ ||
        *view_.lists().known_tags() != shown_tags_) {
        update_lists();
    }

    // The pointer is tested before it is read, so without a folder filter each folder row is
    // unlit.
    const std::string* folder = view_.shown.list_filter.folder();
    for (const Rows::Row& row : folder_rows_)
        row.widget->set_selected(notes_view && folder && *folder == row.key);
    const std::string* tag = view_.shown.list_filter.hashtag();
    for (const Rows::Row& row : tag_rows_)
        row.widget->set_selected(notes_view && tag && *tag == row.key);
}

// The copies are taken first and the rows are made from them alone, so what the rows show is what
// refresh() compares with next time.
void NavRail::update_lists()
{
    built_ = true;
    shown_english_ = theme::is_english();
    shown_folders_ = view_.lists().folder_counts();
    shown_tags_ = *view_.lists().known_tags();

    // A note that comes or goes changes a few counts, seldom the rows themselves: each row keeps its
    // widget by folder or hashtag, its count and id brought up to date, and only rows that come are
    // made. The old rows may be the sender of the click being handled: they are deleted later.
    const auto drop = [](NavItem* row) { kit::discard(row); };
    // The label needs no update, since it comes from the key. The id ends in the index, so a row
    // pushed from 1 to 2 by a new folder is renamed; otherwise two rows would share an id.
    const auto update = [](const char* name) {
        return [name](NavItem& row, const RowLook& was, const RowLook& now) {
            if (was.index != now.index) row.setObjectName(kit::indexed_id(name, now.index));
            row.set_count(now.count);
            return true;
        };
    };

    // Notes without a folder are counted under the empty path; that is no folder to list.
    folder_rows_.restart();
    for (const auto& entry : shown_folders_) {
        if (entry.path.empty()) continue;
        const std::string& path = entry.path;
        // The index comes from the number of rows rather than from the loop, so the skipped empty
        // path leaves no gap in the ids.
        folder_rows_.put(
            path, RowLook{folder_rows_.size(), entry.count},
            [&](const RowLook& look) {
                // Each slash is one level of indentation, and the label is the part after the last
                // one. "home/garden/trees" has depth 2, shows "trees" and gets 10 + 14 * 2 = 38
                // px; "home" has depth 0, shows whole and gets 10 px.
                const auto depth = static_cast<int>(std::count(path.begin(), path.end(), '/'));
                const auto slash = path.rfind('/');
                const std::string label = slash == std::string::npos ? path : path.substr(slash + 1);
                NavItem* row = nav_item(kit::indexed_id("dossier", look.index).toStdString(), "folder",
                                        qstring(label), look.count, false, lists_content_);
                row->set_left_padding(10 + 14 * depth);
                // The handler captures its own copy of the path. The reference points into
                // shown_folders_, which the next update replaces while this row may live on.
                on_click(row, view_, [path](Tesmora& v) { v.on_filter_folder(path); });
                return row;
            },
            update("dossier"), drop);
    }
    (void)folder_rows_.finish(drop);

    tag_rows_.restart();
    // Of 75 hashtags, the first 60 get rows, in the order of the list. Filtering by one of the
    // other 15 lights no row.
    for (std::size_t i = 0; i < shown_tags_.size() && i < max_tag_rows; ++i) {
        const std::string& tag = shown_tags_[i].tag;
        tag_rows_.put(
            tag, RowLook{i, shown_tags_[i].count},
            [&](const RowLook& look) {
                NavItem* row = nav_item(kit::indexed_id("tag", look.index).toStdString(), "hash",
                                        qstring(tag), look.count, false, lists_content_);
                on_click(row, view_, [tag](Tesmora& v) { v.on_filter_hashtag(tag); });
                return row;
            },
            update("tag"), drop);
    }
    (void)tag_rows_.finish(drop);

    // In the layout from the top: the folders' heading and rows, the hashtags' heading and rows,
    // the stretch below them. Rows already in their places are not touched.
    place_section_title(folders_title_, !folder_rows_.empty(), qtr("Dossiers", "Folders"));
    place_section_title(tags_title_, !tag_rows_.empty(), QStringLiteral("Hashtags"));
    auto* layout = static_cast<QVBoxLayout*>(lists_content_->layout());
    int at = 0;
    // A missing heading is skipped without using up a position, so the indexes have no gaps. Two
    // folders and three hashtags put the headings at 0 and 3, the last row at 6 and the stretch at
    // 7.
    const auto place = [&](QWidget* widget) {
        if (!widget) return;
        kit::place_in_layout(*layout, widget, at++);
    };
    place(folders_title_);
    for (const Rows::Row& row : folder_rows_)
        place(row.widget);
    place(tags_title_);
    for (const Rows::Row& row : tag_rows_)
        place(row.widget);
    // A child made after its parent was shown starts out hidden, so new rows have to be shown.
    kit::show_widgets(layout);
}

// The title is a reference to the member pointer, so the member itself becomes null when the
// heading is discarded. update_lists() relies on that to leave the heading out of the layout.
void NavRail::place_section_title(QLabel*& title, bool shown, const QString& text)
{
    if (!shown) {
        kit::discard(std::exchange(title, nullptr));
        return;
    }
    // The label holds capitals, so comparing it with the plain text would find a difference nearly
    // every time.
    const QString capitals = text.toUpper();
    if (!title)
        title = nav_section_title(text, lists_content_);
    else if (title->text() != capitals)
        title->setText(capitals);
}

} // namespace tesmora::ui::shell
