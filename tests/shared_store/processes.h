#pragma once
// The processes of the multi-process tests: `tesmora` sub-commands as children, an MCP session
// with one, a fresh process that reads a whole store back, and a watch that sees the
// write-ahead log of a store being deleted.

#include "mcp/json.h"
#include "mcp/mcp_child.h"

#include "../support/temp_dir.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tesmora::testing {

using mcp::Json;
namespace fs = std::filesystem;

// What the test binary itself is, for the children that run one of its child-only tests.
inline std::string this_test_binary()
{
    return fs::read_symlink("/proc/self/exe").string();
}

inline int exit_code(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -100 - WTERMSIG(status);
}

// The outcome of a child run to its end.
struct Finished
{
    int code = -1000; // exit status, -100 - signal when a signal ended it, -1000 when it hung
    std::string out, err;
};

// Runs `tesmora args...` over `data_dir` with nothing on its input and waits for it.
inline Finished run_tesmora(const fs::path& data_dir, const std::vector<std::string>& args,
                            std::chrono::seconds timeout = std::chrono::seconds(120))
{
    McpChild child(TESMORA_BINARY, data_dir.string(), args);
    child.close_input();
    Finished done;
    done.out = child.rest_of_output(timeout);
    done.err = child.error_output(timeout);
    if (auto status = child.wait(timeout)) done.code = exit_code(*status);
    return done;
}

// One `tesmora mcp` and the tool calls made to it, one at a time.
class McpSession
{
public:
    explicit McpSession(const fs::path& data_dir) : child_(TESMORA_BINARY, data_dir.string()) {}

    // The tool's result parsed from its text, or none when it answered an error (kept in
    // last_error()) or did not answer.
    std::optional<Json> call(const std::string& tool, const Json& arguments)
    {
        if (!child_.send(request(tool, arguments))) return none("not sent");
        return reply();
    }

    // The calls sent all at once, as a client that does not wait for each answer does, and their
    // results in the same order: the server then works through them without a pause.
    std::vector<std::optional<Json>> call_all(const std::vector<std::pair<std::string, Json>>& calls)
    {
        std::string requests;
        for (const auto& [tool, arguments] : calls)
            requests += request(tool, arguments);
        std::vector<std::optional<Json>> results;
        const bool sent = child_.send(requests);
        for (std::size_t i = 0; i < calls.size(); ++i)
            results.push_back(sent ? reply() : none("not sent"));
        return results;
    }

    // Closes its input and waits for it to end: its exit code.
    int finish()
    {
        child_.close_input();
        auto status = child_.wait(std::chrono::seconds(60));
        return status ? exit_code(*status) : -1000;
    }

    const std::string& last_error() const { return last_error_; }
    McpChild& child() { return child_; }

private:
    std::string request(const std::string& tool, const Json& arguments)
    {
        Json request = {{"jsonrpc", "2.0"},
                        {"id", ++id_},
                        {"method", "tools/call"},
                        {"params", {{"name", tool}, {"arguments", arguments}}}};
        return mcp::compact_json(request) + "\n";
    }

    std::optional<Json> reply()
    {
        auto line = child_.read_line(std::chrono::seconds(60));
        if (!line) return none("no reply");
        Json reply = Json::parse(*line, nullptr, false);
        if (reply.is_discarded() || !reply.contains("result")) return none("bad reply " + *line);
        const Json& result = reply["result"];
        const std::string text = result["content"][0]["text"].get<std::string>();
        if (result.value("isError", false)) return none(text);
        return Json::parse(text);
    }

    std::optional<Json> none(std::string why)
    {
        last_error_ = std::move(why);
        return std::nullopt;
    }

    McpChild child_;
    int id_ = 0;
    std::string last_error_;
};

// A note as a fresh process reads it from the store.
struct ReadNote
{
    std::string title, body;
    bool deleted = false;
};

struct ReadStore
{
    bool read = false;                     // the reader ran to its end
    std::string integrity;                 // what `pragma integrity_check` answered
    std::map<std::string, ReadNote> notes; // by id, trashed ones too
    std::string output;                    // everything the reader printed, for failure messages

    // The notes whose title is exactly this.
    std::vector<ReadNote> titled(const std::string& title) const
    {
        std::vector<ReadNote> found;
        for (const auto& [id, note] : notes) {
            if (note.title == title) found.push_back(note);
        }
        return found;
    }
};

// The prefix of the lines the reader child prints.
inline constexpr const char* read_line_prefix = "store-read ";

// Reads the whole store of `data_dir` in a process of its own (this binary, running only its
// reader test), as any other program opening the store would see it.
inline ReadStore read_store_in_fresh_process(const fs::path& data_dir)
{
    McpChild child(this_test_binary(), data_dir.string(), {"--gtest_filter=StoreReaderChild.PrintsTheStore"},
                   {"TESMORA_READ_STORE=1"});
    child.close_input();
    ReadStore store;
    store.output = child.rest_of_output(std::chrono::seconds(120));
    (void)child.error_output(std::chrono::seconds(5));
    auto status = child.wait(std::chrono::seconds(60));
    std::istringstream lines(store.output);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(read_line_prefix)) continue;
        Json entry = Json::parse(line.substr(std::string_view(read_line_prefix).size()), nullptr, false);
        if (entry.is_discarded()) continue;
        if (entry.contains("integrity")) {
            store.integrity = entry["integrity"].get<std::string>();
            store.read = status && exit_code(*status) == 0;
        } else {
            store.notes[entry["id"].get<std::string>()] =
                ReadNote{entry["title"].get<std::string>(), entry["body"].get<std::string>(),
                         entry["deleted"].get<bool>()};
        }
    }
    return store;
}

// Sees every removal or renaming away of the store's write-ahead log in `data_dir`, from its
// creation on: the log a running process writes into must outlive that process's connection.
class WalWatch
{
public:
    explicit WalWatch(const fs::path& data_dir)
    {
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (fd_ >= 0) ::inotify_add_watch(fd_, data_dir.c_str(), IN_DELETE | IN_MOVED_FROM);
    }
    WalWatch(const WalWatch&) = delete;
    WalWatch& operator=(const WalWatch&) = delete;
    ~WalWatch()
    {
        if (fd_ >= 0) ::close(fd_);
    }

    bool watching() const { return fd_ >= 0; }

    // How many times the log went away since the watch began.
    int removals()
    {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0) return removals_;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && std::string_view(event->name) == "tesmora.db-wal") ++removals_;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
    }

private:
    int fd_ = -1;
    int removals_ = 0;
};

} // namespace tesmora::testing
