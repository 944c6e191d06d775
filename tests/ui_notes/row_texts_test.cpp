/*
 * Checks the short texts shown for notes: times and previews in the list rows, folder and edit
 * labels in the editor, and deletion labels in the trash. The functions get their instants as
 * arguments, the current one included where it matters, so the results do not depend on the day of
 * the run. Time zone and language are state shared by the whole process and are held by guards. A
 * test with dates sets its zone before it builds any local instant, and the language guard
 * declared last decides the wording.
 */
#include "../support/local_millis.h"
#include "language_guard.h"

#include "ui/editor/editor_labels.h"
#include "ui/lists/note_listing.h"
#include "ui/notes/row_texts.h"
#include "ui/trash/trash_texts.h"

#include <gtest/gtest.h>

#include <ctime>

using namespace tesmora;
using namespace tesmora::ui;
using tesmora::ui::testing::LanguageGuard;
using tesmora::ui::testing::TimeZoneGuard;

namespace {

using tesmora::testing::local_millis;

} // namespace

TEST(RowTexts, TodayShowsTheTimeOtherDaysTheDate)
{
    TimeZoneGuard zone("Europe/Paris");
    const int64_t now = local_millis(2025, 6, 10, 10, 0);
    LanguageGuard english("en");
    EXPECT_EQ(notes::short_time_label(local_millis(2025, 6, 10, 9, 5), now), "09:05");
    EXPECT_EQ(notes::short_time_label(local_millis(2025, 3, 5, 12, 0), now), "Mar 5");
    // 23:59 the evening before is only ten hours and a minute before now, yet it already shows as
    // a date.
    EXPECT_EQ(notes::short_time_label(local_millis(2025, 6, 9, 23, 59), now), "Jun 9");
    // A date of another year looks the same as one of this year: the row label carries no year.
    EXPECT_EQ(notes::short_time_label(local_millis(2019, 3, 5, 12, 0), now), "Mar 5");
    LanguageGuard french("fr");
    EXPECT_EQ(notes::short_time_label(local_millis(2025, 3, 5, 12, 0), now), "5 mars");
    // The local date decides: 23:30 yesterday is yesterday, even less than an hour ago.
    EXPECT_EQ(notes::short_time_label(local_millis(2025, 6, 9, 23, 30), local_millis(2025, 6, 10, 0, 10)),
              "9 juin");
    // An instant no calendar holds reads as the epoch.
    EXPECT_EQ(notes::short_time_label(INT64_MAX, now), "1 janv");
}

TEST(RowTexts, MonthFormsAreCutByCharacters)
{
    TimeZoneGuard zone("UTC");
    const int64_t now = local_millis(2025, 12, 31, 12, 0);
    // French names keep four characters, not four bytes: "févr" takes five bytes in UTF-8, and a
    // cut at four would give "fév". "mai" is shorter and stays whole.
    const char* french[] = {"janv", "févr", "mars", "avri", "mai",  "juin",
                            "juil", "août", "sept", "octo", "nove", "déce"};
    const char* english[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    for (int month = 1; month <= 12; ++month) {
        // The 2nd of a month in 2024 is never the day of now, 31 December 2025, so every month
        // takes the date form, December too.
        const int64_t when = local_millis(2024, month, 2, 8, 0);
        {
            LanguageGuard fr("fr");
            EXPECT_EQ(notes::short_time_label(when, now), std::string("2 ") + french[month - 1]);
        }
        LanguageGuard en("en");
        EXPECT_EQ(notes::short_time_label(when, now), std::string(english[month - 1]) + " 2");
    }
}

TEST(RowTexts, RowValues)
{
    TimeZoneGuard zone("UTC");
    LanguageGuard french("fr");
    records::Note blank = records::Note::create("", "   ", "");
    const auto empty = notes::note_row_values(lists::listed_note_of(blank, 0), {}, false, blank.modified);
    EXPECT_EQ(empty.title, "Nouvelle note");
    EXPECT_EQ(empty.preview, "");
    EXPECT_FALSE(empty.has_meta());

    // All three bullet signs count, and so do both x and X: two boxes are ticked and two are open.
    // "- rien" has no box and is left out, which makes 2 of 4.
    records::Note tasks =
        records::Note::create("T", "- [x] un\n* [X] deux\n+ [ ] trois\n- [ ] quatre\n- rien", "b/a");
    tasks.pinned = true;
    lists::NotePreview preview;
    // The words are plain ASCII, so cutting 90 bytes below is cutting 90 characters. The cut falls
    // inside "dix-sept", after its "d": a word may be split.
    preview.words =
        "un deux trois quatre cinq six sept huit neuf dix onze douze treize quatorze quinze seize "
        "dix-sept dix-huit dix-neuf vingt";
    const auto row = notes::note_row_values(lists::listed_note_of(tasks, 0), preview, true, tasks.modified);
    // The row previews the first 90 characters of the words the previews keep.
    EXPECT_EQ(row.preview, preview.words.substr(0, 90));
    EXPECT_EQ(row.tasks_done, 2u);
    EXPECT_EQ(row.tasks_total, 4u);
    EXPECT_EQ(row.folder, "b/a");
    EXPECT_TRUE(row.pinned && row.selected && row.has_meta());
}

TEST(EditorLabels, FolderLabelKeepsTheLastTwoPieces)
{
    LanguageGuard french("fr");
    EXPECT_EQ(editor::folder_label(""), "Aucun dossier");
    EXPECT_EQ(editor::folder_label("Travail"), "Travail");
    EXPECT_EQ(editor::folder_label("a/b"), "a/b");
    EXPECT_EQ(editor::folder_label("a/b/c"), "…/b/c");
    // The empty piece before the leading slash counts as a piece, so this path has three and is
    // shortened like "a/b/c".
    EXPECT_EQ(editor::folder_label("/b/c"), "…/b/c");
    LanguageGuard english("en");
    EXPECT_EQ(editor::folder_label(""), "No folder");
}

TEST(EditorLabels, EditedLabelShowsTheYearOnlyWhenItIsNotThisOne)
{
    TimeZoneGuard zone("Europe/Paris");
    const int64_t now = local_millis(2025, 1, 15, 9, 0);
    // Barely two weeks before now but in another calendar year: the year is what decides, not the
    // age.
    const int64_t last_year = local_millis(2024, 12, 31, 14, 3);
    const int64_t this_year = local_millis(2025, 1, 5, 8, 7);
    {
        LanguageGuard french("fr");
        EXPECT_EQ(editor::edited_label(last_year, now), "modifiée 31 déc. 2024 14:03");
        EXPECT_EQ(editor::edited_label(this_year, now), "modifiée 5 janv. 08:07");
    }
    LanguageGuard english("en");
    EXPECT_EQ(editor::edited_label(last_year, now), "edited Dec 31 2024 14:03");
    EXPECT_EQ(editor::edited_label(this_year, now), "edited Jan 5 08:07");
}

TEST(TrashTexts, DeletedLabelIsTheLocalDateAndTime)
{
    TimeZoneGuard zone("Europe/Paris");
    LanguageGuard french("fr");
    EXPECT_EQ(trash::deleted_label(local_millis(2024, 3, 5, 14, 3)), "supprimée 2024-03-05 14:03");
    LanguageGuard english("en");
    // An instant out of range falls back to the epoch, which is midnight UTC and so 01:00 in
    // Paris.
    EXPECT_EQ(trash::deleted_label(INT64_MIN), "deleted 1970-01-01 01:00");
}
