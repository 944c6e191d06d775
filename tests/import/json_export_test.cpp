/*
 * Feeds parsed JSON exports to import_json_file and checks the notes it hands to a collecting
 * sink, without a store. Documents come from fixtures or are built in place, pass through run, and
 * come back with the report, the notes and the result together. The tests are grouped by export
 * format, followed by the recognition of a format from its keys and the limits of the JSON parser.
 * Dates are compared in milliseconds since the epoch.
 */
#include "import/import_report.h"
#include "import/json_document.h"
#include "import/json_export.h"
#include "store/store.h"

#include "import_test_support.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>

namespace tesmora::import {
namespace {

using nlohmann::json;
using testing::Collected;
using testing::utc_ms;

// A fixture that does not parse is recorded as a failure and gives a null document, so the calling
// test goes on to its own checks.
json parse_fixture(const std::string& relative)
{
    auto doc = parse_json_document(testing::read_file(testing::fixture(relative)));
    EXPECT_TRUE(doc) << relative;
    return doc ? *doc : json();
}

struct Imported
{
    ImportReport report;
    Collected got;
    Result<void> result;
};

// The bytes stay empty because the importer works from the parsed document. The name matters for
// formats that build their source key from it.
Imported run(const json& document, const std::string& name = "file.json")
{
    Imported out;
    out.result =
        import_json_file(ImportFile{.mtime = std::nullopt, .name = name, .bytes = {}, .location = {}},
                         document, out.report, out.got.sink());
    return out;
}

struct NoteRow
{
    std::string title, body, folder, source;
    int64_t created, modified;
    bool pinned;
};

// Compares in the order the notes were handed over. The size check comes first because the loop
// indexes both lists; when it fails it leaves this helper only, and the calling test continues.
void expect_notes(const std::vector<records::Note>& notes, const std::vector<NoteRow>& rows)
{
    ASSERT_EQ(notes.size(), rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& n = notes[i];
        const auto& r = rows[i];
        EXPECT_EQ(n.title, r.title) << i;
        EXPECT_EQ(n.body, r.body) << i;
        EXPECT_EQ(n.folder, r.folder) << i;
        EXPECT_EQ(n.source, r.source) << i;
        EXPECT_EQ(n.created, r.created) << i;
        EXPECT_EQ(n.modified, r.modified) << i;
        EXPECT_EQ(n.pinned, r.pinned) << i;
        EXPECT_FALSE(n.deleted || n.purged) << i;
        EXPECT_TRUE(n.secrets.yes.empty() && n.secrets.no.empty()) << i;
        // The length of a UUID in its text form. The value is new on each import, so it cannot be
        // compared.
        EXPECT_EQ(n.id.size(), 36u) << i;
    }
}

TEST(StandardNotes, BackupWithTagTreeRichTextTrashedAndDeletedNotes)
{
    const auto r = run(parse_fixture("standard-notes/Standard Notes Backup.txt"));
    ASSERT_TRUE(r.result) << r.result.error().message();
    EXPECT_EQ(r.report.sources, std::vector<std::string>{"Standard Notes"});
    EXPECT_EQ(r.report.skipped, 1u); // the trashed note; the deleted one is not counted
    expect_notes(
        r.got.notes,
        {
            {"Plan Q3", "Budget\n- [ ] call Anna\n\n#work/projects", "Work/Projects", "sn:note-plan",
             utc_ms(2023, 1, 10, 9), utc_ms(2023, 2, 1, 10, 30, 0, 500), true},
            {"Voyage", "## Voyage\n\nPartir lundi\n\n- [x] billets\n- [ ] valise\n\n> bon voyage\n\n#voyages",
             "Voyages", "sn:note-rich", utc_ms(2023, 3, 5, 11), utc_ms(2023, 3, 6, 11), false},
        });
}

// A distinct "YYYY-MM-DD" for every i.
std::string fmt_day(int i)
{
    using namespace std::chrono;
    // Counts from 2000-01-01: 0 gives that day and 399 gives 2001-02-03. The totals used here stay
    // far from 2024-06-01, so these days never add to the crowded one.
    const year_month_day d{sys_days(year(2000) / 1 / 1) + days(i)};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return text;
}

// The smallest note the tests need: the uuid doubles as title, and the creation date is fixed so
// that it differs from the update dates passed in.
json sn_note(const std::string& uuid, const std::string& updated)
{
    return {{"uuid", uuid},
            {"content_type", "Note"},
            {"created_at", "2020-01-01T00:00:00Z"},
            {"updated_at", updated},
            {"content", {{"title", uuid}, {"text", "t"}}}};
}

// `same` notes updated on one day among `total` notes; whether the same-day notes kept their date.
bool same_day_dates_kept(int same, int total)
{
    json items = json::array();
    for (int i = 0; i < total; ++i) {
        // The first `same` notes share one day and the rest each get their own, so no second day
        // can reach the threshold.
        const std::string day = i < same ? "2024-06-01" : fmt_day(i);
        items.push_back(sn_note("n" + std::to_string(i), day + "T10:00:00Z"));
    }
    const auto r = run(json{{"items", items}});
    EXPECT_TRUE(r.result);
    // Looks at the first note, which is among the same-day ones when `same` is above zero.
    return r.got.notes.at(0).modified == utc_ms(2024, 6, 1, 10);
}

TEST(StandardNotes, ManyNotesUpdatedOnOneDayKeepTheirCreationDate)
{
    // A day is distrusted when it holds at least 50 notes and five times its count reaches the
    // total. Here 60 × 5 = 300 for 200 notes.
    EXPECT_FALSE(same_day_dates_kept(60, 200)); // 60 >= 50 and 300 >= 200
    EXPECT_TRUE(same_day_dates_kept(60, 400));  // 300 < 400
    EXPECT_FALSE(same_day_dates_kept(50, 250)); // both bounds inclusive
    // 49 × 5 = 245 is far above 60, but the count is one short of 50, so the date stays.
    EXPECT_TRUE(same_day_dates_kept(49, 60));
}

TEST(StandardNotes, EncryptedItemFailsTheWholeFile)
{
    // The note is readable and comes first; the tag after it has a string where its content object
    // should be. No note may be handed over even so, which means that the whole list is checked
    // before the first one goes out.
    const json doc = {{"items",
                       {sn_note("a", "2024-01-01T00:00:00Z"),
                        {{"uuid", "t"}, {"content_type", "Tag"}, {"content", "004:encrypted"}}}}};
    const auto r = run(doc);
    ASSERT_FALSE(r.result);
    EXPECT_EQ(r.result.error().message(), "sauvegarde chiffrée : exporte une sauvegarde « décryptée » depuis "
                                          "Standard Notes / encrypted backup: "
                                          "export a decrypted backup");
    EXPECT_TRUE(r.got.notes.empty());
    // The format was recognised before the failure, so the source is reported all the same.
    EXPECT_EQ(r.report.sources, std::vector<std::string>{"Standard Notes"});
}

TEST(StandardNotes, ParentCycleEndsAfterSeventeenTitles)
{
    // A names B as its parent and B names A, and the note hangs on A. Without a bound, the walk up
    // to the root would never end.
    const json doc = {
        {"items",
         {{{"uuid", "a"},
           {"content_type", "Tag"},
           {"content",
            {{"title", "A"},
             {"references",
              {{{"uuid", "b"}, {"content_type", "Tag"}, {"reference_type", "TagToParentTag"}},
               {{"uuid", "n"}, {"content_type", "Note"}}}}}}},
          {{"uuid", "b"},
           {"content_type", "Tag"},
           {"content",
            {{"title", "B"},
             {"references",
              {{{"uuid", "a"}, {"content_type", "Tag"}, {"reference_type", "TagToParentTag"}}}}}}},
          sn_note("n", "2024-01-01T00:00:00Z")}}};
    const auto r = run(doc);
    ASSERT_TRUE(r.result);
    ASSERT_EQ(r.got.notes.size(), 1u);
    // Seventeen titles starting at A, outermost first.
    EXPECT_EQ(r.got.notes[0].folder, "A/B/A/B/A/B/A/B/A/B/A/B/A/B/A/B/A");
}

TEST(StandardNotes, UnsyncedArchivedAndHtmlNotesAndFiles)
{
    json unsynced = sn_note("unsynced", "1970-01-01T00:00:00.000Z");
    // The app's own change date stands in for the epoch in updated_at. The next note has no such
    // date and falls back to its creation date.
    unsynced["content"]["appData"] = {
        {"org.standardnotes.sn", {{"client_updated_at", "2022-01-13T08:44:54.868Z"}}}};
    const json bare = sn_note("bare", "1970-01-01T00:00:00.000Z");
    json archived = sn_note("archived", "2024-01-01T00:00:00Z");
    archived["content"]["archived"] = true;
    json plus = sn_note("plus", "2024-01-01T00:00:00Z");
    // Nothing in the note itself says that this is HTML; the editor "e1" below, which lists the
    // note, does.
    plus["content"]["text"] = "<p dir=\"auto\">Hello <b>world</b>, caf&eacute;</p><ul><li>a</li></ul>";
    json rich = sn_note("rich", "2024-01-01T00:00:00Z");
    rich["content"]["noteType"] = "rich-text";
    rich["content"]["text"] = "<h3>Titre</h3><p>x &amp; y</p>";
    json markdown = sn_note("markdown", "2024-01-01T00:00:00Z");
    // Looks like HTML, but its editor is of type "markdown", so the tags must survive.
    markdown["content"]["text"] = "<p>written as is</p>";
    const auto editor = [](const char* uuid, const char* note_type, json notes) {
        return json{
            {"uuid", uuid},
            {"content_type", "SN|Component"},
            {"content", {{"package_info", {{"note_type", note_type}}}, {"associatedItemIds", notes}}}};
    };
    // Files are not imported, only counted as left out. The deleted one is not counted, hence two
    // for the three below.
    const auto file = [](const char* uuid, bool deleted) {
        return json{
            {"uuid", uuid}, {"content_type", "SN|File"}, {"deleted", deleted}, {"content", json::object()}};
    };
    const json tag = {
        {"uuid", "t"},
        {"content_type", "Tag"},
        {"content", {{"title", "Work"}, {"references", {{{"uuid", "archived"}, {"content_type", "Note"}}}}}}};
    const auto r = run(json{
        {"items",
         {unsynced, bare, archived, plus, rich, markdown, tag, editor("e1", "rich-text", {"plus", 3}),
          editor("e2", "markdown", {"markdown"}), file("f1", false), file("f2", false), file("f3", true)}}});
    ASSERT_TRUE(r.result) << r.result.error().message();
    ASSERT_EQ(r.got.notes.size(), 6u);
    const auto& notes = r.got.notes;
    // The epoch that the app writes for notes it has not synced is no time of change.
    EXPECT_EQ(notes[0].modified, utc_ms(2022, 1, 13, 8, 44, 54, 868));
    EXPECT_EQ(notes[1].modified, notes[1].created);
    // Archived notes stand apart; their tags stay hashtags.
    EXPECT_EQ(notes[2].folder, "Archives");
    EXPECT_EQ(notes[2].body, "t\n\n#work");
    // The notes of an HTML editor are read as HTML, the others as they are written.
    EXPECT_EQ(notes[3].body, "Hello world, café\n- a");
    EXPECT_EQ(notes[4].body, "### Titre\nx & y");
    EXPECT_EQ(notes[5].body, "<p>written as is</p>");
    EXPECT_EQ(r.report.attachments_left_out, 2u);
}

TEST(StandardNotes, SuperNoteThatIsNotJsonKeepsItsText)
{
    json note = sn_note("n", "2024-01-01T00:00:00Z");
    note["content"]["noteType"] = "super";
    // A "super" note normally holds JSON in its text. When that does not parse, the raw text is
    // kept rather than lost.
    note["content"]["text"] = "{not json";
    const auto r = run(json{{"items", {note}}});
    ASSERT_EQ(r.got.notes.size(), 1u);
    EXPECT_EQ(r.got.notes[0].body, "{not json");
}

TEST(Simplenote, TitleFromFirstLineTagsAndTrashedCount)
{
    // Taken before the import because the second note gets the time of the import as its date,
    // which can only be bounded from below.
    const int64_t before = records::now_millis();
    const auto r = run(parse_fixture("simplenote/notes.json"));
    ASSERT_TRUE(r.result);
    EXPECT_EQ(r.report.sources, std::vector<std::string>{"Simplenote"});
    EXPECT_EQ(r.report.skipped, 2u);
    ASSERT_EQ(r.got.notes.size(), 2u);
    // Read back from the note and expected for both of its dates, so creation and change must be
    // the very same instant.
    const int64_t now = r.got.notes[1].created;
    EXPECT_GE(now, before);
    expect_notes(r.got.notes, {
                                  {"Title", "Body text\n\n#work #home-stuff", "", "simplenote:sn-1",
                                   utc_ms(2021, 5, 1, 8), utc_ms(2021, 5, 2, 9, 0, 0, 250), true},
                                  {"Single line", "", "", "simplenote:sn-2", now, now, false},
                              });
}

TEST(GoogleKeep, TextChecklistLabelsArchivedPinnedAndTrashed)
{
    ImportReport report;
    Collected got;
    // The three files share one report, as in the import of a folder: the source is listed once,
    // and the trashed note is the single skip.
    for (const char* name : {"Courses.json", "Idee.json", "Poubelle.json"}) {
        const std::string path = std::string("keep/") + name;
        ASSERT_TRUE(
            import_json_file(ImportFile{.mtime = std::nullopt, .name = path, .bytes = {}, .location = {}},
                             parse_fixture(path), report, got.sink()));
    }
    EXPECT_EQ(report.sources, std::vector<std::string>{"Google Keep"});
    EXPECT_EQ(report.skipped, 1u);
    expect_notes(got.notes, {
                                {"Courses", "- [x] Lait\n- [ ] Pain\n\n#maison #urgent", "Maison",
                                 "keep:keep/Courses.json", 1690000000000, 1700000000123, true},
                                {"Idée", "Une idée #projet\n\n#plus-tard", "Archives", "keep:keep/Idee.json",
                                 1680000000000, 1680000000000, false},
                            });
}

TEST(GoogleKeep, TimestampsThatAreNoIntegers)
{
    const int64_t before = records::now_millis();
    // A floating-point number and a string are both refused as timestamps, even though the first
    // is a whole number. The creation date becomes the current time, and the change date copies
    // it.
    auto r =
        run(json{{"textContent", "x"}, {"createdTimestampUsec", 1.5e15}, {"userEditedTimestampUsec", "1"}});
    ASSERT_EQ(r.got.notes.size(), 1u);
    EXPECT_GE(r.got.notes[0].created, before);
    EXPECT_EQ(r.got.notes[0].modified, r.got.notes[0].created);

    // -1500 microseconds become -1 millisecond, rounded toward zero. The other value is the
    // largest unsigned 64-bit integer, which does not fit a signed one, so the change date falls
    // back to the creation date.
    r = run(json{{"listContent", json::array()},
                 {"title", "t"},
                 {"createdTimestampUsec", -1500},
                 {"userEditedTimestampUsec", 18446744073709551615u}});
    ASSERT_EQ(r.got.notes.size(), 1u);
    EXPECT_EQ(r.got.notes[0].created, -1);
    EXPECT_EQ(r.got.notes[0].modified, -1);
}

TEST(JsonExportFormat, RecognisedByTopLevelKeys)
{
    // Standard Notes needs "items" to be an array; with an object there the search goes on to the
    // other keys. For those the presence of the key is enough, whatever its value: null and 3 are
    // both accepted.
    const std::pair<json, JsonExportFormat> cases[] = {
        {json::object(), JsonExportFormat::none},
        {json::array({1}), JsonExportFormat::none},
        {json("text"), JsonExportFormat::none},
        {json{{"items", json::array()}}, JsonExportFormat::standard_notes},
        {json{{"items", json::object()}, {"activeNotes", nullptr}}, JsonExportFormat::simplenote},
        {json{{"listContent", 3}}, JsonExportFormat::google_keep},
        {json{{"textContent", nullptr}}, JsonExportFormat::google_keep},
        {json{{"items", "x"}}, JsonExportFormat::none},
    };
    for (const auto& [doc, format] : cases)
        EXPECT_EQ(json_export_format(doc), format) << doc.dump();

    // A document of no known format is not an error: the import succeeds with no source and no
    // note.
    const auto r = run(json{{"other", 1}});
    EXPECT_TRUE(r.result);
    EXPECT_TRUE(r.report.sources.empty());
    EXPECT_TRUE(r.got.notes.empty());
}

TEST(JsonDocument, DepthIsBoundedAndErrorsAreTheReadersText)
{
    EXPECT_TRUE(parse_json_document(std::string(200, '[') + std::string(200, ']')));
    // Refused with an error that names the bound of 256, where unbounded nesting could exhaust the
    // stack.
    const auto deep = parse_json_document(std::string(100000, '[') + std::string(100000, ']'));
    ASSERT_FALSE(deep);
    EXPECT_NE(deep.error().message().find("256"), std::string::npos);
    // Brackets inside strings do not count.
    EXPECT_TRUE(parse_json_document("\"" + std::string(1000, '[') + "\\\"\""));
    const auto bad = parse_json_document("{\"a\": }");
    ASSERT_FALSE(bad);
    // The JSON library starts its messages with this tag, which is removed before the text reaches
    // the report's reader.
    EXPECT_EQ(bad.error().message().find("[json.exception"), std::string::npos);
    EXPECT_FALSE(parse_json_document("{} trailing"));
}

} // namespace
} // namespace tesmora::import
