#pragma once
// The notes column of the notes screen: the notes and deadlines tabs, the title of the current
// filter, the search field and the virtual list of the notes that pass the filter and the search.
// The list keeps its scroll position until the visible notes or their order change.

#include "ui/app/screen.h"
#include "ui/lists/view_state.h"
#include "ui/notes/note_filter.h"
#include "ui/notes/note_rows.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <vector>

class QLabel;
class QStackedWidget;

namespace tesmora::ui::deadlines {
class DeadlinesList;
}

namespace tesmora::ui::notes {

class NoteListModel;
class NoteListTab;
class NoteListView;

class NoteListColumn : public app::Screen
{
public:
    explicit NoteListColumn(app::Tesmora& view, QWidget* parent = nullptr);

    void refresh() override;
    // 330 px wide beside the editor, the whole width alone; never a minimum that would keep the
    // window from narrowing.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    NoteListView* list() const { return list_; }
    NoteListModel* model() const { return model_; }
    // Whether a search is still looking for rows past those shown, or making them.
    bool filtering() const { return filtering_ && (!filtering_->done() || made_); }
    // The deadlines tab's list, shown instead of the notes while the tab is chosen.
    deadlines::DeadlinesList* deadlines_page() const { return deadlines_; }
    // The ids the list shows, in their order, and where the list stands.
    const std::vector<std::string>& shown_ids() const { return *shown_ids_; }
    const lists::VirtualListState& list_state() const { return list_state_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Down in the search field goes to the first row; Enter there opens its note.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::shared_ptr<std::vector<std::string>> shown_ids_ = std::make_shared<std::vector<std::string>>();
    lists::VirtualListState list_state_;
    // Opens the note of a row as its click does; from the keyboard in the narrow layout, where the
    // editor then takes the list's place, the focus goes on to the note's title.
    void open_row(const QModelIndex& index, bool from_keyboard);
    void refresh_list();
    // Runs the filtering further (see ListFiltering::run) and makes the rows of the notes it found;
    // shows the rows once every one is made, or the first ones found meanwhile, and goes on in a
    // later turn of the event loop while some are left. `changed` names the notes that changed
    // since the rows shown were made (null: any may have); with it, the whole filtering is done at
    // once and only the rows that differ are made.
    void filter_more(std::size_t enough, std::chrono::steady_clock::time_point until,
                     const std::unordered_set<std::string>* changed = nullptr);
    // The rows of the notes at these positions of the view's notes; `changed` names the notes that
    // changed since the rows were made (null: any may have).
    void show_rows(std::vector<std::size_t> positions, const std::unordered_set<std::string>* changed);
    // Rows made ahead in place of those shown.
    void show_rows(NoteRows rows);
    // What showing other rows changes of the list around them: `rows` when other notes or another
    // order show, `heights` when some row needs another height.
    void rows_shown(bool rows, bool heights);

    NoteListTab* notes_tab_ = nullptr;
    NoteListTab* due_tab_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* search_row_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* list_page_ = nullptr;
    deadlines::DeadlinesList* deadlines_ = nullptr;
    NoteListView* list_ = nullptr;
    NoteListModel* model_ = nullptr;
    QLabel* empty_ = nullptr;
    // What the rows were last made from; a frame that changes none of it (a keystroke in the
    // editor, the tick) only repaints them.
    struct ListInputs
    {
        uint64_t generation = 0;
        lists::ListFilter filter;
        std::string query;
        bool operator==(const ListInputs&) const = default;
    };
    std::optional<ListInputs> list_inputs_;
    // The filtering of those inputs, done or under way: a query typed further only finds notes
    // among those it found or has not looked at yet.
    std::optional<ListFiltering> filtering_;
    // While the same query filters lists that changed by a few notes: the rows the last filtering
    // found (kept alive for the views into them), and the notes changed since.
    struct Known
    {
        std::shared_ptr<std::vector<std::string>> rows;
        std::unordered_set<std::string_view> passed;
        std::unordered_set<std::string> changed;
    };
    std::optional<Known> known_;
    // The rows of the notes the filtering under way found, made so far while the list shows others
    // (those of its first part, or of the last filtering).
    std::optional<NoteRows> made_;
    // Counts the filterings begun, so that the later parts of a replaced one stop.
    uint64_t filtering_turn_ = 0;
    std::optional<bool> narrow_;
    QObject* search_input_ = nullptr;
};

} // namespace tesmora::ui::notes
