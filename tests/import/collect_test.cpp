/*
 * Builds folders and archives in temporary directories, runs collect_import_files on them and
 * compares the names, bytes, times and locations of the files found. A ReadBudget passed to each
 * call limits how much may be read. Problems come back in two ways: some fail the whole call,
 * while others are listed in errors beside the files that could be read. The collect helper covers
 * the cases where no such list is expected, and tests about unreadable entries call
 * collect_import_files themselves. The last tests check the name rules on their own.
 */
#include "import/collect.h"
#include "import/read_budget.h"

#include "import_test_support.h"

#include <zip.h>

#include <fmt/format.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <tuple>

namespace tesmora::import {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// Order and duplicates are kept, so tests on archives can compare the entry order directly.
std::vector<std::string> names_of(const std::vector<ImportFile>& files)
{
    std::vector<std::string> names;
    for (const auto& f : files)
        names.push_back(f.name);
    return names;
}

// The order in which a folder lists its files is up to the system, so results of folder walks are
// sorted before they are compared.
std::vector<std::string> sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The candidates of a path whose every archive entry can be read.
Result<std::vector<ImportFile>> collect(const fs::path& path, ReadLimits limits = {})
{
    // Each call gets a new budget, so bytes read by an earlier call in the same test do not count
    // against it.
    ReadBudget budget(limits);
    auto collected = collect_import_files(path, budget);
    if (!collected) return fail(collected.error());
    // An unexpected entry error fails the test but still returns the files, so the later checks
    // can show what was found.
    EXPECT_EQ(collected->errors, std::vector<std::string>{});
    return std::move(collected->files);
}

TEST(CollectImportFiles, FolderWalkKeepsCandidatesWithRelativeNamesAndTimes)
{
    TempDir dir;
    fs::copy(testing::fixture("markdown"), dir.path(), fs::copy_options::recursive);
    // 1500 milliseconds past midnight, so the check for 00:00:01.500 fails if the time is cut to
    // whole seconds.
    const auto when = std::chrono::file_clock::from_sys(
        std::chrono::sys_days(std::chrono::year(2024) / 3 / 1) + std::chrono::milliseconds(1500));
    // The time is set after the copy, which creates new files with times of their own.
    fs::last_write_time(dir / "Work/Projects/Plan.md", when);

    const auto files = collect(dir.path());
    ASSERT_TRUE(files) << files.error().message();
    EXPECT_EQ(sorted(names_of(*files)),
              (std::vector<std::string>{
                  "Archive 89abcdef0123456789abcdef01234567/Project Plan 0123456789abcdef0123456789abcdef.md",
                  "Meeting.md", "Tag list.markdown", "Work/Projects/Plan.md", "notes.txt"}));
    for (const auto& f : *files) {
        ASSERT_TRUE(f.mtime.has_value()) << f.name;
        if (f.name == "Work/Projects/Plan.md") {
            EXPECT_EQ(*f.mtime, testing::utc_ms(2024, 3, 1, 0, 0, 1, 500));
            // Line endings arrive as they are on disk, with no conversion of CRLF.
            EXPECT_EQ(f.bytes, "# Plan\r\n\r\nStep one #todo\r\n");
        }
    }
}

TEST(CollectImportFiles, FolderWalkIsDepthFirst)
{
    TempDir dir;
    write_file(dir / "a/x.md", "1");
    write_file(dir / "a/b/y.md", "2");
    write_file(dir / "a/b/c/z.md", "3");
    write_file(dir / "top.md", "4");
    const auto files = collect(dir.path());
    ASSERT_TRUE(files);
    const auto names = names_of(*files);
    ASSERT_EQ(names.size(), 4u);
    // Whatever order the system lists, a folder's files come together, right after it.
    const auto pos = [&](const std::string& n) {
        return std::find(names.begin(), names.end(), n) - names.begin();
    };
    const auto x = pos("a/x.md"), y = pos("a/b/y.md"), z = pos("a/b/c/z.md"), top = pos("top.md");
    // The top-level file may come before or after everything under "a", but not in between.
    EXPECT_TRUE(top < std::min({x, y, z}) || top > std::max({x, y, z}));
    // The file a/x.md may come on either side of the folder "b" but not split it: the order y, x,
    // z would fail.
    EXPECT_TRUE(z == y + 1 || (y < x && z < x) || (y > x && z > x));
}

TEST(CollectImportFiles, ZipInsideFolderContributesItsEntriesUnderTheirOwnNames)
{
    TempDir dir;
    write_file(dir / "plain.md", "p");
    // The archive is opened although its folder is hidden and its extension is in capitals. Its
    // entries are named from the archive's own root, so the hidden folder does not count against
    // them, and a backslash in a name is left alone.
    testing::make_zip(dir / ".hidden/Inner.ZIP", {{"docs/a.md", "A"},
                                                  {"docs/", ""},
                                                  {"picture.png", "x"},
                                                  {"__MACOSX/docs/._a.md", "junk"},
                                                  {"win\\b.txt", "B"}});
    const auto files = collect(dir.path());
    ASSERT_TRUE(files) << files.error().message();
    EXPECT_EQ(sorted(names_of(*files)), (std::vector<std::string>{"docs/a.md", "plain.md", "win\\b.txt"}));
    // Only the plain file has a time; archive entries carry none.
    for (const auto& f : *files)
        EXPECT_EQ(f.mtime.has_value(), f.name == "plain.md") << f.name;
}

TEST(CollectImportFiles, ZipArchiveSkipsFoldersLinksAndOtherNames)
{
    TempDir dir;
    const fs::path archive = dir / "export.zip";
    {
        int code = 0;
        zip_t* z = zip_open(archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        ASSERT_NE(z, nullptr);
        const auto add = [&](const char* name, const char* bytes) {
            // The last argument 0 leaves ownership with the caller, so the bytes must stay valid
            // until zip_close reads them. String literals do.
            zip_source_t* src = zip_source_buffer(z, bytes, std::strlen(bytes), 0);
            return zip_file_add(z, name, src, 0);
        };
        add("notes/a.md", "A");
        const auto link = add("notes/link.md", "/etc/passwd");
        // For Unix entries the upper 16 bits of the attributes hold the file mode, which is what
        // marks this entry as a link. Its content is the link's target, which must not be imported
        // as a note.
        zip_file_set_external_attributes(z, static_cast<zip_uint64_t>(link), 0, ZIP_OPSYS_UNIX,
                                         (S_IFLNK | 0777) << 16);
        // A folder whose name ends in .md, so the extension alone must not make it a candidate.
        zip_dir_add(z, "notes/sub.md/", 0);
        add("notes/.secret.md", "S");
        add("notes/B.JSON", "{}");
        // The archive is written to disk only at this point, so it must be closed before it is
        // collected.
        ASSERT_EQ(zip_close(z), 0);
    }
    const auto files = collect(archive);
    ASSERT_TRUE(files) << files.error().message();
    EXPECT_EQ(names_of(*files), (std::vector<std::string>{"notes/a.md", "notes/B.JSON"}));
    EXPECT_FALSE((*files)[0].mtime.has_value());
    EXPECT_EQ((*files)[0].bytes, "A");
}

TEST(CollectImportFiles, ArchiveEntriesOfOneNameAreCountedAndUnreadableEntriesAreReported)
{
    TempDir dir;
    testing::make_zip_entries(dir / "export.zip",
                              {{.name = "a.md", .bytes = "first"},
                               {.name = "locked.md", .bytes = "sealed", .encrypted = true},
                               {.name = "a.md", .bytes = "second"},
                               {.name = "broken.md", .bytes = "damaged text", .damaged = true},
                               {.name = "b.md", .bytes = "plain"},
                               {.name = "a.md", .bytes = "third"}});
    // Called directly because the collect helper treats any entry error as a test failure, and
    // this archive has two on purpose.
    ReadBudget budget;
    const auto collected = collect_import_files(dir / "export.zip", budget);
    ASSERT_TRUE(collected) << collected.error().message();
    std::vector<std::tuple<std::string, std::string, unsigned>> files;
    for (const auto& f : collected->files)
        files.emplace_back(f.name, f.bytes, f.occurrence);
    // The occurrence counts entries of the same name in archive order. The third "a.md" gets 3
    // although other entries lie between, and "b.md" starts at 1.
    EXPECT_EQ(files,
              (std::vector<std::tuple<std::string, std::string, unsigned>>{
                  {"a.md", "first", 1}, {"a.md", "second", 2}, {"b.md", "plain", 1}, {"a.md", "third", 3}}));
    // An entry that is encrypted or damaged does not stop the others. Each one leaves an error
    // starting with its name, in archive order.
    ASSERT_EQ(collected->errors.size(), 2u);
    EXPECT_TRUE(collected->errors[0].starts_with("locked.md: ")) << collected->errors[0];
    EXPECT_TRUE(collected->errors[1].starts_with("broken.md: ")) << collected->errors[1];
    // Every file's location is still where it lies; the occurrence alone tells the entries apart.
    EXPECT_EQ(collected->files[0].location, collected->files[1].location);
}

TEST(CollectImportFiles, EveryFileKnowsWhereItWasFoundFromTheRoot)
{
    TempDir dir;
    write_file(dir / "notes/a.md", "A");
    testing::make_zip(dir / "notes/inner.zip", {{"b.md", "B"}});
    testing::make_zip(dir / "outer.zip", {{"sub/c.md", "C"}});
    // Reached through a link, a folder is still where it lies.
    fs::create_directory_symlink(dir / "notes", dir / "link");
    // Locations are canonical paths, so the expected root has to be resolved too, in case the
    // temporary directory is itself reached through a link.
    const std::string root = fs::canonical(dir.path()).string();

    const auto folder = collect(dir / "link");
    ASSERT_TRUE(folder) << folder.error().message();
    std::vector<std::string> locations;
    for (const auto& f : *folder)
        locations.push_back(f.location);
    // An entry's location is the path of its archive followed by the entry's name, as if the
    // archive were a folder.
    EXPECT_EQ(sorted(locations),
              (std::vector<std::string>{root + "/notes/a.md", root + "/notes/inner.zip/b.md"}));

    const auto archive = collect(dir / "outer.zip");
    ASSERT_TRUE(archive);
    ASSERT_EQ(archive->size(), 1u);
    EXPECT_EQ((*archive)[0].location, root + "/outer.zip/sub/c.md");

    // The "./" in the given path must not appear in the location.
    const auto single = collect(dir / "notes/./a.md");
    ASSERT_TRUE(single);
    ASSERT_EQ(single->size(), 1u);
    EXPECT_EQ((*single)[0].location, root + "/notes/a.md");
}

TEST(CollectImportFiles, ArchivesInsideArchivesAreReadLikeArchivesInsideFolders)
{
    TempDir dir;
    testing::make_zip(dir / "inner.zip", {{"notes/a.md", "A"}, {"b.enex", "<en-export/>"}, {"c.png", "x"}});
    // Each archive one level deeper, the last one holding a note: more than the bound allows.
    testing::make_zip(dir / "deep0.zip", {{"deep.md", "D"}});
    // Each archive wraps the one before, so deep8.zip holds seven more archives below it, and the
    // note lies in deep0.zip.
    for (int level = 1; level <= 8; ++level) {
        testing::make_zip(dir / fmt::format("deep{}.zip", level),
                          {{fmt::format("deep{}.zip", level - 1),
                            testing::read_file(dir / fmt::format("deep{}.zip", level - 1))}});
    }
    // The hidden archive and the one under __MACOSX hold no valid zip data yet are missing from
    // the expected errors, so they have to be skipped by name before being opened. The damaged one
    // has an ordinary name and is reported.
    testing::make_zip(dir / "in/outer.zip", {{"export/inner.zip", testing::read_file(dir / "inner.zip")},
                                             {"__MACOSX/export/._inner.zip", "not an archive"},
                                             {".hidden.zip", "not an archive either"},
                                             {"damaged.zip", "PK\x03\x04 not really a zip"},
                                             {"c.md", "C"},
                                             {"deep8.zip", testing::read_file(dir / "deep8.zip")},
                                             {"deep6.zip", testing::read_file(dir / "deep6.zip")}});
    const std::string root = fs::canonical(dir.path()).string();
    // The outer archive gives the same result named directly or found in a folder, so folders do
    // not count towards the nesting bound.
    for (const fs::path& path : {dir / "in/outer.zip", dir / "in"}) {
        SCOPED_TRACE(path);
        ReadBudget budget;
        const auto collected = collect_import_files(path, budget);
        ASSERT_TRUE(collected) << collected.error().message();
        std::vector<std::tuple<std::string, std::string, std::string>> files;
        for (const auto& f : collected->files) {
            files.emplace_back(f.name, f.bytes, f.location);
            EXPECT_TRUE(f.archive_entry) << f.name;
            EXPECT_FALSE(f.mtime) << f.name;
            // Only a file of its own is read as a stream.
            EXPECT_FALSE(f.streamed) << f.name;
        }
        const std::string outer = root + "/in/outer.zip/";
        std::string deep = outer + "deep6.zip/";
        // Builds the location of the deepest note: deep6.zip, then deep5.zip and so on down to
        // deep0.zip, each lying inside the one before.
        for (int level = 5; level >= 0; --level)
            deep += fmt::format("deep{}.zip/", level);
        EXPECT_EQ(files, (std::vector<std::tuple<std::string, std::string, std::string>>{
                             {"notes/a.md", "A", outer + "export/inner.zip/notes/a.md"},
                             {"b.enex", "<en-export/>", outer + "export/inner.zip/b.enex"},
                             {"c.md", "C", outer + "c.md"},
                             {"deep.md", "D", deep + "deep.md"}}));
        ASSERT_EQ(collected->errors.size(), 2u) << ::testing::PrintToString(collected->errors);
        // Inside an archive, a damaged archive is only reported and the rest is still read.
        EXPECT_TRUE(collected->errors[0].starts_with("damaged.zip: ")) << collected->errors[0];
        // Seven archives below the outer one may be opened. From deep6.zip, the seventh is
        // deep0.zip, so its note is found. From deep8.zip, the seventh is deep2.zip, so deep1.zip
        // is the eighth and is refused.
        EXPECT_EQ(collected->errors[1],
                  "deep1.zip: archive trop profondément imbriquée / archive nested too deeply");
    }
}

// A file named directly skips the extension filter that applies in folders, and carries no time. A
// missing path is an error, not an empty list.
TEST(CollectImportFiles, SingleFileOfAnyExtensionWithoutTime)
{
    TempDir dir;
    write_file(dir / "Plan.weird", "x");
    const auto files = collect(dir / "Plan.weird");
    ASSERT_TRUE(files);
    ASSERT_EQ(files->size(), 1u);
    EXPECT_EQ((*files)[0].name, "Plan.weird");
    EXPECT_FALSE((*files)[0].mtime.has_value());
    EXPECT_FALSE(collect(dir / "missing.md"));
}

TEST(CollectImportFiles, LinksAreNotFollowedAndOnlyRegularFilesAreRead)
{
    TempDir outside, dir;
    write_file(outside / "private.md", "private");
    write_file(dir / "real.md", "r");
    fs::create_symlink(outside / "private.md", dir / "link.md");
    fs::create_directory_symlink(outside.path(), dir / "linked-folder");
    // Opening a pipe to read normally waits for a writer, so trying to read this one could hang
    // the test. Its .md name makes it look like a candidate.
    ASSERT_EQ(::mkfifo((dir / "pipe.md").c_str(), 0600), 0);

    const auto files = collect(dir.path());
    ASSERT_TRUE(files) << files.error().message();
    EXPECT_EQ(names_of(*files), std::vector<std::string>{"real.md"});

    // Named directly, a device or a pipe is refused without being read (and without waiting).
    const auto zero = collect("/dev/zero");
    ASSERT_FALSE(zero);
    EXPECT_EQ(zero.error().message(), "pas un fichier ordinaire / not a regular file");
    EXPECT_FALSE(collect(dir / "pipe.md"));
}

TEST(CollectImportFiles, SizeLimitsStopLargeFilesAndInflatingArchives)
{
    TempDir dir;
    // 4 MiB of zeros compress to less than 100,000 bytes, so a check on the archive's size alone
    // would let them through. The limit of 1 MiB per file has to apply to the inflated bytes.
    const std::string zeros(4 << 20, '\0');
    testing::make_zip(dir / "bomb.zip", {{"a.md", zeros}});
    ASSERT_LT(fs::file_size(dir / "bomb.zip"), 100000u);
    const ReadLimits small{.file_bytes = 1 << 20, .total_bytes = 8 << 20};
    const auto bomb = collect(dir / "bomb.zip", small);
    ASSERT_FALSE(bomb);
    EXPECT_NE(bomb.error().message().find("file too large"), std::string::npos);

    write_file(dir / "files/a.md", std::string(600 << 10, 'a'));
    write_file(dir / "files/b.md", std::string(600 << 10, 'b'));
    // Each file is 600 KiB, below the 1 MiB limit per file, but together they make 1200 KiB, above
    // the total of 1024 KiB.
    const ReadLimits total{.file_bytes = 1 << 20, .total_bytes = 1 << 20};
    const auto both = collect(dir / "files", total);
    ASSERT_FALSE(both);
    EXPECT_NE(both.error().message().find("import too large"), std::string::npos);
    // The same files pass with a total of 8 MiB, which shows that the total caused the failure
    // above.
    EXPECT_TRUE(collect(dir / "files", small));
    EXPECT_FALSE(collect(dir / "files/a.md", ReadLimits{.file_bytes = 1000, .total_bytes = 1 << 20}));
}

TEST(CollectImportFiles, DamagedArchives)
{
    TempDir dir;
    write_file(dir / "bad.zip", "PK\x03\x04 not really a zip");
    EXPECT_FALSE(collect(dir / "bad.zip"));

    write_file(dir / "folder/ok.md", "ok");
    // In a folder, unlike inside an archive, a broken archive fails the whole collection, even
    // though ok.md can be read. The error names its path so the user can find it.
    write_file(dir / "folder/nested/broken.zip", "garbage");
    const auto nested = collect(dir / "folder");
    ASSERT_FALSE(nested);
    EXPECT_NE(nested.error().message().find("nested/broken.zip"), std::string::npos);
}

TEST(CollectImportFiles, UnreadableFileEndsTheWalkUnreadableFolderIsLeftOut)
{
    TempDir dir;
    // Root can read files whatever their permissions, so nothing here would be unreadable.
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind root";
    write_file(dir / "perm/locked.md", "x");
    write_file(dir / "perm/closed/inside.md", "y");
    write_file(dir / "perm/open.md", "z");
    fs::permissions(dir / "perm/closed", fs::perms::none);
    const auto closed = collect(dir / "perm");
    // The permissions come back before the first ASSERT, which leaves the test on failure and
    // would otherwise leave behind a folder that cannot be listed or emptied.
    fs::permissions(dir / "perm/closed", fs::perms::owner_all);
    ASSERT_TRUE(closed);
    EXPECT_EQ(sorted(names_of(*closed)), (std::vector<std::string>{"locked.md", "open.md"}));

    fs::permissions(dir / "perm/locked.md", fs::perms::none);
    EXPECT_FALSE(collect(dir / "perm"));
}

// Each part of the path is checked, not only the last. Only the exact spelling __MACOSX is
// refused, an empty part as in "a//b.md" does no harm, and in "a.b/c" the dot belongs to the
// folder, so the file has no extension.
TEST(ImportableName, HiddenPartsMacResourceFoldersAndExtensions)
{
    const std::pair<const char*, bool> cases[] = {
        {"a.md", true},           {"A.MD", true},
        {"x/b.Markdown", true},   {"c.txt", true},
        {"d.json", true},         {"e.enex", true},
        {"f.png", false},         {"README", false},
        {".a.md", false},         {"x/.hidden/a.md", false},
        {"__MACOSX/a.md", false}, {"x/__MACOSX/a.md", false},
        {"__macosx/a.md", true},  {"a//b.md", true},
        {"a.b/c", false},         {"/abs/a.md", true},
    };
    for (const auto& [name, ok] : cases)
        EXPECT_EQ(is_importable_name(name), ok) << name;
}

// Only a folder named exactly "Items" counts, at any depth. "MyItems", "items" and a file that is
// itself called "Items" stay.
TEST(ItemsFolder, FilesUnderItemsAreDropped)
{
    const std::pair<const char*, bool> cases[] = {
        {"Items/a.txt", false}, {"backup/Items/Note/a.txt", false},
        {"items/a.txt", true},  {"MyItems/a.txt", true},
        {"Items.txt", true},    {"a/Items", true},
    };
    for (const auto& [name, outside] : cases)
        EXPECT_EQ(is_outside_items_folder(name), outside) << name;

    std::vector<ImportFile> files = {{.mtime = {}, .name = "b.txt", .bytes = {}},
                                     {.mtime = {}, .name = "Items/x.txt", .bytes = {}},
                                     {.mtime = {}, .name = "a.txt", .bytes = {}}};
    drop_items_folder_files(files);
    // The remaining files keep their order.
    EXPECT_EQ(names_of(files), (std::vector<std::string>{"b.txt", "a.txt"}));
}

} // namespace
} // namespace tesmora::import
