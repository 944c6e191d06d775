#pragma once
// The navigation rail: the product name with the new-note button, the four screens with their
// counts, the folder tree and the hashtags, then the trash and the settings.

#include "records/records.h"
#include "ui/kit/box.h"
#include "ui/kit/keyed_rows.h"
#include "ui/lists/view_state.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tesmora::ui::theme {
class IconView;
}

namespace tesmora::ui::kit {
class ElidedLabel;
} // namespace tesmora::ui::kit

namespace tesmora::ui::app {
class Tesmora;
} // namespace tesmora::ui::app

namespace tesmora::ui::shell {

// One entry row: icon, label, optional count; selected rows are lit.
class NavItem : public kit::Box
{
public:
    NavItem(std::string_view id, std::string_view icon_name, const QString& label, QWidget* parent = nullptr);

    void set_label(const QString& label);
    void set_count(std::optional<uint64_t> count);
    void set_selected(bool selected);
    // 10 px plus the indentation of a folder row.
    void set_left_padding(int px);

    bool selected() const { return selected_; }
    QString label() const;
    // The count as shown, empty when none.
    QString count_text() const;

private:
    theme::IconView* icon_;
    kit::ElidedLabel* label_;
    QLabel* count_;
    bool selected_ = false;
};

NavItem* nav_item(std::string_view id, std::string_view icon_name, const QString& label,
                  std::optional<uint64_t> count, bool selected, QWidget* parent = nullptr);
// A section heading: the text in capitals, 11 px bold, muted.
QLabel* nav_section_title(const QString& text, QWidget* parent = nullptr);

class NavRail : public QWidget
{
public:
    explicit NavRail(app::Tesmora& view, QWidget* parent = nullptr);

    // Reads the root view's state; brings the folder and hashtag rows to the lists when they changed,
    // each row kept by its folder or hashtag.
    void refresh();
    // Wide layout: the rail's own background; narrow (inside the drawer): none.
    void set_own_background(bool on);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What a folder or hashtag row shows beside its name, which its key gives: where it stands
    // (its element id ends in it) and its count.
    struct RowLook
    {
        std::size_t index = 0;
        uint64_t count = 0;
        bool operator==(const RowLook&) const = default;
    };
    using Rows = kit::KeyedRows<std::string, RowLook, NavItem>;

    void update_lists();
    // The section's heading, made when the section gets rows and discarded when it has none.
    void place_section_title(QLabel*& title, bool shown, const QString& text);

    app::Tesmora& view_;
    bool own_background_ = true;
    QLabel* product_;
    NavItem* timeline_;
    NavItem* all_notes_;
    NavItem* tasks_;
    NavItem* photos_;
    NavItem* trash_;
    NavItem* settings_;
    QScrollArea* lists_;
    QWidget* lists_content_ = nullptr;
    QLabel* folders_title_ = nullptr;
    QLabel* tags_title_ = nullptr;
    // By folder path and by hashtag.
    Rows folder_rows_;
    Rows tag_rows_;
    // What the rows were last brought to.
    std::vector<lists::FolderCount> shown_folders_;
    std::vector<records::TagCount> shown_tags_;
    bool shown_english_ = false;
    bool built_ = false;
};

} // namespace tesmora::ui::shell
