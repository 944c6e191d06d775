#pragma once
// The tasks view: every live note's task lines, note by note, under the filter pills, the progress
// bar and the quick-add line. The list is made again when the lists, the filter, the language or the
// day changed. Its groups are found and their widgets made as the list is scrolled to them, so a
// store with tens of thousands of task lines opens at once; a group whose widgets still show what
// it holds keeps them across rebuilds and only moves, so a tick makes the rows of one note again.

#include "analysis/tasks.h"
#include "remember/calendar.h"
#include "ui/app/screen.h"
#include "ui/kit/keyed_rows.h"
#include "ui/lists/view_state.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tesmora::ui::tasks {

class ProgressBar;

class TasksScreen : public app::Screen
{
public:
    explicit TasksScreen(app::Tesmora& view, QWidget* parent = nullptr);

    void refresh() override;

    const ProgressBar& progress() const { return *progress_; }
    // Groups whose widgets are in the list.
    std::size_t groups_built() const { return groups_.size(); }

private:
    struct Group
    {
        std::size_t index = 0;                 // position of the note in the root view's notes
        std::vector<analysis::TaskLine> lines; // those that pass the filter
        std::size_t open = 0;                  // open task lines of the whole note, whatever the filter
    };
    // What the widgets of one group show: the title, whether the mark-all button is there, and
    // each row's line, state, text and badge; and the index in the header's id.
    struct Row
    {
        analysis::TaskLine task;
        char due = '-'; // none, due ('d') or past its moment ('p')
        bool operator==(const Row&) const = default;
    };
    struct Contents
    {
        std::string title;
        bool mark_all = false;
        std::vector<Row> rows;
        bool operator==(const Contents&) const = default;
    };
    struct Shown
    {
        std::size_t index = 0;
        Contents contents;
        bool operator==(const Shown&) const = default;
    };

    void rebuild_header();
    // `keep_built`: the built groups may be placed again, their texts and badges being still right.
    void rebuild_list(bool keep_built);
    // The group of the next note from `scanned_` on that has task lines passing the filter.
    std::optional<Group> next_group();
    // Places the widgets of further groups, kept or made, until at least `rows` rows exist or no
    // note is left; the groups of the last rebuild not placed again are discarded.
    void build_more(std::size_t rows);
    Shown shown_of(const Group& group) const;
    QWidget* build_group(const std::string& id, const Shown& shown);
    void on_scrolled(int value);

    QVBoxLayout* page_ = nullptr;
    QWidget* header_ = nullptr;
    QHBoxLayout* header_layout_ = nullptr;
    ProgressBar* progress_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;
    QLabel* empty_ = nullptr;

    // By note id, each group's column in the list.
    kit::KeyedRows<std::string, Shown, QWidget> groups_;
    std::size_t scanned_ = 0; // notes looked at for groups
    std::size_t rows_built_ = 0;
    // The lists and the filter the groups were found with.
    uint64_t built_generation_ = 0;
    lists::TasksFilter filter_ = lists::TasksFilter::ToDo;
    remember::Date today_{};
    remember::LocalTime now_{};
    std::string shown_, header_shown_, built_for_;
};

} // namespace tesmora::ui::tasks
