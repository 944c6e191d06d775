#pragma once
// The rows of the notes list: the shared list of the visible note ids and, for each, where that
// note stands in the root view's notes. The model only names notes; the delegate draws them.

#include "records/records.h"

#include "ui/kit/scrolling.h"

#include <QAbstractListModel>

#include <memory>
#include <string>
#include <unordered_map>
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

    // New visible notes: the list starts again from its first row.
    void reset_rows(std::shared_ptr<const std::vector<std::string>> ids, std::vector<std::size_t> positions);
    // The same visible notes, possibly at other places of the notes list or with other texts.
    // Answers whether some row now needs another height.
    bool update_positions(std::vector<std::size_t> positions);

    // The note of a row, found by its id; null when the row or the note is gone.
    const store::Note* note_at(int row) const;
    bool is_last(int row) const;
    // Whether the row shows its meta line, as of the last update of the rows.
    bool row_has_meta(int row) const;
    // Whether the note's row shows its meta line (a folder, or task lines).
    bool has_meta(const store::Note& note) const;

private:
    const app::Tesmora& view_;
    std::shared_ptr<const std::vector<std::string>> ids_;
    std::vector<std::size_t> positions_;
    std::vector<bool> meta_;
    // Task lines found per note version, so that a layout of every row does not parse every body.
    struct MetaEntry
    {
        int64_t modified = 0;
        std::size_t body_size = 0;
        bool tasks = false;
    };
    mutable std::unordered_map<std::string, MetaEntry> tasks_cache_;
};

} // namespace tesmora::ui::notes
