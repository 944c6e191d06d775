#pragma once
// The drawing view: freehand strokes over one photo, shown over the whole window. It keeps the
// strokes in memory while the user draws, in the picture's own pixels, and hands them to its
// listener in one event: the complete list on "Terminé", none on "Fermer". It never touches the
// store; the listener saves the strokes and closes it.

#include "error/result.h"
#include "records/records.h"

#include <QImage>
#include <QSize>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace tesmora::ui::kit {
class Box;
}

namespace tesmora::ui::scribble {

class DrawingArea;
class Swatch;
class ToolButton;

// The one event of the view: the strokes the photo is to keep ("Terminé"), or none ("Fermer").
using ScribbleEvent = std::optional<std::vector<records::Stroke>>;

class Scribble : public QWidget
{
    Q_OBJECT
public:
    // The view over the picture file at `path`, `canvas` pixels large (read from its header with
    // picture_size), starting with the photo's saved strokes. The picture itself is decoded away
    // from the UI thread, at the size it is shown.
    Scribble(std::string image_id, QString path, QSize canvas, std::vector<records::Stroke> strokes,
             QWidget* parent = nullptr);

    // The pixel size of the picture file, from its header alone. Fails with the decoder's message
    // when the file holds no picture it can read; `missing` tells a file that could not be read at
    // all (absent, no access) from one that is no picture.
    static Result<QSize> picture_size(const QString& path, bool* missing = nullptr);

    const std::string& image_id() const { return image_id_; }
    const std::vector<records::Stroke>& strokes() const { return strokes_; }
    const std::optional<records::Stroke>& current() const { return current_; }
    QSizeF canvas_size() const { return canvas_size_; }
    uint32_t color() const { return color_; }
    float width() const { return width_; }
    bool highlighter() const { return highlighter_; }
    // The drawing area in the view's coordinates (the view covers the window from its corner).
    QRectF bounds() const;
    // The picture as drawn under the strokes; null until its decoding has finished.
    const QImage& picture() const { return picture_; }

    // The toolbar's actions.
    void set_color(uint32_t color);
    void use_pen();
    void use_highlighter();
    void set_width_thin();
    void set_width_medium();
    void set_width_thick();
    void undo();
    void clear();
    void close();
    // Emits the committed strokes; the view keeps them, so that a save that fails can be tried
    // again. A stroke still being drawn is not part of them.
    void done();
    // Whether closing now would lose a stroke: one is being drawn, or the committed strokes differ
    // from the photo's saved ones (a save under way counts as unsaved until it is done).
    bool unsaved() const;
    // Escape: what "Fermer" does, when nothing would be lost; otherwise nothing.
    void escape();

    // The pointer over the drawing area, in the view's coordinates.
    void on_mouse_down(QPointF position);
    void on_mouse_move(QPointF position, Qt::MouseButtons buttons);
    void on_mouse_up();
    QPointF to_canvas(QPointF position) const;

    // While the listener saves, the view takes no input and says so on its done button.
    void set_saving(bool saving);
    bool saving() const { return saving_; }
    // The window's transient message, shown over the drawing (the view covers the status bar).
    void show_message(const std::optional<QString>& message);

Q_SIGNALS:
    void emitted(const tesmora::ui::scribble::ScribbleEvent& event);
    // The picture could not be decoded after all (a file cut short): the view is of no use.
    void picture_failed(const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class DrawingArea;

    QWidget* build_toolbar();
    void arrange_toolbar(bool one_row);
    void refresh_tools();
    void strokes_changed();
    // Decodes the picture at the size the area now shows it, unless that size is held or asked.
    void want_picture();
    void place_message();

    std::string image_id_;
    QString path_;
    // The photo's strokes as saved when the view opened.
    std::vector<records::Stroke> saved_strokes_;
    std::vector<records::Stroke> strokes_;
    std::optional<records::Stroke> current_;
    QSizeF canvas_size_;
    uint32_t color_;
    float width_ = 6.0f;
    bool highlighter_ = false;
    bool saving_ = false;

    QImage picture_;
    QSize decoding_;
    bool decode_failed_ = false;

    std::array<Swatch*, 6> swatches_{};
    ToolButton* pen_ = nullptr;
    ToolButton* highlighter_button_ = nullptr;
    ToolButton* thin_ = nullptr;
    ToolButton* medium_ = nullptr;
    ToolButton* thick_ = nullptr;
    QWidget* toolbar_ = nullptr;
    QWidget* tools_left_ = nullptr;
    QWidget* tools_right_ = nullptr;
    bool toolbar_one_row_ = true;
    QLabel* done_label_ = nullptr;
    DrawingArea* area_ = nullptr;
    kit::Box* message_ = nullptr;
    QLabel* message_text_ = nullptr;
};

} // namespace tesmora::ui::scribble
