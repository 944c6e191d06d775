#pragma once
// The open note's own task list in the editor pane, read from the body editor's text so that it
// follows typing not yet saved: a heading with the done and total counts, one row per task line, the
// mark-all button; and, in the narrow layout, the switch between the note's text and this list. The
// pane places the two widgets; the list decides which of them shows.

#include "analysis/tasks.h"
#include "remember/calendar.h"
#include "ui/kit/keyed_rows.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tesmora::ui::kit {
class Box;
} // namespace tesmora::ui::kit

namespace tesmora::ui::app {
class Tesmora;
} // namespace tesmora::ui::app

namespace tesmora::ui::tasks {

class NoteTaskList : public QObject
{
public:
    NoteTaskList(app::Tesmora& view, QWidget* parent);

    // The switch row, shown in the narrow layout while the note has task lines.
    QWidget* switch_row() const;
    // The scrolling container `taches-note` of the list.
    QWidget* container() const;

    // Brings both widgets up to date with the editor's text; answers whether the list takes the
    // editor's place (the pane then hides the editor, which keeps its text and cursor).
    bool refresh();

    // The most the list takes under the editor; a longer list scrolls.
    static constexpr int MAX_HEIGHT = 180;
    // The rows made at once when the list is made: more than a screen holds.
    static constexpr std::size_t PAGE_ROWS = 60;
    // The rows made at a time as the list is scrolled, each page in a frame of its own: what a
    // frame has time for, and taller than the list under the editor (a list taller than the page,
    // in the editor's place, asks for the next page at once).
    static constexpr std::size_t SCROLLED_PAGE_ROWS = 20;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // By task: its text, its state and how many tasks of the same text and state come before
    // it. A row has no widget until its page is made.
    using ShownRows = kit::KeyedRows<std::string, analysis::TaskLine, kit::Box>;
    using ShownRow = ShownRows::Row;
    static std::vector<std::string> task_keys(const std::vector<analysis::TaskLine>& lines);

    // refresh, reading the editor's text again only when `read_text` (else with the lines read last).
    bool show(bool read_text);
    void rebuild_switch(std::size_t done, std::size_t total);
    void rebuild_list(const std::vector<analysis::TaskLine>& lines, std::size_t done, std::size_t open);
    // Brings the rows to the new lines, keeping the row of every task still there and making
    // only those of the tasks that came or changed; answers whether anything changed.
    bool update_rows(const std::vector<analysis::TaskLine>& lines, std::size_t done, remember::Date today);
    // Makes the next page of at most `rows` rows and shows it whole.
    void make_page(std::size_t rows);
    // Asks for the next page when the list is scrolled to within a screen of the last row made.
    void ask_page();
    // One row, in `page`; its click ticks the line the row stands for at the time of the click.
    kit::Box* make_row(const analysis::TaskLine& task, remember::Date today, QWidget* page);
    static QString heading_text(std::size_t done, std::size_t total);
    // Under the editor: as tall as the rows at the container's width, at most MAX_HEIGHT.
    void fit_height();

    app::Tesmora& view_;
    kit::Box* switch_row_ = nullptr;
    QScrollArea* container_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;
    // The heading, the pages of rows, the mark-all button: the rows of a long list are made a page
    // at a time, the first at once and each next one as the list is scrolled near the end of the
    // rows made; a page is made hidden and shown whole (a row shown on its own in a shown list lays
    // out the whole list again). rows_ holds every task in order; the first made_ have a widget.
    QLabel* heading_ = nullptr;
    std::vector<QWidget*> pages_;
    ShownRows rows_;
    // The task lines of the editor's text as of its text generation lines_read_ (0: none read).
    std::vector<analysis::TaskLine> lines_;
    uint64_t lines_read_ = 0;
    // The note's confirmed passwords that lines_ were masked with.
    std::vector<std::string> confirmed_read_;
    std::size_t made_ = 0;
    kit::Box* mark_all_ = nullptr;
    bool page_asked_ = false;
    std::string layout_shown_;
    std::string switch_shown_;
    bool replacing_ = false;
};

// One half of the narrow layout's switch: grows with its sibling; background entry 6 when selected.
kit::Box* editor_switch_button(const char* id, const char* icon_name, const QString& label, bool selected,
                               QWidget* parent = nullptr);

} // namespace tesmora::ui::tasks
