/*
 * Checks the small tables a Store keeps beside the notes: settings by key, AI points with their
 * fingerprint, and marks on points, along with the data version that tells of another connection's
 * writes. Each test gets a store of its own in a temporary directory, opened by the fixture.
 * Values go in through the store and are read back through it, with plain SQL to count rows or to
 * damage them on purpose.
 */
#include "../support/temp_dir.h"
#include "sql_probe.h"
#include "store/store.h"

#include <gtest/gtest.h>

namespace {

using tesmora::records::Point;
using tesmora::store::Store;
using tesmora::testing::sql_exec;
using tesmora::testing::sql_value;
using tesmora::testing::TempDir;

// Members are destroyed in reverse order, so the store declared after the directory closes before
// the directory goes.
class MetaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto opened = Store::open(tmp.path());
        // A fatal failure in SetUp keeps the test body from running, so s() may dereference the
        // store without a check.
        ASSERT_TRUE(opened.has_value()) << opened.error().full();
        store.emplace(std::move(*opened));
    }
    Store& s() { return *store; }

    TempDir tmp;
    std::optional<Store> store;
};

TEST_F(MetaTest, SettingsAreKeptOncePerKey)
{
    EXPECT_EQ(s().meta_get("lang"), std::nullopt);
    ASSERT_TRUE(s().meta_set("lang", "").has_value());
    // An empty value is a setting like another, distinct from the missing one above.
    EXPECT_EQ(s().meta_get("lang"), "");
    ASSERT_TRUE(s().meta_set("lang", "fr").has_value());
    ASSERT_TRUE(s().meta_set("lang", "en").has_value());
    EXPECT_EQ(s().meta_get("lang"), "en");
    EXPECT_EQ(sql_value(s(), "SELECT count(*) FROM meta WHERE key='lang'"), "1");

    // An unreadable table reads as a missing setting, never as a failure.
    ASSERT_TRUE(sql_exec(s(), "DROP TABLE meta"));
    EXPECT_EQ(s().meta_get("lang"), std::nullopt);
    EXPECT_FALSE(s().meta_set("lang", "fr").has_value());
}

TEST_F(MetaTest, DataVersionMovesOnlyForOtherConnections)
{
    auto other = Store::open(tmp.path());
    ASSERT_TRUE(other.has_value());
    int64_t first = s().data_version();
    EXPECT_NE(first, 0);
    EXPECT_EQ(s().data_version(), first);
    ASSERT_TRUE(s().meta_set("k", "own write").has_value());
    // Only equality is compared: the number says that someone else wrote, not how much.
    EXPECT_EQ(s().data_version(), first);
    ASSERT_TRUE(other->meta_set("k", "other write").has_value());
    EXPECT_NE(s().data_version(), first);
}

TEST_F(MetaTest, AiPointsAreReplacedPerNoteAndReadBackInOrder)
{
    EXPECT_EQ(s().ai_fingerprint("n1"), std::nullopt);
    EXPECT_TRUE(s().ai_points("n1").value().empty());

    std::vector<Point> points = {{"Appeler Léa", "2026-03-01", "a_faire"},
                                 {"Dentiste", "2026-03-02T09:30", "rendez_vous"}};
    // This first save, with another fingerprint and another point, must vanish whole under the
    // second.
    ASSERT_TRUE(s().save_ai_points("n1", "fp-one", {{"old", "", "suivi"}}).has_value());
    ASSERT_TRUE(s().save_ai_points("n1", "fp-two", points).has_value());
    EXPECT_EQ(s().ai_fingerprint("n1"), "fp-two");
    EXPECT_EQ(s().ai_points("n1").value(), points);
    EXPECT_EQ(sql_value(s(), "SELECT count(*) FROM ai_points"), "1");
    // The 28 bytes count the é as two: 11 up to the text, 12 for "Appeler Léa" and 5 after it. The
    // accent is thus stored as it is, not escaped.
    EXPECT_EQ(sql_value(s(), "SELECT points FROM ai_points").value().substr(0, 28),
              "[{\"texte\":\"Appeler Léa\",\"ec");

    ASSERT_TRUE(sql_exec(s(), "UPDATE ai_points SET points='not json'"));
    auto unreadable = s().ai_points("n1");
    ASSERT_TRUE(unreadable.has_value());
    EXPECT_TRUE(unreadable->empty());
}

TEST_F(MetaTest, PointMarksAreSetReplacedAndCleared)
{
    EXPECT_TRUE(s().point_marks().value().empty());
    // Clearing a mark that was never set succeeds.
    ASSERT_TRUE(s().set_point_mark("absent", std::nullopt).has_value());
    ASSERT_TRUE(s().set_point_mark("n1|a", "fait").has_value());
    ASSERT_TRUE(s().set_point_mark("n1|b", "plus_tard:1700000000000").has_value());
    ASSERT_TRUE(s().set_point_mark("n1|a", "plus_tard:5").has_value());
    auto marks = s().point_marks().value();
    EXPECT_EQ(marks, (std::map<std::string, std::string>{{"n1|a", "plus_tard:5"},
                                                         {"n1|b", "plus_tard:1700000000000"}}));
    ASSERT_TRUE(s().set_point_mark("n1|a", std::nullopt).has_value());
    EXPECT_EQ(s().point_marks().value().size(), 1u);
}

} // namespace
