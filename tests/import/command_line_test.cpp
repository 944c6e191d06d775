// The `import` and `export` sub-commands, driven through the executable.
#include "import_test_support.h"

#include "image/picture.h"
#include "records/clock.h"
#include "store/store.h"

#include "../mcp/mcp_child.h"
#include "../store/counted_afresh.h"

#include <nlohmann/json.hpp>

#include <fmt/format.h>

#include <atomic>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tesmora::import {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;
using testing::write_file;

// `code` is the exit status the shell hands back, so a command that the shell saw killed by a
// signal shows as 128 plus the signal number. It stays -1 only when the shell itself did not exit
// normally.
struct Outcome
{
    int code = -1;
    std::string out, err;
};

// Wraps text in single quotes, where the shell expands nothing. A quote inside cannot be escaped
// there, so it closes the string, adds an escaped quote and opens the string again: l'eau becomes
// 'l'\''eau'.
std::string quoted(const std::string& text)
{
    std::string q = "'";
    for (char c : text)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Runs the executable with these arguments in `cwd`, over the data directory `data`. `prefix` goes
// before the executable in the shell's command line.
Outcome tesmora(const std::vector<std::string>& args, const fs::path& data, const fs::path& cwd,
                const std::string& prefix = "")
{
    // The captured output goes to a folder of its own, not to `cwd`: some tests import `.` or list
    // the working folder, and would otherwise meet these files. It is removed on return, after
    // both files have been read.
    TempDir streams;
    // The `cd` comes first, so relative arguments resolve in `cwd` and are echoed in the output as
    // they were typed. `prefix` is pasted in unquoted, so it must be valid shell words and end
    // with a space. The variable is set in front of it and thus reaches whatever the prefix
    // starts.
    std::string command = "cd " + quoted(cwd.string()) + " && TESMORA_DATA=" + quoted(data.string()) + " " +
                          prefix + quoted(TESMORA_BINARY);
    for (const auto& a : args)
        command += " " + quoted(a);
    // Standard input is empty, so a command that tried to read it would get end of file instead of
    // blocking the test.
    command += " >" + quoted((streams / "out").string()) + " 2>" + quoted((streams / "err").string()) +
               " </dev/null";
    const int status = std::system(command.c_str());
    Outcome run;
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = testing::read_file(streams / "out");
    run.err = testing::read_file(streams / "err");
    return run;
}

class CommandLine : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture object for each test, so every test starts with an empty
    // data folder and an empty working folder. Within one test, successive commands share the same
    // store through `data`.
    TempDir data, work;
};

TEST_F(CommandLine, ImportPrintsOneLinePerPathAndFailsWhenAnyPathFailed)
{
    write_file(work / "a/one.md", "one");
    write_file(work / "b.md", "b");
    // The missing path sits between two good ones: it costs the command its exit code and gets its
    // line on standard error, but `b.md` after it is still imported.
    const Outcome first = tesmora({"import", "a", "missing", "b.md"}, data.path(), work.path());
    EXPECT_EQ(first.code, 1);
    EXPECT_EQ(first.out, "a: [\"Markdown\"] — 1 créées, 0 mises à jour, 0 ignorées\n"
                         "b.md: [\"Markdown\"] — 1 créées, 0 mises à jour, 0 ignorées\n");
    EXPECT_EQ(first.err, "missing: No such file or directory\n");

    // Without the missing path, and with nothing changed on disk, both notes are found again and
    // left alone, and the exit code returns to 0.
    const Outcome again = tesmora({"import", "a", "b.md"}, data.path(), work.path());
    EXPECT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "a: [\"Markdown\"] — 0 créées, 0 mises à jour, 1 ignorées\n"
                         "b.md: [\"Markdown\"] — 0 créées, 0 mises à jour, 1 ignorées\n");
    EXPECT_EQ(again.err, "");
}

TEST_F(CommandLine, AttachmentsLeftOutAreALineAfterThePathsLineInTheInterfaceLanguage)
{
    // Two `resource` elements here and one attachment in the Keep note below exercise both the
    // plural and the singular form of the message.
    write_file(work / "photos.enex",
               "<?xml version=\"1.0\"?><en-export><note><title>Photos</title><content>x</content>"
               "<resource><data>aGVsbG8=</data></resource><resource><data>d29ybGQ=</data></resource>"
               "</note></en-export>");
    // The attachment is only named in the JSON; no `a.3gp` is written beside it, and the note must
    // still be created.
    write_file(
        work / "keep/Voice.json",
        R"({"title":"Voice","textContent":"","attachments":[{"filePath":"a.3gp","mimetype":"audio/3gp"}]})");
    {
        // The block closes this store before the command opens the same folder from another
        // process. The language is read from the store's `lang` entry, not from the environment.
        auto db = store::Store::open(data.path());
        ASSERT_TRUE(db) << db.error().message();
        ASSERT_TRUE(db->meta_set("lang", "fr"));
    }
    const Outcome french = tesmora({"import", "photos.enex", "keep"}, data.path(), work.path());
    EXPECT_EQ(french.code, 0) << french.err;
    EXPECT_EQ(french.out, "photos.enex: [\"Evernote\"] — 1 créées, 0 mises à jour, 0 ignorées\n"
                          "  2 pièces jointes laissées de côté\n"
                          "keep: [\"Google Keep\"] — 1 créées, 0 mises à jour, 0 ignorées\n"
                          "  1 pièce jointe laissée de côté\n");
    {
        auto db = store::Store::open(data.path());
        ASSERT_TRUE(db);
        ASSERT_TRUE(db->meta_set("lang", "en"));
    }
    // The note is already stored and is ignored, yet its left-out attachments are announced again.
    // Only that line follows the language; the line with the counts stays as it was.
    const Outcome english = tesmora({"import", "photos.enex"}, data.path(), work.path());
    EXPECT_EQ(english.code, 0) << english.err;
    EXPECT_EQ(english.out, "photos.enex: [\"Evernote\"] — 0 créées, 0 mises à jour, 1 ignorées\n"
                           "  2 attachments left out\n");
}

TEST_F(CommandLine, AFileThatFailsInsideAFolderIsReportedAndFailsTheCommandAfterTheOthers)
{
    // One Markdown note and one Evernote note can be read and the JSON cannot, hence two notes
    // created and exit code 1.
    write_file(work / "mixed/good.md", "good");
    write_file(work / "mixed/bad.json", "{");
    write_file(work / "mixed/notes.enex", "<en-export><note><title>x</title></note></en-export>");
    const Outcome run = tesmora({"import", "mixed"}, data.path(), work.path());
    EXPECT_EQ(run.code, 1);
    // Only the start and the end of the line are checked, which leaves the content and order of
    // the list between the brackets open.
    ASSERT_TRUE(run.out.starts_with("mixed: [")) << run.out;
    EXPECT_TRUE(run.out.ends_with("] — 2 créées, 0 mises à jour, 0 ignorées\n")) << run.out;
    EXPECT_TRUE(run.err.starts_with("  bad.json: ")) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1);
}

TEST_F(CommandLine, EveryArchiveEntryIsItsOwnNoteAndAnEntryThatCannotBeReadIsOneLineOfTheReport)
{
    const auto enex = [](const std::string& title) {
        return "<en-export><note><title>" + title + "</title></note></en-export>";
    };
    // Names repeat on purpose: two `a.md` and two `n.enex`. Were entries told apart by name alone,
    // the second of each pair would overwrite or skip the first. Of the six entries, only the
    // encrypted one cannot be read, which leaves five notes.
    testing::make_zip_entries(work / "export.zip",
                              {{.name = "a.md", .bytes = "first"},
                               {.name = "locked.md", .bytes = "sealed", .encrypted = true},
                               {.name = "a.md", .bytes = "second"},
                               {.name = "n.enex", .bytes = enex("one")},
                               {.name = "n.enex", .bytes = enex("two")},
                               {.name = "b.md", .bytes = "plain"}});
    const std::string failed = "  locked.md: No password provided\n";
    const Outcome first = tesmora({"import", "export.zip"}, data.path(), work.path());
    EXPECT_EQ(first.code, 1);
    EXPECT_EQ(first.out, "export.zip: [\"Markdown\", \"Evernote\"] — 5 créées, 0 mises à jour, 0 ignorées\n");
    EXPECT_EQ(first.err, failed);
    // The same archive again finds each entry's note.
    const Outcome again = tesmora({"import", "export.zip"}, data.path(), work.path());
    EXPECT_EQ(again.code, 1);
    EXPECT_EQ(again.out, "export.zip: [\"Markdown\", \"Evernote\"] — 0 créées, 0 mises à jour, 5 ignorées\n");
    EXPECT_EQ(again.err, failed);

    // Counts alone would not show which of two entries with the same name was kept, so the titles
    // and bodies are compared. Sorting first makes the check independent of the order in which the
    // store lists its notes.
    store::Store store = store::Store::open(data.path()).value();
    const auto live = store.live_notes();
    ASSERT_TRUE(live);
    std::vector<std::string> notes;
    for (const auto& note : *live)
        notes.push_back(note.title + "|" + note.body);
    std::sort(notes.begin(), notes.end());
    EXPECT_EQ(notes, (std::vector<std::string>{"a|first", "a|second", "b|plain", "one|", "two|"}));
}

// Starts the executable with these arguments over the data directory `data`, its output thrown away.
pid_t start_tesmora(const std::vector<std::string>& args, const fs::path& data)
{
    // `argv` holds pointers into these strings, so `words` must be complete before the pointers
    // are taken and must live until the fork.
    std::vector<std::string> words = {TESMORA_BINARY};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    std::string data_variable = "TESMORA_DATA=" + data.string();
    // The inherited environment is passed on without any earlier `TESMORA_DATA`, because with two
    // entries of that name it would be unclear which one the program reads. The list is built
    // before the fork, so the child has no memory to allocate.
    std::vector<char*> envp;
    for (char** e = environ; *e != nullptr; ++e) {
        if (!std::string_view(*e).starts_with("TESMORA_DATA=")) envp.push_back(*e);
    }
    envp.push_back(data_variable.data());
    envp.push_back(nullptr);

    const pid_t child = ::fork();
    // Between fork and exec the child makes only async-signal-safe calls. If exec fails, `_exit`
    // with 127, the shell's code for a command not found, ends it without running the parent's
    // exit handlers or flushing a copy of its buffers.
    if (child == 0) {
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve(argv[0], argv.data(), envp.data());
        ::_exit(127);
    }
    // The parent gets the process id, or -1 if the fork failed. The caller must wait for the
    // child, or it remains as a zombie.
    return child;
}

// The exit code and the peak resident size (bytes) of the executable run with these arguments.
std::pair<int, uint64_t> peak_of_run(const std::vector<std::string>& args, const fs::path& data)
{
    // `wait4` returns the usage of the child it reaps, which keeps the peak of one run apart from
    // that of another; the total for all children would only ever hold the largest. A failed start
    // or wait gives {-1, 0}.
    const pid_t child = start_tesmora(args, data);
    int status = 0;
    struct rusage usage
    {
    };
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) return {-1, 0};
    // Linux gives `ru_maxrss` in kilobytes, hence the factor 1024.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, static_cast<uint64_t>(usage.ru_maxrss) * 1024};
}

TEST_F(CommandLine, AnEvernoteExportIsReadAsAStreamWhateverItsSize)
{
    // One note with an attachment of 256 MB of Base64, which the import passes over: its memory
    // grows with what it keeps, not with the file.
    const auto write_enex = [](const fs::path& path, std::size_t data_bytes) {
        // Writing line by line keeps the large file out of the test's own memory. A line is 77
        // bytes with its newline, so asking for 1000 bytes writes 13 lines, 1001 bytes. The second
        // note, after the attachment, shows that reading went on past the skipped data.
        std::ofstream out(path, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<en-export><note><title>Photo</title>"
            << "<content><![CDATA[<en-note><div>Vacances</div></en-note>]]></content><resource>"
            << "<data encoding=\"base64\">\n";
        const std::string line = std::string(76, 'Q') + "\n";
        for (std::size_t written = 0; written < data_bytes; written += line.size())
            out << line;
        out << "</data></resource></note><note><title>Après</title></note></en-export>\n";
    };
    write_enex(work / "small.enex", 1000);
    write_enex(work / "large.enex", std::size_t{256} << 20);
    const uint64_t size = fs::file_size(work / "large.enex");
    // The same export as an archive's entry, read through the archive piece by piece.
    testing::make_zip(work / "large.zip", {{"large.enex", testing::read_file(work / "large.enex")}});

    // The small export gives the baseline: what the program uses whatever the input. Each run has
    // its own data folder, so none of them finds notes left by another.
    TempDir small_data;
    const auto [small_code, small_peak] =
        peak_of_run({"import", (work / "small.enex").string()}, small_data.path());
    ASSERT_EQ(small_code, 0);
    for (const char* input : {"large.enex", "large.zip"}) {
        TempDir large_data;
        const auto [large_code, large_peak] =
            peak_of_run({"import", (work / input).string()}, large_data.path());
        ASSERT_EQ(large_code, 0) << input;
        std::printf("peak resident size: %llu MB for an export of %llu KB, %llu MB for %s of %llu MB\n",
                    static_cast<unsigned long long>(small_peak >> 20),
                    static_cast<unsigned long long>(fs::file_size(work / "small.enex") >> 10),
                    static_cast<unsigned long long>(large_peak >> 20), input,
                    static_cast<unsigned long long>(size >> 20));
        // The allowance is an eighth of the file, about 32 MB over the baseline. Holding the 256
        // MB attachment in memory, even once, would go well past it.
        EXPECT_LT(large_peak, small_peak + size / 8) << input;

        store::Store store = store::Store::open(large_data.path()).value();
        const auto live = store.live_notes();
        ASSERT_TRUE(live);
        std::vector<std::string> titles;
        for (const auto& note : *live)
            titles.push_back(note.title);
        std::sort(titles.begin(), titles.end());
        EXPECT_EQ(titles, (std::vector<std::string>{"Après", "Photo"})) << input;
    }
}

TEST_F(CommandLine, AnImportKilledMidwayLeavesWholeBatchesAndTheSameImportAgainCompletesIt)
{
    // The number of notes must be large enough for the poll below to see the first ones stored
    // while many are still to come.
    constexpr std::size_t notes = 20000, batch = ImportBatches::batch_notes;
    {
        std::ofstream out(work / "notes.enex", std::ios::binary);
        out << "<en-export>";
        for (std::size_t i = 0; i < notes; ++i)
            out << "<note><title>Note " << i << "</title><content>texte " << i << "</content></note>";
        out << "</en-export>";
    }
    // Killed as soon as its first notes are stored, long before its last (and whatever fails here).
    struct Killed
    {
        pid_t pid;
        ~Killed()
        {
            // A failed fork leaves -1 here, and `kill(-1, SIGKILL)` would signal every process the
            // user may signal, so nothing is sent unless the id is a real one. Being in a
            // destructor, the kill also happens when an assertion returns early.
            if (pid <= 0) return;
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    };
    {
        const Killed import{start_tesmora({"import", (work / "notes.enex").string()}, data.path())};
        ASSERT_GT(import.pid, 0);
        std::size_t stored = 0;
        // The poll opens the store read-only, so it does not itself create the database the import
        // is setting up. A failure to open or to count just means another try.
        while (stored == 0) {
            if (fs::exists(data / "tesmora.db")) {
                if (auto store = store::Store::open_read_only(data.path())) {
                    if (auto counts = store->listed_counts()) stored = counts->live;
                }
            }
            // With `WNOHANG`, 0 means the child is still running. Any other answer stops the test,
            // so the loop cannot spin on after an import that ended without a note being seen.
            ASSERT_EQ(::waitpid(import.pid, nullptr, WNOHANG), 0) << "the import ended before it was killed";
        }
    }

    // Leaving the block above has killed and reaped the import, so nothing else is writing when
    // the store is opened here.
    std::size_t kept = 0;
    {
        store::Store store = store::Store::open(data.path()).value();
        const auto problems = store.quick_check();
        ASSERT_TRUE(problems);
        EXPECT_EQ(*problems, std::vector<std::string>{});
        kept = store.listed_counts()->live;
    }
    std::printf("killed with %zu of %zu notes stored\n", kept, notes);
    EXPECT_LT(kept, notes);
    // A remainder would mean that part of a batch had been stored. `kept` is also at least 1,
    // since the kill waited for a first note, so this is not satisfied by an empty store.
    EXPECT_EQ(kept % batch, 0u);

    // The killed run was given the absolute path and this one a relative path; the notes already
    // kept must still be recognised. They count as ignored and the rest as created, which adds up
    // to `notes` with no duplicate.
    const Outcome again = tesmora({"import", "notes.enex"}, data.path(), work.path());
    EXPECT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(again.out, fmt::format("notes.enex: [\"Evernote\"] — {} créées, 0 mises à jour, {} ignorées\n",
                                     notes - kept, kept));
    store::Store store = store::Store::open(data.path()).value();
    EXPECT_EQ(store.listed_counts()->live, notes);
}

TEST_F(CommandLine, ImportAloneOpensTheStoreAndPrintsNothing)
{
    // The folder does not exist yet, so the check below that it does shows that `import` opened
    // the store even with no path to read.
    const fs::path fresh = data / "fresh";
    const Outcome run = tesmora({"import"}, fresh, work.path());
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(fs::is_directory(fresh));

    // The working folder is empty at this point, and a folder with nothing to import counts as a
    // failed path, not as a success with zero notes.
    const Outcome nothing = tesmora({"import", "."}, fresh, work.path());
    EXPECT_EQ(nothing.code, 1);
    EXPECT_EQ(nothing.err, ".: nothing importable in .\n");
}

TEST_F(CommandLine, ExportThenImportIntoAnotherStore)
{
    write_file(work / "notes/a.md", "a");
    write_file(work / "notes/b.md", "b");
    ASSERT_EQ(tesmora({"import", "notes"}, data.path(), work.path()).code, 0);

    const Outcome exported = tesmora({"export", "out.zip"}, data.path(), work.path());
    EXPECT_EQ(exported.code, 0);
    EXPECT_EQ(exported.out, "2 note(s) → out.zip\n");
    EXPECT_EQ(exported.err, "");
    // `exporter` is the same command under its French name, and the argument after the path is
    // disregarded.
    const Outcome french = tesmora({"exporter", "autre.zip", "ignored"}, data.path(), work.path());
    EXPECT_EQ(french.code, 0);
    EXPECT_EQ(french.out, "2 note(s) → autre.zip\n");
    // Two exports of an unchanged store are equal byte for byte, so nothing that varies from run
    // to run, such as the time of the export, may go into the archive.
    EXPECT_EQ(testing::read_file(work / "out.zip"), testing::read_file(work / "autre.zip"));

    TempDir other;
    const Outcome imported = tesmora({"import", "out.zip"}, other.path(), work.path());
    EXPECT_EQ(imported.code, 0);
    EXPECT_EQ(imported.out, "out.zip: [\"Tesmora\"] — 2 créées, 0 mises à jour, 0 ignorées\n");
    const Outcome twice = tesmora({"import", "out.zip"}, other.path(), work.path());
    EXPECT_EQ(twice.out, "out.zip: [\"Tesmora\"] — 0 créées, 0 mises à jour, 2 ignorées\n");
}

// A restore larger than the batches the notes are written in: every note, the trash and every
// picture come back, each note counted as created, and again as left alone.
TEST_F(CommandLine, ARestoreOfManyNotesBringsBackEveryNoteAndPicture)
{
    std::vector<records::Note> notes;
    std::string photo_id;
    {
        auto store = store::Store::open(data.path());
        ASSERT_TRUE(store) << store.error().full();
        for (int i = 0; i < 2500; ++i) {
            records::Note note = records::Note::create(
                fmt::format("Note {}", i), fmt::format("corps {}\n- [ ] tâche #projet{}", i, i % 7),
                i % 3 ? "Travail" : "");
            // Multiples of 100 go to the trash: 0, 100 and so on up to 2400, which makes the 25
            // trashed notes expected below. Each note also gets its own modification time, so a
            // restore that replaced it would show.
            note.deleted = i % 100 == 0;
            note.modified = 1'700'000'000'000 + i;
            notes.push_back(std::move(note));
        }
        ASSERT_TRUE(store->put_new_notes(notes));
        // The picture hangs on note 1, which is not in the trash.
        auto photo = store->add_image(notes[1].id, testing::read_file(testing::fixture("red.png")),
                                      image::picture_as_png);
        ASSERT_TRUE(photo) << photo.error().full();
        photo_id = photo->id;
    }
    // The figure includes the trash: 2500 and not 2475.
    ASSERT_EQ(tesmora({"export", "all.zip"}, data.path(), work.path()).out, "2500 note(s) → all.zip\n");

    TempDir other;
    const Outcome restored = tesmora({"import", "all.zip"}, other.path(), work.path());
    EXPECT_EQ(restored.code, 0) << restored.err;
    EXPECT_EQ(restored.out, "all.zip: [\"Tesmora\"] — 2500 créées, 0 mises à jour, 0 ignorées\n");
    const Outcome again = tesmora({"import", "all.zip"}, other.path(), work.path());
    EXPECT_EQ(again.out, "all.zip: [\"Tesmora\"] — 0 créées, 0 mises à jour, 2500 ignorées\n");

    // The import reported its counts, but only comparing the two stores shows that the content
    // came through: live notes, trash, image records, the bytes of the original picture and the
    // text counts.
    auto source = store::Store::open_read_only(data.path());
    auto copy = store::Store::open_read_only(other.path());
    ASSERT_TRUE(source && copy);
    EXPECT_EQ(*copy->live_notes(), *source->live_notes());
    EXPECT_EQ(*copy->trashed_notes(), *source->trashed_notes());
    EXPECT_EQ(copy->trashed_notes()->size(), 25u);
    EXPECT_EQ(*copy->live_images(), *source->live_images());
    EXPECT_EQ(testing::read_file(*copy->original_image_path(photo_id)),
              testing::read_file(*source->original_image_path(photo_id)));
    EXPECT_EQ(copy->live_text_counts().value(), source->live_text_counts().value());
}

TEST_F(CommandLine, AnImportKeepsTheStatisticsCountsAndTheServerSumsThemAsAFreshCount)
{
    write_file(work / "corpus/courses.md", "# Courses\n\n- [ ] pain\n- [x] lait\n- [ ] œufs frais");
    write_file(work / "corpus/idées.md", "Trois mots ici\n\n* [X] faite\n- [ ]");
    write_file(work / "corpus/vide.md", "");
    // The three Markdown files give one note each and this export gives two, which makes the five
    // notes expected further down.
    fs::copy_file(testing::fixture("evernote/Recettes.enex"), work / "corpus/Recettes.enex");
    ASSERT_EQ(tesmora({"import", "corpus"}, data.path(), work.path()).code, 0);
    // A file changed and imported again: its note is updated in place.
    write_file(work / "corpus/courses.md", "# Courses\n\n- [x] pain\n- [x] lait\n- [ ] beurre doux salé");
    const Outcome again = tesmora({"import", "corpus/courses.md"}, data.path(), work.path());
    ASSERT_EQ(again.code, 0);
    EXPECT_EQ(again.out, "corpus/courses.md: [\"Markdown\"] — 0 créées, 1 mises à jour, 0 ignorées\n");

    // Declared outside the block so that the figures outlive the store, which is closed before the
    // server opens the same folder.
    store::LiveTextCounts fresh;
    {
        store::Store store = store::Store::open(data.path()).value();
        // Every note came with its counts: no later statistics needs to read any of them.
        const auto kept = tesmora::testing::kept_counts(store);
        EXPECT_EQ(kept.wrong, std::vector<std::string>{});
        EXPECT_EQ(kept.missing, 0u);
        fresh = tesmora::testing::counted_afresh(store);
        ASSERT_EQ(fresh.notes, 5u);
    }

    // If the server died early, writing to its pipe would raise SIGPIPE and end the whole test
    // program. Ignored, the signal becomes a failed write, and the test fails at the next reply it
    // waits for.
    std::signal(SIGPIPE, SIG_IGN);
    tesmora::testing::McpChild server(TESMORA_BINARY, data.path().string());
    ASSERT_TRUE(server.running());
    // The protocol wants `initialize` first, and its reply is read before the next request so that
    // the line read later is the answer to the tool call. Each message is one line, and the
    // newline is a separate literal because a raw string would hold a backslash and an n.
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})"
                "\n");
    ASSERT_TRUE(server.read_line(std::chrono::seconds(30)));
    server.send(
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"statistiques","arguments":{}}})"
        "\n");
    const auto reply = server.read_line(std::chrono::seconds(30));
    ASSERT_TRUE(reply);
    // A tool that fails still answers with a `result`, marked by `isError`, so the flag has to be
    // checked before the content is used. The figures are JSON inside a text field, hence the
    // second parse.
    const auto result = nlohmann::json::parse(*reply).at("result");
    ASSERT_FALSE(result.value("isError", false)) << *reply;
    const auto counts = nlohmann::json::parse(result.at("content").at(0).at("text").get<std::string>());
    EXPECT_EQ(counts.at("notes").get<uint64_t>(), fresh.notes);
    EXPECT_EQ(counts.at("mots").get<uint64_t>(), fresh.words);
    EXPECT_EQ(counts.at("taches").get<uint64_t>(), fresh.tasks);
    EXPECT_EQ(counts.at("taches_faites").get<uint64_t>(), fresh.tasks_done);
    // The end of its input is what tells the server to finish, so this must come before the wait.
    server.close_input();
    EXPECT_EQ(server.wait(), 0);
}

TEST_F(CommandLine, ExportWithoutPathIsNamedAfterTodaysLocalDate)
{
    const Outcome run = tesmora({"export"}, data.path(), work.path());
    const std::time_t now = std::time(nullptr);
    // The date is the local one, not UTC. The command inherits the test's environment and so works
    // in the same time zone.
    std::tm local{};
    localtime_r(&now, &local);
    char name[32];
    // The name takes 22 characters, which fits in the 32 with its terminator.
    std::strftime(name, sizeof name, "tesmora-%Y-%m-%d.zip", &local);
    EXPECT_EQ(run.code, 0);
    // An empty store is not an error: the archive is written all the same, with 0 notes.
    EXPECT_EQ(run.out, std::string("0 note(s) → ") + name + "\n");
    EXPECT_TRUE(fs::exists(work / name));
}

TEST_F(CommandLine, FailuresOfTheStoreAndOfTheExport)
{
    const Outcome missing_folder = tesmora({"export", "no/such/dir/e.zip"}, data.path(), work.path());
    EXPECT_EQ(missing_folder.code, 1);
    EXPECT_TRUE(missing_folder.err.starts_with("tesmora exporter : ")) << missing_folder.err;
    EXPECT_EQ(missing_folder.out, "");

    // A plain file stands where the data folder should be, so the store cannot be opened.
    // `whatever` does not exist either, but the message is the store's: it is opened before any
    // path is looked at.
    write_file(work / "not-a-folder", "x");
    const Outcome bad_store = tesmora({"import", "whatever"}, work / "not-a-folder", work.path());
    EXPECT_EQ(bad_store.code, 1);
    EXPECT_TRUE(bad_store.err.starts_with("tesmora : ")) << bad_store.err;
    const Outcome bad_export = tesmora({"export", "e.zip"}, work / "not-a-folder", work.path());
    EXPECT_EQ(bad_export.code, 1);
    EXPECT_TRUE(bad_export.err.starts_with("tesmora exporter : ")) << bad_export.err;
}

// Root passes every permission check: a test run as root runs the command as nobody, over folders
// given to nobody, so that a folder's mode binds it.
class AsUser : public CommandLine
{
protected:
    void SetUp() override
    {
        // An ordinary user already owns the temporary folders and is already bound by their modes.
        // For root, 65534 is the id of nobody, the same one that `prefix` switches to; a failed
        // `chown` keeps the test body from running.
        if (::geteuid() != 0) return;
        for (const fs::path& dir : {data.path(), work.path()})
            ASSERT_EQ(::chown(dir.c_str(), 65534, 65534), 0);
    }
    // The text ends in a space because `tesmora` puts the executable right after it, and `--`
    // keeps the executable from being taken for an option of `setpriv`. Clearing the groups drops
    // those that root belonged to.
    std::string prefix() const
    {
        return ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups -- " : "";
    }
    Outcome run(const std::vector<std::string>& args)
    {
        return tesmora(args, data.path(), work.path(), prefix());
    }
};

TEST_F(AsUser, AReadOnlyDataFolderIsExportedAndSaysSoWhereAWriteIsNeeded)
{
    write_file(work / "notes/a.md", "a");
    // `notes` was created by the test itself after `SetUp`, so under root it has to be given to
    // nobody separately.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown((work / "notes").c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(run({"import", "notes"}).code, 0);
    for (const auto& entry : fs::recursive_directory_iterator(data.path()))
        fs::permissions(entry.path(), fs::perms::owner_write, fs::perm_options::remove);
    // The recursive iterator yields what lies under the folder but not the folder itself, which
    // therefore needs its own change.
    fs::permissions(data.path(), fs::perms::owner_write, fs::perm_options::remove);

    const Outcome exported = run({"export", "out.zip"});
    EXPECT_EQ(exported.code, 0) << exported.err;
    EXPECT_EQ(exported.out, "1 note(s) → out.zip\n");
    EXPECT_EQ(exported.err, "");

    const std::string read_only = "est en lecture seule / the data folder is read-only";
    // Importing unchanged notes is refused like the rest, although nothing would be updated: the
    // command needs a store it can write to.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"import", "notes"}, std::vector<std::string>{"sync"},
          std::vector<std::string>{"code"}}) {
        const Outcome refused = run(args);
        EXPECT_EQ(refused.code, 1) << args[0];
        EXPECT_NE(refused.err.find(read_only), std::string::npos) << refused.err;
    }
    // Deleting the entries of a folder needs write permission on it, so the permission is given
    // back before the temporary folder is cleaned up.
    fs::permissions(data.path(), fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(CommandLine, ExportRefusesEveryPathInsideTheDataFolder)
{
    write_file(work / "notes/a.md", "a");
    ASSERT_EQ(tesmora({"import", "notes"}, data.path(), work.path()).code, 0);
    fs::create_directory_symlink(data.path(), work / "link");
    const std::string db = testing::read_file(data / "tesmora.db");
    // The targets are an existing file, one that does not exist, the folder itself in two
    // spellings, and the database reached through a symbolic link. Comparing path texts would miss
    // the last one: the location has to be resolved first.
    for (const fs::path& target : {data / "tesmora.db", data / "images/x.zip", data.path() / ".", data.path(),
                                   work / "link/tesmora.db"}) {
        const Outcome refused = tesmora({"export", target.string()}, data.path(), work.path());
        EXPECT_EQ(refused.code, 1) << target;
        EXPECT_EQ(refused.out, "");
        EXPECT_NE(refused.err.find("est dans le dossier des données"), std::string::npos) << refused.err;
    }
    // A refusal that came after the target had been opened for writing would already have emptied
    // the database, so its bytes are compared too.
    EXPECT_EQ(testing::read_file(data / "tesmora.db"), db);
    EXPECT_FALSE(fs::exists(data / "images/x.zip"));
    EXPECT_EQ(tesmora({"export", "ok.zip"}, data.path(), work.path()).out, "1 note(s) → ok.zip\n");
}

TEST_F(CommandLine, AnExportReplacesAFileOnlyOnceCompleteAndKeepsItPrivate)
{
    // Letters drawn at random do not compress much: the archive takes tens of kilobytes.
    std::mt19937 draw(7);
    // The fixed seed gives the same text on every run. A random letter out of 26 carries about 4.7
    // bits, so 60000 of them need about 35 KB however well they are compressed.
    std::string body;
    for (int i = 0; i < 60000; ++i)
        body += static_cast<char>('a' + draw() % 26);
    write_file(work / "notes/long.md", body);
    ASSERT_EQ(tesmora({"import", "notes"}, data.path(), work.path()).code, 0);
    // The old file is readable by everyone, so the mode checked at the end cannot have come from
    // it.
    write_file(work / "out.zip", "previous");
    fs::permissions(work / "out.zip", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                          fs::perms::others_read);

    // Files may grow to a few kilobytes only: the archive cannot be completed.
    const Outcome cut = tesmora({"export", "out.zip"}, data.path(), work.path(),
                                "sh -c 'trap \"\" XFSZ; ulimit -f 8; exec \"$0\" \"$@\"' ");
    // The limit of 8 blocks is 4 or 8 KB depending on the shell, well under the 35 KB needed.
    // Exceeding it normally kills the process with SIGXFSZ; the prefix ignores that signal, which
    // lasts across `exec`, so the write fails and the command can report it.
    EXPECT_EQ(cut.code, 1) << cut.out << cut.err;
    EXPECT_EQ(testing::read_file(work / "out.zip"), "previous");
    // The failed run must also have removed any partial file named after the target with a suffix.
    for (const auto& entry : fs::directory_iterator(work.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("out.zip.")) << entry.path();

    const Outcome done = tesmora({"export", "out.zip"}, data.path(), work.path());
    EXPECT_EQ(done.code, 0) << done.err;
    EXPECT_TRUE(testing::read_file(work / "out.zip").starts_with("PK"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat((work / "out.zip").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(CommandLine, AnExportWhileAnotherProcessMovesNotesHoldsEveryNoteOnce)
{
    constexpr int count = 1000;
    std::vector<std::string> ids;
    {
        auto store = store::Store::open(data.path());
        ASSERT_TRUE(store) << store.error().full();
        for (int i = 0; i < count; ++i) {
            records::Note note = records::Note::create("note " + std::to_string(i), "corps", "");
            // Odd notes start in the trash, so both kinds of move happen from the beginning.
            note.deleted = i % 2 == 1;
            ASSERT_TRUE(store->put_note(note));
            ids.push_back(note.id);
        }
    }
    // Another connection moves notes between the list and the trash, one after the other, until
    // the exports are done.
    std::atomic<bool> done{false};
    // The count lets the main thread tell whether moves really happened during an export.
    std::atomic<std::size_t> moves{0};
    std::thread mover([&] {
        auto store = store::Store::open(data.path());
        if (!store) return;
        // 7 and 1000 have no common factor, so the steps 0, 7, 14 up to 994, then 1, 8 and so on
        // reach every note once in 1000 rounds, without following the order of creation.
        for (std::size_t i = 0; !done; ++i) {
            const std::string& id = ids[(i * 7) % ids.size()];
            auto note = store->get_note(id);
            // A failed read or a missing note is passed over and the loop goes on. If no move ever
            // succeeds, the check on `moves_seen` at the end fails.
            if (!note || !*note) continue;
            const auto moved = (*note)->deleted ? store->restore_note(id) : store->trash_note(id);
            if (moved) ++moves;
        }
    });
    // Faults are gathered and not asserted on the spot: an assertion would return from the test
    // while the thread is still running, and destroying a joinable thread ends the program.
    std::vector<std::string> faults;
    std::size_t moves_seen = 0;
    for (int round = 0; round < 4; ++round) {
        const std::size_t before = moves;
        const std::string name = "e" + std::to_string(round) + ".zip";
        const Outcome run = tesmora({"export", name}, data.path(), work.path());
        if (moves > before) ++moves_seen;
        if (run.code != 0) {
            faults.push_back(run.err);
            continue;
        }
        const auto document = nlohmann::json::parse(testing::read_zip_document(work / name));
        // A note that moves between the reading of the list and that of the trash could be found
        // in both or in neither, giving 2 or 0 here instead of 1.
        std::map<std::string, int> seen;
        for (const auto& note : document["notes"])
            ++seen[note["id"].get<std::string>()];
        for (const std::string& id : ids) {
            if (seen[id] != 1)
                faults.push_back(name + ": " + id + " " + std::to_string(seen[id]) + " time(s)");
        }
        // Looking up `seen[id]` has added every missing id with a count of 0, so the map now holds
        // all known ids, and a larger size can only come from ids that are not the store's.
        if (seen.size() != ids.size()) faults.push_back(name + ": notes that the store never held");
    }
    // The flag must be set before the join, since the thread loops until it sees it.
    done = true;
    mover.join();
    // The message is built only when the check fails, so `front()` is not called on an empty list.
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, the first: " << faults.front();
    // The notes moved while the exports ran.
    EXPECT_GT(moves_seen, 0u);
    auto store = store::Store::open(data.path());
    ASSERT_TRUE(store);
    EXPECT_TRUE(store->quick_check()->empty());
}

TEST_F(CommandLine, AnErrorIsPrintedWithItsWholeChainOfCauses)
{
    write_file(work / "file", "x");
    // The parent is a plain file, so creating the folder fails with the system's "Not a
    // directory". The exact text is compared: the step that failed with its path, then the cause.
    const fs::path under_a_file = work / "file" / "data";
    const Outcome run = tesmora({"code"}, under_a_file, work.path());
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.err, "tesmora : creating " + under_a_file.string() + ": Not a directory\n");
}

TEST_F(CommandLine, TwoFilesOfTheSameNameInTwoPlacesAreTwoNotes)
{
    write_file(work / "work/README.md", "travail");
    write_file(work / "home/README.md", "maison");
    write_file(work / "a/notes/plan.md", "plan a");
    write_file(work / "b/notes/plan.md", "plan b");
    const std::string one_created = ": [\"Markdown\"] — 1 créées, 0 mises à jour, 0 ignorées\n";
    // The first two are files of one name given directly; the last two are folders holding the
    // same relative path, `notes/plan.md`. Neither the file name nor the path inside the folder is
    // therefore enough to identify a note.
    for (const char* path : {"work/README.md", "home/README.md", "a", "b"}) {
        const Outcome run = tesmora({"import", path}, data.path(), work.path());
        EXPECT_EQ(run.out, path + one_created);
    }
    // The same file or folder again is the same note, updated in place when it changed.
    write_file(work / "a/notes/plan.md", "plan a, revu");
    EXPECT_EQ(tesmora({"import", "a", "work/README.md"}, data.path(), work.path()).out,
              "a: [\"Markdown\"] — 0 créées, 1 mises à jour, 0 ignorées\n"
              "work/README.md: [\"Markdown\"] — 0 créées, 0 mises à jour, 1 ignorées\n");
    // Four files give four notes after six imports of a path, so no repeat has added a copy.
    EXPECT_EQ(tesmora({"export", "all.zip"}, data.path(), work.path()).out, "4 note(s) → all.zip\n");
}

TEST_F(CommandLine, AFolderMovedAndRenamedThenImportedAgainUpdatesItsNotesInPlace)
{
    write_file(work / "notes/a.md", "a");
    write_file(work / "notes/sub/b.md", "b");
    write_file(work / "notes/c.md", "c");
    EXPECT_EQ(tesmora({"import", "notes"}, data.path(), work.path()).out,
              "notes: [\"Markdown\"] — 3 créées, 0 mises à jour, 0 ignorées\n");
    // Both the folder's name and its parent change, and one of the three files changes too. The
    // notes must be matched without the old path: one updated, two ignored, none created.
    fs::create_directories(work / "elsewhere");
    fs::rename(work / "notes", work / "elsewhere/renamed");
    write_file(work / "elsewhere/renamed/sub/b.md", "b, revu");
    EXPECT_EQ(tesmora({"import", "elsewhere/renamed"}, data.path(), work.path()).out,
              "elsewhere/renamed: [\"Markdown\"] — 0 créées, 1 mises à jour, 2 ignorées\n");
    EXPECT_EQ(tesmora({"export", "all.zip"}, data.path(), work.path()).out, "3 note(s) → all.zip\n");
    // Nothing of the disk's paths travels in the archive.
    EXPECT_EQ(testing::read_zip_document(work / "all.zip").find(work.path().string()), std::string::npos);
}

TEST_F(CommandLine, ABackupHoldingANoteFromAClockAheadRestores)
{
    write_file(work / "notes/a.md", "en avance");
    ASSERT_EQ(tesmora({"import", "notes"}, data.path(), work.path()).code, 0);
    ASSERT_EQ(tesmora({"export", "backup.zip"}, data.path(), work.path()).code, 0);
    // The ordered variant keeps the keys in the order they were written, so the new document
    // differs from the exported one only in the value changed here.
    auto document = nlohmann::ordered_json::parse(testing::read_zip_document(work / "backup.zip"));
    // As written by a device whose clock ran three days ahead.
    document["notes"][0]["modified"] = records::now_millis() + int64_t{3} * 24 * 3600 * 1000;
    testing::make_zip(work / "ahead.zip", {{"tesmora-export.json", document.dump(2)}});

    // In an empty store there is no older copy to compare with, so the note has to be accepted on
    // its own, date in the future included.
    TempDir restored;
    const Outcome run = tesmora({"import", "ahead.zip"}, restored.path(), work.path());
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(run.out, "ahead.zip: [\"Tesmora\"] — 1 créées, 0 mises à jour, 0 ignorées\n");
    // And into the store that made the first backup: the newer copy wins there too.
    const Outcome home = tesmora({"import", "ahead.zip"}, data.path(), work.path());
    EXPECT_EQ(home.code, 0) << home.err;
    EXPECT_EQ(home.out, "ahead.zip: [\"Tesmora\"] — 0 créées, 1 mises à jour, 0 ignorées\n");
}

TEST_F(CommandLine, AnExportDocumentWithAFaultAnywhereAppliesNothing)
{
    write_file(work / "notes/a.md", "texte d'origine");
    ASSERT_EQ(tesmora({"import", "notes"}, data.path(), work.path()).code, 0);
    ASSERT_EQ(tesmora({"export", "before.zip"}, data.path(), work.path()).code, 0);
    const std::string before = testing::read_file(work / "before.zip");
    // The exported note, rewritten newer, comes first; the image after it is refused.
    auto document = nlohmann::ordered_json::parse(testing::read_zip_document(work / "before.zip"));
    // The note is made one second newer than the stored copy, so it would win if it were applied.
    // Without that, an unchanged store would prove nothing.
    auto& note = document["notes"][0];
    note["body"] = "remplacé";
    note["modified"] = note["modified"].get<int64_t>() + 1000;
    // The image id climbs out of its folder with `..`, so it is refused as an identifier. The
    // valid note ahead of it must not be kept either: the document is applied whole or not at all.
    document["images"] = nlohmann::ordered_json::array(
        {{{"id", "../../../etc/passwd"}, {"note_id", note["id"]}, {"created", 1}, {"modified", 1}}});
    testing::make_zip(work / "bad.zip", {{"tesmora-export.json", document.dump(2)}});

    const Outcome run = tesmora({"import", "bad.zip"}, data.path(), work.path());
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("aucune note appliquée"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("identifiant invalide « ../../../etc/passwd »"), std::string::npos) << run.err;
    ASSERT_EQ(tesmora({"export", "after.zip"}, data.path(), work.path()).code, 0);
    // Exports of the same content are identical byte for byte, so equal archives show that the
    // refused import left no trace in what is exported.
    EXPECT_EQ(testing::read_file(work / "after.zip"), before);
}

} // namespace
} // namespace tesmora::import
