/*
 * Checks the values behind the timeline without opening a window: how sorted notes become month
 * headings and cards, when the timeline's hash changes, and what labels, bar and cell widths and
 * card texts come out. Notes are built in memory and turned into listed notes, the form that the
 * row builder and the card functions take. Results depend on the time zone and the language, which
 * are shared by the process, so guards fix them for the length of a scope.
 */
#include "../support/local_millis.h"
#include "../ui_notes/language_guard.h"

#include "secrets/digest.h"
#include "ui/lists/note_listing.h"
#include "ui/photos/photo_cell.h"
#include "ui/timeline/card_values.h"
#include "ui/timeline/month_column.h"
#include "ui/timeline/timeline_rows.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <ctime>
#include <numeric>

namespace tesmora::ui::timeline {
namespace {

using lists::TimelineRow;
using testing::LanguageGuard;
using testing::TimeZoneGuard;

using tesmora::testing::local_millis;

// The generated id is replaced by a fixed one, so that expected rows can name their notes.
records::ListedNote note_at(const std::string& id, int64_t modified)
{
    records::Note note = records::Note::create("t", "", "");
    note.id = id;
    note.modified = modified;
    return lists::listed_note_of(note, 0);
}

// The row builder takes the notes together with an order of indices into them. The lists here are
// already sorted, so 0, 1, 2… is enough.
std::vector<std::size_t> identity(std::size_t n)
{
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    return order;
}

TimelineRow month(int32_t year, uint32_t m)
{
    return TimelineRow{TimelineRow::Month{year, m}};
}

// An empty day means that an earlier card of the same day already carries the date.
TimelineRow card(const std::string& id, std::optional<int64_t> day)
{
    return TimelineRow{TimelineRow::NoteRow{id, day}};
}

TEST(TimelineRows, MonthHeadingsAndTheFirstNoteOfEachDayCarryingIt)
{
    // Days and months are local. In UTC, 00:10 on 1 March in Paris is still 23:10 on 28 February,
    // and "d" would move to another heading.
    TimeZoneGuard zone("Europe/Paris");
    // Newest first: three on 12 March, one just after midnight on 1 March, one before midnight on
    // 28 February, one on 12 February.
    const std::vector<records::ListedNote> notes = {
        note_at("a", local_millis(2025, 3, 12, 18, 0)),  note_at("b", local_millis(2025, 3, 12, 9, 0)),
        note_at("c", local_millis(2025, 3, 12, 0, 1)),   note_at("d", local_millis(2025, 3, 1, 0, 10)),
        note_at("e", local_millis(2025, 2, 28, 23, 50)), note_at("f", local_millis(2025, 2, 12, 8, 0))};
    const auto rows = build_timeline_rows(notes, identity(notes.size()));
    const int64_t mar12 = local_day(notes[0].modified), mar1 = local_day(notes[3].modified);
    const int64_t feb28 = local_day(notes[4].modified), feb12 = local_day(notes[5].modified);
    // local_day() numbers the days one by one, so a difference is a count of days, also across the
    // end of a month.
    EXPECT_EQ(mar12 - mar1, 11);
    EXPECT_EQ(mar1 - feb28, 1);
    // "c", one minute after midnight, still belongs to 12 March. "e" and "d" are only twenty
    // minutes apart but differ in both day and month. A month's heading comes before the card that
    // opens it.
    const std::vector<TimelineRow> expected = {
        month(2025, 3),  card("a", mar12), card("b", std::nullopt), card("c", std::nullopt),
        card("d", mar1), month(2025, 2),   card("e", feb28),        card("f", feb12)};
    EXPECT_EQ(rows, expected);
    EXPECT_TRUE(build_timeline_rows({}, {}).empty());
}

TEST(TimelineRows, TimesOutsideTheCalendarCountAsTheEpoch)
{
    TimeZoneGuard zone("UTC");
    const std::vector<records::ListedNote> notes = {note_at("x", INT64_MAX), note_at("y", INT64_MIN)};
    const auto rows = build_timeline_rows(notes, identity(2));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], month(1970, 1));
    EXPECT_EQ(rows[1], card("x", 0));
    // Both extremes land on day 0, so "y" is the second note of that day and carries no date.
    EXPECT_EQ(rows[2], card("y", std::nullopt));
}

TEST(TimelineRows, TheHashFollowsIdsOrderAndModifiedTimes)
{
    std::vector<records::ListedNote> notes = {note_at("a", 10), note_at("b", 5)};
    const uint64_t base = timeline_hash(notes, {0, 1});
    EXPECT_EQ(base, timeline_hash(notes, {0, 1}));
    // The same notes in another order must give another hash, as the rows would differ too.
    EXPECT_NE(base, timeline_hash(notes, {1, 0}));
    notes[1].modified = 6;
    EXPECT_NE(base, timeline_hash(notes, {0, 1}));
    // The id and the time are separated: "ab" + time is not "a" + "b..." + time.
    EXPECT_NE(timeline_hash({note_at("ab", 1)}, {0}), timeline_hash({note_at("a", 1)}, {0}));
}

TEST(TimelineRows, MonthNamesInBothLanguages)
{
    struct Case
    {
        const char* lang;
        uint32_t month;
        const char* label;
        const char* chip;
    };
    const Case cases[] = {{"en", 1, "January 2026", "Jan"},   {"en", 9, "September 2026", "Sep"},
                          {"en", 12, "December 2026", "Dec"}, {"fr", 1, "janvier 2026", "janv."},
                          {"fr", 2, "février 2026", "févr."}, {"fr", 6, "juin 2026", "juin"},
                          {"fr", 8, "août 2026", "août"},     {"fr", 12, "décembre 2026", "déc."}};
    for (const Case& c : cases) {
        LanguageGuard lang(c.lang);
        EXPECT_EQ(month_label(2026, c.month), c.label);
        EXPECT_EQ(month_chip_label(c.month), c.chip);
    }
    LanguageGuard fr("fr");
    // A year before zero is written with its sign.
    EXPECT_EQ(month_label(-44, 3), "mars -44");
}

TEST(TimelineRows, MonthBarsGrowFourPixelsANoteUpToFortyEight)
{
    EXPECT_EQ(MonthColumn::bar_width(1), 4);
    EXPECT_EQ(MonthColumn::bar_width(11), 44);
    // Twelve notes are the first to reach the limit: 4 x 12 = 48. Any more leave the bar as it is.
    EXPECT_EQ(MonthColumn::bar_width(12), 48);
    EXPECT_EQ(MonthColumn::bar_width(500), 48);
}

TEST(PhotoCells, WidthFollowsTheProportionsWithinBounds)
{
    EXPECT_FLOAT_EQ(photos::photo_cell_width(1000, 100), 420.0f);
    EXPECT_FLOAT_EQ(photos::photo_cell_width(100, 1000), 110.0f);
    EXPECT_NEAR(photos::photo_cell_width(400, 300), 253.333f, 0.001);
    EXPECT_NEAR(photos::photo_cell_width(4, 3), 253.333f, 0.001);
    // The width is 190 times width over height, held between 110 and 420. Counting a height of 0
    // as 1 avoids a division by zero: 190 x 2 / 1 = 380.
    EXPECT_FLOAT_EQ(photos::photo_cell_width(2, 0), 380.0f) << "height 0 counts as 1";
}

TEST(CardValues, PreviewLinesSkipHeadingsImagesAndBlankLines)
{
    const std::string long_line(300, 'x');
    // Only the "# " line counts as a heading to skip; "## deux dièses" is kept as text. The blanks
    // around "première" are trimmed, the long line is cut at 140 characters, and "quatrième" falls
    // beyond the limit of three.
    const std::string body = "# Titre\r\n![capture](tesmora:abc)\n\n   \n## deux dièses\n  première  \n" +
                             long_line + "\nquatrième\n";
    const auto lines = lists::card_preview_lines(body, 3);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "## deux dièses");
    EXPECT_EQ(lines[1], "première");
    EXPECT_EQ(lines[2], std::string(140, 'x'));
    // Characters, not bytes: 150 "é" keep 140 of them.
    std::string accents;
    for (int i = 0; i < 150; ++i)
        accents += "é";
    // "é" takes two bytes in UTF-8, so 140 characters are 280 bytes.
    EXPECT_EQ(lists::card_preview_lines(accents, 3).at(0).size(), 280u);
    EXPECT_TRUE(lists::card_preview_lines("# a\n\n![x](y)", 3).empty());
    // What the lists keep for the card's height: the number of those lines.
    records::Note note = records::Note::create("t", body, "");
    // Four lines would qualify, but the stored number stops at three, as the preview does.
    EXPECT_EQ(lists::listed_note_of(note, 0).preview_lines, 3u);
    note.body = "# a\n\n![x](y)\nune";
    EXPECT_EQ(lists::listed_note_of(note, 0).preview_lines, 1u);
}

TEST(CardValues, ConfirmedPasswordsNeverShow)
{
    LanguageGuard fr("fr");
    records::Note note = records::Note::create("", "mot de passe : Zk8#qLm2vP\nautre ligne", "");
    // The note holds a digest of the confirmed password, not the password, so masking has to find
    // the text whose digest matches.
    note.secrets.yes.push_back(secrets::short_digest("Zk8#qLm2vP"));
    const CardValues values = card_values(lists::listed_note_of(note, 0));
    // With an empty title the card takes its title from the body, which is how the password could
    // reach it.
    EXPECT_EQ(values.title.find("Zk8#qLm2vP"), std::string::npos) << values.title;
    EXPECT_NE(values.title.find("••••••••"), std::string::npos) << values.title;
    EXPECT_EQ(values.preview_lines, 2u);
}

TEST(CardValues, MetaLineAndTitleInBothLanguages)
{
    records::Note note = records::Note::create(
        "", "#h #g #f #e #d #c #b #a\n- [x] fait\n- [ ] pas fait\n- [ ] autre", "travail/clients");
    note.title = "  ";
    {
        LanguageGuard fr("fr");
        const CardValues values = card_values(lists::listed_note_of(note, 0));
        // Eight hashtags written from h to a: they are sorted first and then cut to six, so "g"
        // and "h" drop out. Cutting first would have kept "c" to "h".
        EXPECT_EQ(values.hashtags, (std::vector<std::string>{"a", "b", "c", "d", "e", "f"}));
        EXPECT_EQ(values.folder, "travail/clients");
        EXPECT_EQ(card_tasks_text(values), "✓ 1/3");
        EXPECT_EQ(card_words_text(values), fmt::format("{} mots", values.words));
    }
    // The French guard ended with its block above, so the two languages do not overlap.
    LanguageGuard en("en");
    records::Note empty = records::Note::create("", "", "");
    const CardValues values = card_values(lists::listed_note_of(empty, 0));
    // With neither title nor body to draw on, the card falls back to a text in the current
    // language.
    EXPECT_EQ(values.title, "New note");
    EXPECT_EQ(values.words, 0u);
    EXPECT_EQ(card_words_text(values), "0 words");
    EXPECT_EQ(values.tasks_total, 0u);
    CardValues many;
    many.words = 1234;
    EXPECT_EQ(card_words_text(many), "1234 words") << "no digit grouping";
}

} // namespace
} // namespace tesmora::ui::timeline
