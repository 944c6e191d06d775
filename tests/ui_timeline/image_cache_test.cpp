/*
 * Runs ImageCache on PNG files written to a temporary folder. Pictures are asked for by id, record
 * version and, optionally, the size to cover. The tests then watch the returned pointers, the
 * number of file reads, and the entry and byte totals. Equal pointers show a hit, a higher
 * file_reads() shows that the disk was used, and size() and bytes() show what was dropped or
 * refused.
 */
#include "pictures.h"

#include "ui/photos/image_cache.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tesmora::ui::photos {
namespace {

using testing::write_png;

// googletest builds a new fixture for each test, so each gets its own folder and a name such as
// "a.png" can be used again without meeting another test's file.
class ImageCacheTest : public ::testing::Test
{
protected:
    QString file(const char* name) { return dir_.filePath(QString::fromUtf8(name)); }
    QTemporaryDir dir_;
};

TEST_F(ImageCacheTest, AHitReadsNoFileAndSharesThePicture)
{
    ASSERT_TRUE(write_png(file("a.png"), 40, 30));
    ImageCache cache;
    auto first = cache.get("a", 1, file("a.png"));
    auto second = cache.get("a", 1, file("a.png"));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(cache.file_reads(), 1u);

    // Deleted after it was read: still served until its record changes.
    ASSERT_TRUE(QFile::remove(file("a.png")));
    EXPECT_EQ(cache.get("a", 1, file("a.png")).get(), first.get());
    // Version 2 does not match the kept version 1, so the cache turns to the file. The file is
    // gone, and the answer is null instead of the outdated picture.
    EXPECT_EQ(cache.get("a", 2, file("a.png")), nullptr);
}

TEST_F(ImageCacheTest, AnotherRecordVersionReadsAgainAndReplacesTheOldOne)
{
    ASSERT_TRUE(write_png(file("a.png"), 40, 30, Qt::red));
    ImageCache cache;
    auto old = cache.get("a", 5, file("a.png"));
    // The size is part of what identifies an entry: the same id and version at 20 x 15 sits beside
    // the full picture.
    auto thumb = cache.get("a", 5, file("a.png"), QSize(20, 15));
    EXPECT_EQ(cache.size(), 2u); // two sizes of one record

    ASSERT_TRUE(write_png(file("a.png"), 40, 30, Qt::green));
    auto newer = cache.get("a", 6, file("a.png"));
    ASSERT_NE(newer, nullptr);
    EXPECT_NE(newer.get(), old.get());
    EXPECT_EQ(newer->pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(cache.size(), 1u) << "every size of the older record is dropped";
    EXPECT_EQ(old->pixelColor(0, 0), QColor(Qt::red)) << "a frame holding the old picture keeps it";

    // An older record after the newer one reads the file again as well.
    const auto reads = cache.file_reads();
    // Versions are compared for equality, not order: 5 after 6 is a mismatch like any other, so
    // the file is read and version 6 gives way to it.
    EXPECT_NE(cache.get("a", 5, file("a.png")), nullptr);
    EXPECT_EQ(cache.file_reads(), reads + 1);
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(ImageCacheTest, PicturesDecodedElsewhereAreServedWithoutReadingTheFile)
{
    ASSERT_TRUE(write_png(file("a.png"), 400, 300, Qt::red));
    ImageCache cache;
    EXPECT_EQ(cache.find("a", 1, QSize(40, 30)), nullptr);
    auto small = cache.get("a", 1, file("a.png"), QSize(40, 30));
    auto large = cache.get("a", 1, file("a.png"), QSize(200, 150));
    // Of the two sizes held for version 1, 200 x 150 wins over 40 x 30. A version that is not held
    // gives null, even though the id is known.
    EXPECT_EQ(cache.largest("a", 1).get(), large.get());
    EXPECT_EQ(cache.largest("a", 2), nullptr);
    EXPECT_EQ(cache.sizes("a").size(), 2u);

    // A newer record's picture, decoded away from the cache, replaces every size of the older one.
    QImage green(100, 75, QImage::Format_RGB32);
    green.fill(Qt::green);
    const auto reads = cache.file_reads();
    ASSERT_NE(cache.put("a", 2, QSize(100, 75), green), nullptr);
    EXPECT_EQ(cache.find("a", 2, QSize(100, 75))->pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(cache.find("a", 1, QSize(40, 30)), nullptr);
    EXPECT_EQ(cache.sizes("a"), std::vector<QSize>{QSize(100, 75)});
    // The file on disk is still red. Green here, with the read count unchanged, proves that the
    // picture handed to put() is the one served.
    EXPECT_EQ(cache.get("a", 2, file("a.png"), QSize(100, 75))->pixelColor(0, 0), QColor(Qt::green));
    EXPECT_EQ(cache.file_reads(), reads);
    // A null image is refused, and the refusal adds no entry although version 3 is newer than the
    // one held.
    EXPECT_EQ(cache.put("a", 3, QSize(1, 1), QImage()), nullptr);
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(ImageCacheTest, ScalingToCoverKeepsProportionsAndNeverEnlarges)
{
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // Height decides here: 300 to 100 makes the width 133.3, rounded up to 134 so that the box is
    // covered. Scaling by width instead would give 100 x 75, too low.
    EXPECT_EQ(scaled_to_cover(picture, QSize(100, 100)).size(), QSize(134, 100));
    EXPECT_EQ(scaled_to_cover(picture, QSize(800, 600)).size(), QSize(400, 300));
    // A default QSize is invalid (-1 x -1) and means no target, so the picture keeps its own size.
    EXPECT_EQ(scaled_to_cover(picture, QSize()).size(), QSize(400, 300));
}

TEST_F(ImageCacheTest, AMissingFileGivesNothingUntilItExists)
{
    ImageCache cache;
    EXPECT_EQ(cache.get("b", 1, file("b.png")), nullptr);
    // The second failed request checks that a miss leaves no entry behind; the same id and version
    // must work once the file exists.
    EXPECT_EQ(cache.get("b", 1, file("b.png")), nullptr);
    EXPECT_EQ(cache.size(), 0u);
    EXPECT_EQ(cache.bytes(), 0u);

    ASSERT_TRUE(write_png(file("b.png"), 8, 8));
    EXPECT_NE(cache.get("b", 1, file("b.png")), nullptr);

    QFile junk(file("junk.png"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture at all");
    junk.close();
    // The file exists but does not decode. It gives null like a missing one and takes no room: the
    // one entry counted next is "b".
    EXPECT_EQ(cache.get("c", 1, file("junk.png")), nullptr);
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(ImageCacheTest, PicturesAreKeptAtTheSizeTheyAreShown)
{
    ASSERT_TRUE(write_png(file("big.png"), 2000, 1500));
    ImageCache cache;
    auto cell = cache.get("big", 1, file("big.png"), QSize(253, 190));
    ASSERT_NE(cell, nullptr);
    // Covers the cell, proportions kept, and not a pixel more than that.
    EXPECT_GE(cell->width(), 253);
    EXPECT_GE(cell->height(), 190);
    EXPECT_LE(cell->width(), 254);
    EXPECT_LE(cell->height(), 191);
    // The budget is charged for the scaled picture, not its source, which at four bytes a pixel
    // would cost 12,000,000 bytes.
    EXPECT_EQ(cache.bytes(), std::size_t(cell->sizeInBytes()));

    // Never scaled up.
    ASSERT_TRUE(write_png(file("small.png"), 50, 40));
    auto small = cache.get("small", 1, file("small.png"), QSize(400, 300));
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->size(), QSize(50, 40));
}

TEST_F(ImageCacheTest, TheCacheStaysUnderItsBudgetDroppingTheLeastRecentlyUsed)
{
    // 100 x 100 RGB32: 40,000 bytes a picture; room for five.
    ImageCache cache(200'000);
    for (int i = 0; i < 30; ++i) {
        const QString path = file(("p" + std::to_string(i) + ".png").c_str());
        ASSERT_TRUE(write_png(path, 100, 100));
    }
    auto path = [&](int i) { return file(("p" + std::to_string(i) + ".png").c_str()); };
    for (int i = 0; i < 30; ++i) {
        ASSERT_NE(cache.get("p" + std::to_string(i), 1, path(i)), nullptr);
        EXPECT_LE(cache.bytes(), cache.budget());
        // p0 is used at every step, so it is never the least recent.
        ASSERT_NE(cache.get("p0", 1, path(0)), nullptr);
    }
    // p0 and p26 to p29 remain: 5 x 40,000 is exactly 200,000, and a total equal to the budget is
    // allowed.
    EXPECT_EQ(cache.size(), 5u);
    const auto reads = cache.file_reads();
    cache.get("p0", 1, path(0));
    cache.get("p29", 1, path(29));
    EXPECT_EQ(cache.file_reads(), reads) << "the most recent pictures stayed";
    cache.get("p1", 1, path(1));
    EXPECT_EQ(cache.file_reads(), reads + 1) << "an old one was dropped and is read again";

    // A smaller budget drops pictures at once.
    cache.set_budget(80'000);
    // Room for two pictures of 40,000 bytes.
    EXPECT_LE(cache.bytes(), 80'000u);
}

TEST_F(ImageCacheTest, OnePictureLargerThanTheBudgetIsStillShown)
{
    ASSERT_TRUE(write_png(file("a.png"), 300, 300));
    ImageCache cache(10'000);
    EXPECT_NE(cache.get("a", 1, file("a.png")), nullptr);
    // 300 x 300 x 4 is 360,000 bytes against a budget of 10,000: the picture just loaded must
    // survive the trimming, or nothing could be shown.
    EXPECT_EQ(cache.size(), 1u);
}

TEST_F(ImageCacheTest, APictureAboveQtsDefaultReaderLimitStillDecodes)
{
    // 8200 x 8200 at 4 bytes a pixel is 269 MB decoded: above Qt's default limit of 256 MB.
    ASSERT_TRUE(write_png(file("huge.png"), 8200, 8200));
    ImageCache cache;
    auto thumb = cache.get("huge", 1, file("huge.png"), QSize(190, 190));
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->size(), QSize(190, 190));
    // What counts is the kept thumbnail, about 190 x 190 x 4 = 144,400 bytes, not the 269 MB
    // decoded on the way.
    EXPECT_LE(cache.bytes(), cache.budget());
}

} // namespace
} // namespace tesmora::ui::photos
