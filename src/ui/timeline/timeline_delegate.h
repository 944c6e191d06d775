#pragma once
// Draws the rows of the timeline: a month heading, or a note card under its day label, beside it
// in the wide layout and above it in the narrow one. Only rows in view are drawn, so only their
// thumbnails are read.

#include <QRect>
#include <QStyledItemDelegate>

#include <cstdint>
#include <unordered_map>

namespace tesmora::records {
struct ListedNote;
}

namespace tesmora::ui::app {
class Tesmora;
}

namespace tesmora::ui::timeline {

class TimelineModel;
struct CardValues;

class TimelineDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TimelineDelegate(app::Tesmora& view, const TimelineModel& model, QObject* parent = nullptr);

    // The side padding of the rows and the layout; true when either changed.
    bool set_layout(int side_padding, bool narrow);
    int side_padding() const { return side_padding_; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    // Where the card of a note row lies within the row's rectangle; empty for a month heading.
    QRect card_rect(const QRect& row_rect, const QModelIndex& index) const;

Q_SIGNALS:
    void card_clicked(const QString& note_id);

private:
    struct CardGeometry;
    CardGeometry card_geometry(const CardValues& values, int card_width, int photos) const;
    // The height of the note's card, measured again only when the note, its photos, the width or
    // the language changed: the list asks for the height of every card it lays out.
    int card_height(const records::ListedNote& note, int card_width, int photos) const;
    int row_width(const QStyleOptionViewItem& option) const;

    // A card's height, by the note's row in the store, and what it was measured for.
    struct KeptHeight
    {
        int64_t modified = 0;
        uint32_t id_hash = 0;
        uint32_t body_size = 0;
        int32_t height = 0;
        uint16_t card_width = 0;
        uint8_t photos = 0;
        bool english = false;
    };
    static_assert(sizeof(KeptHeight) == 24);

    app::Tesmora& view_;
    const TimelineModel& model_;
    int side_padding_ = 36;
    bool narrow_ = false;
    mutable std::unordered_map<int64_t, KeptHeight> heights_;
};

} // namespace tesmora::ui::timeline
