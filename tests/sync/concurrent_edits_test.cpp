// Notes changed on several devices between rounds, through the real executable: `tesmora mcp`
// assistants write, `tesmora sync` rounds carry the changes between data folders whose servers
// answer on loopback ports. What every assistant was told it wrote ends up in a note on every
// device, and every device ends with the same notes.
#include "mcp/mcp_child.h"
#include "sync/note_merge.h"
#include "sync/peers.h"
#include "sync/sync_code.h"

#include "../support/raw_connection.h"
#include "../support/test_seed.h"
#include "sync_test_support.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <map>
#include <memory>
#include <random>
#include <set>

namespace tesmora::sync {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

// A device: its data folder, its store, and its sync server on a loopback port.
struct Place
{
    testing::Device device;
    std::unique_ptr<testing::RunningServer> server;

    store::Store& store() { return device.store; }
    const fs::path& dir() const { return device.dir.path(); }
};

// `tesmora mcp` over a device's folder; each call waits for its answer.
class Assistant
{
public:
    explicit Assistant(const fs::path& dir) : child_(TESMORA_BINARY, dir.string()) {}

    std::optional<Json> call(const std::string& tool, const Json& arguments)
    {
        Json request = {{"jsonrpc", "2.0"},
                        {"id", ++id_},
                        {"method", "tools/call"},
                        {"params", {{"name", tool}, {"arguments", arguments}}}};
        if (!child_.send(request.dump() + "\n")) return std::nullopt;
        auto line = child_.read_line(60s);
        if (!line) return std::nullopt;
        Json reply = Json::parse(*line, nullptr, false);
        if (reply.is_discarded() || !reply.contains("result") || reply["result"].value("isError", false))
            return std::nullopt;
        return Json::parse(reply["result"]["content"][0]["text"].get<std::string>(), nullptr, false);
    }

    int finish()
    {
        child_.close_input();
        auto status = child_.wait(60s);
        return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
    }

private:
    tesmora::testing::McpChild child_;
    int id_ = 0;
};

struct Round
{
    int code = -1;
    std::size_t received = 0;
    std::string out, err;
};

// One `tesmora sync` over the folder: its exit code and the changes it says it received.
Round sync_round(const fs::path& dir)
{
    tesmora::testing::McpChild child(TESMORA_BINARY, dir.string(), {"sync"});
    child.close_input();
    Round round;
    round.out = child.rest_of_output(120s);
    round.err = child.error_output(10s);
    if (auto status = child.wait(60s); status && WIFEXITED(*status)) round.code = WEXITSTATUS(*status);
    const auto comma = round.out.find(", ");
    if (comma != std::string::npos) round.received = std::stoul(round.out.substr(comma + 2));
    return round;
}

std::string integrity(store::Store& store)
{
    std::string answer;
    const auto collect = [](void* out, int, char** values, char**) {
        static_cast<std::string*>(out)->append(values[0] ? values[0] : "NULL");
        return 0;
    };
    sqlite3_exec(tesmora::testing::raw_connection(store), "PRAGMA integrity_check", collect, &answer,
                 nullptr);
    return answer;
}

// Every note a device holds, trashed ones included, by id: title, body and trash flag.
std::map<std::string, std::tuple<std::string, std::string, bool>> notes_of(store::Store& store)
{
    std::map<std::string, std::tuple<std::string, std::string, bool>> notes;
    for (bool trashed : {false, true}) {
        auto listed = trashed ? store.trashed_notes() : store.live_notes();
        EXPECT_TRUE(listed);
        for (const records::Note& note : *listed)
            notes[note.id] = {note.title, note.body, note.deleted};
    }
    return notes;
}

std::size_t conflict_copies(store::Store& store)
{
    std::size_t copies = 0;
    for (const auto& [id, note] : notes_of(store))
        copies += std::get<0>(note).ends_with(conflict_copy_suffix) ? 1 : 0;
    return copies;
}

class ConcurrentEdits : public ::testing::Test
{
protected:
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

    // `count` devices with one sync code, each knowing every other's address.
    void make_devices(std::size_t count, uint8_t code_seed)
    {
        const SyncCode code = testing::code_from(code_seed);
        for (std::size_t i = 0; i < count; ++i) {
            places.push_back(std::make_unique<Place>());
            ASSERT_TRUE(save_sync_code(places.back()->store(), code));
            places.back()->server = std::make_unique<testing::RunningServer>(places.back()->dir());
            ASSERT_TRUE(places.back()->server->running());
        }
        for (std::size_t i = 0; i < count; ++i) {
            std::vector<std::string> others;
            for (std::size_t j = 0; j < count; ++j) {
                if (j != i) others.push_back(places[j]->server->address());
            }
            ASSERT_TRUE(save_sync_peers(places[i]->store(), others));
        }
    }

    Round round_on(std::size_t i)
    {
        Round round = sync_round(places[i]->dir());
        EXPECT_EQ(round.code, 0) << round.out << round.err;
        return round;
    }

    // Rounds on every device in turn until a whole pass receives nothing: how many passes.
    std::size_t rounds_until_quiet(std::size_t at_most = 12)
    {
        for (std::size_t pass = 1; pass <= at_most; ++pass) {
            std::size_t received = 0;
            for (std::size_t i = 0; i < places.size(); ++i)
                received += round_on(i).received;
            if (received == 0) return pass;
        }
        ADD_FAILURE() << "still receiving after " << at_most << " passes";
        return at_most;
    }

    // Every device holds the same notes, and its store is sound.
    void expect_same_everywhere()
    {
        const auto first = notes_of(places[0]->store());
        for (std::size_t i = 0; i < places.size(); ++i) {
            EXPECT_EQ(integrity(places[i]->store()), "ok") << "device " << i;
            if (i > 0) {
                EXPECT_EQ(notes_of(places[i]->store()), first) << "device " << i << " differs";
            }
        }
    }

    std::string body_on(std::size_t i, const std::string& id)
    {
        auto note = places[i]->store().get_note(id);
        EXPECT_TRUE(note && *note);
        return note && *note ? (*note)->body : std::string();
    }

    std::vector<std::unique_ptr<Place>> places;
};

// A note both devices hold, then each edits another line of it before the next round.
TEST_F(ConcurrentEdits, EditsOfTwoLinesOnTwoDevicesBothStay)
{
    make_devices(2, 81);
    records::Note note = records::Note::create("courses", "lait\npain\nbeurre", "");
    ASSERT_TRUE(places[0]->store().put_note(note));
    rounds_until_quiet();

    Assistant first(places[0]->dir());
    Assistant second(places[1]->dir());
    ASSERT_TRUE(first.call("modifier_note", {{"id", note.id}, {"corps", "lait entier\npain\nbeurre"}}));
    ASSERT_TRUE(second.call("modifier_note", {{"id", note.id}, {"corps", "lait\npain\nbeurre doux"}}));
    EXPECT_EQ(first.finish(), 0);
    EXPECT_EQ(second.finish(), 0);
    rounds_until_quiet();

    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(body_on(i, note.id), "lait entier\npain\nbeurre doux") << "device " << i;
    EXPECT_EQ(conflict_copies(places[0]->store()), 0u);
    expect_same_everywhere();
}

// Three assistants append a line each to one note, on three devices, between two rounds.
TEST_F(ConcurrentEdits, AppendsOnThreeDevicesAllStay)
{
    make_devices(3, 82);
    records::Note note = records::Note::create("journal", "début", "");
    ASSERT_TRUE(places[0]->store().put_note(note));
    rounds_until_quiet();

    for (std::size_t i = 0; i < 3; ++i) {
        Assistant assistant(places[i]->dir());
        ASSERT_TRUE(
            assistant.call("modifier_note", {{"id", note.id}, {"ajouter", "ligne " + std::to_string(i)}}));
        EXPECT_EQ(assistant.finish(), 0);
    }
    rounds_until_quiet();

    const std::string body = body_on(0, note.id);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NE(body.find("ligne " + std::to_string(i)), std::string::npos) << body;
    EXPECT_TRUE(body.starts_with("début\n")) << body;
    EXPECT_EQ(conflict_copies(places[0]->store()), 0u);
    expect_same_everywhere();
}

// Edited on one device, then moved to the trash on the other before that one saw the edit.
TEST_F(ConcurrentEdits, ATrashOverAnUnseenEditKeepsTheEditedText)
{
    make_devices(2, 83);
    records::Note note = records::Note::create("idées", "une", "");
    ASSERT_TRUE(places[0]->store().put_note(note));
    rounds_until_quiet();

    Assistant editor(places[1]->dir());
    ASSERT_TRUE(editor.call("modifier_note", {{"id", note.id}, {"ajouter", "deux"}}));
    EXPECT_EQ(editor.finish(), 0);
    Assistant trasher(places[0]->dir());
    ASSERT_TRUE(trasher.call("supprimer_note", {{"id", note.id}}));
    EXPECT_EQ(trasher.finish(), 0);
    rounds_until_quiet();

    for (std::size_t i = 0; i < 2; ++i) {
        auto stored = places[i]->store().get_note(note.id);
        ASSERT_TRUE(stored && *stored);
        EXPECT_TRUE((*stored)->deleted) << "device " << i;
        EXPECT_EQ((*stored)->body, "une\ndeux") << "device " << i;
    }
    expect_same_everywhere();
}

// Five devices, each with its assistant, write into the same two notes at once while rounds run:
// appends to a journal, and each device ticks and unticks its own task line of a shared list.
TEST_F(ConcurrentEdits, FiveDevicesWritingTheSameNotesEndWithEveryAcknowledgedLine)
{
    constexpr std::size_t devices = 5;
    make_devices(devices, 84);
    records::Note journal = records::Note::create("journal", "début", "");
    std::string tasks_body;
    for (std::size_t i = 0; i < devices; ++i)
        tasks_body += (i ? "\n" : "") + std::string("- [ ] appareil ") + std::to_string(i);
    records::Note tasks = records::Note::create("tâches", tasks_body, "");
    ASSERT_TRUE(places[0]->store().put_note(journal));
    ASSERT_TRUE(places[0]->store().put_note(tasks));
    rounds_until_quiet();

    const unsigned seed = tesmora::testing::test_seed();
    std::mt19937 random(seed);
    std::vector<std::vector<std::string>> appended(devices);
    std::vector<bool> ticked(devices, false);
    std::vector<std::unique_ptr<Assistant>> assistants;
    for (std::size_t i = 0; i < devices; ++i)
        assistants.push_back(std::make_unique<Assistant>(places[i]->dir()));

    // Writing and rounds interleaved: each step, every assistant writes once and one device,
    // chosen at random, runs a round while the others' writes are already in their stores.
    std::size_t acknowledged = 0;
    constexpr std::size_t steps = 6;
    for (std::size_t step = 0; step < steps; ++step) {
        for (std::size_t i = 0; i < devices; ++i) {
            const std::string line = "appareil " + std::to_string(i) + " écrit " + std::to_string(step);
            if (assistants[i]->call("modifier_note", {{"id", journal.id}, {"ajouter", line}})) {
                appended[i].push_back(line);
                ++acknowledged;
            } else {
                ADD_FAILURE() << line << " not acknowledged";
            }
            if (random() % 2 == 0) {
                const bool tick = !ticked[i];
                if (assistants[i]->call("cocher_tache",
                                        {{"note_id", tasks.id}, {"ligne", i}, {"faite", tick}})) {
                    ticked[i] = tick;
                    ++acknowledged;
                } else {
                    ADD_FAILURE() << "tick " << i << " not acknowledged";
                }
            }
        }
        round_on(random() % devices);
    }
    for (auto& assistant : assistants)
        EXPECT_EQ(assistant->finish(), 0);
    const std::size_t passes = rounds_until_quiet();

    std::size_t lost = 0;
    for (std::size_t d = 0; d < devices; ++d) {
        const auto notes = notes_of(places[d]->store());
        std::string everything;
        for (const auto& [id, note] : notes)
            everything += "\n" + std::get<1>(note) + "\n";
        for (std::size_t i = 0; i < devices; ++i) {
            for (const std::string& line : appended[i]) {
                if (everything.find("\n" + line + "\n") == std::string::npos) {
                    ++lost;
                    ADD_FAILURE() << "device " << d << " lacks " << line;
                }
            }
        }
        // The task line as the last acknowledged tick of each device left it, in the list or in
        // one of its conflict copies.
        for (std::size_t i = 0; i < devices; ++i) {
            const std::string line =
                std::string(ticked[i] ? "- [x] appareil " : "- [ ] appareil ") + std::to_string(i);
            EXPECT_NE(everything.find("\n" + line + "\n"), std::string::npos)
                << "device " << d << ": " << line;
        }
    }
    expect_same_everywhere();
    std::cout << "seed " << seed << ": " << acknowledged << " writes acknowledged, " << lost << " lost, "
              << devices << " devices, " << conflict_copies(places[0]->store()) << " conflict copies, "
              << passes << " passes to quiet\n";
}

} // namespace
} // namespace tesmora::sync
