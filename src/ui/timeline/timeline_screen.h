#pragma once
// The timeline: every live note, most recently modified first, as a virtual list of month
// headings, day labels and cards, with the month chips on the right in the wide layout. The rows
// are built again only when the notes' order or modified times changed (looked at only when the
// lists changed); otherwise the list keeps its rows, their measurements and its scroll position.

#include "ui/app/screen.h"
#include "ui/lists/view_state.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QLabel;

namespace tesmora::ui::timeline {

class MonthColumn;
class TimelineDelegate;
class TimelineListView;
class TimelineModel;

class TimelineScreen : public app::Screen
{
public:
    explicit TimelineScreen(app::Tesmora& view, QWidget* parent = nullptr);

    void refresh() override;
    void scroll_to_row(int row);

    TimelineListView* list() const { return list_; }
    TimelineDelegate* delegate() const { return delegate_; }
    // The rows shown, their hash (the rows are built again only when it changes), and where the
    // list stands.
    const std::shared_ptr<std::vector<lists::TimelineRow>>& rows() const { return rows_; }
    uint64_t rows_hash() const { return rows_hash_; }
    const lists::VirtualListState& list_state() const { return list_state_; }
    // The next refresh builds the rows again, as after an edit of the lists.
    void forget_rows()
    {
        built_generation_.reset();
        rows_hash_ = 0;
    }

private:
    std::shared_ptr<std::vector<lists::TimelineRow>> rows_ =
        std::make_shared<std::vector<lists::TimelineRow>>();
    uint64_t rows_hash_ = 0;
    lists::VirtualListState list_state_;

    // The rows in place of those shown, the list scrolled back to its top.
    // `positions`: where the rows' notes stand among the lists' notes (TimelineModel::reset_rows).
    void show_rows(const std::shared_ptr<std::vector<lists::TimelineRow>>& rows,
                   std::span<const std::size_t> positions, uint64_t hash);

    TimelineListView* list_ = nullptr;
    TimelineModel* model_ = nullptr;
    TimelineDelegate* delegate_ = nullptr;
    MonthColumn* months_ = nullptr;
    QLabel* empty_ = nullptr;
    bool months_english_ = false;
    // The lists' generation the rows were last checked against.
    std::optional<uint64_t> built_generation_;
};

} // namespace tesmora::ui::timeline
