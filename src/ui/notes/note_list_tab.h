#pragma once
// One of the two tabs at the top of the notes column: an icon, a label and, when above zero, a red
// badge with a count.

#include "ui/kit/box.h"

#include <string_view>

class QLabel;

namespace tesmora::ui::theme {
class IconView;
}

namespace tesmora::ui::notes {

class NoteListTab : public kit::Box
{
public:
    NoteListTab(std::string_view id, std::string_view icon_name, QWidget* parent = nullptr);

    void set_state(bool selected, const QString& label, std::size_t badge);
    bool selected() const { return selected_; }
    QString badge_text() const;

private:
    theme::IconView* icon_;
    QLabel* label_;
    kit::Box* badge_;
    QLabel* badge_label_;
    bool selected_ = false;
};

} // namespace tesmora::ui::notes
