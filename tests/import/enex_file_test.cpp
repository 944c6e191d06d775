/*
 * Runs the ENEX importer on fixture files and on small documents built in memory, then compares
 * the notes, the report and the returned result. Notes travel through a sink while the file is
 * still being parsed, so a file that breaks halfway has already delivered the notes before the
 * break, and many tests check both the error and those notes. The same import is driven from a
 * whole byte string and from a reader that hands over small pieces, and the two must agree. The
 * last tests call the helpers for the prolog scan, cut UTF-8 sequences and folder names directly.
 */
#include "import/enex_file.h"
#include "import/import_report.h"
#include "records/note_limits.h"
#include "store/store.h"

#include "import_test_support.h"

#include "../support/test_seed.h"

#include <chrono>
#include <cstring>
#include <optional>
#include <random>

namespace tesmora::import {
namespace {

using testing::Collected;

// Keeps the result next to the report and the notes, because a failed import still leaves notes in
// `got` that the tests inspect.
struct Read
{
    ImportReport report;
    Collected got;
    Result<void> result;
};

// Imports `bytes` with no modification time and no takeover callback. The name matters even though
// no file is opened: the folder and the source key of each note are derived from it.
Read read_enex(const std::string& bytes, const std::string& name = "notes.enex")
{
    Read out;
    out.result =
        import_enex_file(ImportFile{.mtime = std::nullopt, .name = name, .bytes = bytes, .location = {}},
                         out.report, out.got.sink());
    return out;
}

// The notes are pasted in unescaped, so a test can pass broken markup and have it reach the parser
// unchanged. The document type names an external DTD, and the test on undeclared entities depends
// on that.
std::string enex(const std::string& notes)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE en-export SYSTEM \"http://xml.evernote.com/pub/evernote-export3.dtd\">\n"
           "<en-export>" +
           notes + "</en-export>\n";
}

TEST(Enex, FixtureWithCdataTagsTodosNestedListsDoctypeAndEntities)
{
    const auto r =
        read_enex(testing::read_file(testing::fixture("evernote/Recettes.enex")), "Evernote/Recettes.enex");
    ASSERT_TRUE(r.result) << r.result.error().message();
    EXPECT_EQ(r.report.sources, std::vector<std::string>{"Evernote"});
    ASSERT_EQ(r.got.notes.size(), 2u);

    const auto& first = r.got.notes[0];
    EXPECT_EQ(first.title, "Tom & Jerry");
    // The body ends with a blank line and the note's tags, each written as a hashtag; the nested
    // list item is indented by two spaces.
    EXPECT_EQ(first.body, "## Ingrédients\n- sucre\n- farine\n  - T55\n- [x] préchauffer\n- [ ] cuire\n"
                          "a b é © R&D\n\n#cuisine #desserts");
    // The folder comes from the file name without its extension; the directory `Evernote` plays no
    // part in it.
    EXPECT_EQ(first.folder, "Recettes");
    EXPECT_EQ(first.created, 1375217524000);
    EXPECT_EQ(first.modified, testing::utc_ms(2013, 7, 31, 10, 10, 10));
    // A source key is `enex:`, the file name, the note's position counted from 0, and its created
    // text as written in the file, not the parsed time.
    EXPECT_EQ(first.source, "enex:Evernote/Recettes.enex:0:20130730T205204Z");
    EXPECT_FALSE(first.pinned || first.deleted || first.purged);

    const auto& second = r.got.notes[1];
    EXPECT_EQ(second.title, "Sans date");
    EXPECT_EQ(second.body, "escaped"); // escaped ENML reaches the converter as real tags
    // Without a created text the last part of the key is empty, but the colon before it stays.
    EXPECT_EQ(second.source, "enex:Evernote/Recettes.enex:1:");
    // The import was given no modification time either, so the test fixes just that both times
    // agree, not what they are.
    EXPECT_EQ(second.modified, second.created);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(r.report.attachments_left_out, 1u);
}

TEST(Enex, TruncatedFileKeepsTheNotesBeforeTheBreakAndFails)
{
    const std::string whole = testing::read_file(testing::fixture("evernote/Recettes.enex"));
    const auto cut = whole.find("<title>Sans date");
    ASSERT_NE(cut, std::string::npos);
    // Ten bytes past the match is `<title>San`: the input stops inside the second title, when the
    // first note is already complete.
    const auto r = read_enex(whole.substr(0, cut + 10));
    ASSERT_FALSE(r.result);
    EXPECT_NE(r.result.error().message().find("XML"), std::string::npos);
    ASSERT_EQ(r.got.notes.size(), 1u);
    EXPECT_EQ(r.got.notes[0].title, "Tom & Jerry");
}

TEST(Enex, MalformedXmlIsAnErrorAfterTheNotesBeforeIt)
{
    // Each case puts a good note before the broken one, so the loop can check that the error does
    // not take back a note already delivered.
    const std::pair<const char*, const char*> cases[] = {
        {"<note><title>ok</title></note><note><title>x</tag></note>", "mismatched end tag"},
        {"<note><title>ok</title></note><note><title>a & b</title></note>", "bare ampersand"},
        {"<note><title>ok</title></note><note><title>a &amp b</title></note>", "reference without ';'"},
    };
    for (const auto& [notes, what] : cases) {
        const auto r = read_enex(enex(notes));
        EXPECT_FALSE(r.result) << what;
        ASSERT_EQ(r.got.notes.size(), 1u) << what;
        EXPECT_EQ(r.got.notes[0].title, "ok") << what;
    }
    EXPECT_FALSE(read_enex("").result);
    EXPECT_FALSE(read_enex("not xml at all").result);
}

TEST(Enex, AnErrorIsOneLineThatQuotesNothingOfTheFile)
{
    const std::string secret = "mot de passe : Xk9#mPq2vL";
    // Both texts open something that is never closed, a CDATA section and a comment, so the
    // closing tag added by `enex` is swallowed and the parser fails with the private text as its
    // latest input.
    for (const std::string& notes : {"<note><content><![CDATA[<en-note>" + secret + "</en-note>",
                                     "<note><title>x</title><!-- " + secret}) {
        const auto r = read_enex(enex(notes));
        ASSERT_FALSE(r.result);
        const std::string& message = r.result.error().message();
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        EXPECT_EQ(message.find("Xk9"), std::string::npos) << message;
        EXPECT_TRUE(message.starts_with("XML invalide ligne ")) << message;
    }
}

TEST(Enex, EntityDeclarationsAreNeverExpanded)
{
    // Each level refers ten times to the one below. Expanding `lol9` would give 10^9 copies of a
    // three-byte text, about 3 GB.
    std::string dtd = "<!DOCTYPE en-export [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
        // The first level has to refer to the plain `lol`, hence the empty suffix when `i` is 1;
        // `lol2` then refers to `lol1`, and so on.
        for (int j = 0; j < 10; ++j)
            dtd += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
        dtd += "\">\n";
    }
    dtd += "]>\n";
    const std::string doc =
        "<?xml version=\"1.0\"?>\n" + dtd +
        "<en-export><note><title>a &lol9; b</title><content>x</content></note></en-export>";
    const auto start = std::chrono::steady_clock::now();
    const auto r = read_enex(doc);
    // The time limit catches an expansion that is carried out and then thrown away, which the
    // checks on titles would miss.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Either the reader refuses the document or the reference stays as written; a billion "lol"
    // never appear.
    if (r.result) {
        ASSERT_EQ(r.got.notes.size(), 1u);
        EXPECT_EQ(r.got.notes[0].title, "a &lol9; b");
    }
    // Checked after a refusal too, since notes may have been delivered before it. The title as
    // written is 10 bytes long, far below the limit.
    for (const auto& n : r.got.notes)
        EXPECT_LT(n.title.size(), 100u);
}

TEST(Enex, ExternalEntitiesAreNotFetched)
{
    testing::TempDir dir;
    // The file really exists, so a parser that followed the entity would find the text. With a
    // missing file the test would pass without proving anything.
    testing::write_file(dir / "secret.txt", "SECRET");
    const std::string doc =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE en-export [<!ENTITY x SYSTEM \"file://" +
        (dir / "secret.txt").string() +
        "\">]>\n<en-export><note><title>&x;</title><content>y</content></note></en-export>";
    // The result is left unchecked on purpose: refusing the document is as acceptable as keeping
    // the reference, as long as the file's text does not show up.
    const auto r = read_enex(doc);
    for (const auto& n : r.got.notes)
        EXPECT_EQ(n.title.find("SECRET"), std::string::npos);
}

TEST(Enex, TextPiecesTagsDatesAndNames)
{
    const auto r =
        read_enex(enex("<note><title>T</title>"
                       "<created> 20200102T030405Z </created>"
                       "<tag>a<!-- c -->b</tag><tag>  </tag><tag><![CDATA[ Deux mots ]]></tag>"
                       "<content><![CDATA[<div>one</div>]]><![CDATA[<div>two</div>]]></content>"
                       "<task><created>20210101T000000Z</created></task>"
                       "</note>"
                       "<note><title>Same</title><created>20200102T030405Z</created><updated>bad</updated>"
                       "<content/></note>"
                       "<note><title>Same</title><created>20200102T030405Z</created></note>"),
                  "x/Backup.ENEX");
    ASSERT_TRUE(r.result) << r.result.error().message();
    ASSERT_EQ(r.got.notes.size(), 3u);
    const auto& n = r.got.notes[0];
    // The created text of a task block is the task's, not the note's.
    EXPECT_EQ(n.created, testing::utc_ms(2020, 1, 2, 3, 4, 5));
    // The key takes the created text with its surrounding spaces removed.
    EXPECT_EQ(n.source, "enex:x/Backup.ENEX:0:20200102T030405Z");
    // The two CDATA sections form one content, and the task without a title still gives an empty
    // task line. The comment inside the first tag splits it into `a` and `b`, the blank tag yields
    // nothing, and `Deux mots` becomes lower case with a dash.
    EXPECT_EQ(n.body, "one\ntwo\n- [ ]\n\n#a #b #deux-mots");
    EXPECT_EQ(n.folder, "Backup.ENEX");
    EXPECT_EQ(r.got.notes[1].created, testing::utc_ms(2020, 1, 2, 3, 4, 5));
    // An updated text that is no date does not fail the note: the modified time falls back to the
    // created one.
    EXPECT_EQ(r.got.notes[1].modified, r.got.notes[1].created);
    EXPECT_EQ(r.got.notes[1].source, "enex:x/Backup.ENEX:1:20200102T030405Z");
    // This note has the same title and created text as the one before it; the position alone keeps
    // their keys apart.
    EXPECT_EQ(r.got.notes[2].source, "enex:x/Backup.ENEX:2:20200102T030405Z");
}

TEST(Enex, OnlyTheNotesOwnElementsFillItsFieldsAndItsTasksAreTaskLines)
{
    std::vector<std::pair<std::string, std::string>> earlier;
    // Records each pair of old and new key, so that the test can check which notes asked for a
    // takeover.
    const SourceTakeover takeover = [&](const std::string& old_source,
                                        const std::string& source) -> Result<void> {
        earlier.emplace_back(old_source, source);
        return {};
    };
    ImportReport report;
    Collected got;
    // Titles and created texts are placed outside any note, in the note's attributes, in its tasks
    // and in a reminder. A reader that matched element names without looking at their parent would
    // mix these into the note.
    const std::string bytes = enex(
        "<title>stray</title>"
        "<note><title>\n\t\t\tTable of Contents\n\t\t</title>"
        "<created>\n 20230720T063044Z\n</created><updated>20230720T063119Z</updated>"
        "<note-attributes><author>a</author><title>attr</title></note-attributes>"
        "<content><![CDATA[<en-note><div>Some text</div>"
        "<div style=\"--en-task-group:true; --en-id:g1\"><div>Contenu non pris en charge</div></div>"
        "</en-note>]]></content>"
        "<resource><data>QUJD</data><resource-attributes><file-name>a.png</file-name></resource-attributes>"
        "</resource><resource/>"
        "<task><title>Task 2</title><created>20230720T063112Z</created><updated>20230720T063112Z</updated>"
        "<taskStatus>completed</taskStatus><sortWeight>J</sortWeight>"
        "<taskGroupNoteLevelID>g1</taskGroupNoteLevelID>"
        "<reminder><created>20230720T063200Z</created></reminder></task>"
        "<task><title>Task 1</title><created>20230720T063107Z</created><taskStatus>open</taskStatus>"
        "<sortWeight>B</sortWeight><taskGroupNoteLevelID>g1</taskGroupNoteLevelID></task>"
        "</note>"
        "<note><title>plain</title><created>20200101T000000Z</created></note>");
    const auto result =
        import_enex_file(ImportFile{.mtime = std::nullopt, .name = "t.enex", .bytes = bytes, .location = {}},
                         report, got.sink(), takeover);
    ASSERT_TRUE(result) << result.error().message();
    ASSERT_EQ(got.notes.size(), 2u);
    const auto& n = got.notes[0];
    EXPECT_EQ(n.title, "Table of Contents");
    EXPECT_EQ(n.created, testing::utc_ms(2023, 7, 20, 6, 30, 44));
    EXPECT_EQ(n.modified, testing::utc_ms(2023, 7, 20, 6, 31, 19));
    EXPECT_EQ(n.source, "enex:t.enex:0:20230720T063044Z");
    // The tasks replace the placeholder's text and follow their sort weight: `B` puts Task 1
    // before Task 2, although the file lists them the other way round.
    EXPECT_EQ(n.body, "Some text\n- [ ] Task 1\n- [x] Task 2");
    // The empty `<resource/>` counts as an attachment just like the one with data.
    EXPECT_EQ(report.attachments_left_out, 2u);
    // The key that earlier versions gave the note, every created text of it glued together, is
    // handed over before the note; a note whose key did not change needs nothing.
    EXPECT_EQ(earlier, (std::vector<std::pair<std::string, std::string>>{
                           {"enex:t.enex:0:20230720T063044Z20230720T063112Z20230720T063200Z20230720T063107Z",
                            "enex:t.enex:0:20230720T063044Z"}}));
    EXPECT_EQ(got.notes[1].title, "plain");
    EXPECT_EQ(got.notes[1].source, "enex:t.enex:1:20200101T000000Z");
}

TEST(Enex, BytesAreReadAsUtf8WhateverTheDeclarationSays)
{
    // Read as ISO-8859-1, the bytes C3 A9 would become two characters. Read as UTF-8 they are one
    // `é`, and each lone E9 turns into U+FFFD, written EF BF BD below.
    const auto r =
        read_enex("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><en-export><note><title>caf\xC3\xA9 "
                  "\xE9t\xE9</title></note></en-export>");
    ASSERT_TRUE(r.result) << r.result.error().message();
    ASSERT_EQ(r.got.notes.size(), 1u);
    EXPECT_EQ(r.got.notes[0].title, "café \xEF\xBF\xBDt\xEF\xBF\xBD");
}

TEST(Enex, FileWithoutNotes)
{
    auto r = read_enex(enex(""));
    EXPECT_TRUE(r.result);
    // The source is reported even when the file holds no note.
    EXPECT_EQ(r.report.sources, std::vector<std::string>{"Evernote"});
    EXPECT_TRUE(r.got.notes.empty());
}

TEST(Enex, EmptyElementTagsLeaveTheCurrentElement)
{
    // The end of an empty element must lead back to the element around it, or the text after it
    // would be lost. In a title the two pieces are joined; in a tag they become two tags.
    const auto r = read_enex(enex("<note><title>a<br/>b</title><tag>x<sep />y</tag></note>"));
    ASSERT_TRUE(r.result) << r.result.error().message();
    ASSERT_EQ(r.got.notes.size(), 1u);
    EXPECT_EQ(r.got.notes[0].title, "ab");
    EXPECT_EQ(r.got.notes[0].body, "\n\n#x #y");
}

TEST(Enex, UndeclaredEntityUnderAnExternalDocumentTypeStaysAsWritten)
{
    // `&amp;` is predefined by XML and gets decoded. `&copy;` is not, but a document with an
    // external DTD might declare it there, so it is kept as text instead of ending the import.
    const auto r = read_enex(enex("<note><title>&copy; 2024 &amp; co</title></note>"));
    ASSERT_TRUE(r.result) << r.result.error().message();
    ASSERT_EQ(r.got.notes.size(), 1u);
    EXPECT_EQ(r.got.notes[0].title, "&copy; 2024 & co");
}

TEST(Enex, AnErrorOfTheSinkEndsTheFile)
{
    ImportReport report;
    int calls = 0;
    const NoteSink failing = [&](records::Note) -> Result<void> {
        ++calls;
        return fail("disk full");
    };
    const auto result = import_enex_file(
        ImportFile{.mtime = std::nullopt,
                   .name = "a.enex",
                   .bytes = enex("<note><title>a</title></note><note><title>b</title></note>"),
                   .location = {}},
        report, failing);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "disk full");
    // The second note must not reach a sink that has already failed.
    EXPECT_EQ(calls, 1);
}

// A file handed over in pieces of 1 to 9 bytes, cut anywhere (inside UTF-8 sequences too), or
// failing once `fail_after` bytes have been given.
ReadSome pieces_of(const std::string& bytes, std::mt19937& random, std::optional<std::size_t> fail_after = {})
{
    // The reader refers to `bytes` and `random` without copying them, so both must outlive it. Its
    // position `at` is its own, which is why the lambda is mutable.
    return [&bytes, &random, fail_after,
            at = std::size_t{0}](char* into, std::size_t room) mutable -> Result<std::size_t> {
        // The check comes before a piece is cut, so the last piece may run up to 8 bytes past
        // `fail_after`.
        if (fail_after && at >= *fail_after) return fail("Input/output error");
        // The size is drawn from 1 to 9, then limited by the room and by what is left. At the end
        // of the bytes it is 0, which tells the importer that the input is over.
        const std::size_t n = std::min({room, bytes.size() - at, std::size_t{1} + random() % 9});
        std::memcpy(into, bytes.data() + at, n);
        at += n;
        return n;
    };
}

TEST(Enex, AFileReadInPiecesGivesWhatTheWholeFileGives)
{
    std::mt19937 random(tesmora::testing::test_seed());
    // Two-, three- and four-byte characters, bytes that are no UTF-8 (one alone, one sequence cut
    // short before markup), an entity reference and a CDATA section.
    const std::string bytes = enex(
        "<note><title>caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9D\x84\x9E \xE9t\xE9 &amp; \xF0\x9F</title>"
        "<content><![CDATA[<en-note><div>\xE2\x82\xAC \xC3</div></en-note>]]></content>"
        "<tag>\xC3\xA9t\xC3\xA9</tag></note>"
        "<note><title>deux</title><resource><data>QUJD\xFF\xFE</data></resource></note>");
    const auto whole = read_enex(bytes);
    ASSERT_TRUE(whole.result) << whole.result.error().message();
    ASSERT_EQ(whole.got.notes.size(), 2u);
    // The sequence F0 9F, cut short by the closing tag, gives one replacement character for each
    // of its two bytes.
    EXPECT_EQ(whole.got.notes[0].title,
              "café 日本 \xF0\x9D\x84\x9E \xEF\xBF\xBDt\xEF\xBF\xBD & \xEF\xBF\xBD\xEF\xBF\xBD");
    // Each round cuts the same bytes at other places, so a sequence, a reference or a tag gets
    // split in many different ways.
    for (int round = 0; round < 20; ++round) {
        ImportReport report;
        testing::Collected got;
        const auto result = import_enex_stream("notes.enex", pieces_of(bytes, random), report, got.sink());
        ASSERT_TRUE(result) << result.error().message();
        ASSERT_EQ(got.notes.size(), whole.got.notes.size());
        for (std::size_t i = 0; i < got.notes.size(); ++i) {
            EXPECT_EQ(got.notes[i].title, whole.got.notes[i].title);
            EXPECT_EQ(got.notes[i].body, whole.got.notes[i].body);
            EXPECT_EQ(got.notes[i].source, whole.got.notes[i].source);
        }
    }

    // A reading that fails ends the file with the reader's error, after the notes before it.
    const std::string two = enex("<note><title>a</title></note><note><title>b</title></note>");
    ImportReport report;
    testing::Collected got;
    // Reading fails around the second title. Even with the bytes a piece may run over, the second
    // note is never closed, so it cannot be delivered.
    const auto failed =
        import_enex_stream("notes.enex", pieces_of(two, random, two.find("<title>b")), report, got.sink());
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "Input/output error");
    ASSERT_EQ(got.notes.size(), 1u);
    EXPECT_EQ(got.notes[0].title, "a");
}

TEST(Enex, AnAttachmentLargerThanTheParsersTextLimitIsPassedOver)
{
    // Comments, instructions and quoted texts of the prolog may hold '<': the document type still
    // declares no entity, so the parser takes a text of any length.
    const std::string data(12'000'000, 'Q');
    const std::string bytes = "<?xml version=\"1.0\"?><!-- <b> --><!DOCTYPE en-export SYSTEM \"a<b>.dtd\">"
                              "<en-export><note><title>Photo</title><resource><data>" +
                              data + "</data></resource></note></en-export>";
    const auto r = read_enex(bytes);
    ASSERT_TRUE(r.result) << r.result.error().message();
    ASSERT_EQ(r.got.notes.size(), 1u);
    EXPECT_EQ(r.got.notes[0].title, "Photo");
}

TEST(Enex, TheTextOfANoteIsKeptOnlyAsFarAsANoteCouldComeFromIt)
{
    // Far past what any note may hold, the text is counted, not kept: the note is one line of the
    // report and the notes after it keep their places.
    const std::string huge(4 * records::max_note_bytes + 1, 'x');
    const auto r =
        read_enex(enex("<note><title>avant</title></note><note><title>Énorme</title><content>" + huge +
                       "</content></note><note><title>après</title><created>1</created></note>"));
    ASSERT_TRUE(r.result) << r.result.error().message();
    ASSERT_EQ(r.got.notes.size(), 2u);
    EXPECT_EQ(r.got.notes[1].title, "après");
    // The oversized note keeps position 1, so this one stays at 2 although it is the second
    // delivered. The final `1` is its created text, used as it stands even though it is no date.
    EXPECT_EQ(r.got.notes[1].source, "enex:notes.enex:2:1");
    ASSERT_EQ(r.report.errors.size(), 1u);
    EXPECT_TRUE(r.report.errors[0].starts_with("notes.enex: Énorme: note trop grande (65 Mo"))
        << r.report.errors[0];
}

TEST(EnexProlog, EntityDeclarationsAreLookedForBeforeTheFirstElement)
{
    // An empty optional means that the head stops before the first element, so the answer needs
    // more bytes. A declaration after the first element does not count, nor does a `<` or `>`
    // inside quotes, comments or instructions end the scan.
    const std::pair<const char*, std::optional<bool>> cases[] = {
        {"<?xml version=\"1.0\"?>\n<en-export><note>", false},
        {"<!DOCTYPE en-export SYSTEM \"http://xml.evernote.com/pub/evernote-export3.dtd\">\n<en-export>",
         false},
        {"<!DOCTYPE x [<!ELEMENT x ANY><!ATTLIST x y CDATA \"z\">]><x><!ENTITY a 'b'>", false},
        {"<!DOCTYPE x [<!ENTITY a \"b\">]><x>", true},
        {"<!-- <a> --><!DOCTYPE x [<!ENTITY a 'b'>]><x>", true},
        {"<?pi <a> ?><!DOCTYPE x SYSTEM \"<a>\" [<!ENTITY a 'b'>]><x>", true},
        {"<!DOCTYPE x SYSTEM '>' [\n  <!ENTITY % p 'q'>]><x>", true},
        {"<?xml version=\"1.0\"?><!DOCT", std::nullopt},
        {"<!-- not closed <x>", std::nullopt},
        {"<!DOCTYPE x SYSTEM \"not closed <x>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [head, declares] : cases)
        EXPECT_EQ(prolog_declares_entities(head), declares) << head;
}

TEST(EnexInput, TheStartOfACutSequenceWaitsForTheNextPiece)
{
    // The number is how many bytes at the end start a sequence that is not complete: F0 announces
    // four bytes, so F0 9D 84 holds back 3. Continuation bytes without a start hold back nothing,
    // since no later byte could complete them.
    const std::pair<std::string, std::size_t> cases[] = {
        {"", 0},
        {"abc", 0},
        {"ab\xC3", 1},
        {"\xC3\xA9", 0},
        {"a\xE2\x82", 2},
        {"\xE2\x82\xAC", 0},
        {"\xF0\x9D\x84", 3},
        {"\xF0\x9D\x84\x9E", 0},
        {"a\x80", 0},
        {"\x80\x80\x80\x80", 0},
    };
    for (const auto& [piece, cut] : cases)
        EXPECT_EQ(cut_utf8_tail(piece), cut) << ::testing::PrintToString(piece);
}

TEST(EnexFolder, FileNameWithoutTrailingEnex)
{
    // Directories are dropped first, then the lower-case ending is removed as often as it occurs,
    // so `a.enex.enex` gives `a`. The match is case-sensitive, and a name that is nothing but the
    // ending gives an empty folder.
    EXPECT_EQ(enex_folder("Work/Recettes.enex"), "Recettes");
    EXPECT_EQ(enex_folder("Backup.ENEX"), "Backup.ENEX");
    EXPECT_EQ(enex_folder("a.enex.enex"), "a");
    EXPECT_EQ(enex_folder(".enex"), "");
}

} // namespace
} // namespace tesmora::import
