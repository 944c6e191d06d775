/*
 * Drives the photo grid through the whole view. Notes and photos go into the store first, then the
 * view is opened on the photos screen, and its widgets are looked up by name to check counts,
 * cells, headings and texts. Cells are named "vignette-0", "vignette-1" and so on in display
 * order, newest photo first. After each action that changes the screen, the new state has to be in
 * place before widgets are looked up, which is why the helpers end with settle().
 */
#include "../ui/view_fixture.h"
#include "image/picture.h"
#include "pictures.h"

#include "ui/photos/photo_cell.h"
#include "ui/photos/photos_screen.h"
#include "ui/theme/language.h"

#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

namespace tesmora::ui::app::testing {
namespace {

using photos::PhotoCell;
using photos::PhotosScreen;
using ui::testing::png_bytes;

class PhotosTest : public ViewTest
{
protected:
    // Adds a solid picture to the note. Given a creation time, it goes through
    // add_photo_created(), because an existing record keeps the time it was first given. Otherwise
    // the picture is added as a paste would be, and any words are stored by a second write, since
    // add_image() takes none.
    records::ImageInfo add_photo(const records::Note& note, int width, int height,
                                 std::vector<std::string> words = {},
                                 std::optional<int64_t> created = std::nullopt)
    {
        if (created) {
            return ui::testing::add_photo_created(other(), note.id, png_bytes(width, height), *created,
                                                  std::move(words));
        }
        auto added = other().add_image(note.id, png_bytes(width, height), image::picture_as_png);
        EXPECT_TRUE(added) << (added ? "" : added.error().message());
        records::ImageInfo info = *added;
        if (!words.empty()) {
            info.words = std::move(words);
            EXPECT_TRUE(other().put_image(info));
        }
        return info;
    }

    Tesmora& show_photos(int width = 1320, int height = 840)
    {
        Tesmora& v = open_view(width, height);
        v.on_show_photos();
        settle();
        return v;
    }

    PhotosScreen* screen() { return element<PhotosScreen>("ecran-photos"); }
    QString count_text() { return element<QLabel>("compte-photos")->text(); }
    // Counts the cell widgets at any depth below "photos". This can be lower than the number in
    // count_text(), which includes photos whose picture cannot be read.
    std::size_t cells() { return std::size_t(element("photos")->findChildren<PhotoCell*>().size()); }

    // Replaces the current query, so searches in a row do not build on each other. A failed ASSERT
    // in here leaves this helper alone; the calling test goes on.
    void search(const QString& text)
    {
        auto* input = element<QLineEdit>("recherche-photos");
        ASSERT_TRUE(input->isVisible());
        input->clear();
        // QTest types ASCII keys only; other text arrives as a paste would.
        bool ascii = true;
        // One character outside ASCII is enough to set the whole text at once: "chat" is typed key
        // by key, "zèbre" is not.
        for (QChar c : text)
            ascii = ascii && c.unicode() < 0x80;
        if (ascii)
            QTest::keyClicks(input, text);
        else
            input->setText(text);
        settle();
    }
};

TEST_F(PhotosTest, SearchFiltersByPhotoWordsAndNoteText)
{
    const records::Note cats = add_note("Chats", "mes animaux");
    const records::Note trip = add_note("Voyage", "Lisbonne en MAI");
    const records::Note gone = add_note("Corbeille", "chat perdu");
    add_photo(cats, 400, 300, {"chat", "Canapé"});
    add_photo(trip, 300, 400, {"plage"});
    add_photo(trip, 300, 300);
    add_photo(gone, 200, 200, {"chat"});
    // Trashed after its photo was added, so the photo's record exists and must be kept out because
    // of its note.
    ASSERT_TRUE(other().trash_note(gone.id));

    show_photos();
    EXPECT_EQ(count_text(), QStringLiteral("3 photo(s)")) << "photos of trashed notes are not listed";
    EXPECT_EQ(cells(), 3u);

    struct Case
    {
        // The number expected is of photos, not notes: a match in the text of "Voyage" brings in
        // both of its photos.
        const char* query;
        std::size_t found;
    };
    const Case cases[] = {
        {"chat", 1},     // a photo word; the trashed note's photo stays out
        {"plage", 1},    // word
        {"lisbonne", 2}, // note body, lower-cased: both photos of the note
        {"VOYAGE", 2},   // note title, the query lower-cased
        {"#mai", 2},     // leading "#" dropped
        {"canapé", 0},   // words are compared as stored: "Canapé" is not found by its lower case
        {"## ", 3},      // only number signs and blanks: every photo
        {"zèbre", 0},
    };
    for (const Case& c : cases) {
        search(QString::fromUtf8(c.query));
        EXPECT_EQ(count_text(), QString::fromStdString(std::to_string(c.found) + " photo(s)")) << c.query;
        EXPECT_EQ(cells(), c.found) << c.query;
        // The empty notice must be there exactly when nothing is found, so it also has to go away
        // again when the next query finds something.
        EXPECT_EQ(element("aucune-photo") != nullptr, c.found == 0) << c.query;
    }
}

TEST_F(PhotosTest, CellsFollowThePicturesProportionsFromTheirHeader)
{
    const records::Note note = add_note("Formes", "");
    const int64_t now = records::now_millis();
    // Creation times one millisecond apart fix the order of the cells; with equal times the checks
    // by position would have nothing to rest on.
    const auto wide = add_photo(note, 1000, 100, {}, now);
    const auto tall = add_photo(note, 100, 1000, {}, now - 1);
    const auto plain = add_photo(note, 400, 300, {}, now - 2);
    Tesmora& v = show_photos();

    auto* first = element<PhotoCell>("vignette-0");
    auto* second = element<PhotoCell>("vignette-1");
    auto* third = element<PhotoCell>("vignette-2");
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->image().id, wide.id) << "newest first";
    // At a height of 190 the widths would be 1900, 19 and 253.3. The first is held to 420, the
    // second raised to 110, and the third loses its fraction.
    EXPECT_EQ(first->size(), QSize(420, 190));
    EXPECT_EQ(second->size(), QSize(110, 190));
    EXPECT_EQ(third->size(), QSize(253, 190));
    // The view remembers the picture's own dimensions by photo id, not the size of its cell.
    EXPECT_EQ(v.pictures.image_sizes.at(plain.id), (std::pair<uint32_t, uint32_t>{400, 300}));
    // Cells of one row share a line, four pixels apart.
    EXPECT_EQ(first->y(), second->y());
    EXPECT_EQ(second->x(), first->x() + 420 + 4);
    (void)tall;
}

TEST_F(PhotosTest, OneHeadingPerLocalDayAndNoCellForAnUnreadablePicture)
{
    const records::Note note = add_note("Jours", "");
    const int64_t now = records::now_millis();
    add_photo(note, 40, 30, {}, now);
    add_photo(note, 40, 30, {}, now - 1000);
    const auto old = add_photo(note, 40, 30, {}, now - 3LL * 24 * 3600 * 1000);
    const auto broken = add_photo(note, 40, 30, {}, now - 10LL * 24 * 3600 * 1000);
    // Only the picture file goes; the record and the copy of the original stay. The photo is
    // therefore still listed, but no cell is made from the original instead.
    QFile::remove(QString::fromStdString(other().image_path(broken.id)->string()));

    show_photos();
    EXPECT_EQ(count_text(), QStringLiteral("4 photo(s)")) << "the unreadable photo still counts";
    EXPECT_EQ(cells(), 3u);
    // The unreadable photo is the oldest and would have come last, as number 3.
    EXPECT_EQ(element("vignette-3"), nullptr);
    ASSERT_NE(element("vignette-2"), nullptr);
    EXPECT_EQ(element<PhotoCell>("vignette-2")->image().id, old.id);

    QStringList headings;
    for (auto* label : element("photos")->findChildren<QLabel*>()) {
        // The search takes in every label below "photos", so those without text are left out
        // before counting headings.
        if (!label->text().isEmpty()) headings << label->text();
    }
    // Four photos on three days: the two recent ones share a heading, and the day of the
    // unreadable photo has one too.
    ASSERT_EQ(headings.size(), 3) << headings.join("|").toStdString();
    EXPECT_EQ(headings[0], QStringLiteral("Aujourd'hui"));
}

TEST_F(PhotosTest, NoPhotosInBothLanguages)
{
    Tesmora& v = show_photos();
    EXPECT_EQ(count_text(), QStringLiteral("0 photo(s)"));
    auto* empty = element<QLabel>("aucune-photo");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(),
              QStringLiteral("Aucune photo. Colle une capture d'écran dans une note (Ctrl+V)."));

    theme::set_language("en");
    // The texts are checked after a new render. The notice is looked up again because the render
    // may have replaced the widget, and the old pointer must not be used.
    v.render();
    empty = element<QLabel>("aucune-photo");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->text(), QStringLiteral("No photos. Paste a screenshot into a note (Ctrl+V)."));
    EXPECT_EQ(element<QLineEdit>("recherche-photos")->placeholderText(),
              QStringLiteral("Search (words, note…)"));
    // The language is shared by the whole process, so French is put back for the tests that
    // follow.
    theme::set_language("fr");
}

TEST_F(PhotosTest, ACellClickAsksForTheViewerAndChangesNothingElse)
{
    const records::Note note = add_note("Clic", "");
    const auto photo = add_photo(note, 40, 30);
    Tesmora& v = show_photos();
    // A spy records only what is emitted after it is made, so it has to exist before the click.
    QSignalSpy opened(screen(), &PhotosScreen::photo_opened);
    click("vignette-0");
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0][0].toString().toStdString(), photo.id);
    // The cell only announces the photo's id; the view itself stays on the photos screen.
    EXPECT_EQ(v.shown.view, lists::View::Photos);
}

TEST_F(PhotosTest, TheCaptionShowsWhileThePointerIsOverTheCell)
{
    const records::Note note = add_note("Légende", "");
    add_photo(note, 40, 30, {"chat"});
    show_photos();
    auto* cell = element<PhotoCell>("vignette-0");
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->caption_shown());
    // The event is sent straight to the cell, so the result does not depend on where the real
    // pointer is.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), cell->mapToGlobal(QPointF(5, 5)));
    QApplication::sendEvent(cell, &enter);
    EXPECT_TRUE(cell->caption_shown());
}

} // namespace
} // namespace tesmora::ui::app::testing
