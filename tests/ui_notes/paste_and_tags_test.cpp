// Pictures pasted from the clipboard and hashtags completed while typing, through the real editor.
#include "notes_fixture.h"

#include "ui/body/completion_menu.h"
#include "ui/body/image_lines.h"
#include "ui/editor/clipboard_image.h"

#include <QAbstractItemView>
#include <QBuffer>
#include <QClipboard>
#include <QCompleter>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryFile>
#include <QUrl>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::NotesTest;

namespace {

// Encodes a plain red picture of the given size to PNG in memory, so the tests need no picture
// file. The buffer writes straight into the returned array. The same size gives the same bytes, so
// a test can call this again to know the length it should get back.
QByteArray png_bytes(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The clipboard takes ownership of the data: it must come from new, and the caller must neither
// delete it nor put it on the clipboard twice.
void put_on_clipboard(QMimeData* data)
{
    QGuiApplication::clipboard()->setMimeData(data);
}

} // namespace

using Pasting = NotesTest;

TEST_F(Pasting, APngOnTheClipboardBecomesAPhotoOfTheNote)
{
    const records::Note note = add_note("Photo", "avant");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    // The cursor goes to the end so that the image line lands after "avant" and not before it.
    body().moveCursor(QTextCursor::End);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png_bytes(100, 30));
    put_on_clipboard(data);
    body().paste();
    settle();
    EXPECT_TRUE(view.editing.dirty);
    // The picture is stored away from the UI thread.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.pictures.pastes_in_flight.empty(); }, 20000));

    auto images = view.store.images_of_note(note.id);
    ASSERT_TRUE(images);
    ASSERT_EQ(images->size(), 1u);
    const std::string id = images->front().id;
    EXPECT_EQ(view.shown.pasted_image_id, id);
    // 100 x 30 leaves room for one placeholder line under the image line.
    const std::string line = "![capture](tesmora:" + id + ")";
    EXPECT_EQ(body().text(), "avant\n" + line + "\n" + std::string(body::ZERO_WIDTH_SPACE) + "\n");
    wait_autosave();
    // Only the editor holds the placeholder line with its zero-width space. The stored body ends
    // right after the image line, so the count of placeholders, which depends on the width of the
    // editor, never reaches the store.
    EXPECT_EQ(sql_row(note.id)->body, "avant\n" + line + "\n");
    EXPECT_EQ(view.image_size(id), (std::pair<uint32_t, uint32_t>{100, 30}));
}

TEST_F(Pasting, TextIsPastedByTheEditorItself)
{
    const records::Note note = add_note("Texte", "");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    auto* data = new QMimeData;
    data->setText(QStringLiteral("collé"));
    put_on_clipboard(data);
    body().paste();
    settle();
    EXPECT_EQ(body().text(), "collé");
    EXPECT_FALSE(view.shown.pasted_image_id);
}

TEST_F(Pasting, WithoutAnOpenNoteANewNoteTakesThePicture)
{
    add_note("Autre", "x");
    app::Tesmora& view = open_view();
    // This is the precondition of the case: with a note open, the picture would go into that note
    // instead.
    ASSERT_FALSE(view.editing.open_note_id);
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png_bytes(40, 40));
    put_on_clipboard(data);
    ASSERT_TRUE(view.paste_image());
    ASSERT_TRUE(view.editing.open_note_id);
    // Two notes are "Autre" and the one made for the picture.
    EXPECT_EQ(view.lists().notes().size(), 2u);
    EXPECT_NE(body().text().find("](tesmora:"), std::string::npos);
}

TEST_F(Pasting, AnUnreadablePictureIsRefusedWithItsReason)
{
    const records::Note note = add_note("N", "");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), QByteArray("not a picture"));
    put_on_clipboard(data);
    // The data is offered as PNG but cannot be decoded. The refusal has to come before any change
    // to the text, so the body is still empty below. Only the start of the toast is compared, as
    // the reason follows it.
    EXPECT_FALSE(view.paste_image());
    ASSERT_TRUE(view.message.toast);
    EXPECT_TRUE(view.message.toast->starts_with("Image illisible : ")) << *view.message.toast;
    EXPECT_EQ(body().text(), "");
}

TEST_F(Pasting, AFileListGivesItsFirstPictureFile)
{
    QTemporaryDir files;
    const QString missing = files.filePath(QStringLiteral("absente.png"));
    // The capital extension checks that case does not matter. The file really holds PNG data, so
    // its name is what marks it as a picture here.
    const QString present = files.filePath(QStringLiteral("photo.JPG"));
    const QString text = files.filePath(QStringLiteral("notes.txt"));
    QFile jpg(present);
    ASSERT_TRUE(jpg.open(QIODevice::WriteOnly));
    jpg.write(png_bytes(10, 10));
    // Closing writes out what is still buffered; the function under test opens the file by its
    // path and would otherwise read too little.
    jpg.close();

    // The text file is passed over, then the first name that looks like a picture decides. As that
    // file is missing the answer is empty, even though a readable picture comes after it.
    QMimeData first_missing;
    first_missing.setUrls(
        {QUrl::fromLocalFile(text), QUrl::fromLocalFile(missing), QUrl::fromLocalFile(present)});
    EXPECT_EQ(editor::clipboard_image_bytes(&first_missing), std::nullopt);

    QMimeData readable;
    readable.setUrls({QUrl::fromLocalFile(text), QUrl::fromLocalFile(present)});
    const auto bytes = editor::clipboard_image_bytes(&readable);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(bytes->size(), static_cast<std::size_t>(png_bytes(10, 10).size()));

    QMimeData plain;
    plain.setText(QStringLiteral("rien"));
    EXPECT_EQ(editor::clipboard_image_bytes(&plain), std::nullopt);
}

TEST_F(Pasting, ANarrowerEditorRecountsThePlaceholderLinesAndKeepsTheCursor)
{
    const records::Note note = add_note("Photo", "");
    app::Tesmora& view = open_view(1320, 840);
    view.open_note(note.id);
    settle();
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png_bytes(1040, 780));
    put_on_clipboard(data);
    ASSERT_TRUE(view.paste_image());
    // The typed letters land on the line below the photo, which gives the cursor a place after the
    // placeholder lines.
    type_in_body(QStringLiteral("abcdef"));
    wait_autosave();
    const std::string stored = sql_row(note.id)->body;
    const std::string wide = body().text();
    const auto lines_of = [](const std::string& text) { return std::count(text.begin(), text.end(), '\n'); };
    const auto wide_lines = lines_of(wide);
    // Cursor after the third character of the line below the photo.
    body().set_cursor_byte(wide.size() - 3);

    // A narrower editor shows the picture smaller, so it needs fewer placeholder lines under it.
    view.resize(900, 840);
    settle();
    QTest::qWait(50);
    const std::string narrow = body().text();
    EXPECT_EQ(body::strip_placeholder_lines(narrow), stored);
    EXPECT_LT(lines_of(narrow), wide_lines);
    // Recounting the placeholders changes the editor's text but not the note, so it must not count
    // as an edit and start a save.
    EXPECT_FALSE(view.editing.dirty);
    // The cursor is compared by its distance from the end, since the lines removed above it shift
    // its offset from the start. "abcdef" is ASCII, so three bytes are three characters.
    EXPECT_EQ(body().cursor_byte(), narrow.size() - 3);
}

using HashtagCompletionInEditor = NotesTest;

TEST_F(HashtagCompletionInEditor, TypingAHashtagProposesTheKnownOnes)
{
    add_note("A", "#projet");
    add_note("B", "#projet #pro");
    const records::Note note = add_note("C", "");
    app::Tesmora& view = open_view();
    view.open_note(note.id);
    settle();
    type_in_body(QStringLiteral("voir #Pro"));
    // The menu opens some time after the last key, so the test waits before looking at it.
    QTest::qWait(600);
    body::CompletionMenu* menu = body().completion_menu();
    ASSERT_TRUE(menu->visible());
    // "#Pro" matches without regard to case. "#pro" is already typed in full and is not proposed,
    // which leaves "#projet" alone, with the 2 notes that hold it.
    ASSERT_EQ(menu->items().size(), 1u);
    EXPECT_EQ(menu->items()[0].label, "#projet");
    EXPECT_EQ(menu->items()[0].detail, "2");
    // The menu is its rows and nothing more: no strip of its background under the last one.
    QAbstractItemView* popup = body().completer()->popup();
    EXPECT_EQ(popup->height(), popup->sizeHintForRow(0));
    EXPECT_EQ(popup->visualRect(popup->model()->index(0, 0)).bottom(), popup->viewport()->height() - 1);
    // The key goes to the popup, which is a window of its own, and not to the body. Accepting
    // replaces the typed "#Pro" as a whole and adds a space after the tag.
    QTest::keyClick(body().completer()->popup(), Qt::Key_Return);
    settle();
    EXPECT_EQ(body().text(), "voir #projet ");
    EXPECT_FALSE(menu->visible());
    EXPECT_TRUE(view.editing.dirty);

    // A space is no trigger: the menu stays closed.
    type_in_body(QStringLiteral("x #p "));
    // The same wait as for the menu that did open; a shorter one could pass merely because the
    // menu had not had time to appear.
    QTest::qWait(600);
    EXPECT_FALSE(menu->visible());
    // Nor does the title input complete anything.
    EXPECT_EQ(view.inputs.title_input->completer(), nullptr);
}
