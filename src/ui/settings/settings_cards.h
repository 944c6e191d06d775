#pragma once
// The pieces the settings screen is made of: the card with its heading, the language button, the
// dot and name of a Claude client, the icon tile and the muted line.

#include "ui/kit/box.h"
#include "ui/settings/app_icon_pictures.h"

#include <QString>

#include <string_view>

class QLabel;
class QVBoxLayout;

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::settings {

// A rounded card (background entry 1, radius 12, padding 18, gap 10) whose first child is the
// heading (15 px, weight 600). The caller adds the rest to card_layout().
class SettingsCard : public kit::Box
{
public:
    explicit SettingsCard(QWidget* parent = nullptr);
    QLabel* heading() const { return heading_; }
    QVBoxLayout* card_layout() const;

private:
    QLabel* heading_;
};

// A 13 px line in entry 12 that wraps at the card's width.
QLabel* muted_line(QWidget* parent = nullptr);

// A text button for one language value: primary exactly when the setting equals the value; a click
// chooses the value.
kit::Box* language_option(std::string_view id, const QString& label, std::string_view value,
                          app::Tesmora& view, QWidget* parent = nullptr);
void show_language_choice(kit::Box* option, bool chosen);

// A dot (entry 18 when linked, 12 when not) and the client's name, 13 px in entry 11.
class ClientStatus : public QWidget
{
public:
    ClientStatus(const QString& name, QWidget* parent = nullptr);
    void set_linked(bool linked);

private:
    kit::Box* dot_;
};

// A tile with the icon picture of the variant at 64 px and its label; a 2 px accent border when
// selected; a click stores the value.
class IconTile : public kit::Box
{
    Q_OBJECT
public:
    IconTile(std::string_view id, IconVariant variant, std::string_view value, app::Tesmora& view,
             QWidget* parent = nullptr);
    QLabel* label() const { return label_; }
    void set_selected(bool selected);
    bool selected() const { return selected_; }

private:
    QLabel* label_;
    bool selected_ = false;
};

} // namespace tesmora::ui::settings
