#include "ui/tasks/note_task_list.h"

#include "analysis/tasks.h"
#include "remember/calendar.h"
#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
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
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>

namespace tesmora::ui::tasks {

using app::Tesmora;
using kit::Box;
using theme::PALETTE;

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
    switch_row_->hide();

    container_ = kit::column_scroll_area(parent);
    container_->setObjectName(QStringLiteral("taches-note"));
    container_->setMinimumHeight(0);
    list_ = new QWidget(container_);
    list_layout_ = new QVBoxLayout(list_);
    list_layout_->setContentsMargins(0, 0, 0, 0);
    list_layout_->setSpacing(2);
    kit::set_column_content(*container_, list_);
    container_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    container_->hide();
    container_->installEventFilter(this);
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

void NoteTaskList::fit_height()
{
    if (replacing_) return;
    // Under the editor the list is as tall as its rows, up to 180 px; only a longer list scrolls.
    // The area's width, not its viewport's: on the area's resize the viewport still has its old
    // size, and a narrower width wraps the texts onto more lines than they will take.
    const int width = container_->width() - 2 * container_->frameWidth();
    const int content = list_layout_->hasHeightForWidth() && width > 0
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
    Tesmora& v = view_;
    const auto lines = analysis::task_lines(v.editor_body());
    std::size_t done = 0;
    for (const auto& task : lines)
        done += task.done ? 1 : 0;
    const std::size_t total = lines.size();
    const std::size_t open = total - done;
    const bool replace = v.narrow && total >= 1 && v.note_tasks_shown;
    const bool shown = total >= 1 && (!v.narrow || replace);

    switch_row_->setVisible(v.narrow && total >= 1);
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
    const std::string switch_key =
        fmt::format("{}|{}|{}|{}|{}", theme::is_english(), v.narrow, v.note_tasks_shown, done, total);
    if (switch_key != switch_shown_) {
        switch_shown_ = switch_key;
        rebuild_switch(done, total);
    }
    // What the rows are made for; within it, typing changes a row or two, and only those are made
    // again (a note of a few hundred tasks would otherwise rebuild every row on every keystroke).
    std::string layout_key =
        fmt::format("{}|{}|{}|{}|{}|{}|{}", theme::is_english(), v.narrow, v.note_tasks_shown,
                    remember::format_date(today), v.open_note_id.value_or(""), total, open >= 2);
    if (layout_key == layout_shown_ && lines.size() == rows_.size()) {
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

kit::Box* NoteTaskList::make_row(const analysis::TaskLine& task, remember::Date today)
{
    kit::Box* row =
        task_row(kit::indexed_id("tache-note", task.line), task, today, remember::local_now(), list_);
    // The row's line is read at the click: typing above it moves it without making it again.
    app::on_click(row, view_, [this, row](Tesmora& t) {
        for (const ShownRow& shown : rows_) {
            if (shown.widget == row) t.on_toggle_note_task(shown.task.line);
        }
    });
    return row;
}

bool NoteTaskList::update_rows(const std::vector<analysis::TaskLine>& lines, std::size_t done,
                               remember::Date today)
{
    bool changed = false;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        ShownRow& shown = rows_[i];
        const analysis::TaskLine& task = lines[i];
        if (shown.task == task) continue;
        changed = true;
        if (shown.task.text == task.text && shown.task.done == task.done) {
            shown.task.line = task.line;
            shown.widget->setObjectName(kit::indexed_id("tache-note", task.line));
            continue;
        }
        // The heading is the layout's first item, then the rows in order.
        const int index = list_layout_->indexOf(shown.widget);
        kit::discard(shown.widget);
        shown = ShownRow{task, make_row(task, today)};
        list_layout_->insertWidget(index, shown.widget);
    }
    if (changed) heading_->setText(heading_text(done, lines.size()));
    return changed;
}

void NoteTaskList::rebuild_list(const std::vector<analysis::TaskLine>& lines, std::size_t done,
                                std::size_t open)
{
    Tesmora& v = view_;
    rows_.clear();
    heading_ = nullptr;
    const std::size_t total = lines.size();
    if (total == 0) return;
    const remember::Date today = remember::local_today();
    heading_ = kit::text_label(heading_text(done, total), 12, PALETTE.muted_text(), 400, list_);
    list_layout_->addWidget(heading_);
    rows_.reserve(total);
    for (const auto& task : lines) {
        rows_.push_back(ShownRow{task, make_row(task, today)});
        list_layout_->addWidget(rows_.back().widget);
    }
    if (open >= 2) {
        kit::Box* all = mark_all_button(QStringLiteral("tout-cocher-note"), list_);
        app::on_click(all, v, [](Tesmora& t) {
            if (t.open_note_id) t.on_mark_all_done(*t.open_note_id);
        });
        list_layout_->addWidget(all);
    }
    list_layout_->addStretch(1);
}

void NoteTaskList::rebuild_switch(std::size_t done, std::size_t total)
{
    Tesmora& v = view_;
    kit::clear_layout(switch_row_->layout());
    if (!v.narrow || total == 0) return;
    kit::Box* text = editor_switch_button("bascule-note", "notebook", QStringLiteral("Note"),
                                          !v.note_tasks_shown, switch_row_);
    app::on_click(text, v, [](Tesmora& t) { t.on_show_note_text(); });
    kit::Box* tasks =
        editor_switch_button("bascule-taches", "list-checks",
                             QString::fromStdString(theme::tr_owned(fmt::format("Tâches {}/{}", done, total),
                                                                    fmt::format("Tasks {}/{}", done, total))),
                             v.note_tasks_shown, switch_row_);
    app::on_click(tasks, v, [](Tesmora& t) { t.on_show_note_tasks(); });
    switch_row_->layout()->addWidget(text);
    switch_row_->layout()->addWidget(tasks);
    kit::show_widgets(switch_row_->layout());
}

} // namespace tesmora::ui::tasks
