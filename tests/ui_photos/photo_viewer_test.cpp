// The photo viewer over the root view: opened from the grid, its note link and close button, and
// the search words typed into it or removed from it, stored and searchable in Photos.
#include "photos_fixture.h"

#include "secrets/digest.h"
#include "ui/kit/labels.h"
#include "ui/notes/local_time.h"
#include "ui/photos/photos_screen.h"

namespace tesmora::ui::app::testing {
namespace {

class PhotoViewerTest : public PhotosTest
{
};

TEST_F(PhotoViewerTest, AGridPhotoOpensTheViewerWithItsDateNoteAndWords)
{
    const records::Note note = add_note("Voyage", "Lisbonne");
    const records::ImageInfo photo = add_photo(note, 400, 300, {"plage", "soleil"});
    Tesmora& v = open_viewer_from_grid();

    EXPECT_EQ(v.shown.open_photo_id, photo.id);
    EXPECT_EQ(element<QLabel>("photo-date")->text().toStdString(),
              notes::format_local(photo.created, "%Y-%m-%d %H:%M"));
    EXPECT_EQ(chips(), (std::vector<std::string>{"#plage", "#soleil"}));
    ASSERT_NE(element("photo-note"), nullptr);
    QString title;
    for (QWidget* child : element("photo-note")->findChildren<QWidget*>()) {
        if (auto* label = dynamic_cast<kit::ElidedLabel*>(child)) title = label->text();
    }
    EXPECT_EQ(title, QStringLiteral("Voyage"));
    EXPECT_TRUE(element("photo-gribouiller")->isVisible());
    EXPECT_TRUE(element("photo-ia")->isVisible());
    // The user can type words at once.
    EXPECT_TRUE(word_input().isVisible());
    EXPECT_TRUE(word_input().text().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return word_input().hasFocus(); }, 2000));
    // The picture at the size shown arrives from its decoding away from the UI thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return viewer().picture()->sharp(); }, GENEROUS_MS));

    // The viewer stays over the content whatever the screen, until it is closed.
    v.on_show_timeline();
    settle();
    EXPECT_TRUE(element("visionneuse")->isVisible());
    click("photo-fermer");
    EXPECT_FALSE(v.shown.open_photo_id);
    EXPECT_FALSE(element("visionneuse")->isVisible());
}

TEST_F(PhotoViewerTest, AnUntitledNoteLinkShowsAConfirmedPasswordOfItsFirstLineMasked)
{
    records::Note note = records::Note::create("", "mot de passe : Zk8#qLm2vP\nà changer", "");
    note.secrets.yes = {secrets::short_digest("Zk8#qLm2vP")};
    ASSERT_TRUE(other().save_note(note));
    add_photo(note);
    open_viewer_from_grid();
    ASSERT_NE(element("photo-note"), nullptr);
    QString title;
    for (QWidget* child : element("photo-note")->findChildren<QWidget*>()) {
        if (auto* label = dynamic_cast<kit::ElidedLabel*>(child)) title = label->text();
    }
    EXPECT_EQ(title, QStringLiteral("mot de passe : ••••••••"));
}

TEST_F(PhotoViewerTest, TheNoteLinkClosesTheViewerAndOpensTheNote)
{
    const records::Note note = add_note("Voyage", "Lisbonne");
    add_photo(note);
    Tesmora& v = open_viewer_from_grid();
    click("photo-note");
    EXPECT_FALSE(v.shown.open_photo_id);
    EXPECT_EQ(v.shown.view, lists::View::Notes);
    EXPECT_EQ(v.editing.open_note_id, note.id);
}

TEST_F(PhotoViewerTest, APhotoOfATrashedNoteHasNoNoteLinkButKeepsItsTools)
{
    const records::Note note = add_note("Corbeille", "vieux");
    const records::ImageInfo photo = add_photo(note, 300, 300, {"chat"});
    ASSERT_TRUE(other().trash_note(note.id));
    Tesmora& v = open_view();
    v.on_open_photo(photo.id);
    settle();
    ASSERT_TRUE(viewer_shown());
    EXPECT_EQ(element("photo-note"), nullptr);
    EXPECT_TRUE(element("photo-gribouiller")->isVisible());
    enter_words("chien");
    EXPECT_EQ(stored(photo.id).words, (std::vector<std::string>{"chat", "chien"}));
}

TEST_F(PhotoViewerTest, TypedWordsAreCleanedStoredAndFoundInPhotos)
{
    const records::Note note = add_note("Courses", "du jour");
    const records::Note other_note = add_note("Autre", "rien");
    const records::ImageInfo photo = add_photo(note, 400, 300, {"reçu"});
    add_photo(other_note, 300, 300);
    Tesmora& v = open_view();
    v.on_show_photos();
    v.on_open_photo(photo.id);
    settle();
    ASSERT_TRUE(viewer_shown());
    const int64_t rev = stored_rev(photo.id);

    enter_words(QStringLiteral("Reçu, #Facture  Total"));
    EXPECT_EQ(stored(photo.id).words, (std::vector<std::string>{"reçu", "facture", "total"}));
    EXPECT_GT(stored_rev(photo.id), rev);
    EXPECT_TRUE(word_input().text().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return chips().size() == 3; }, 2000));
    EXPECT_EQ(chips(), (std::vector<std::string>{"#reçu", "#facture", "#total"}));

    // Only a word that repeats the one before it is dropped; Enter with Ctrl adds as well.
    enter_words(QStringLiteral("reçu"), Qt::ControlModifier);
    EXPECT_EQ(stored(photo.id).words, (std::vector<std::string>{"reçu", "facture", "total", "reçu"}));

    // The grid's search finds the photo by its new word.
    v.on_close_photo();
    v.inputs.photo_search_input->setText(QStringLiteral("facture"));
    settle();
    auto* grid = static_cast<photos::PhotosScreen*>(v.screen(Panel::Photos));
    EXPECT_TRUE(QTest::qWaitFor([&] { return grid->cell_count() == 1; }, 2000));
}

TEST_F(PhotoViewerTest, EnterThatAddsNothingWritesNothing)
{
    const records::Note note = add_note("Courses", "du jour");
    const records::ImageInfo photo = add_photo(note, 400, 300, {"reçu"});
    Tesmora& v = open_view();
    v.on_open_photo(photo.id);
    settle();
    ASSERT_TRUE(viewer_shown());
    const records::ImageInfo before = stored(photo.id);
    const int64_t rev = stored_rev(photo.id);
    for (const char* typed : {"", "   ", ", ,", "## #", "Reçu"}) {
        enter_words(QString::fromUtf8(typed));
        EXPECT_EQ(stored_rev(photo.id), rev) << typed;
        EXPECT_EQ(stored(photo.id).modified, before.modified) << typed;
        EXPECT_TRUE(word_input().text().isEmpty()) << typed;
        EXPECT_EQ(toast(), "") << typed;
    }
}

TEST_F(PhotoViewerTest, AFailedWriteShowsTheErrorAndKeepsWhatWasTyped)
{
    const records::Note note = add_note("Courses", "du jour");
    const records::ImageInfo photo = add_photo(note, 400, 300, {"chat", "chien", "chat"});
    Tesmora& v = open_view();
    v.on_open_photo(photo.id);
    settle();
    ASSERT_TRUE(viewer_shown());

    refuse_image_writes();
    enter_words(QStringLiteral("plage"));
    EXPECT_NE(toast().find("disque plein"), std::string::npos) << toast();
    EXPECT_EQ(word_input().text(), QStringLiteral("plage"));
    click("mot-x-0");
    EXPECT_EQ(stored(photo.id).words, (std::vector<std::string>{"chat", "chien", "chat"}));
    EXPECT_EQ(chips().size(), 3u);

    // Once the disk takes writes again, the same Enter stores the words.
    accept_image_writes();
    v.message.toast.reset();
    QTest::keyClick(&word_input(), Qt::Key_Return);
    settle();
    EXPECT_EQ(stored(photo.id).words, (std::vector<std::string>{"chat", "chien", "chat", "plage"}));
    EXPECT_TRUE(word_input().text().isEmpty());
}

TEST_F(PhotoViewerTest, RemovingAWordRemovesEveryCopyOfIt)
{
    const records::Note note = add_note("Animaux", "");
    const records::ImageInfo photo = add_photo(note, 400, 300, {"chat", "chien", "chat"});
    Tesmora& v = open_view();
    v.on_open_photo(photo.id);
    settle();
    ASSERT_TRUE(viewer_shown());
    // Two equal words have chips of their own.
    EXPECT_NE(element("mot-x-0"), element("mot-x-2"));
    const int64_t rev = stored_rev(photo.id);
    click("mot-x-2");
    EXPECT_EQ(stored(photo.id).words, (std::vector<std::string>{"chien"}));
    EXPECT_GT(stored_rev(photo.id), rev);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chips() == std::vector<std::string>{"#chien"}; }, 2000));
}

TEST_F(PhotoViewerTest, AnUnreadablePictureDrawsNoViewerUntilItReadsAgain)
{
    const records::Note note = add_note("Voyage", "");
    const records::ImageInfo photo = add_photo(note);
    const auto shown = *other().image_path(photo.id);
    const auto aside = shown.string() + ".aside";
    std::filesystem::rename(shown, aside);
    Tesmora& v = open_view();
    v.on_open_photo(photo.id);
    settle();
    EXPECT_EQ(v.shown.open_photo_id, photo.id);
    EXPECT_FALSE(viewer().showing());
    // What lies beneath still takes the clicks.
    EXPECT_TRUE(viewer().testAttribute(Qt::WA_TransparentForMouseEvents));

    std::filesystem::rename(aside, shown);
    v.notify();
    EXPECT_TRUE(viewer_shown());
}

TEST_F(PhotoViewerTest, TheViewerSpeaksEnglishAndFitsTheNarrowLayout)
{
    ASSERT_TRUE(other().meta_set("lang", "en"));
    const records::Note note = add_note("Trip", "Lisbon");
    add_photo(note, 300, 400, {"beach"});
    Tesmora& v = open_viewer_from_grid(600, 800);
    EXPECT_TRUE(v.shown.narrow);
    auto label_text = [&](const char* id) {
        QStringList texts;
        for (QLabel* label : element(id)->findChildren<QLabel*>())
            texts << label->text();
        return texts.join(QLatin1Char('|'));
    };
    EXPECT_EQ(label_text("photo-gribouiller"), QStringLiteral("Scribble on it"));
    EXPECT_EQ(label_text("photo-ia"), QStringLiteral("Words by Claude"));
    EXPECT_EQ(word_input().placeholderText(), QStringLiteral("Add a word…"));
    EXPECT_EQ(element("photo-cote")->width(), 300);
    // The overlay covers the content frame, whose header and status bar stay visible.
    EXPECT_EQ(element("visionneuse")->size(), element("contenu")->size());
}

} // namespace
} // namespace tesmora::ui::app::testing
