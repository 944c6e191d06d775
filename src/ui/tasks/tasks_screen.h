#pragma once
// The tasks view: every live note's task lines, note by note, under the filter pills, the progress
// bar and the quick-add line. The groups are derived from the root view's notes when the lists, the
// filter, the language or the day changed; their widgets are made as the list is scrolled to them,
// so a store with tens of thousands of task lines opens at once.

#include "analysis/tasks.h"
#include "remember/calendar.h"
#include "ui/app/screen.h"

#include <cstddef>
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
    // Groups whose widgets exist, and groups that pass the filter.
    std::size_t groups_built() const { return next_group_; }
    std::size_t groups_total() const { return groups_.size(); }

private:
    struct Group
    {
        std::size_t index = 0; // position of the note in the root view's notes
        std::vector<analysis::TaskLine> lines;
        std::size_t open = 0; // open task lines of the whole note, whatever the filter
    };

    void rebuild_header();
    void rebuild_list();
    // Makes the widgets of further groups until at least `rows` rows exist or none is left.
    void build_more(std::size_t rows);
    QWidget* build_group(const Group& group);
    void on_scrolled(int value);

    QVBoxLayout* page_ = nullptr;
    QWidget* header_ = nullptr;
    QHBoxLayout* header_layout_ = nullptr;
    ProgressBar* progress_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;

    std::vector<Group> groups_;
    std::size_t next_group_ = 0;
    std::size_t rows_built_ = 0;
    remember::Date today_{};
    remember::LocalTime now_{};
    std::string shown_;
};

} // namespace tesmora::ui::tasks
