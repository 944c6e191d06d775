/*
 * Shows the notes' task lines in groups, one column of widgets per note. `refresh()` compares a
 * key of everything the list depends on with the last one and, when it differs, has
 * `rebuild_list()` start again from the first note. `build_more()` then pulls groups from
 * `next_group()`, turns each into a comparable value with `shown_of()`, and keeps the old column
 * or calls `build_group()`. Scrolling near the end calls `build_more()` again, which goes on from
 * `scanned_`; that position is valid only for the list generation it was counted in.
 */
#include "ui/tasks/tasks_screen.h"

#include "records/records.h"
#include "remember/date_finder.h"
#include "remember/due_dates.h"
#include "secrets/redact.h"
#include "ui/app/tesmora.h"
#include "ui/app/weak_view.h"
#include "ui/kit/box.h"
#include "ui/kit/buttons.h"
#include "ui/kit/labels.h"
#include "ui/kit/panels.h"
#include "ui/kit/rebuild.h"
#include "ui/kit/scrolling.h"
#include "ui/tasks/progress_bar.h"
#include "ui/tasks/task_lists.h"
#include "ui/tasks/task_row.h"
#include "ui/tasks/tasks_filter_chip.h"
#include "ui/theme/icons.h"
#include "ui/theme/language.h"
#include "ui/theme/palette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace tesmora::ui::tasks {

using app::Tesmora;
using kit::Box;
using lists::TasksFilter;
using theme::PALETTE;
using theme::qtr;

namespace {

// Rows made at once: more than the tallest window shows.
constexpr std::size_t ROWS_PER_BATCH = 80;

// The badge state of an open task: none, due, or past its moment.
char due_state(const analysis::TaskLine& task, remember::Date today, remember::LocalTime now)
{
    // The state goes into `Row::due` and so into the comparison that decides whether a group's
    // widgets are kept: an open task that passes its moment makes its group differ. A done task
    // shows no badge, so its text is not searched.
    if (task.done) return '-';
    const auto due = remember::find_date_in_text(task.text, today);
    if (!due) return '-';
    return remember::is_due_before(*due, now) ? 'p' : 'd';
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

    kit::Box* quick_add = kit::panel_box(this);
    quick_add->setObjectName(QStringLiteral("ajout-tache"));
    auto* quick_layout = static_cast<QHBoxLayout*>(quick_add->layout());
    quick_layout->setContentsMargins(10, 4, 10, 4);
    quick_layout->setSpacing(8);
    quick_layout->setAlignment(Qt::AlignVCenter);
    quick_layout->addWidget(theme::icon("plus", 15, PALETTE.muted_text(), quick_add));
    // The line edit comes from the view's inputs and is not made here; `refresh()` reaches it
    // through the same pointer to name it in the current language.
    QLineEdit* input = view.inputs.new_task_input;
    kit::adopt_input(input, quick_add);
    quick_layout->addWidget(input, 1);
    page_->addWidget(quick_add);

    scroll_ = kit::column_scroll_area(this);
    scroll_->setMinimumHeight(0);
    list_ = new QWidget(scroll_);
    list_->setObjectName(QStringLiteral("toutes-taches"));
    list_layout_ = new QVBoxLayout(list_);
    list_layout_->setContentsMargins(0, 0, 0, 20);
    list_layout_->setSpacing(14);
    // The list is never laid out shorter than its groups, which would squeeze them until the scroll
    // area makes it taller.
    list_layout_->setSizeConstraint(QLayout::SetMinimumSize);
    // Takes the height left over below a short list. It must stay the last item, which is why
    // groups and the empty label are inserted at an index and not appended.
    list_layout_->addStretch(1);
    kit::set_column_content(*scroll_, list_);
    page_->addWidget(scroll_, 1);
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) { on_scrolled(value); });
}

void TasksScreen::refresh()
{
    Tesmora& v = view();
    kit::name_control(*v.inputs.new_task_input, qtr("Nouvelle tâche", "New task"));
    if (v.shown.narrow)
        page_->setContentsMargins(14, 14, 14, 0);
    else
        page_->setContentsMargins(32, 22, 32, 0);
    // Done ahead of the early return below, because the counts are not part of the key compared
    // there.
    progress_->set_counts(v.counters.tasks_done, v.counters.tasks_total);

    // Kept in members because `build_more()` also runs from scrolling, between two refreshes, and
    // needs a day and time for the badges of the rows it adds.
    today_ = remember::local_today();
    now_ = remember::local_now();
    // The due badges change with the day, so the day is part of what the list was built from.
    const int filter = static_cast<int>(v.shown.tasks_filter);
    const bool english = theme::is_english();
    const std::string day = remember::format_date(today_);
    std::string shown =
        fmt::format("{}|{}|{}|{}|{}", v.lists().generation(), filter, english, v.shown.narrow, day);
    if (shown == shown_) return;
    shown_ = std::move(shown);
    // The header depends on fewer things than the list: a new list generation or a new day leaves
    // the pills and their click handlers in place.
    if (std::string header = fmt::format("{}|{}|{}", filter, english, v.shown.narrow);
        header != header_shown_) {
        header_shown_ = std::move(header);
        rebuild_header();
    }
    // A built group's texts are in one language and its badges count from one day.
    std::string built_for = fmt::format("{}|{}", english, day);
    // A change of filter, width or list generation leaves this true, so groups with equal contents
    // can be reused. A change of language or day makes it false, and every column is made again.
    const bool keep_built = built_for == built_for_;
    built_for_ = std::move(built_for);
    rebuild_list(keep_built);
}

void TasksScreen::rebuild_header()
{
    Tesmora& v = view();
    kit::clear_layout(header_layout_);
    if (!v.shown.narrow)
        header_layout_->addWidget(kit::text_label(qtr("Tâches", "Tasks"), 22, PALETTE.text(), 700, header_));
    // Pushes the pills to the right edge, also in a narrow window, where the title is left out.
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
        kit::Box* chip = tasks_filter_chip(v.shown.tasks_filter, QString::fromLatin1(pill.id),
                                           qtr(pill.fr, pill.en), pill.value, header_);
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

void TasksScreen::rebuild_list(bool keep_built)
{
    Tesmora& v = view();
    // A rebuild after a tick keeps as many rows as were there and the place the list was scrolled to.
    const int scrolled = scroll_->verticalScrollBar()->value();
    const std::size_t rows_before = rows_built_;

    // Groups that still show the same are moved to where they now go; the others are made again.
    if (!keep_built) {
        // The widgets are discarded first, while `groups_` can still be walked to reach them.
        for (const auto& group : groups_)
            kit::discard(group.widget);
        groups_.forget();
    }
    groups_.restart();
    // Clears the member along with discarding the label, so that the next rebuild does not discard
    // it twice.
    if (empty_) kit::discard(std::exchange(empty_, nullptr));
    scanned_ = 0;
    rows_built_ = 0;
    // Recorded together with resetting `scanned_`, since that counter indexes the notes of this
    // generation; `on_scrolled()` compares the two generations before it continues.
    built_generation_ = v.lists().generation();
    filter_ = v.shown.tasks_filter;
    // After scrolling had built 200 rows, 200 are asked for again; after only 30, the batch size
    // asks for 80.
    build_more(std::max(rows_before, ROWS_PER_BATCH));

    // `build_more()` stops early only when the notes run out, so no group here means that no note
    // has a task line passing the filter.
    if (groups_.empty()) {
        const bool done = filter_ == TasksFilter::Done;
        empty_ = kit::text_label(done ? qtr("Aucune tâche faite pour l'instant", "No finished tasks yet")
                                      : qtr("Rien à faire. Bravo!", "Nothing to do. Nice!"),
                                 14, PALETTE.muted_text(), 400, list_);
        empty_->setObjectName(QStringLiteral("taches-vide"));
        list_layout_->insertWidget(0, empty_);
    }
    // Set after the rows exist, because a scroll bar limits the value to its current range. A
    // changed value also calls `on_scrolled()`, which may add another batch.
    scroll_->verticalScrollBar()->setValue(scrolled);
}

std::optional<TasksScreen::Group> TasksScreen::next_group()
{
    const auto& notes = view().lists().notes();
    while (scanned_ < notes.size()) {
        // Moves on before the note is examined, so a skipped note is not looked at again and the
        // next call starts after the one returned.
        const std::size_t index = scanned_++;
        const records::ListedTasks& tasks = notes[index].tasks;
        if (tasks.empty()) continue;
        std::vector<analysis::TaskLine> lines;
        lines.reserve(tasks.size());
        tasks.for_each([&](const records::ListedTask& task) {
            lines.push_back(analysis::TaskLine{std::string(task.text), task.line, task.done});
        });
        // Counted before filtering, which takes the lines over and may drop the open ones. A note
        // with 3 open and 2 done lines gives, under Done, 2 lines and an open count of 3.
        const auto open = static_cast<std::size_t>(
            std::count_if(lines.begin(), lines.end(), [](const analysis::TaskLine& t) { return !t.done; }));
        auto passing = filter_tasks(std::move(lines), filter_);
        if (!passing.empty()) return Group{index, std::move(passing), open};
    }
    return std::nullopt;
}

// `rows` is a total, not an addition, and groups are placed whole, so it can be passed: with 75
// rows built and 80 asked for, a group of 20 ends at 95.
void TasksScreen::build_more(std::size_t rows)
{
    std::vector<QWidget*> made;
    // The header's id follows the note's place among the notes.
    const auto renumber = [](QWidget& column, const Shown& was, const Shown& now) {
        // Only the contents are compared, not the index: a note that moved from place 4 to 3 keeps
        // its widgets and gets a new header id. The header is found as item 0 because
        // `build_group()` adds it first.
        if (was.contents != now.contents) return false;
        column.layout()->itemAt(0)->widget()->setObjectName(kit::indexed_id("groupe", now.index));
        return true;
    };
    while (rows_built_ < rows) {
        const auto group = next_group();
        if (!group) break;
        const std::string& id = view().lists().notes()[group->index].id;
        const auto make = [&](const Shown& shown) { return made.emplace_back(build_group(id, shown)); };
        QWidget* column = groups_.put(id, shown_of(*group), make, renumber, kit::discard).widget;
        // In the order of the groups, before the groups not placed yet and the closing stretch.
        kit::place_in_layout(*list_layout_, column, static_cast<int>(groups_.size() - 1));
        rows_built_ += group->lines.size();
    }
    // What was not placed again is no longer shown.
    groups_.finish(kit::discard);
    // Shown now rather than by the layout's queued call, so that the list is laid out once, with
    // them, and not first without them.
    for (QWidget* column : made)
        column->show();
}

TasksScreen::Shown TasksScreen::shown_of(const Group& group) const
{
    // Whatever a group's widgets display has to be in this value, or a column showing something
    // outdated would count as unchanged. The button needs two open lines in the whole note,
    // whatever the filter keeps.
    Shown shown{group.index, {view().lists().notes()[group.index].title, group.open >= 2, {}}};
    shown.contents.rows.reserve(group.lines.size());
    for (const auto& task : group.lines)
        shown.contents.rows.push_back({task, due_state(task, today_, now_)});
    return shown;
}

QWidget* TasksScreen::build_group(const std::string& id, const Shown& shown)
{
    Tesmora& v = view();

    auto* column = new QWidget(list_);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);

    auto* header = new kit::Box(column);
    header->setObjectName(kit::indexed_id("groupe", shown.index));
    header->set_clickable(true);
    auto* header_layout = new QHBoxLayout(header);
    header_layout->setContentsMargins(0, 0, 0, 2);
    header_layout->setSpacing(6);
    header_layout->setAlignment(Qt::AlignVCenter);
    header_layout->addWidget(theme::icon("notebook", 15, PALETTE.dim_icon(), header));
    auto* title =
        new kit::ElidedLabel(QString::fromStdString(shown.contents.title), 15, PALETTE.text(), 600, header);
    header_layout->addWidget(title, 1);
    // The handlers in this method hold copies of the id, as they run long after the reference
    // passed in has ended.
    app::on_click(header, v, [id](Tesmora& t) { t.on_open_note(id); });
    layout->addWidget(header);

    for (const Row& shown_row : shown.contents.rows) {
        const analysis::TaskLine& task = shown_row.task;
        const QString row_id = QString::fromStdString(fmt::format("t-{}-{}", id, task.line));
        kit::Box* row = task_row(row_id, task, today_, now_, column);
        // The click handler keeps this number for the widget's whole life. That holds for reused
        // columns because the line is part of the compared contents: a task that moved to another
        // line has its group made again.
        const std::size_t line = task.line;
        app::on_click(row, v, [id, line](Tesmora& t) { t.on_toggle_task(id, line); });
        layout->addWidget(row);
    }

    if (shown.contents.mark_all) {
        kit::Box* all = mark_all_button(QString::fromStdString("tout-" + id), column);
        app::on_click(all, v, [id](Tesmora& t) { t.on_mark_all_done(id); });
        layout->addWidget(all);
    }
    return column;
}

void TasksScreen::on_scrolled(int value)
{
    QScrollBar* bar = scroll_->verticalScrollBar();
    // Lists reloaded since the groups were found are not read before the next render.
    const Tesmora& v = view();
    // The second test ends the work once every note has been looked at.
    if (v.lists().generation() != built_generation_ || scanned_ == v.lists().notes().size()) return;
    // Near the end of what exists: make the next groups before the user reaches them.
    if (value >= bar->maximum() - 2 * scroll_->viewport()->height()) build_more(rows_built_ + ROWS_PER_BATCH);
}

} // namespace tesmora::ui::tasks
