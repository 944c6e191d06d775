#pragma once
// The trash: the notes moved to the trash, newest first, each with its restore button and its
// delete-forever button behind an inline confirmation, under a header that empties the whole trash
// behind its own confirmation. The list is read from the store at every refresh; its rows are
// rebuilt only when what they show changed.

#include "records/listed_note.h"
#include "ui/app/screen.h"

#include <optional>
#include <string>
#include <vector>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tesmora::ui::trash {

class TrashScreen : public app::Screen
{
public:
    explicit TrashScreen(app::Tesmora& view, QWidget* parent = nullptr);

    void refresh() override;
    QSize minimumSizeHint() const override;

protected:
    // Escape cancels a question ("Supprimer pour toujours?", emptying the trash).
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild_header(std::size_t count);
    void rebuild_rows(const std::vector<records::ListedNote>& notes);
    QWidget* build_row(const records::ListedNote& note, std::size_t index);
    QWidget* build_empty_state();

    QHBoxLayout* header_ = nullptr;
    QWidget* header_widget_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* list_layout_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    // What the rows and the header were last built from.
    std::string shown_;
    // The questions open when they were: which note's purge, and emptying the trash.
    std::optional<std::string> asked_purge_;
    bool asked_empty_ = false;
};

} // namespace tesmora::ui::trash
