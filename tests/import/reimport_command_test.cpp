// Folders of Markdown files imported again as a user does it, through the executable: `tesmora
// import` of folders imported before, copied, with files renamed, and imported on a second device,
// with an assistant's edits made through `tesmora mcp` in between. Devices exchange their records
// as sync applies them.
#include "../support/raw_connection.h"
#include "import_test_support.h"

#include "store/store.h"
#include "sync/changes.h"
#include "sync/note_merge.h"
#include "sync/sync_code.h"

#include "../mcp/mcp_child.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <csignal>
#include <map>

namespace tesmora::import {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::TempDir;
using testing::write_file;

// What `tesmora import {path}` printed after the path, or its error output when it failed.
std::string import_with_tesmora(const fs::path& data, const fs::path& path)
{
    // McpChild starts the executable on a data folder with whatever arguments it is given, so it
    // serves for the import command as well as for the MCP server.
    tesmora::testing::McpChild child(TESMORA_BINARY, data.string(), {"import", path.string()});
    child.close_input();
    // Output is read to its end before the exit status is asked for: a child whose output nobody
    // reads can block on a full pipe and never exit.
    const std::string out = child.rest_of_output(std::chrono::seconds(120));
    const std::string err = child.error_output(std::chrono::seconds(10));
    const auto status = child.wait(std::chrono::seconds(60));
    // No status means that the child did not end in time, and a signal or a code other than 0 is a
    // failure too. The text returned then starts with "failed: " and so never equals what counts()
    // builds.
    if (!status || !WIFEXITED(*status) || WEXITSTATUS(*status) != 0) return "failed: " + err;
    // The path differs at each run, as it lies in a temporary folder; without it the rest can be
    // compared with counts() as a whole line.
    const std::string prefix = path.string() + ": ";
    return out.starts_with(prefix) ? out.substr(prefix.size()) : out;
}

// The exact line expected of the command, line feed included: counts(3, 0, 0) ends in "3 créées, 0
// mises à jour, 0 ignorées". A change to the command's wording has to be made here too.
std::string counts(int created, int updated, int skipped)
{
    return fmt::format("[\"Markdown\"] — {} créées, {} mises à jour, {} ignorées\n", created, updated,
                       skipped);
}

// One `tesmora mcp` over a data folder, the assistant's tool calls made one at a time.
class Assistant
{
public:
    explicit Assistant(const fs::path& data) : child_(TESMORA_BINARY, data.string())
    {
        // Writing to a child that has already ended raises SIGPIPE, which would end the whole test
        // program. Ignored, it leaves a failed send for call() to report. The setting holds for
        // the process and is not put back.
        std::signal(SIGPIPE, SIG_IGN);
    }

    // The tool's answer; an error or no answer fails the test.
    Json call(const std::string& tool, const Json& arguments)
    {
        // Each request is one line of JSON with the next id, starting at 1. Exactly one line is
        // read back for it, so a call has to be finished before the next one is made.
        const Json request = {{"jsonrpc", "2.0"},
                              {"id", ++id_},
                              {"method", "tools/call"},
                              {"params", {{"name", tool}, {"arguments", arguments}}}};
        EXPECT_TRUE(child_.send(request.dump() + "\n"));
        const auto line = child_.read_line(std::chrono::seconds(60));
        EXPECT_TRUE(line) << tool;
        if (!line) return {};
        const Json reply = Json::parse(*line);
        // An answer without "isError" counts as a success.
        EXPECT_FALSE(reply["result"].value("isError", false)) << *line;
        return reply["result"];
    }

    // The member chosen decides the kind of edit: "ajouter" puts the text on a new line at the end
    // of the body, "corps" replaces the whole body.
    void edit(const std::string& id, const std::string& member, const std::string& text)
    {
        call("modifier_note", {{"id", id}, {member, text}});
    }

    // Closing the input is what tells the server to stop, and it has to leave with code 0. The
    // tests hold an Assistant in a block of its own so that this has happened before the next
    // command runs on the same folder.
    ~Assistant()
    {
        child_.close_input();
        const auto status = child_.wait(std::chrono::seconds(60));
        EXPECT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    }

private:
    tesmora::testing::McpChild child_;
    int id_ = 0;
};

// The live notes of a data folder by title (titles are unique in these tests), and its soundness.
struct Seen
{
    std::map<std::string, records::Note> notes;
    std::string integrity;

    // A missing title fails the test and yields an empty note that lives as long as the program,
    // so the reference returned stays valid. A found note belongs to this Seen, and the reference
    // ends with it.
    const records::Note& titled(const std::string& title) const
    {
        static const records::Note none;
        const auto it = notes.find(title);
        EXPECT_NE(it, notes.end()) << title;
        return it == notes.end() ? none : it->second;
    }
    std::map<std::string, std::string> bodies() const
    {
        std::map<std::string, std::string> out;
        for (const auto& [title, note] : notes)
            out[title] = note.body;
        return out;
    }
};

// What `pragma integrity_check` answers.
std::string integrity_of(const store::Store& store)
{
    std::string answer;
    // The callback runs once for each row of the answer and appends to the string passed through
    // the void pointer; it has to be a lambda without captures to serve as a C function pointer. A
    // sound database gives the single row "ok", while reported problems make a longer text.
    sqlite3_exec(
        tesmora::testing::raw_connection(store), "PRAGMA integrity_check",
        [](void* to, int, char** values, char**) {
            *static_cast<std::string*>(to) += values[0] ? values[0] : "NULL";
            // Anything but zero would make SQLite stop after this row.
            return 0;
        },
        &answer, nullptr);
    return answer;
}

// Opens the store, copies what it holds and closes it on return, so a Seen is a picture of one
// moment and does not change with later imports.
Seen look_into(const fs::path& data)
{
    Seen seen;
    auto store = store::Store::open(data);
    EXPECT_TRUE(store) << store.error().full();
    if (!store) return seen;
    const auto live = store->live_notes().value();
    for (const auto& note : live) {
        // The map keeps one note for each title, so a second one would silently replace the first;
        // it is reported before that happens.
        EXPECT_FALSE(seen.notes.contains(note.title)) << "two notes titled " << note.title;
        seen.notes[note.title] = note;
    }
    seen.integrity = integrity_of(*store);
    return seen;
}

// Everything `from` holds, applied to `to` as a sync round pulls it.
void send_records(const fs::path& from, const fs::path& to)
{
    // Both devices have to use the same code, since it is given to the collecting and to the
    // applying side; its bytes are simply 1, 8, 15 and so on.
    sync::SyncCode code;
    for (std::size_t i = 0; i < code.bytes.size(); ++i)
        code.bytes[i] = static_cast<uint8_t>(7 * i + 1);
    auto sender = store::Store::open(from);
    auto receiver = store::Store::open(to);
    ASSERT_TRUE(sender && receiver);
    // Starting from 0 asks for everything. The changes come in batches, and each batch is asked
    // for from the revision of the last record of the one before.
    for (int64_t since = 0;;) {
        auto batch = sync::collect_changes_since(*sender, code, since);
        ASSERT_TRUE(batch) << batch.error().full();
        ASSERT_TRUE(sync::apply_records(*receiver, code, batch->records));
        // An empty batch has to end the loop as well, because the next line reads its last record.
        if (!batch->more || batch->records.empty()) return;
        since = batch->records.back().rev;
    }
}

const std::string conflict = std::string(sync::conflict_copy_suffix);

class ReimportCommand : public ::testing::Test
{
protected:
    // data is the store's folder and work holds the Markdown files, both new for each test.
    TempDir data, work;
};

TEST_F(ReimportCommand, AnAssistantsEditsSurviveTheSameFolderAgainAndMergeWithTheFilesChanges)
{
    const fs::path notes = work / "notes";
    write_file(notes / "courses.md", "- [ ] pain\n- [ ] lait");
    write_file(notes / "idées.md", "une idée");
    write_file(notes / "plan.md", "étape 1\nétape 2\nétape 3");
    ASSERT_EQ(import_with_tesmora(data.path(), notes), counts(3, 0, 0));
    // Taken before any edit: the ids in it are used to address the notes for the rest of the test.
    const Seen first = look_into(data.path());
    {
        Assistant assistant(data.path());
        assistant.edit(first.titled("courses").id, "ajouter", "- [ ] beurre");
        assistant.edit(first.titled("plan").id, "corps", "étape 1 faite\nétape 2\nétape 3");
    }
    // The files are as they were at the last import, so all three are skipped, and the texts that
    // the assistant changed are not set back to the files'.
    EXPECT_EQ(import_with_tesmora(data.path(), notes), counts(0, 0, 3));
    EXPECT_EQ(look_into(data.path()).bodies(),
              (std::map<std::string, std::string>{{"courses", "- [ ] pain\n- [ ] lait\n- [ ] beurre"},
                                                  {"idées", "une idée"},
                                                  {"plan", "étape 1 faite\nétape 2\nétape 3"}}));

    // The files change: each change joins the assistant's, line by line.
    write_file(notes / "courses.md", "- [x] pain\n- [ ] lait");
    write_file(notes / "idées.md", "une autre idée");
    write_file(notes / "plan.md", "étape 1\nétape 2\nétape 3\nétape 4");
    EXPECT_EQ(import_with_tesmora(data.path(), notes), counts(0, 3, 0));
    EXPECT_EQ(look_into(data.path()).bodies(),
              (std::map<std::string, std::string>{{"courses", "- [x] pain\n- [ ] lait\n- [ ] beurre"},
                                                  {"idées", "une autre idée"},
                                                  {"plan", "étape 1 faite\nétape 2\nétape 3\nétape 4"}}));

    // The same line changed on both sides: the note keeps the assistant's, the file's is beside it.
    {
        Assistant assistant(data.path());
        assistant.edit(first.titled("idées").id, "corps", "mon idée");
    }
    write_file(notes / "idées.md", "leur idée");
    // The one creation is the copy that holds the file's text. The note itself is left as it is
    // and counts as skipped with the other two.
    EXPECT_EQ(import_with_tesmora(data.path(), notes), counts(1, 0, 3));
    // The conflict has been recorded by now, so the same file does not make another copy.
    EXPECT_EQ(import_with_tesmora(data.path(), notes), counts(0, 0, 3));
    const Seen last = look_into(data.path());
    EXPECT_EQ(last.titled("idées").body, "mon idée");
    EXPECT_EQ(last.titled("idées" + conflict).body, "leur idée");
    EXPECT_EQ(last.notes.size(), 4u);
    EXPECT_EQ(last.integrity, "ok");
}

TEST_F(ReimportCommand, ACopyOfAnImportedFolderIsAnotherFolderAndNeitherRewritesTheOthersEdits)
{
    write_file(work / "notes/a.md", "alpha");
    write_file(work / "notes/sub/b.md", "beta");
    write_file(work / "notes/c.md", "gamma");
    ASSERT_EQ(import_with_tesmora(data.path(), work / "notes"), counts(3, 0, 0));
    fs::copy(work / "notes", work / "copie", fs::copy_options::recursive);
    // The same names and texts under another folder are new notes: three are created, none is
    // matched with those of the first folder.
    EXPECT_EQ(import_with_tesmora(data.path(), work / "copie"), counts(3, 0, 0));

    // Stays open while the child processes write to the same folder; live_notes is called again at
    // the end to see their work. look_into cannot be used here, since each title occurs twice.
    auto store = store::Store::open(data.path()).value();
    std::map<std::string, std::vector<std::string>> ids_by_title;
    const auto imported = store.live_notes().value();
    for (const auto& note : imported)
        ids_by_title[note.title].push_back(note.id);
    ASSERT_EQ(ids_by_title["a"].size(), 2u);
    {
        Assistant assistant(data.path());
        // Which of the two notes belongs to which folder is not known and does not matter: the
        // bodies are compared as a set at the end.
        assistant.edit(ids_by_title["a"][0], "ajouter", "première");
        assistant.edit(ids_by_title["a"][1], "ajouter", "seconde");
    }
    EXPECT_EQ(import_with_tesmora(data.path(), work / "notes"), counts(0, 0, 3));
    EXPECT_EQ(import_with_tesmora(data.path(), work / "copie"), counts(0, 0, 3));
    std::multiset<std::string> bodies;
    const auto live = store.live_notes().value();
    for (const auto& note : live)
        bodies.insert(note.body);
    // Both edits are there, once each: neither import wrote its folder's "alpha" over its own note
    // or over the other folder's.
    EXPECT_EQ(bodies, (std::multiset<std::string>{"alpha\npremière", "alpha\nseconde", "beta", "beta",
                                                  "gamma", "gamma"}));
    EXPECT_EQ(integrity_of(store), "ok");
}

TEST_F(ReimportCommand, ARenamedFileTakesItsNoteWithItAndTheEditsMadeToIt)
{
    write_file(work / "notes/a.md", "alpha");
    write_file(work / "notes/b.md", "beta");
    write_file(work / "notes/c.md", "gamma");
    ASSERT_EQ(import_with_tesmora(data.path(), work / "notes"), counts(3, 0, 0));
    const Seen before = look_into(data.path());
    {
        Assistant assistant(data.path());
        assistant.edit(before.titled("a").id, "ajouter", "ajouté");
    }
    fs::create_directories(work / "notes/sub");
    fs::rename(work / "notes/a.md", work / "notes/sub/renommé.md");
    fs::rename(work / "notes/b.md", work / "notes/bis.md");
    // The two files with new names update their notes and c.md is skipped; with nothing created,
    // the renamed files were matched with the notes they already had.
    EXPECT_EQ(import_with_tesmora(data.path(), work / "notes"), counts(0, 2, 1));
    EXPECT_EQ(import_with_tesmora(data.path(), work / "notes"), counts(0, 0, 3));

    const Seen after = look_into(data.path());
    ASSERT_EQ(after.notes.size(), 3u);
    const records::Note& renamed = after.titled("renommé");
    // The same id under a new title shows that the note moved with its file, and the body below
    // still has the line the assistant added.
    EXPECT_EQ(renamed.id, before.titled("a").id);
    EXPECT_EQ(renamed.folder, "sub");
    EXPECT_EQ(renamed.body, "alpha\najouté");
    EXPECT_EQ(after.titled("bis").id, before.titled("b").id);
    EXPECT_EQ(after.integrity, "ok");
}

TEST_F(ReimportCommand, AFolderImportedOnASecondDeviceIsTheOneWhoseNotesCameFromTheFirst)
{
    TempDir second;
    write_file(work / "notes/a.md", "alpha");
    write_file(work / "notes/sub/b.md", "beta");
    write_file(work / "notes/c.md", "gamma");
    ASSERT_EQ(import_with_tesmora(data.path(), work / "notes"), counts(3, 0, 0));
    // The second device now has the notes but has not imported any folder itself, which is where
    // this differs from the test of the copied folder.
    send_records(data.path(), second.path());
    // On the second device the assistant edits the notes that came from the first, then the same
    // folder is imported there, from a copy of its own.
    const Seen arrived = look_into(second.path());
    ASSERT_EQ(arrived.notes.size(), 3u);
    {
        Assistant assistant(second.path());
        assistant.edit(arrived.titled("a").id, "corps", "alpha réécrit");
        assistant.edit(arrived.titled("b").id, "ajouter", "ajouté");
    }
    fs::copy(work / "notes", work / "notes-second", fs::copy_options::recursive);
    // No note is created although the folder's path is new to this device: its files are matched
    // with the notes that came from the first, and the assistant's edits stay.
    EXPECT_EQ(import_with_tesmora(second.path(), work / "notes-second"), counts(0, 0, 3));
    // The edits go to the first device, then everything comes back, so that both hold the same
    // records before they are compared.
    send_records(second.path(), data.path());
    send_records(data.path(), second.path());
    EXPECT_EQ(import_with_tesmora(data.path(), work / "notes"), counts(0, 0, 3));

    const std::map<std::string, std::string> expected = {
        {"a", "alpha réécrit"}, {"b", "beta\najouté"}, {"c", "gamma"}};
    for (const fs::path& device : {data.path(), second.path()}) {
        SCOPED_TRACE(device.string());
        const Seen seen = look_into(device);
        EXPECT_EQ(seen.bodies(), expected);
        EXPECT_EQ(seen.integrity, "ok");
    }

    // A file changed on the second device afterwards is merged there with the note's edits.
    write_file(work / "notes-second/sub/b.md", "beta bis");
    EXPECT_EQ(import_with_tesmora(second.path(), work / "notes-second"), counts(0, 1, 2));
    // The file changed the first line and the assistant had added the second, so the merged body
    // has both.
    EXPECT_EQ(look_into(second.path()).titled("b").body, "beta bis\najouté");
}

TEST_F(ReimportCommand, AnExportImportedAgainMergesWithWhatWasEditedSince)
{
    TempDir second;
    write_file(work / "notes/plan.md", "un\ndeux\ntrois");
    ASSERT_EQ(import_with_tesmora(data.path(), work / "notes"), counts(1, 0, 0));
    const std::string exported = "out.zip";
    const auto run_export = [&](const fs::path& from) {
        // The archive is written to the same path each time, so the second export takes the place
        // of the first.
        tesmora::testing::McpChild child(TESMORA_BINARY, from.string(),
                                         {"export", (work / exported).string()});
        child.close_input();
        (void)child.rest_of_output(std::chrono::seconds(60));
        const auto status = child.wait(std::chrono::seconds(60));
        ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    };
    const auto import_export = [&](const fs::path& into) {
        tesmora::testing::McpChild child(TESMORA_BINARY, into.string(),
                                         {"import", (work / exported).string()});
        child.close_input();
        std::string out = child.rest_of_output(std::chrono::seconds(60));
        (void)child.wait(std::chrono::seconds(60));
        return out.substr(out.find(": ") + 2);
    };
    run_export(data.path());
    EXPECT_EQ(import_export(second.path()), "[\"Tesmora\"] — 1 créées, 0 mises à jour, 0 ignorées\n");
    // The same note edited on each side, on other lines, then exported again from the first.
    const std::string id = look_into(second.path()).titled("plan").id;
    {
        Assistant on_second(second.path());
        on_second.edit(id, "corps", "un\ndeux, ici\ntrois");
        Assistant on_first(data.path());
        on_first.edit(id, "ajouter", "quatre");
    }
    run_export(data.path());
    EXPECT_EQ(import_export(second.path()), "[\"Tesmora\"] — 0 créées, 1 mises à jour, 0 ignorées\n");
    EXPECT_EQ(look_into(second.path()).titled("plan").body, "un\ndeux, ici\ntrois\nquatre");
    // The same archive once more has nothing new to bring: the merge is not repeated and "quatre"
    // is not added twice.
    EXPECT_EQ(import_export(second.path()), "[\"Tesmora\"] — 0 créées, 0 mises à jour, 1 ignorées\n");
    EXPECT_EQ(look_into(second.path()).integrity, "ok");
}

} // namespace
} // namespace tesmora::import
