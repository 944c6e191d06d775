// The sub-commands of sync, through the real executable, each over a data directory of its own.
#include "../support/raw_connection.h"
#include "image/picture.h"
#include "mcp/mcp_child.h"
#include "platform/child_process.h"
#include "remember/fake_messages_api.h"
#include "remember/points_request.h"
#include "secrets/digest.h"
#include "secrets/redact.h"
#include "sync/peers.h"
#include "sync/sync_code.h"

#include "../support/env_guard.h"
#include "sync_test_support.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <thread>

namespace tesmora::sync {
namespace {

using namespace std::chrono_literals;
using testing::Device;

// Each test starts the real program as a child process and compares exit code, output and stored
// state. The child finds its data through environment variables set in this process, so the same
// folder is seen from both sides: by the program, and by the test through `device.store` or a
// newly opened store.
class Command : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Points the program at the device's folder instead of the data of whoever runs the tests.
        env.set("TESMORA_DATA", device.dir.path().string());
        // A systemctl of the test's own, so that `mode client` touches nothing of this computer.
        std::filesystem::path systemctl = bin.path() / "systemctl";
        // The stream is a temporary, closed at the end of this statement, so the script is
        // complete before it is made executable and run.
        std::ofstream(systemctl) << "#!/bin/sh\nexit 0\n";
        ::chmod(systemctl.c_str(), 0755);
        env.set("PATH", bin.path().string());
    }
    // Runs the program with a limit of 60 seconds. If it cannot be run, the failure is recorded
    // and an empty outcome returned, so the test goes on to its own checks instead of reading a
    // missing result.
    platform::ChildOutcome run(const std::vector<std::string>& args)
    {
        auto outcome = platform::run_child_process(TESMORA_BINARY, args, 60s);
        EXPECT_TRUE(outcome) << (outcome ? "" : outcome.error().message());
        return outcome ? *outcome : platform::ChildOutcome{};
    }
    // Opens the store anew for each question, so the answer is what the child process left in the
    // database. A key that was not written gives an empty optional.
    std::optional<std::string> meta(const std::string& key)
    {
        auto store = store::Store::open(device.dir.path());
        return store->meta_get(key);
    }

    // Stores `count` notes titled "prefix 0", "prefix 1" and so on, and returns them so that
    // `holds` can later look for the same ids in another store.
    static std::vector<records::Note> write_notes(store::Store& store, const std::string& prefix, int count)
    {
        std::vector<records::Note> notes;
        for (int i = 0; i < count; ++i) {
            notes.push_back(records::Note::create(prefix + " " + std::to_string(i), "", ""));
            EXPECT_TRUE(store.put_note(notes.back()));
        }
        return notes;
    }
    // Counts how many of the notes the store has, by id alone. A count says more than yes or no
    // when a check fails: 20 of 25, for instance, points to a cursor that skipped some.
    static std::size_t holds(store::Store& store, const std::vector<records::Note>& notes)
    {
        std::size_t held = 0;
        for (const records::Note& note : notes)
            held += (*store.get_note(note.id)).has_value() ? 1 : 0;
        return held;
    }
    // A copy of a data folder's database as a backup holds it: nothing writes meanwhile; the
    // write-ahead log holds committed pages too.
    static void copy_database(const std::filesystem::path& from, const std::filesystem::path& to)
    {
        // The shared-memory file beside the log is left out because SQLite rebuilds it on opening.
        // `copy_file` fails on an existing target, so `to` must be a fresh folder.
        for (const char* name : {"tesmora.db", "tesmora.db-wal"}) {
            if (std::filesystem::exists(from / name)) std::filesystem::copy_file(from / name, to / name);
        }
    }

    // Members are destroyed in reverse order: `env` goes first and puts the variables back, and
    // only then are the two folders they pointed to removed.
    Device device;
    testing::TempDir bin;
    tesmora::testing::EnvGuard env;
};

// The output is 24 characters in six groups of four, five dashes between them and a newline: 24 +
// 5 + 1 = 30. The stored form is the first 29, without the newline.
TEST_F(Command, CodeMakesStoresAndPrintsANewCode)
{
    auto first = run({"code"});
    EXPECT_EQ(first.exit_code, 0);
    ASSERT_EQ(first.out.size(), 30u) << first.out;
    EXPECT_EQ(first.out.back(), '\n');
    EXPECT_EQ(meta("sync_code"), first.out.substr(0, 29));
    EXPECT_EQ(first.err, "");

    // Asking again makes a new code and replaces the stored one; it does not print the old code a
    // second time.
    auto second = run({"code"});
    EXPECT_NE(second.out, first.out);
    EXPECT_EQ(meta("sync_code"), second.out.substr(0, 29));
}

// A code typed with spaces and small letters is brought to capitals and dashes before it is
// stored, and the printed line is that stored form.
TEST_F(Command, RejoindreStoresTheNormalisedCode)
{
    auto joined = run({"rejoindre", "0410 6105 0r3g g28a 1c60 t3gf"});
    EXPECT_EQ(joined.exit_code, 0);
    EXPECT_EQ(joined.out, "0410-6105-0R3G-G28A-1C60-T3GF\n");
    EXPECT_EQ(meta("sync_code"), "0410-6105-0R3G-G28A-1C60-T3GF");

    // One call without a code and one with a bad code. Neither may disturb the code joined above,
    // since losing it would cut the device off from its peers.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"rejoindre"}, std::vector<std::string>{"rejoindre", "0410-61U5"}}) {
        auto refused = run(args);
        EXPECT_EQ(refused.exit_code, 1);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(meta("sync_code"), "0410-6105-0R3G-G28A-1C60-T3GF");
    }
    // A missing argument is treated as an empty code, hence the count of 0. The second code is
    // also too short, with 8 characters, yet the message names the letter: the characters are
    // checked before the length.
    EXPECT_EQ(run({"rejoindre"}).err, "tesmora : le code doit avoir 24 caractères (il en a 0)\n");
    EXPECT_EQ(run({"rejoindre", "0410-61U5"}).err, "tesmora : caractère invalide « U »\n");
}

// A refused mode must leave nothing behind: the message goes to the error stream, the normal
// output stays empty, and no mode is stored.
TEST_F(Command, ModeServeurFailsAndOtherModesAreClient)
{
    auto server = run({"mode", "serveur"});
    EXPECT_EQ(server.exit_code, 1);
    EXPECT_EQ(server.out, "");
    EXPECT_EQ(server.err, "tesmora mode : le mode serveur demande Linux / server mode needs Linux\n");
    EXPECT_FALSE(meta("sync_mode"));

    // Without an argument, or with a word in another case, the command only reports the current
    // mode. This runs before the real `client` call, because afterwards the key would exist and
    // could not show that nothing was written.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"mode"}, std::vector<std::string>{"mode", "Client"}}) {
        auto unchanged = run(args);
        EXPECT_EQ(unchanged.exit_code, 0);
        EXPECT_EQ(unchanged.out, "client\n");
        EXPECT_FALSE(meta("sync_mode"));
    }
    // Only the exact word writes the setting, although the printed line is the same as in the
    // calls above.
    auto client = run({"mode", "client"});
    EXPECT_EQ(client.exit_code, 0);
    EXPECT_EQ(client.out, "client\n");
    EXPECT_EQ(meta("sync_mode"), "client");
}

// Without a code and peers there is nothing to run, and that is a failure with a message, not a
// silent success.
TEST_F(Command, SyncRunsOneRoundWithTheStoredPeers)
{
    auto unpaired = run({"sync"});
    EXPECT_EQ(unpaired.exit_code, 1);
    EXPECT_EQ(unpaired.err, "tesmora sync : pas de synchro configurée\n");

    Device peer;
    const SyncCode code = testing::code_from(71);
    ASSERT_TRUE(save_sync_code(peer.store, code));
    ASSERT_TRUE(save_sync_code(device.store, code));
    ASSERT_TRUE(peer.store.put_note(records::Note::create("du pair", "", "")));
    testing::RunningServer served(peer.dir.path());
    // One address that answers and one on port 1, where the test counts on nothing listening, so
    // that a round is partly successful.
    ASSERT_TRUE(save_sync_peers(device.store, {served.address(), "127.0.0.1:1"}));

    auto round = run({"sync"});
    // One peer reached is enough for exit code 0. The other one is still named on the error
    // stream, in a single line, so a partial round is not hidden.
    EXPECT_EQ(round.exit_code, 0);
    EXPECT_EQ(round.out, "1 appareil(s) joint(s) sur 2, 1 changement(s) reçu(s)\n");
    // Only the start is compared, because the rest of the line is the text of the connection
    // error.
    EXPECT_TRUE(round.err.starts_with("tesmora sync : 127.0.0.1:1 : /hello: ")) << round.err;
    EXPECT_EQ(std::count(round.err.begin(), round.err.end(), '\n'), 1) << round.err;
}

// Both devices changed an untitled note at the same instant, its first line holding a password
// that both confirmed: the conflict copy the round makes is titled from the masked text, and
// neither what `tesmora mcp` answers nor what is sent to the model names the password.
TEST_F(Command, AConflictCopyOfAConfirmedPasswordIsTitledMasked)
{
    // Both copies share this first line and differ only in the second. Whichever copy loses the
    // tie, the title made from its first line is therefore the same, and the test need not know
    // the winner.
    const std::string secret = "Zq7vK2pLm9xR";
    const std::string masked_title =
        std::string("Wifi password: ") + secrets::password_mask + " (conflit / conflict)";
    Device peer;
    const SyncCode code = testing::code_from(73);
    ASSERT_TRUE(save_sync_code(peer.store, code));
    ASSERT_TRUE(save_sync_code(device.store, code));
    records::Note here = records::Note::create("", "Wifi password: " + secret + "\nrouteur du salon", "");
    // A confirmed password is recorded by its digest, not its text. The digest is what lets the
    // program recognise the word in the body and mask it.
    here.secrets.yes = {secrets::short_digest(secret)};
    // The same fixed instant on both devices makes the round meet a tie, which is what creates a
    // conflict copy; a newer note would simply replace the older one.
    here.modified = 4'000'000'000'000;
    records::Note there = here;
    there.body = "Wifi password: " + secret + "\nrouteur du bureau";
    ASSERT_TRUE(device.store.put_note(here));
    ASSERT_TRUE(peer.store.put_note(there));
    testing::RunningServer served(peer.dir.path());
    ASSERT_TRUE(served.running());
    ASSERT_TRUE(save_sync_peers(device.store, {served.address()}));
    ASSERT_EQ(run({"sync"}).exit_code, 0);

    auto notes = device.store.live_notes();
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 2u);
    // The original keeps its id on both sides, so of the two live notes the one with another id is
    // the copy.
    const auto copy =
        std::find_if(notes->begin(), notes->end(), [&](const auto& n) { return n.id != here.id; });
    ASSERT_NE(copy, notes->end());
    EXPECT_EQ(copy->title, masked_title);
    // The confirmed digests must go along with the copy, whose body still holds the password.
    EXPECT_EQ(copy->secrets, here.secrets);

    // Writing to a pipe whose reader has ended would otherwise kill the whole test process. With
    // the signal ignored, the write fails with an error that `send` can report.
    std::signal(SIGPIPE, SIG_IGN);
    tesmora::testing::McpChild mcp(TESMORA_BINARY, device.dir.path().string());
    using Json = nlohmann::ordered_json;
    std::string answers;
    // Two ways for a title to get out: listing all notes, and a search for a word that stands in
    // the copy's title suffix.
    for (const char* arguments : {R"({"name":"lister_notes","arguments":{}})",
                                  R"({"name":"chercher_notes","arguments":{"requete":"conflit"}})"}) {
        // Messages are separated by newlines, one JSON object to a line, so the newline is what
        // completes the request.
        ASSERT_TRUE(mcp.send(std::string(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":)") +
                             arguments + "}\n"));
        const auto line = mcp.read_line(std::chrono::seconds(30));
        ASSERT_TRUE(line) << arguments;
        answers += *line;
        // The answer is JSON within JSON: the `text` field of the first content item is itself a
        // serialized list of notes, which is why it is parsed twice.
        std::vector<std::string> titles;
        for (const auto& summary :
             Json::parse(Json::parse(*line)["result"]["content"][0]["text"].get<std::string>()))
            titles.push_back(summary["titre"].get<std::string>());
        EXPECT_NE(std::find(titles.begin(), titles.end(), masked_title), titles.end()) << *line;
    }
    mcp.close_input();
    // Looks through the raw answers rather than the titles alone, so a password in any other field
    // would be found as well.
    EXPECT_EQ(answers.find(secret), std::string::npos) << answers;
    for (store::Store* store : {&device.store, &peer.store}) {
        std::string integrity;
        // SQLite calls this once for each result row. A sound database gives the single row "ok",
        // while problems give other rows, which are appended and make the comparison fail.
        // Returning 0 lets the query go on.
        const auto collect = [](void* out, int, char** values, char**) {
            static_cast<std::string*>(out)->append(values[0] ? values[0] : "NULL");
            return 0;
        };
        ASSERT_EQ(sqlite3_exec(tesmora::testing::raw_connection(*store), "PRAGMA integrity_check", collect,
                               &integrity, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(integrity, "ok");
    }

    // Opening the copy asks the model about it under its title.
    remember_test::FakeMessagesApi api;
    // An empty list of points is enough of a reply, as the test is about what is sent, not what
    // comes back.
    api.reply_text(R"({"points":[]})");
    ASSERT_TRUE(remember::request_remember_points("k", *copy, "2026-03-11 (wednesday)", api.endpoint()));
    ASSERT_EQ(api.requests().size(), 1u);
    const std::string sent = api.requests().front().body;
    EXPECT_EQ(sent.find(secret), std::string::npos) << sent;
    // The message is read through the JSON parser because the quotes around the title are escaped
    // in the raw body, where this text would not be found as written.
    const std::string message = Json::parse(sent)["messages"][0]["content"].get<std::string>();
    EXPECT_NE(message.find("<note title=\"" + masked_title + "\">"), std::string::npos) << message;
}

// Three different ways to fail at the first request: no connection, a server error, and a
// successful reply of the wrong shape. Each must get a reason of its own.
TEST_F(Command, SyncFailsWithEveryReasonWhenNoPeerIsReached)
{
    ASSERT_TRUE(save_sync_code(device.store, testing::code_from(72)));
    testing::FakePeer broken;
    // The body is valid JSON, so the refusal has to come from status 500 and not from the content.
    broken.server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content("{}", "application/json");
    });
    testing::FakePeer nameless;
    // The status stays at 200, so here it is the content that fails: an array parses as JSON but
    // is not the object expected.
    nameless.server().Get(".*", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("[1,2,3]", "application/json");
    });
    ASSERT_TRUE(save_sync_peers(device.store, {"127.0.0.1:1", broken.address(), nameless.address()}));

    auto round = run({"sync"});
    // No peer reached out of three makes the command fail, in contrast to the round where one of
    // two answered. The summary line is printed all the same.
    EXPECT_EQ(round.exit_code, 1);
    EXPECT_EQ(round.out, "0 appareil(s) joint(s) sur 3, 0 changement(s) reçu(s)\n");
    const std::string reasons = round.err;
    EXPECT_TRUE(reasons.starts_with("tesmora sync : 127.0.0.1:1 : /hello: ")) << reasons;
    EXPECT_NE(reasons.find("tesmora sync : " + broken.address() + " : /hello: HTTP 500\n"), std::string::npos)
        << reasons;
    EXPECT_NE(reasons.find("tesmora sync : " + nameless.address() +
                           " : /hello: la réponse n'est pas un objet JSON / reply is not a JSON object\n"),
              std::string::npos)
        << reasons;
    // Three newlines for three peers: one line each, and none left out after the first failure.
    EXPECT_EQ(std::count(reasons.begin(), reasons.end(), '\n'), 3) << reasons;
}

// The peer's notes are written as an import writes them, each with its picture in one
// transaction, while this device runs `tesmora sync` rounds against it: every note arrives.
TEST_F(Command, SyncRoundsDuringWritesOfNotesWithTheirImagesMissNoNote)
{
    // A round that runs while the peer commits is where a page could take an image and miss its
    // note. Eight rounds against a steady writer give that overlap many chances to occur.
    Device peer;
    const SyncCode code = testing::code_from(73);
    ASSERT_TRUE(save_sync_code(peer.store, code));
    ASSERT_TRUE(save_sync_code(device.store, code));
    testing::RunningServer served(peer.dir.path());
    ASSERT_TRUE(served.running());
    ASSERT_TRUE(save_sync_peers(device.store, {served.address()}));

    // The writer goes on until the rounds are done, at most 2,000 notes.
    const std::string picture = testing::png_picture(4, 4, Qt::blue);
    // The flags are shared while both threads run, so they are atomic. `notes` is a plain number
    // because only the writer changes it, and the test reads it after `join`.
    std::atomic<bool> stop{false};
    std::atomic<bool> failed{false};
    std::size_t notes = 0;
    // The thread opens its own store on the peer's folder, so its commits come from another
    // connection than the server's. It reports trouble through `failed`, which the test checks
    // once the thread has ended.
    std::thread writer([&] {
        auto store = store::Store::open(peer.dir.path());
        if (!store) {
            failed = true;
            return;
        }
        for (; notes < 2000 && !stop.load() && !failed.load(); ++notes) {
            records::Note note = records::Note::create("importée " + std::to_string(notes), "", "");
            // Note and picture are committed as one step, so no reader can see the note without
            // its image or the reverse.
            auto done = store->write_transaction([&]() -> Result<void> {
                if (auto put = store->put_note(note); !put) return put;
                auto image = store->add_image(note.id, picture, image::picture_as_png);
                if (!image) return fail(image.error());
                return {};
            });
            if (!done) failed = true;
        }
    });
    constexpr int rounds = 8;
    // EXPECT, not ASSERT, while the writer runs: leaving the test here would destroy a thread that
    // was not joined, which ends the whole program.
    for (int round = 0; round < rounds; ++round)
        EXPECT_EQ(run({"sync"}).exit_code, 0);
    // The stop has to come before the join; otherwise the join would wait until the writer reaches
    // its 2,000 notes.
    stop = true;
    writer.join();
    ASSERT_FALSE(failed.load());
    // One more round with the writer at rest fetches whatever was committed after the last one. A
    // note still missing after it was passed over by the cursor, not merely late.
    EXPECT_EQ(run({"sync"}).exit_code, 0);

    auto sent = peer.store.live_notes();
    auto received = device.store.live_notes();
    ASSERT_TRUE(sent && received);
    // Makes sure the peer really holds as many notes as the writer counted, so that the comparison
    // starts from a full list.
    ASSERT_EQ(sent->size(), notes);
    std::set<std::string> ids;
    for (const records::Note& note : *received)
        ids.insert(note.id);
    // Compared by id and counted, so a failure says how many notes were lost out of how many
    // written.
    std::size_t missing = 0;
    for (const records::Note& note : *sent)
        missing += ids.contains(note.id) ? 0 : 1;
    EXPECT_EQ(missing, 0u) << "of " << notes << " notes written during " << rounds << " rounds";
    // Each note was written with exactly one picture, so the two counts must agree. This catches
    // an image left behind although its note arrived.
    EXPECT_EQ(device.store.live_images()->size(), notes);
}

// The peer's data folder is put back from a copy taken earlier: its revisions went back below
// this device's cursors. A round notices and both directions flow again: the peer's new notes
// come here, and what it lost goes back to it.
TEST_F(Command, SyncStartsAgainWithAPeerRestoredFromABackup)
{
    // Taking one revision for each note, the peer stands at 5 when copied, then at 35 after 25
    // notes of its own and 5 pushed from here. Restored and given 10 new notes it stands at 15,
    // below the cursor this device remembers; asking only for changes above that cursor would
    // bring nothing.
    const SyncCode code = testing::code_from(74);
    ASSERT_TRUE(save_sync_code(device.store, code));

    testing::TempDir backup;
    std::vector<records::Note> lost;
    std::vector<records::Note> lost_here;
    {
        // The block ends the first life of the peer: at its close the server stops and the folder
        // is removed. `backup` is declared outside it and lives on.
        Device peer;
        ASSERT_TRUE(save_sync_code(peer.store, code));
        write_notes(peer.store, "avant la copie", 5);
        testing::RunningServer served(peer.dir.path());
        ASSERT_TRUE(save_sync_peers(device.store, {served.address()}));
        EXPECT_EQ(run({"sync"}).exit_code, 0);
        // Taken after the first round, so the copy holds the peer's state from a time when this
        // device already knew it.
        copy_database(peer.dir.path(), backup.path());
        lost = write_notes(peer.store, "perdue", 25);
        lost_here = write_notes(device.store, "poussée puis perdue", 5);
        EXPECT_EQ(run({"sync"}).exit_code, 0);
        // Both directions must have worked before the restore. If a note had not been exchanged by
        // now, its return later would prove nothing.
        ASSERT_EQ(holds(device.store, lost), lost.size());
        ASSERT_EQ(holds(peer.store, lost_here), lost_here.size());
    }

    // The same device, back as it was at the copy.
    auto restored = store::Store::open(backup.path());
    ASSERT_TRUE(restored);
    // Confirms that the copy is older than the lost notes, so finding them there later can only be
    // the work of the round.
    ASSERT_EQ(holds(*restored, lost), 0u);
    std::vector<records::Note> new_there = write_notes(*restored, "nouvelle là-bas", 10);
    std::vector<records::Note> new_here = write_notes(device.store, "nouvelle ici", 10);
    testing::RunningServer served(backup.path());
    ASSERT_TRUE(save_sync_peers(device.store, {served.address()}));
    auto round = run({"sync"});
    EXPECT_EQ(round.exit_code, 0) << round.err;

    // Four groups, two in each role: the new notes of either side must cross over, and both sets
    // the peer lost must come back, those it wrote itself and those pushed to it from here.
    EXPECT_EQ(holds(device.store, new_there), new_there.size());
    EXPECT_EQ(holds(*restored, new_here), new_here.size());
    EXPECT_EQ(holds(*restored, lost), lost.size());
    EXPECT_EQ(holds(*restored, lost_here), lost_here.size());

    // Then rounds go on from where this one stopped: nothing comes twice.
    auto again = run({"sync"});
    EXPECT_EQ(again.exit_code, 0);
    // Only the end of the line is compared: what matters is that starting over was a single event
    // and the cursors hold again.
    EXPECT_TRUE(again.out.ends_with(", 0 changement(s) reçu(s)\n")) << again.out;
}

// The peer's folder is put back from a copy, and it then writes more notes than it lost: its
// revisions pass this device's cursor again, so its highest revision tells nothing. The record
// at the cursor is another one now, and the round starts again in both directions: every new note
// of the peer comes here, what it lost and what this device wrote go back to it.
TEST_F(Command, SyncStartsAgainWithAPeerRestoredThatThenWroteMoreThanItLost)
{
    // With one revision for each note, the cursor stands at 30 after 5 and 25 notes. The restored
    // peer goes from 5 to 45 with its 40 new ones, so it looks merely ahead. Going on from 30
    // would bring the last 15 and miss the 25 new notes whose revisions 6 to 30 were used before.
    const SyncCode code = testing::code_from(75);
    ASSERT_TRUE(save_sync_code(device.store, code));

    testing::TempDir backup;
    std::vector<records::Note> lost;
    {
        Device peer;
        ASSERT_TRUE(save_sync_code(peer.store, code));
        write_notes(peer.store, "avant la copie", 5);
        testing::RunningServer served(peer.dir.path());
        ASSERT_TRUE(save_sync_peers(device.store, {served.address()}));
        EXPECT_EQ(run({"sync"}).exit_code, 0);
        copy_database(peer.dir.path(), backup.path());
        lost = write_notes(peer.store, "perdue", 25);
        EXPECT_EQ(run({"sync"}).exit_code, 0);
        // Shows that the cursor really moved over the lost notes, which is the condition the rest
        // of the test needs.
        ASSERT_EQ(holds(device.store, lost), lost.size());
    }

    auto restored = store::Store::open(backup.path());
    ASSERT_TRUE(restored);
    // Forty is chosen against the 25 lost: with fewer than that the peer would stay below the
    // cursor, which is the case of the test before this one.
    const std::vector<records::Note> new_there = write_notes(*restored, "nouvelle là-bas", 40);
    const std::vector<records::Note> new_here = write_notes(device.store, "nouvelle ici", 3);
    testing::RunningServer served(backup.path());
    ASSERT_TRUE(save_sync_peers(device.store, {served.address()}));
    auto round = run({"sync"});
    EXPECT_EQ(round.exit_code, 0) << round.err;

    // All 40 are required, not just those above the old cursor. The next two lines check the other
    // direction: the lost notes and the ones written here reach the restored store.
    EXPECT_EQ(holds(device.store, new_there), new_there.size());
    EXPECT_EQ(holds(*restored, lost), lost.size());
    EXPECT_EQ(holds(*restored, new_here), new_here.size());
    // Both databases are checked as a whole, the restored one in particular because it started
    // from copied files and then took writes from the test and the server.
    for (store::Store* store : {&device.store, &*restored}) {
        std::string integrity;
        const auto collect = [](void* out, int, char** values, char**) {
            static_cast<std::string*>(out)->append(values[0] ? values[0] : "NULL");
            return 0;
        };
        ASSERT_EQ(sqlite3_exec(tesmora::testing::raw_connection(*store), "PRAGMA integrity_check", collect,
                               &integrity, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(integrity, "ok");
    }

    // Then rounds go on from where this one stopped: nothing comes twice.
    auto again = run({"sync"});
    EXPECT_EQ(again.exit_code, 0);
    EXPECT_TRUE(again.out.ends_with(", 0 changement(s) reçu(s)\n")) << again.out;
}

} // namespace
} // namespace tesmora::sync
