#pragma once
// The rows of the notes list: the shared list of the visible note ids and, for each, where that
// note stands in the root view's notes. The model only names notes; the delegate draws them.
// When the lists changed by a few notes, the model tells the list which rows went and which came,
// so that the list keeps every other row as it was (its height included) rather than starting
// again.

#include "records/listed_note.h"

#include "ui/kit/scrolling.h"
#include "ui/notes/note_rows.h"

#include <QAbstractListModel>

#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::notes {

class NoteListModel : public QAbstractListModel
{
public:
    enum Role { NoteIdRole = Qt::UserRole + 1, ElementIdRole = kit::ELEMENT_ID_ROLE };

    NoteListModel(const app::Tesmora& view, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // What bringing the rows to new visible notes changed.
    struct RowsChange
    {
        // Rows went, came or moved: the visible ids or their order are not what they were.
        bool rows = false;
        // Some row kept its place but now needs another height.
        bool heights = false;
    };
    // The rows of the visible notes at these positions of the view's notes. `changed` names every
    // note that may differ from what the rows were made from (null: any note may): the other rows
    // stay as they are, and those notes' rows go and come one by one. Rows that differ in more
    // than a few places are made again from the start.
    RowsChange show_rows(std::vector<std::size_t> positions, const std::unordered_set<std::string>* changed);
    // Rows made ahead (see NoteRows) in place of those shown, unless they show the same notes.
    RowsChange show_rows(NoteRows rows);
    // The ids the rows show, row by row; the list changes in place while the rows move one by one
    // (between the model's notices of the move), and is replaced when the rows are made again.
    const std::shared_ptr<std::vector<std::string>>& rows() const { return ids_; }

    // The note of a row, found by its id; null when the row or the note is gone.
    const records::ListedNote* note_at(int row) const;
    bool is_last(int row) const;
    // Whether the row shows its meta line, as of the last update of the rows.
    bool row_has_meta(int row) const;

private:
    void reset_rows(NoteRows rows);
    bool note_has_meta(std::size_t position) const;

    const app::Tesmora& view_;
    std::shared_ptr<std::vector<std::string>> ids_;
    // Where each row's note stood in the view's notes when the rows were last brought up to date.
    mutable std::vector<std::size_t> positions_;
    std::vector<bool> meta_;
};

} // namespace tesmora::ui::notes
