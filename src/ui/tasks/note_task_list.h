#pragma once
// The open note's own task list in the editor pane, read from the body editor's text so that it
// follows typing not yet saved: a heading with the done and total counts, one row per task line, the
// mark-all button; and, in the narrow layout, the switch between the note's text and this list. The
// pane places the two widgets; the list decides which of them shows.

#include "analysis/tasks.h"
#include "remember/calendar.h"

#include <QObject>
#include <QString>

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild_switch(std::size_t done, std::size_t total);
    void rebuild_list(const std::vector<analysis::TaskLine>& lines, std::size_t done, std::size_t open);
    // Makes again only the rows whose task changed, for the same number of rows; answers whether
    // anything changed.
    bool update_rows(const std::vector<analysis::TaskLine>& lines, std::size_t done, remember::Date today);
    kit::Box* make_row(const analysis::TaskLine& task, remember::Date today);
    static QString heading_text(std::size_t done, std::size_t total);
    // Under the editor: as tall as the rows at the container's width, at most MAX_HEIGHT.
    void fit_height();

    app::Tesmora& view_;
    kit::Box* switch_row_ = nullptr;
    QScrollArea* container_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;
    struct ShownRow
    {
        analysis::TaskLine task;
        kit::Box* widget = nullptr;
    };
    // The heading and the rows on screen, in order, as they were made.
    QLabel* heading_ = nullptr;
    std::vector<ShownRow> rows_;
    std::string layout_shown_;
    std::string switch_shown_;
    bool replacing_ = false;
};

// One half of the narrow layout's switch: grows with its sibling; background entry 6 when selected.
kit::Box* editor_switch_button(const char* id, const char* icon_name, const QString& label, bool selected,
                               QWidget* parent = nullptr);

} // namespace tesmora::ui::tasks
