#pragma once
// The photo grid: every photo of the live notes, newest first, under a heading per local day, in
// rows that wrap and whose cells follow each picture's proportions; with a search by photo words
// and note text. The cells are built again only when the photos shown, the language or the day
// changed; their pictures are read when they are first drawn.

#include "ui/app/screen.h"
#include "ui/lists/orderings.h"

#include <QObject>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

class QLabel;
class QScrollArea;

namespace tesmora::ui::photos {

class PhotosScreen : public app::Screen
{
    Q_OBJECT
public:
    explicit PhotosScreen(app::Tesmora& view, QWidget* parent = nullptr);

    void refresh() override;

    // The number of cells of the last build.
    int cell_count() const { return cells_; }

Q_SIGNALS:
    // A click on a cell: the photo viewer opens on that image.
    void photo_opened(const QString& image_id);

private:
    void rebuild(const std::vector<lists::PhotoItem>& items);

    QLabel* count_ = nullptr;
    QScrollArea* grid_ = nullptr;
    uint64_t shown_key_ = 0;
    std::tuple<uint64_t, std::string, bool, int64_t> shown_inputs_;
    bool built_ = false;
    int cells_ = 0;
};

} // namespace tesmora::ui::photos
