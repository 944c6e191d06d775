// The real `tesmora mcp` given the longest lines it takes: its peak resident memory stays within a
// small multiple of the line, the largest note is stored, a larger one and a longer line are refused
// and the server goes on.
#include "mcp/json.h"
#include "mcp/line_reader.h"
#include "records/note_limits.h"
#include "store/store.h"

#include "../support/temp_dir.h"
#include "mcp_child.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using tesmora::mcp::Json;
using tesmora::mcp::max_line_bytes;
using tesmora::records::max_note_bytes;
using tesmora::testing::McpChild;

namespace {

// The peak resident size of a running process, in bytes (VmHWM of /proc/PID/status).
std::size_t peak_resident_bytes(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::stoul(line.substr(6)) * 1024;
    }
    return 0;
}

// A creer_note request for the body, its text written the way a client that escapes everything
// beyond ASCII writes it, padded with white space to exactly `bytes` bytes.
std::string request_line(const std::string& body, std::size_t bytes)
{
    Json arguments = Json::object();
    arguments["titre"] = "Grande";
    arguments["corps"] = body;
    Json request = {{"jsonrpc", "2.0"},
                    {"id", 1},
                    {"method", "tools/call"},
                    {"params", {{"name", "creer_note"}, {"arguments", std::move(arguments)}}}};
    std::string line = request.dump(-1, ' ', true);
    EXPECT_LE(line.size(), bytes);
    if (line.size() < bytes) line.insert(line.size() - 1, bytes - line.size(), ' ');
    return line + "\n";
}

// French text of every kind of character the index cuts, up to `bytes` bytes.
std::string text_of(std::size_t bytes)
{
    const std::string words[] = {"Réunion", "à", "l'école", "été",    "élève",      "n°",    "42",      "«",
                                 "tâche",   "»", "café",    "\u2022", "\U0001F600", "- [ ]", "#santé\n"};
    std::string text;
    for (std::size_t i = 0;; ++i) {
        const std::string& word = words[i % std::size(words)];
        if (text.size() + word.size() + 1 > bytes) break;
        text += word;
        text += ' ';
    }
    return text;
}

class MemoryProcess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::signal(SIGPIPE, SIG_IGN);
        ASSERT_FALSE(dir.empty());
    }

    // The sanitizer's own keeping of freed memory is no memory of the server's.
    static std::vector<std::string> environment()
    {
        const char* given = std::getenv("ASAN_OPTIONS");
        const std::string options = given != nullptr && *given != '\0' ? std::string(given) + ":" : "";
        return {"ASAN_OPTIONS=" + options + "quarantine_size_mb=0"};
    }

    tesmora::testing::TempDir temp;
    fs::path dir = temp.path();
};

TEST_F(MemoryProcess, ALineAtTheBoundCostsLessThanFourTimesItsSize)
{
    McpChild child(TESMORA_BINARY, dir.string(), {"mcp"}, environment());
    ASSERT_TRUE(child.running());
    // The sanitizers' build keeps a shadow of every byte and a red zone around every block: the
    // bound is four lines in an ordinary build, a line more under them.
#if defined(__SANITIZE_ADDRESS__)
    const std::size_t limit = 5 * max_line_bytes;
#else
    const std::size_t limit = 4 * max_line_bytes;
#endif

    // The largest note there may be, at the bound of the line.
    const std::string body = text_of(max_note_bytes - 6);
    ASSERT_TRUE(child.send(request_line(body, max_line_bytes)));
    auto reply = child.read_line(std::chrono::minutes(5));
    ASSERT_TRUE(reply) << child.error_output(std::chrono::milliseconds(100));
    const Json stored = Json::parse(*reply)["result"];
    ASSERT_FALSE(stored.contains("isError")) << reply->substr(0, 300);
    EXPECT_LT(peak_resident_bytes(child.pid()), limit);

    // A note one byte too large, and a line one byte too long, are refused at the same cost.
    ASSERT_TRUE(child.send(request_line(std::string(max_note_bytes - 5, 'a'), max_line_bytes)));
    reply = child.read_line(std::chrono::minutes(5));
    ASSERT_TRUE(reply);
    EXPECT_EQ(Json::parse(*reply)["result"]["content"][0]["text"],
              "Erreur : " + tesmora::records::note_too_large_message(max_note_bytes + 1));
    ASSERT_TRUE(child.send(request_line(body, max_line_bytes + 1) + R"({"id":2,"method":"ping"})"
                                                                    "\n"));
    EXPECT_EQ(child.read_line(std::chrono::minutes(5)),
              R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})");
    EXPECT_EQ(child.read_line(std::chrono::minutes(1)), R"({"jsonrpc":"2.0","id":2,"result":{}})");
    const std::size_t peak = peak_resident_bytes(child.pid());
    EXPECT_LT(peak, limit) << peak / (1 << 20) << " MiB";
    std::printf("peak resident size: %zu MiB for lines of %zu MiB\n", peak >> 20, max_line_bytes >> 20);

    child.close_input();
    ASSERT_TRUE(child.wait(std::chrono::minutes(1)));
    auto store = tesmora::store::Store::open(dir);
    ASSERT_TRUE(store);
    auto notes = store->live_notes();
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 1u);
    EXPECT_EQ(notes->front().body, body);
}

} // namespace
