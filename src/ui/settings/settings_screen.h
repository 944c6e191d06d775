#pragma once
// The settings screen: one scrolling column of eight cards (language, MCP connector, sync, Claude
// API key, import, data, application icon, about). Its widgets are built once; every refresh reads
// the root view, the store and the sync service again and brings texts, choices and forms up to date,
// so that a change made anywhere shows at the next frame.

#include "ui/app/screen.h"

#include <QPointer>

#include <array>
#include <string>
#include <string_view>
#include <vector>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tesmora::ui::kit {
class Box;
} // namespace tesmora::ui::kit

namespace tesmora::ui::settings {

class ClientStatus;
class IconTile;
class SettingsCard;

class SettingsScreen : public app::Screen
{
public:
    explicit SettingsScreen(app::Tesmora& view, QWidget* parent = nullptr);

    void refresh() override;

    // The MCP command as the last refresh showed it: what the copy button copies.
    const std::string& shown_command() const { return command_; }

private:
    // A text element whose text is the French or English one at every refresh.
    struct Bilingual
    {
        QPointer<QLabel> label;
        std::string_view fr;
        std::string_view en;
    };
    QLabel* bilingual(QLabel* label, std::string_view fr, std::string_view en);
    QLabel* button_label(kit::Box* button, std::string_view fr, std::string_view en);
    SettingsCard* card(std::string_view fr, std::string_view en);
    QLabel* muted(QVBoxLayout* layout, std::string_view fr, std::string_view en);

    void build_language_card();
    void build_mcp_card();
    void build_sync_card();
    void build_key_card();
    void build_import_card();
    void build_data_card();
    void build_icon_card();
    void build_about_card();

    QScrollArea* scroll_ = nullptr;
    QWidget* column_ = nullptr;
    QVBoxLayout* column_layout_ = nullptr;
    std::vector<Bilingual> texts_;

    std::array<std::pair<kit::Box*, std::string_view>, 3> languages_{};
    ClientStatus* desktop_status_ = nullptr;
    ClientStatus* code_status_ = nullptr;
    QLabel* command_line_ = nullptr;
    std::string command_;
    QWidget* paired_form_ = nullptr;
    QWidget* unpaired_form_ = nullptr;
    QLabel* paired_line_ = nullptr;
    kit::Box* pair_button_ = nullptr;
    QLabel* pair_label_ = nullptr;
    QLabel* status_line_ = nullptr;
    QLabel* key_line_ = nullptr;
    QLabel* ai_error_line_ = nullptr;
    QLabel* data_dir_line_ = nullptr;
    IconTile* dark_tile_ = nullptr;
    IconTile* white_tile_ = nullptr;
};

} // namespace tesmora::ui::settings
