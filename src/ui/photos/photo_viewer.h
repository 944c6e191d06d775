#pragma once
// The photo viewer: one photo large over the content area, with its date, a link to its note, a
// button to draw over it and its search words, which the user adds by typing and removes one by
// one, or asks the model for. It is drawn from the stored record on every frame, so new words,
// new strokes or a copy from a peer show at once; it draws nothing while the record or its
// picture cannot be read.

#include "ui/app/screen.h"

#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QVBoxLayout;

namespace tesmora::records {
struct ImageInfo;
struct ListedNote;
} // namespace tesmora::records

namespace tesmora::ui::photos {

// The picture of the viewer, fitted inside its area with its proportions kept. The picture at the
// size shown is decoded away from the UI thread; until it arrives the largest one the image cache
// holds for the photo stands in, scaled.
class PhotoPicture : public QWidget
{
public:
    PhotoPicture(app::Tesmora& view, QWidget* parent = nullptr);

    void show_photo(const std::string& id, int64_t modified, const QString& path, QSize full);
    // Whether the last frame drew the picture decoded at the size shown.
    bool sharp() const { return sharp_; }
    // The device pixels the picture is drawn on.
    QSize shown_size() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF fitted() const;
    void decode(QSize shown);

    app::Tesmora& view_;
    std::string id_;
    int64_t modified_ = 0;
    QString path_;
    QSize full_;
    bool decoding_ = false;
    std::optional<std::pair<int64_t, QSize>> failed_;
    bool sharp_ = false;
};

class PhotoViewer : public app::Screen
{
public:
    explicit PhotoViewer(app::Tesmora& view, QWidget* parent = nullptr);

    void refresh() override;
    // Whether the viewer draws a photo (the overlay "visionneuse" is shown).
    bool showing() const;
    PhotoPicture* picture() const { return picture_; }

private:
    void show_nothing();
    void rebuild(const records::ImageInfo& image, const records::ListedNote* note, bool in_flight);

    QWidget* overlay_ = nullptr;
    PhotoPicture* picture_ = nullptr;
    QVBoxLayout* side_layout_ = nullptr;
    QWidget* details_ = nullptr;
    QLabel* hint_ = nullptr;
    uint64_t shown_key_ = 0;
    // The record whose picture file last read, and the picture's size from its header.
    std::optional<std::pair<std::string, int64_t>> header_of_;
    QSize header_size_;
};

} // namespace tesmora::ui::photos
