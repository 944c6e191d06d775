#include "ui/tasks/note_task_list.h"

#include "analysis/tasks.h"
#include "remember/calendar.h"
#include "secrets/redact.h"
#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/body/body_editor.h"
#include "ui/kit/accessible.h"
#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/kit/rebuild.h"
#include "ui/kit/scrolling.h"
#include "ui/tasks/task_row.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace tesmora::ui::tasks {

using app::Tesmora;
using kit::Box;
using theme::PALETTE;

namespace {

// The list's content: its size hint is its height at the width it has. The scroll area asks for
// the hint at every change of the content, and the hint of a layout is its height at the hint's
// own width: every page and row laid out again at that width, then at the real one.
class ListContent : public QWidget
{
public:
    using QWidget::QWidget;

    QSize sizeHint() const override
    {
        if (!testAttribute(Qt::WA_Resized) || width() <= 0) return QWidget::sizeHint();
        return {width(), heightForWidth(width())};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

} // namespace

kit::Box* editor_switch_button(const char* id, const char* icon_name, const QString& label, bool selected,
                               QWidget* parent)
{
    auto* button = new kit::Box(parent);
    button->setObjectName(QString::fromLatin1(id));
    button->set_background(PALETTE[selected ? 6 : 2]);
    button->set_hover_background(PALETTE.hover());
    button->set_radius(8);
    button->set_clickable(true);
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(button);
    layout->setContentsMargins(0, 6, 0, 6);
    layout->setSpacing(6);
    layout->setAlignment(Qt::AlignCenter);
    layout->addWidget(theme::icon(icon_name, 15, PALETTE[selected ? 10 : 14], button));
    layout->addWidget(kit::text_label(label, 13, PALETTE[selected ? 10 : 11], 400, button));
    // The note's text or its task list: two tabs of one strip.
    kit::present_as(*button, QAccessible::PageTab);
    kit::set_selected(*button, selected);
    return button;
}

NoteTaskList::NoteTaskList(Tesmora& view, QWidget* parent) : QObject(parent), view_(view)
{
    switch_row_ = new kit::Box(parent);
    switch_row_->setObjectName(QStringLiteral("bascule"));
    switch_row_->set_background(PALETTE.card_surface());
    switch_row_->set_radius(10);
    auto* row = new QHBoxLayout(switch_row_);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(4);
    kit::present_as(*switch_row_, QAccessible::PageTabList);
    switch_row_->hide();

    container_ = kit::column_scroll_area(parent);
    container_->setObjectName(QStringLiteral("taches-note"));
    container_->setMinimumHeight(0);
    list_ = new ListContent(container_);
    list_layout_ = new QVBoxLayout(list_);
    list_layout_->setContentsMargins(0, 0, 0, 0);
    list_layout_->setSpacing(2);
    kit::set_column_content(*container_, list_);
    container_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    container_->hide();
    container_->installEventFilter(this);
    // The rows of a long list are made as the list is scrolled towards the last made.
    QScrollBar* bar = container_->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &NoteTaskList::ask_page);
    connect(bar, &QScrollBar::rangeChanged, this, &NoteTaskList::ask_page);
}

void NoteTaskList::ask_page()
{
    if (page_asked_ || made_ >= rows_.size()) return;
    const QScrollBar* bar = container_->verticalScrollBar();
    if (bar->maximum() - bar->value() > container_->viewport()->height()) return;
    // In a turn of its own: the scroll that asked for it is painted first.
    page_asked_ = true;
    QTimer::singleShot(0, this, [this] {
        page_asked_ = false;
        make_page(SCROLLED_PAGE_ROWS);
    });
}

bool NoteTaskList::eventFilter(QObject* watched, QEvent* event)
{
    // Wrapped task texts take more lines in a narrower pane.
    if (watched == container_ && event->type() == QEvent::Resize) {
        const auto* resize = static_cast<QResizeEvent*>(event);
        if (resize->size().width() != resize->oldSize().width()) fit_height();
    }
    return QObject::eventFilter(watched, event);
}

namespace {

int height_for(QWidget* widget, int width)
{
    return widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height();
}

} // namespace

void NoteTaskList::fit_height()
{
    if (replacing_) return;
    // Under the editor the list is as tall as its rows, up to 180 px; only a longer list scrolls.
    // The area's width, not its viewport's: on the area's resize the viewport still has its old
    // size, and a narrower width wraps the texts onto more lines than they will take.
    const int width = container_->width() - 2 * container_->frameWidth();
    // The first rows tell whether the list is taller than that: a long list is not laid out whole.
    bool taller = false;
    if (width > 0 && heading_) {
        int rows_height = height_for(heading_, width);
        for (const ShownRow& row : rows_) {
            rows_height +=
                list_layout_->spacing() + (row.widget ? height_for(row.widget, width) : MAX_HEIGHT);
            if (rows_height > MAX_HEIGHT) {
                taller = true;
                break;
            }
        }
    }
    const int content = taller ? MAX_HEIGHT
                        : list_layout_->hasHeightForWidth() && width > 0
                            ? list_layout_->totalHeightForWidth(width)
                            : list_layout_->totalSizeHint().height();
    const int height = std::min(content, MAX_HEIGHT);
    if (container_->minimumHeight() != height || container_->maximumHeight() != height)
        container_->setFixedHeight(height);
}

QWidget* NoteTaskList::switch_row() const
{
    return switch_row_;
}

QWidget* NoteTaskList::container() const
{
    return container_;
}

bool NoteTaskList::refresh()
{
    return show(!view_.editor_analysis_pending());
}

bool NoteTaskList::show(bool read_text)
{
    Tesmora& v = view_;
    const uint64_t generation = body::as_body(v.inputs.body_editor).text_generation();
    // Right under the editor's masked passwords, the rows mask them as every other list does; a
    // password confirmed since (the text unchanged) is masked at once.
    const records::Note* stored = v.open_stored_note();
    const std::vector<std::string> no_passwords;
    const std::vector<std::string>& confirmed = stored ? stored->secrets.yes : no_passwords;
    if (lines_read_ == 0 || (read_text && lines_read_ != generation) || confirmed != confirmed_read_) {
        lines_ = secrets::masked_task_lines(v.editor_body(), confirmed);
        lines_read_ = generation;
        confirmed_read_ = confirmed;
    }
    const std::vector<analysis::TaskLine>& lines = lines_;
    std::size_t done = 0;
    for (const auto& task : lines)
        done += task.done ? 1 : 0;
    const std::size_t total = lines.size();
    const std::size_t open = total - done;
    const bool replace = v.shown.narrow && total >= 1 && v.editing.note_tasks_shown;
    const bool shown = total >= 1 && (!v.shown.narrow || replace);

    switch_row_->setVisible(v.shown.narrow && total >= 1);
    container_->setVisible(shown);
    if (replace != replacing_) {
        replacing_ = replace;
        if (replace) {
            // In the editor's place: all the height the pane's column leaves.
            container_->setMinimumHeight(0);
            container_->setMaximumHeight(QWIDGETSIZE_MAX);
            container_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        } else {
            container_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        }
    }

    const remember::Date today = remember::local_today();
    const std::string switch_key = fmt::format("{}|{}|{}|{}|{}", theme::is_english(), v.shown.narrow,
                                               v.editing.note_tasks_shown, done, total);
    if (switch_key != switch_shown_) {
        switch_shown_ = switch_key;
        rebuild_switch(done, total);
    }
    // What the rows are made for; within it, typing changes a row or two, and only those are made
    // again (a note of a few hundred tasks would otherwise rebuild every row on every keystroke).
    std::string layout_key =
        fmt::format("{}|{}|{}|{}|{}|{}", theme::is_english(), v.shown.narrow, v.editing.note_tasks_shown,
                    remember::format_date(today), v.editing.open_note_id.value_or(""), open >= 2);
    if (layout_key == layout_shown_ && !rows_.empty() && !lines.empty()) {
        if (update_rows(lines, done, today)) {
            kit::show_widgets(list_layout_);
            fit_height();
        }
        return replace;
    }
    layout_shown_ = std::move(layout_key);
    kit::clear_layout(list_layout_);
    rebuild_list(lines, done, open);
    kit::show_widgets(list_layout_);
    fit_height();
    return replace;
}

QString NoteTaskList::heading_text(std::size_t done, std::size_t total)
{
    return QString::fromStdString(theme::tr_owned(fmt::format("Tâches de la note · {}/{}", done, total),
                                                  fmt::format("Tasks in this note · {}/{}", done, total)));
}

kit::Box* NoteTaskList::make_row(const analysis::TaskLine& task, remember::Date today, QWidget* page)
{
    kit::Box* row =
        task_row(kit::indexed_id("tache-note", task.line), task, today, remember::local_now(), page);
    // The row's line is read at the click: typing above it moves it without making it again.
    app::on_click(row, view_, [this, row](Tesmora& t) {
        // Rows left as they were while a long text waits for its analysis learn their lines first.
        if (lines_read_ != body::as_body(t.inputs.body_editor).text_generation()) show(true);
        for (const ShownRow& shown : rows_) {
            if (shown.widget == row) t.on_toggle_note_task(shown.item.line);
        }
    });
    return row;
}

void NoteTaskList::make_page(std::size_t rows)
{
    if (made_ >= rows_.size()) return;
    // Made hidden, its rows are shown at no cost; shown whole, the page is laid out once.
    auto* page = new QWidget(list_);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(list_layout_->spacing());
    const remember::Date today = remember::local_today();
    const std::size_t end = std::min(made_ + rows, rows_.size());
    for (; made_ < end; ++made_) {
        ShownRow& shown = rows_[made_];
        shown.widget = make_row(shown.item, today, page);
        layout->addWidget(shown.widget);
        shown.widget->show();
    }
    // After the heading and the pages before it. The list is held at its height with the page
    // while the page comes in: laid out in the list as it was, the page would squeeze every page
    // before it (each row laid out again), until the scroll area gives the list its new height and
    // lays them all out once more. A plain resize does not hold: the scroll area puts its content
    // back to the height the content asks for at once.
    const int width = list_->width();
    const bool held = width > 0;
    if (held) {
        list_->setMinimumHeight(list_layout_->totalHeightForWidth(width) + list_layout_->spacing() +
                                height_for(page, width));
    }
    list_layout_->insertWidget(static_cast<int>(1 + pages_.size()), page);
    pages_.push_back(page);
    page->show();
    if (held) list_->setMinimumHeight(0);
    // Tab goes through the rows before it reaches the mark-all button, made before this page.
    if (mark_all_) QWidget::setTabOrder(rows_[made_ - 1].widget, mark_all_);
}

std::vector<std::string> NoteTaskList::task_keys(const std::vector<analysis::TaskLine>& lines)
{
    std::unordered_map<std::string_view, std::size_t> seen[2];
    std::vector<std::string> keys;
    keys.reserve(lines.size());
    for (const analysis::TaskLine& task : lines) {
        const std::size_t before = seen[task.done ? 1 : 0][task.text]++;
        keys.push_back(fmt::format("{}{}\n{}", task.done ? 'x' : ' ', before, task.text));
    }
    return keys;
}

bool NoteTaskList::update_rows(const std::vector<analysis::TaskLine>& lines, std::size_t done,
                               remember::Date today)
{
    if (std::ranges::equal(rows_, lines, {}, &ShownRow::item)) return false;
    // A task of the same text and state keeps its row; only its line, in the row's id, may change.
    const auto renumber = [](kit::Box& row, const analysis::TaskLine&, const analysis::TaskLine& now) {
        row.setObjectName(kit::indexed_id("tache-note", now.line));
        return true;
    };
    const auto later = [](const analysis::TaskLine&) -> kit::Box* { return nullptr; };
    const std::size_t rows_before = rows_.size(), made_before = made_;
    const std::vector<std::string> keys = task_keys(lines);
    rows_.restart();
    for (std::size_t i = 0; i < lines.size(); ++i)
        rows_.put(keys[i], lines[i], later, renumber, kit::discard);
    const auto changes = rows_.finish(kit::discard);

    // The rows made stay a run from the top, as long as before, or all of them when all were: the
    // tasks that came among them get their rows now, after the row before them.
    std::size_t made = made_before == rows_before ? rows_.size() : std::min(made_before, rows_.size());
    for (std::size_t i = rows_.size(); i > made; --i) {
        if (rows_[i - 1].widget) made = i;
    }
    made = std::min(made, rows_.size());
    bool placed = false;
    std::size_t page = 0;
    int at = 0; // where the next row goes in pages_[page]
    for (std::size_t i = 0; i < made; ++i) {
        kit::Box*& widget = rows_[i].widget;
        auto* layout = static_cast<QBoxLayout*>(pages_[page]->layout());
        if (QLayoutItem* there = layout->itemAt(at); there && there->widget() == widget) {
            ++at;
            continue;
        }
        // The first row of a later page.
        if (widget && widget->parentWidget() != pages_[page]) {
            const auto next = std::find(pages_.begin() + static_cast<std::ptrdiff_t>(page) + 1, pages_.end(),
                                        widget->parentWidget());
            if (next != pages_.end() && (*next)->layout()->itemAt(0)->widget() == widget) {
                page = static_cast<std::size_t>(next - pages_.begin());
                at = 1;
                continue;
            }
        }
        placed = true;
        if (widget) {
            widget->parentWidget()->layout()->removeWidget(widget);
        } else {
            widget = make_row(rows_[i].item, today, pages_[page]);
        }
        layout->insertWidget(at++, widget);
        widget->show();
    }
    made_ = made;
    const bool changed = changes.order_changed || changes.updated > 0 || placed;
    if (changed) heading_->setText(heading_text(done, lines.size()));
    return changed;
}

void NoteTaskList::rebuild_list(const std::vector<analysis::TaskLine>& lines, std::size_t done,
                                std::size_t open)
{
    Tesmora& v = view_;
    rows_.forget();
    pages_.clear();
    made_ = 0;
    heading_ = nullptr;
    mark_all_ = nullptr;
    const std::size_t total = lines.size();
    if (total == 0) return;
    heading_ = kit::text_label(heading_text(done, total), 12, PALETTE.muted_text(), 400, list_);
    list_layout_->addWidget(heading_);
    const std::vector<std::string> keys = task_keys(lines);
    const auto later = [](const analysis::TaskLine&) -> kit::Box* { return nullptr; };
    const auto none = [](kit::Box&, const analysis::TaskLine&, const analysis::TaskLine&) { return false; };
    rows_.restart();
    for (std::size_t i = 0; i < total; ++i)
        rows_.put(keys[i], lines[i], later, none, kit::discard);
    rows_.finish(kit::discard);
    if (open >= 2) {
        mark_all_ = mark_all_button(QStringLiteral("tout-cocher-note"), list_);
        app::on_click(mark_all_, v, [](Tesmora& t) {
            if (t.editing.open_note_id) t.on_mark_all_done(*t.editing.open_note_id);
        });
        list_layout_->addWidget(mark_all_);
    }
    list_layout_->addStretch(1);
    make_page(PAGE_ROWS);
}

void NoteTaskList::rebuild_switch(std::size_t done, std::size_t total)
{
    Tesmora& v = view_;
    kit::clear_layout(switch_row_->layout());
    if (!v.shown.narrow || total == 0) return;
    kit::Box* text = editor_switch_button("bascule-note", "notebook", QStringLiteral("Note"),
                                          !v.editing.note_tasks_shown, switch_row_);
    app::on_click(text, v, [](Tesmora& t) { t.on_show_note_text(); });
    kit::Box* tasks =
        editor_switch_button("bascule-taches", "list-checks",
                             QString::fromStdString(theme::tr_owned(fmt::format("Tâches {}/{}", done, total),
                                                                    fmt::format("Tasks {}/{}", done, total))),
                             v.editing.note_tasks_shown, switch_row_);
    app::on_click(tasks, v, [](Tesmora& t) { t.on_show_note_tasks(); });
    switch_row_->layout()->addWidget(text);
    switch_row_->layout()->addWidget(tasks);
    kit::show_widgets(switch_row_->layout());
}

} // namespace tesmora::ui::tasks
