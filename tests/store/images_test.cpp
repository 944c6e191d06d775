/*
 * Exercises the life of a note's photos in the store: adding, drawing, naming, trashing, restoring
 * and purging. Each photo is a database row plus two files, an original that drawing leaves alone
 * and a displayed copy redrawn from it, and the tests check that row, files and revision counter
 * agree after each operation. Conversion to PNG and the flattening of strokes are passed into the
 * store as functions, which lets one test substitute a redraw that fails. Refused operations are
 * checked for leaving no trace, often by comparing the revision counter before and after. Some
 * tests write straight to the database to create rows the store itself would refuse.
 */
#include "../support/temp_dir.h"
#include "image/flatten.h"
#include "image/picture.h"
#include "sql_probe.h"
#include "store/store.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <limits>

namespace {

namespace fs = std::filesystem;
using tesmora::records::ImageInfo;
using tesmora::records::Note;
using tesmora::records::Stroke;
using tesmora::store::Store;
using tesmora::testing::sql_exec;
using tesmora::testing::sql_value;
using tesmora::testing::stored_rev;
using tesmora::testing::TempDir;

// Encodes a picture of one plain colour in the given format, in memory. The default size of 16 by
// 12 is what the paste test expects after decoding.
std::string picture_bytes(const char* format, int width = 16, int height = 12)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(QColor(20, 120, 220));
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(picture);
    return std::string(out.constData(), static_cast<std::size_t>(out.size()));
}

// A file that cannot be opened gives an empty string, not an error, so a test relying on a fixture
// has to check that it is not empty.
std::string file_bytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::size_t files_in(const fs::path& dir)
{
    // The iterator throws when the folder does not exist, so a count of zero also means that the
    // folder is there.
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

class ImagesTest : public ::testing::Test
{
protected:
    // Opens the store and puts in the one note that the tests attach photos to. A fatal failure
    // here keeps the test body from running, so s() is not used on an empty optional.
    void SetUp() override
    {
        auto opened = Store::open(tmp.path());
        ASSERT_TRUE(opened.has_value()) << opened.error().full();
        store.emplace(std::move(*opened));
        note = Note::create("photos", "", "");
        ASSERT_TRUE(s().put_note(note).has_value());
    }

    // Uses EXPECT because the ASSERT macros need a function returning void. After a failure it
    // returns a default ImageInfo, and the test goes on already marked as failed.
    ImageInfo added()
    {
        auto info = s().add_image(note.id, picture_bytes("png"), tesmora::image::picture_as_png);
        EXPECT_TRUE(info.has_value()) << (info ? "" : info.error().full());
        return info.value_or(ImageInfo{});
    }
    // The outer value is the result of the query, the inner one whether the id was found. Either
    // being absent throws, which fails the test.
    ImageInfo load(const std::string& id) { return s().get_image(id).value().value(); }
    fs::path shown(const std::string& id) { return s().image_path(id).value(); }
    fs::path original(const std::string& id) { return s().original_image_path(id).value(); }
    Store& s() { return *store; }

    // Declared before the store so that it is destroyed after it: the store closes while its
    // directory object still exists.
    TempDir tmp;
    std::optional<Store> store;
    Note note;
};

TEST_F(ImagesTest, PastingAJpegStoresAPngOriginalAndAnIdenticalDisplayedCopy)
{
    auto info = s().add_image(note.id, picture_bytes("jpeg"), tesmora::image::picture_as_png);
    ASSERT_TRUE(info.has_value()) << info.error().full();
    EXPECT_TRUE(tesmora::records::is_uuid_text(info->id));
    EXPECT_EQ(info->note_id, note.id);
    EXPECT_TRUE(info->strokes.empty());
    EXPECT_TRUE(info->words.empty());
    EXPECT_EQ(info->created, info->modified);
    EXPECT_FALSE(info->deleted);
    EXPECT_EQ(load(info->id), *info);

    EXPECT_EQ(original(info->id), tmp.path() / "images" / (info->id + ".orig.png"));
    EXPECT_EQ(shown(info->id), tmp.path() / "images" / (info->id + ".png"));
    std::string png = file_bytes(original(info->id));
    EXPECT_TRUE(png.starts_with("\x89PNG\r\n\x1a\n"));
    // With no strokes, the displayed file is the same bytes as the original, and both are the
    // converted PNG, not the JPEG that was passed in.
    EXPECT_EQ(file_bytes(shown(info->id)), png);
    EXPECT_EQ(tesmora::image::decode_png(png)->size(), QSize(16, 12));
}

TEST_F(ImagesTest, BytesThatAreNoPictureAreRefusedWithoutATrace)
{
    int64_t rev = stored_rev(s());
    // The last one is a well-formed PNG announcing 60000 x 60000 pixels: refused, not decoded.
    std::string huge = file_bytes(fs::path(TESMORA_FIXTURES) / "image" / "huge-header.png");
    ASSERT_FALSE(huge.empty());
    // The third input is a cut PNG: the signature and header chunk take 33 bytes, so 30 bytes end
    // within the header's checksum.
    for (std::string bytes :
         {std::string("plain text"), std::string(), picture_bytes("png").substr(0, 30), huge}) {
        auto info = s().add_image(note.id, bytes, tesmora::image::picture_as_png);
        ASSERT_FALSE(info.has_value());
        EXPECT_EQ(info.error().message(), "unreadable image");
        // More than one entry in the chain means that the underlying cause is kept beneath the
        // general message.
        EXPECT_GT(info.error().chain.size(), 1u);
    }
    EXPECT_EQ(files_in(tmp / "images"), 0u);
    EXPECT_EQ(sql_value(s(), "SELECT count(*) FROM images"), "0");
    // A refusal must not use up a revision either.
    EXPECT_EQ(stored_rev(s()), rev);
}

TEST_F(ImagesTest, IdsThatAreNotUuidTextNeverBecomePaths)
{
    ImageInfo victim = added();
    const std::string outside = (tmp / "outside.png").string();
    std::ofstream(outside) << "keep me";
    int64_t rev = stored_rev(s());
    // The list covers more than climbing paths: the empty string, a UUID in capitals, and a valid
    // UUID followed by a path, which a check of the first 36 characters alone would let through.
    for (const char* bad :
         {"../outside", "../../../../../../../../../../tmp/x", "", "6F1C2A34-0D5E-4B7A-9C3D-2E1F0A9B8C7D",
          "a/b", "6f1c2a34-0d5e-4b7a-9c3d-2e1f0a9b8c7d/../../outside"}) {
        EXPECT_FALSE(s().image_path(bad).has_value()) << bad;
        EXPECT_FALSE(s().original_image_path(bad).has_value()) << bad;
        ImageInfo forged{bad, note.id, 1, 2, false, {}, {}};
        auto put = s().put_image(forged);
        ASSERT_FALSE(put.has_value()) << bad;
        EXPECT_EQ(put.error().message(), "invalid image id");
    }
    EXPECT_EQ(stored_rev(s()), rev);
    EXPECT_EQ(sql_value(s(), "SELECT count(*) FROM images"), "1");

    // A row with such an id left by an older version: purging its note is refused as a whole, and
    // no file, in the images folder or outside it, is removed.
    ASSERT_TRUE(sql_exec(s(), "INSERT INTO images(id,note_id,created,modified) VALUES('../outside','" +
                                  note.id + "',1,1)"));
    // The note now owns one valid photo and one bad row. The valid photo's file and record must
    // survive, so the purge may not delete anything before it has met the bad id.
    EXPECT_FALSE(s().purge_note(note.id).has_value());
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(shown(victim.id)));
    EXPECT_FALSE(load(victim.id).deleted);
    EXPECT_FALSE(s().get_note(note.id).value()->purged);
}

TEST_F(ImagesTest, WordsAreNormalisedAndOnlyNeighbouringRepeatsDropped)
{
    ImageInfo info = added();
    // Step by step: " #Rose " becomes "rose", the next "rose" repeats its neighbour and goes,
    // "##Jardin" becomes "jardin", the empty word is dropped, and the last two stay because each
    // differs from the word kept before it.
    ASSERT_TRUE(
        s().set_image_words(info.id, {" #Rose ", "rose", "##Jardin", "", "Rose", "jardin"}).has_value());
    EXPECT_EQ(load(info.id).words, (std::vector<std::string>{"rose", "jardin", "rose", "jardin"}));
    // Spaces are trimmed before the leading # is removed and not again afterwards, so the space
    // behind the # stays in the word.
    ASSERT_TRUE(s().set_image_words(info.id, {"# mer"}).has_value());
    EXPECT_EQ(load(info.id).words, (std::vector<std::string>{" mer"}));
    EXPECT_GT(load(info.id).modified, info.modified);

    auto unknown = s().set_image_words("6f1c2a34-0d5e-4b7a-9c3d-2e1f0a9b8c7d", {"x"});
    ASSERT_FALSE(unknown.has_value());
    EXPECT_EQ(unknown.error().message(), "unknown image");
}

TEST_F(ImagesTest, StrokesRedrawTheDisplayedFileFromTheOriginal)
{
    ImageInfo info = added();
    std::string before = file_bytes(original(info.id));
    std::vector<Stroke> strokes = {Stroke{0xff0000ff, 4, false, {{1, 1}, {14, 10}}}};
    ASSERT_TRUE(s().set_image_strokes(info.id, strokes, tesmora::image::flatten_strokes).has_value());
    EXPECT_EQ(load(info.id).strokes, strokes);
    EXPECT_EQ(file_bytes(original(info.id)), before);
    // The expected bytes are flattened again from the original, so this comparison also relies on
    // the encoder giving the same output for the same input.
    EXPECT_EQ(file_bytes(shown(info.id)), tesmora::image::flatten_strokes(before, strokes).value());

    ASSERT_TRUE(s().set_image_strokes(info.id, {}, tesmora::image::flatten_strokes).has_value());
    // Clearing the strokes stores an empty JSON array, not NULL or an empty string.
    EXPECT_EQ(sql_value(s(), "SELECT strokes FROM images"), "[]");
    QImage plain = tesmora::image::decode_png(file_bytes(shown(info.id))).value();
    QImage orig = tesmora::image::decode_png(before).value();
    // Pixels are compared, not file bytes, since the redrawn copy may be encoded differently. Both
    // are converted first because QImages of different formats compare as unequal.
    EXPECT_EQ(plain.convertToFormat(QImage::Format_ARGB32), orig.convertToFormat(QImage::Format_ARGB32));
}

TEST_F(ImagesTest, StrokesOnAnUnknownImageTouchNoFile)
{
    auto done = s().set_image_strokes("6f1c2a34-0d5e-4b7a-9c3d-2e1f0a9b8c7d", {Stroke{1, 1, false, {{1, 1}}}},
                                      tesmora::image::flatten_strokes);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().message(), "unknown image");
    // The id is well formed but has no record, so the lookup has to fail before any file is
    // written.
    EXPECT_EQ(files_in(tmp / "images"), 0u);
}

TEST_F(ImagesTest, ARedrawThatFailsChangesNeitherTheFileNorTheRecord)
{
    ImageInfo info = added();
    const std::vector<Stroke> first = {Stroke{0xff0000ff, 4, false, {{1, 1}, {14, 10}}}};
    // A first successful drawing makes the displayed copy differ from the original; otherwise the
    // test could not tell which of the two the redraw was given.
    ASSERT_TRUE(s().set_image_strokes(info.id, first, tesmora::image::flatten_strokes).has_value());
    const std::string shown_before = file_bytes(shown(info.id));
    const ImageInfo record_before = load(info.id);
    const int64_t rev = stored_rev(s());

    std::string drawn_from;
    // Stands in for the flattening: it records the bytes it was handed, then fails as a broken
    // decode would.
    auto failing = [&](std::string_view png, const std::vector<Stroke>&) -> tesmora::Result<std::string> {
        drawn_from = std::string(png);
        return tesmora::fail("decoding PNG");
    };
    auto done = s().set_image_strokes(info.id, {Stroke{0x00ff00ff, 2, true, {{3, 3}}}}, failing);
    ASSERT_FALSE(done.has_value());
    EXPECT_EQ(done.error().message(), "decoding PNG");
    // Drawn from the original, never from the displayed copy that holds the earlier strokes.
    EXPECT_EQ(drawn_from, file_bytes(original(info.id)));
    EXPECT_EQ(file_bytes(shown(info.id)), shown_before);
    EXPECT_EQ(load(info.id), record_before);
    // File, record and counter must all be as before, so the redraw has to succeed before any of
    // them is changed.
    EXPECT_EQ(stored_rev(s()), rev);
}

TEST_F(ImagesTest, NonFiniteNumbersInStrokesAreNeverWritten)
{
    ImageInfo info = added();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // In the first stroke only the two points with a non-finite coordinate are lost, leaving (1,1)
    // and (8,8). The other two have a non-finite second number, and each is dropped whole.
    std::vector<Stroke> strokes = {
        Stroke{0xff0000ff, 3, false, {{1, 1}, {nan, 2}, {5, inf}, {8, 8}}},
        Stroke{0x00ff00ff, nan, false, {{1, 1}, {2, 2}}},
        Stroke{0x0000ffff, -inf, true, {{3, 3}}},
    };
    ASSERT_TRUE(s().set_image_strokes(info.id, strokes, tesmora::image::flatten_strokes).has_value());
    std::string column = sql_value(s(), "SELECT strokes FROM images").value();
    for (const char* word : {"nan", "inf", "null", "NaN"})
        EXPECT_EQ(column.find(word), std::string::npos) << column;
    std::vector<Stroke> kept = {Stroke{0xff0000ff, 3, false, {{1, 1}, {8, 8}}}};
    EXPECT_EQ(load(info.id).strokes, kept);
    // The displayed file shows exactly what the stored strokes give, as a peer would redraw it.
    EXPECT_EQ(file_bytes(shown(info.id)),
              tesmora::image::flatten_strokes(file_bytes(original(info.id)), kept).value());

    ImageInfo forged = load(info.id);
    forged.strokes = strokes;
    // Records put in directly pass the same filter, so the stored strokes are again the single
    // cleaned one.
    ASSERT_TRUE(s().put_image(forged).has_value());
    EXPECT_EQ(load(info.id).strokes, kept);
}

TEST_F(ImagesTest, TrashTwiceTakesTwoRevisionsAndKeepsTheFiles)
{
    ImageInfo info = added();
    ASSERT_TRUE(s().trash_image(info.id).has_value());
    ImageInfo once = load(info.id);
    int64_t rev = stored_rev(s());
    ASSERT_TRUE(s().trash_image(info.id).has_value());
    ImageInfo twice = load(info.id);
    EXPECT_TRUE(twice.deleted);
    EXPECT_GT(once.modified, info.modified);
    // The comparisons are strict, so trashing a photo that is already in the trash still has to
    // move its modified time forward.
    EXPECT_GT(twice.modified, once.modified);
    EXPECT_EQ(stored_rev(s()), rev + 1);
    EXPECT_TRUE(fs::exists(shown(info.id)));
    EXPECT_TRUE(s().live_images().value().empty());
    // Trashing an unknown id succeeds and does nothing, unlike setting words or strokes, which
    // report "unknown image". The counter stays where it was.
    ASSERT_TRUE(s().trash_image("6f1c2a34-0d5e-4b7a-9c3d-2e1f0a9b8c7d").has_value());
    EXPECT_EQ(stored_rev(s()), rev + 1);
}

TEST_F(ImagesTest, ListsAndTheNoteLifecycle)
{
    ImageInfo first = added();
    ImageInfo second = added();
    Note other = Note::create("other", "", "");
    ASSERT_TRUE(s().put_note(other).has_value());
    auto elsewhere = s().add_image(other.id, picture_bytes("bmp"), tesmora::image::picture_as_png).value();

    // Photos of a note in the trash stay live.
    ASSERT_TRUE(s().trash_note(note.id).has_value());
    // Three are live: the two photos of the trashed note and the one on the other note.
    EXPECT_EQ(s().live_images().value().size(), 3u);
    EXPECT_EQ(s().images_of_note(note.id).value().size(), 2u);

    // Restoring the note brings back its deleted photos, each with a new revision.
    ASSERT_TRUE(s().trash_image(first.id).has_value());
    ASSERT_TRUE(s().trash_image(second.id).has_value());
    int64_t rev = stored_rev(s());
    ASSERT_TRUE(s().restore_note(note.id).has_value());
    // One revision for the note and one for each of its two photos.
    EXPECT_EQ(stored_rev(s()), rev + 3);
    EXPECT_FALSE(load(first.id).deleted);
    EXPECT_FALSE(load(second.id).deleted);
    auto since = s().images_since(rev, 10).value();
    // Only the two photos are listed although the counter moved by three, since the note took the
    // other revision. They come in ascending order of revision.
    ASSERT_EQ(since.size(), 2u);
    EXPECT_LT(since[0].first, since[1].first);

    // Purging marks them deleted and removes both files of each; the other note's stay.
    ASSERT_TRUE(s().purge_note(note.id).has_value());
    for (const auto& id : {first.id, second.id}) {
        // The record outlives its files: a purged photo can still be loaded, marked as deleted,
        // and its paths can still be asked for.
        EXPECT_TRUE(load(id).deleted);
        EXPECT_FALSE(fs::exists(shown(id)));
        EXPECT_FALSE(fs::exists(original(id)));
    }
    EXPECT_TRUE(fs::exists(shown(elsewhere.id)));
    auto live = s().live_images().value();
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live[0].id, elsewhere.id);
}

TEST_F(ImagesTest, PutImageKeepsTheStoredCreationTime)
{
    ImageInfo info = added();
    ImageInfo incoming = info;
    incoming.created = 1;
    incoming.modified = info.modified + 50;
    incoming.words = {"mer"};
    incoming.deleted = true;
    // The stored creation time wins over the incoming 1, while the modified time is taken as
    // given, not stamped anew. The words and the deleted mark are taken over as well.
    ASSERT_TRUE(s().put_image(incoming).has_value());
    ImageInfo back = load(info.id);
    EXPECT_EQ(back.created, info.created);
    EXPECT_EQ(back.modified, incoming.modified);
    EXPECT_EQ(back.words, incoming.words);
    EXPECT_TRUE(back.deleted);
}

TEST_F(ImagesTest, UnreadableJsonColumnsReadAsEmptyLists)
{
    ImageInfo info = added();
    // The strokes are valid JSON but no array. In the words, a single element that is not text
    // empties the whole list; the good "a" is not kept.
    ASSERT_TRUE(sql_exec(s(), "UPDATE images SET strokes='null', words='[\"a\",1]'"));
    ImageInfo back = load(info.id);
    EXPECT_TRUE(back.strokes.empty());
    EXPECT_TRUE(back.words.empty());
    // Here the stroke lacks its other fields and the words are not JSON at all; only the strokes
    // are checked after this update.
    ASSERT_TRUE(sql_exec(s(), "UPDATE images SET strokes='[{\"color\":1}]', words='{'"));
    EXPECT_TRUE(load(info.id).strokes.empty());
    // SQLite keeps text that is no number even in an integer column. A bad creation time makes the
    // whole read fail, where a bad list only reads as empty.
    ASSERT_TRUE(sql_exec(s(), "UPDATE images SET created='soon'"));
    EXPECT_FALSE(s().get_image(info.id).has_value());
}

} // namespace
