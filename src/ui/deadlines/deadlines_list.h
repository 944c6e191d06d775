#pragma once
// The deadlines tab of the notes column ("echeances"): every deadline row in its group (overdue,
// today, tomorrow, this week, later, no date, done) under the group's heading and count, and the
// button that asks the model for the deadlines of the recent notes. What it shows comes from the
// root view's deadline list, which works out again only what changed; a frame that changes
// nothing does nothing, and a change makes again only the rows that now show something else. Rows
// are made as far down as the list has been scrolled, a batch ahead.

#include "remember/calendar.h"
#include "remember/deadline_groups.h"
#include "ui/kit/keyed_rows.h"

#include <QWidget>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

class QScrollArea;

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::deadlines {

class DeadlinesList : public QWidget
{
public:
    explicit DeadlinesList(app::Tesmora& view, QWidget* parent = nullptr);

    // Reads the view's deadline list and its requests in flight at the current time.
    void refresh();

private:
    void rebuild(remember::Date today, remember::LocalTime now);
    void on_scrolled(int value);

    app::Tesmora& view_;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    std::optional<remember::DeadlinesTab> shown_;
    std::optional<bool> shown_english_;
    uint64_t shown_arrangement_ = 0;
    // What the list shows from the top, each with its widget: a group's heading, a row, the empty
    // text (in one language), the search button.
    struct Heading
    {
        remember::DeadlineBucket bucket = remember::DeadlineBucket::NoDate;
        std::string text;
        std::size_t total = 0;
        bool operator==(const Heading&) const = default;
    };
    struct Empty
    {
        bool english = false;
        bool operator==(const Empty&) const = default;
    };
    using Shown = std::variant<Heading, remember::DeadlineRow, Empty, remember::FindDeadlinesButton>;
    kit::KeyedRows<std::string, Shown, QWidget> slots_;
    std::size_t rows_wanted_ = 0;
    std::size_t rows_shown_ = 0;
};

} // namespace tesmora::ui::deadlines
