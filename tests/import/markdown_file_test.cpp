#include "import/import_report.h"
#include "import/markdown_file.h"
#include "store/store.h"

#include "import_test_support.h"

namespace tesmora::import {
namespace {

using testing::Collected;

struct MarkdownCase
{
    const char* name;
    const char* bytes;
    const char* title;
    const char* body;
    const char* folder;
};

TEST(MarkdownNote, TitleBodyAndFolderFromFrontMatterAndPath)
{
    const MarkdownCase cases[] = {
        {"Work/Projects/Plan.md", "# Plan\n\nStep one", "Plan", "# Plan\n\nStep one", "Work/Projects"},
        {"Meeting.md", "---\ntitle: 'Meeting notes'\ntags: [work, 'q3 plans']\n---\nAgenda\n",
         "Meeting notes", "Agenda\n\n#work #q3-plans", ""},
        {"a.md", "---\ntags:\n- one\n- two\n\n- three\n---\nBody", "a", "Body\n\n#one #two", ""},
        {"a.md", "---\ntag: \"solo\"\n---\nBody", "a", "Body\n\n#solo", ""},
        {"a.md", "---\ntags: []\n  - \"x\"  \n---\nBody", "a", "Body\n\n#x", ""},
        {"a.md", "---\ntitle:\n---\nBody", "", "Body", ""},
        {"a.md", "---\ntitle: First\ntitle: \"Second\"\n---\n", "Second", "", ""},
        {"a.md", "---\nTitle: no\ntitle : no\n---\nBody", "a", "Body", ""},
        {"a.md", "---\nno closing line\nBody", "a", "---\nno closing line\nBody", ""},
        {"a.md", "---\n---\nBody", "a", "---\n---\nBody", ""},
        {"a.md", "--- \ntitle: x\n---\nBody", "a", "--- \ntitle: x\n---\nBody", ""},
        {"a.md", "---\ntitle: x\n------ extra\n\n\nBody\n\n", "x", "--- extra\n\n\nBody", ""},
        {"a.md", "\xEF\xBB\xBF---\ntitle: x\n---\nBody", "a", "\xEF\xBB\xBF---\ntitle: x\n---\nBody", ""},
        {"a.md", "---\r\ntitle: crlf\r\n---\r\nLine 1\r\nLine 2\r\n", "crlf", "Line 1\nLine 2", ""},
        {"Archive 89abcdef0123456789abcdef01234567/Project Plan 0123456789abcdef0123456789abcdef.md", "x",
         "Project Plan", "x", "Archive"},
        {"Archive 89abcdef0123456789abcdef0123456/Plan 0123456789abcdef0123456789abcde.md", "x",
         "Plan 0123456789abcdef0123456789abcde", "x", "Archive 89abcdef0123456789abcdef0123456"},
        {"Plan-0123456789abcdef0123456789abcdef.md", "x", "Plan-0123456789abcdef0123456789abcdef", "x", ""},
        {"notes.tar.md", "x", "notes.tar", "x", ""},
        {"README", "x", "README", "x", ""},
        {"a//b/ /c.md", "x", "c", "x", "a/b/ "},
        {"empty.md", "", "empty", "", ""},
        {"bad.md", "caf\xE9", "bad", "caf\xEF\xBF\xBD", ""},
    };
    for (const auto& c : cases) {
        const store::Note note =
            markdown_note(ImportFile{.mtime = 1234, .name = c.name, .bytes = c.bytes, .location = {}});
        EXPECT_EQ(note.title, c.title) << c.name << " / " << c.bytes;
        EXPECT_EQ(note.body, c.body) << c.name << " / " << c.bytes;
        EXPECT_EQ(note.folder, c.folder) << c.name << " / " << c.bytes;
        EXPECT_EQ(note.source, std::string("md:") + c.name);
        EXPECT_EQ(note.created, 1234);
        EXPECT_EQ(note.modified, 1234);
        EXPECT_EQ(note.id.size(), 36u);
        EXPECT_FALSE(note.pinned || note.deleted || note.purged);
    }
}

TEST(MarkdownNote, WithoutModificationTimeTheCurrentTimeIsUsed)
{
    const int64_t before = store::now_millis();
    const store::Note note =
        markdown_note(ImportFile{.mtime = std::nullopt, .name = "Plan.md", .bytes = "x", .location = {}});
    EXPECT_GE(note.created, before);
    EXPECT_LE(note.created, store::now_millis());
    EXPECT_EQ(note.modified, note.created);
}

TEST(MarkdownFile, AddsItsLabelOnceAndHandsOverOneNote)
{
    ImportReport report;
    Collected got;
    ASSERT_TRUE(import_markdown_file(ImportFile{.mtime = 1, .name = "a.md", .bytes = "x", .location = {}},
                                     report, got.sink()));
    ASSERT_TRUE(import_markdown_file(ImportFile{.mtime = 1, .name = "b.md", .bytes = "y", .location = {}},
                                     report, got.sink()));
    EXPECT_EQ(report.sources, std::vector<std::string>{"Markdown"});
    ASSERT_EQ(got.notes.size(), 2u);
    EXPECT_NE(got.notes[0].id, got.notes[1].id);
}

TEST(StripIdSuffix, OnlyASpaceAndExactly32HexDigits)
{
    EXPECT_EQ(strip_id_suffix("Plan 0123456789ABCDEF0123456789abcdef"), "Plan");
    EXPECT_EQ(strip_id_suffix("Plan 0123456789abcdef0123456789abcdeg"),
              "Plan 0123456789abcdef0123456789abcdeg");
    EXPECT_EQ(strip_id_suffix(" 0123456789abcdef0123456789abcdef"), "");
    EXPECT_EQ(strip_id_suffix("Plan"), "Plan");
}

} // namespace
} // namespace tesmora::import
