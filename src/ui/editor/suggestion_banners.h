#pragma once
// The suggestion banners of the editor pane: a pasted picture to draw on, a value that looks like a
// password, a list to turn into tasks, a note to split by topic. Each is a rounded strip with an
// icon, a one-sentence question and a yes and a no button; the strip wraps its buttons under the
// question when the pane is narrow.

#include "analysis/topics.h"
#include "ui/kit/placing_layout.h"

#include <QLayout>
#include <QList>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::editor {

struct BannerButton
{
    std::string id;
    std::string label;
    bool primary = false;
    std::function<void(app::Tesmora&)> on_click;

    // The click is not compared: the banner's `captured` stands for what it acts on.
    bool operator==(const BannerButton& other) const
    {
        return id == other.id && label == other.label && primary == other.primary;
    }
};

struct Banner
{
    std::string id;
    std::string icon;
    std::size_t colour = 0; // palette entry of the icon
    std::string message;
    BannerButton yes;
    BannerButton no;
    // The values the buttons act on, so that a banner is built again when they change.
    std::string captured;

    bool operator==(const Banner&) const = default;
};

// One label per segment: "#" and its first tag, or its title in « ».
std::vector<std::string> banner_labels(const std::vector<analysis::TopicSegment>& segments);
// The first three characters of a value followed by "•••".
std::string masked_value(std::string_view value);

// The frame of one banner: padding 8 by 14, corner radius 10, background entry 4; the icon at 16 px
// and the message (13 px, entry 11, wrapping) take the free width, at least 180 px; the buttons
// follow, packed to the right, and go to a second line when they do not fit beside it.
QWidget* banner_frame(const std::string& id, std::string_view icon, std::size_t colour,
                      const QString& message, QWidget* parent = nullptr);

// The banners of the open note, built again only when they change.
class SuggestionBanners : public QWidget
{
public:
    SuggestionBanners(app::Tesmora& view, QWidget* parent = nullptr);

    void show_banners(const std::vector<Banner>& banners);

private:
    void give_focus_back_to_body(app::Tesmora& v);

    app::Tesmora& view_;
    std::vector<Banner> shown_;
    std::vector<QWidget*> frames_;
};

// The frame's layout: the question row first, then the buttons.
class BannerLayout : public kit::PlacingLayout
{
public:
    explicit BannerLayout(QWidget* parent);

    Qt::Orientations expandingDirections() const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;

private:
    int place(const QRect& rect, bool apply) const override;
};

} // namespace tesmora::ui::editor
