#pragma once
// The deadlines tab of the notes column ("echeances"): every deadline row in its group (overdue,
// today, tomorrow, this week, later, no date, done) under the group's heading and count, and the
// button that asks the model for the deadlines of the recent notes. What it shows is worked out
// from the store on every refresh; its widgets are made again only when that changed, so a frame
// that changes nothing keeps them (and their hover and scroll).

#include "remember/calendar.h"
#include "remember/deadline_groups.h"

#include <QWidget>

#include <optional>

class QScrollArea;

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::deadlines {

class DeadlinesList : public QWidget
{
public:
    explicit DeadlinesList(app::Tesmora& view, QWidget* parent = nullptr);

    // Reads the store, the view's notes and its requests in flight at the current time.
    void refresh();

private:
    void rebuild(const remember::DeadlinesTab& tab, remember::Date today, remember::LocalTime now);

    app::Tesmora& view_;
    QScrollArea* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    std::optional<remember::DeadlinesTab> shown_;
};

} // namespace tesmora::ui::deadlines
