#include "ui/tasks/tasks_screen.h"

#include "store/records.h"
#include "ui/app/box.h"
#include "ui/app/buttons.h"
#include "ui/app/labels.h"
#include "ui/app/panels.h"
#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/tasks/progress_bar.h"
#include "ui/tasks/task_lists.h"
#include "ui/tasks/task_row.h"
#include "ui/tasks/tasks_filter_chip.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"
#include "secrets/redact.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>

namespace tesmora::ui::tasks {

using app::Box;
using app::TasksFilter;
using app::Tesmora;
using theme::PALETTE;
using theme::qtr;

namespace {

// Rows made at once: more than the tallest window shows.
constexpr std::size_t ROWS_PER_BATCH = 80;

void clear_layout(QLayout* layout)
{
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the tree at once, so that no lookup by element id finds the old element.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

} // namespace

TasksScreen::TasksScreen(Tesmora& view, QWidget* parent) : Screen(view, parent)
{
    setObjectName(QStringLiteral("ecran-taches"));
    page_ = new QVBoxLayout(this);
    page_->setSpacing(16);

    header_ = new QWidget(this);
    header_layout_ = new QHBoxLayout(header_);
    header_layout_->setContentsMargins(0, 0, 0, 0);
    header_layout_->setSpacing(12);
    page_->addWidget(header_);

    progress_ = new ProgressBar(this);
    page_->addWidget(progress_);

    Box* quick_add = app::panel_box(this);
    quick_add->setObjectName(QStringLiteral("ajout-tache"));
    auto* quick_layout = static_cast<QHBoxLayout*>(quick_add->layout());
    quick_layout->setContentsMargins(10, 4, 10, 4);
    quick_layout->setSpacing(8);
    quick_layout->setAlignment(Qt::AlignVCenter);
    quick_layout->addWidget(theme::icon("plus", 15, PALETTE[12], quick_add));
    QLineEdit* input = view.new_task_input;
    input->setParent(quick_add);
    input->setFrame(false);
    QPalette palette = input->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    palette.setColor(QPalette::Text, PALETTE[10]);
    palette.setColor(QPalette::PlaceholderText, PALETTE[12]);
    input->setPalette(palette);
    input->show();
    quick_layout->addWidget(input, 1);
    page_->addWidget(quick_add);

    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->viewport()->setAutoFillBackground(false);
    scroll_->setMinimumHeight(0);
    list_ = new QWidget(scroll_);
    list_->setObjectName(QStringLiteral("toutes-taches"));
    list_->setAutoFillBackground(false);
    list_layout_ = new QVBoxLayout(list_);
    list_layout_->setContentsMargins(0, 0, 0, 20);
    list_layout_->setSpacing(14);
    scroll_->setWidget(list_);
    page_->addWidget(scroll_, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { on_scrolled(value); });
}

void TasksScreen::refresh()
{
    Tesmora& v = view();
    if (v.narrow)
        page_->setContentsMargins(14, 14, 14, 0);
    else
        page_->setContentsMargins(32, 22, 32, 0);
    progress_->set_counts(v.tasks_done, v.tasks_total);

    today_ = remember::local_today();
    now_ = remember::local_now();
    // The due badges change with the day, so the day is part of what the list was built from.
    std::string shown = fmt::format("{}|{}|{}|{}|{}", v.lists_generation(), static_cast<int>(v.tasks_filter),
                                    theme::is_english(), v.narrow, remember::format_date(today_));
    if (shown == shown_) return;
    shown_ = std::move(shown);
    rebuild_header();
    rebuild_list();
}

void TasksScreen::rebuild_header()
{
    Tesmora& v = view();
    clear_layout(header_layout_);
    if (!v.narrow)
        header_layout_->addWidget(app::text_label(qtr("Tâches", "Tasks"), 22, PALETTE[10], 700, header_));
    header_layout_->addStretch(1);
    struct Pill
    {
        const char* id;
        const char* fr;
        const char* en;
        TasksFilter value;
    };
    for (const Pill& pill : {Pill{"f-afaire", "À faire", "To do", TasksFilter::ToDo},
                             Pill{"f-faites", "Faites", "Done", TasksFilter::Done},
                             Pill{"f-toutes", "Toutes", "All", TasksFilter::All}}) {
        Box* chip = tasks_filter_chip(v.tasks_filter, QString::fromLatin1(pill.id), qtr(pill.fr, pill.en),
                                      pill.value, header_);
        switch (pill.value) {
        case TasksFilter::ToDo:
            app::on_click(chip, v, [](Tesmora& t) { t.on_tasks_filter_todo(); });
            break;
        case TasksFilter::Done:
            app::on_click(chip, v, [](Tesmora& t) { t.on_tasks_filter_done(); });
            break;
        case TasksFilter::All:
            app::on_click(chip, v, [](Tesmora& t) { t.on_tasks_filter_all(); });
            break;
        }
        header_layout_->addWidget(chip);
    }
}

void TasksScreen::rebuild_list()
{
    Tesmora& v = view();
    // A rebuild after a tick keeps as many rows as were there and the place the list was scrolled to.
    const int scrolled = scroll_->verticalScrollBar()->value();
    const std::size_t rows_before = rows_built_;

    groups_.clear();
    for (std::size_t i = 0; i < v.notes.size(); ++i) {
        auto lines = analysis::task_lines(v.notes[i].body);
        if (lines.empty()) continue;
        const auto open = static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [](const analysis::TaskLine& t) { return !t.done; }));
        auto passing = filter_tasks(std::move(lines), v.tasks_filter);
        if (passing.empty()) continue;
        groups_.push_back(Group{i, std::move(passing), open});
    }

    list_->setUpdatesEnabled(false);
    clear_layout(list_layout_);
    next_group_ = 0;
    rows_built_ = 0;
    if (groups_.empty()) {
        const bool done = v.tasks_filter == TasksFilter::Done;
        QLabel* empty =
            app::text_label(done ? qtr("Aucune tâche faite pour l'instant", "No finished tasks yet")
                                 : qtr("Rien à faire. Bravo!", "Nothing to do. Nice!"),
                            14, PALETTE[12], 400, list_);
        empty->setObjectName(QStringLiteral("taches-vide"));
        list_layout_->addWidget(empty);
    }
    list_layout_->addStretch(1);
    build_more(std::max(rows_before, ROWS_PER_BATCH));
    list_->setUpdatesEnabled(true);
    scroll_->verticalScrollBar()->setValue(scrolled);
}

void TasksScreen::build_more(std::size_t rows)
{
    while (next_group_ < groups_.size() && rows_built_ < rows) {
        const Group& group = groups_[next_group_];
        // Before the closing stretch.
        list_layout_->insertWidget(list_layout_->count() - 1, build_group(group));
        rows_built_ += group.lines.size();
        ++next_group_;
    }
}

QWidget* TasksScreen::build_group(const Group& group)
{
    Tesmora& v = view();
    const store::Note& note = v.notes[group.index];
    const std::string id = note.id;

    auto* column = new QWidget(list_);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* header = new Box(column);
    header->setObjectName(app::indexed_id("groupe", group.index));
    header->set_clickable(true);
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(0, 0, 0, 2);
    header_layout->setSpacing(6);
    header_layout->setAlignment(Qt::AlignVCenter);
    header_layout->addWidget(theme::icon("notebook", 15, PALETTE[14], header));
    auto* title = new app::ElidedLabel(QString::fromStdString(secrets::redacted_display_title(note)), 15,
                                       PALETTE[10], 600, header);
    header_layout->addWidget(title, 1);
    app::on_click(header, v, [id](Tesmora& t) { t.on_open_note(id); });
    layout->addWidget(header);

    for (const auto& task : group.lines) {
        const QString row_id = QString::fromStdString(fmt::format("t-{}-{}", id, task.line));
        Box* row = task_row(row_id, task, today_, now_, column);
        const std::size_t line = task.line;
        app::on_click(row, v, [id, line](Tesmora& t) { t.on_toggle_task(id, line); });
        layout->addWidget(row);
    }

    if (group.open >= 2) {
        Box* all = mark_all_button(QString::fromStdString("tout-" + id), column);
        app::on_click(all, v, [id](Tesmora& t) { t.on_mark_all_done(id); });
        layout->addWidget(all);
    }
    return column;
}

void TasksScreen::on_scrolled(int value)
{
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Near the end of what exists: make the next groups before the user reaches them.
    if (next_group_ < groups_.size() && value >= bar->maximum() - 2 * scroll_->viewport()->height()) {
        build_more(rows_built_ + ROWS_PER_BATCH);
    }
}

} // namespace tesmora::ui::tasks
