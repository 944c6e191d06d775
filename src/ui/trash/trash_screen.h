#pragma once
// The trash: the notes moved to the trash, newest first, each with its restore button and its
// delete-forever button behind an inline confirmation, under a header that empties the whole trash
// behind its own confirmation.
//
// The trash may hold thousands of notes: only the rows in view, and a few around them, are made.
// Every row has the same height, so the rows above and below them are the list's margins, and the
// scroll bar covers the whole list. Scrolling makes the rows that come into view; a change of the
// list (a reload) keeps the widget of every row whose note looks the same, its element ids moved to
// its new position.

#include "records/listed_note.h"
#include "ui/app/screen.h"
#include "ui/kit/keyed_rows.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tesmora::ui::kit {
class Box;
}

namespace tesmora::ui::trash {

class TrashScreen : public app::Screen
{
public:
    explicit TrashScreen(app::Tesmora& view, QWidget* parent = nullptr);

    void refresh() override;
    QSize minimumSizeHint() const override;

    // The positions in the list of the rows made now, [first, last).
    std::size_t first_row() const { return first_; }
    std::size_t rows_made() const { return rows_.size(); }

protected:
    // Escape cancels a question ("Supprimer pour toujours?", emptying the trash).
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What a row shows of its note; a row whose look changed only by its position keeps its widget.
    struct RowLook
    {
        std::size_t index = 0;
        std::string title;
        int64_t modified = 0;
        uint32_t body_size = 0;
        bool confirmed = false;
        bool asking = false; // the row shows the delete-forever question
        bool english = false;

        bool operator==(const RowLook&) const = default;
    };

    void rebuild_header(std::size_t count);
    // Brings the rows to the list and to the part of it in view.
    void place_rows();
    void show_empty_state(bool empty);
    kit::Box* build_row(const records::ListedNote& note, const RowLook& look);
    QWidget* build_empty_state();
    // The height of a row and the gap under it.
    int pitch() const;

    QHBoxLayout* header_ = nullptr;
    QWidget* header_widget_ = nullptr;
    QLabel* count_label_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* empty_ = nullptr;
    kit::KeyedRows<std::string, RowLook, kit::Box> rows_;
    std::size_t first_ = 0;
    // A row's height once one was measured; none before.
    int row_height_ = 0;
    bool placing_ = false, place_again_ = false;
    // What the list and the header were last built from.
    std::string shown_, header_shown_;
    // The questions open when they were: which note's purge, and emptying the trash.
    std::optional<std::string> asked_purge_;
    bool asked_empty_ = false;
};

} // namespace tesmora::ui::trash
