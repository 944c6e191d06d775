// The MCP server over a whole store (the size and kind from --notes=N --store=synthetic|enex, or
// from TESMORA_BENCH_NOTES and TESMORA_BENCH_STORE; 10,000 synthetic notes by default), measured as
// a client meets it: a running `tesmora mcp` child, each tools/call timed from the request line
// written to the reply line read.
// - chercher_notes of a rare word, of a common word and of two letters (target: under 50 ms), and
//   of the common word with a limit of 1,000 called again and again (target: under 10 ms);
// - chercher_notes with a limit of 1,000 of a common word the warm server has not searched lately,
//   the calls going round more common words than it remembers searches (target: under 10 ms);
// - lister_notes with a limit of 50, and with a hashtag filter (target: under 10 ms);
// - statistiques;
// - initialize answered by a freshly started `tesmora mcp`, from the spawn to the reply line
//   (target: under 50 ms), the median of many starts;
// - the first chercher_notes of a freshly started server, after initialize and tools/list as a
//   client sends them, of a common word with 1,000 hits at most (target: under 50 ms), beside the
//   same call once the server has answered it before;
// - beside it, `tesmora --version` from the spawn to the line it prints: the same launcher and libraries
//   without the store, so that the share of the start that is loading shows.
// Run: bench_mcp [--notes=N] [--store=synthetic|enex]; the figures are printed at the end.

#include "support/scale.h"

#include "../tests/mcp/mcp_child.h"
#include "mcp/search_cache.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using tesmora::bench::BenchData;
using tesmora::bench::ms_since;
using tesmora::bench::Samples;
using tesmora::testing::McpChild;

tesmora::bench::Figures figures;

BenchData& data()
{
    static BenchData instance(tesmora::bench::scale());
    return instance;
}

const std::string initialize =
    R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})"
    "\n";

// One server for all the tool calls, past its start.
McpChild& server()
{
    static std::unique_ptr<McpChild> child = [] {
        auto started = std::make_unique<McpChild>(TESMORA_BINARY, data().dir().string());
        started->send(initialize);
        if (!started->read_line(std::chrono::seconds(60))) {
            std::fprintf(stderr, "bench: no reply to initialize\n");
            std::exit(1);
        }
        return started;
    }();
    return *child;
}

std::string tools_call_request(const char* tool, const std::string& arguments)
{
    return fmt::format(
        R"({{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{{"name":"{}","arguments":{}}}}})"
        "\n",
        tool, arguments);
}

// Each call sends the next of `arguments`, going round them.
void tools_calls(benchmark::State& state, const char* tool, const std::vector<std::string>& arguments,
                 const std::string& name, double target_ms)
{
    McpChild& child = server();
    std::vector<std::string> requests;
    for (const std::string& argument : arguments)
        requests.push_back(tools_call_request(tool, argument));
    Samples samples;
    std::size_t bytes = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        const std::string& request = requests[next];
        next = (next + 1) % requests.size();
        const auto start = std::chrono::steady_clock::now();
        child.send(request);
        auto reply = child.read_line(std::chrono::seconds(60));
        samples.add(ms_since(start));
        if (!reply) {
            state.SkipWithError("no reply");
            break;
        }
        bytes = reply->size();
    }
    figures.add_ms(fmt::format("{} ({} bytes of reply)", name, bytes), samples, target_ms);
}

void tools_call(benchmark::State& state, const char* tool, const std::string& arguments,
                const std::string& name, double target_ms)
{
    tools_calls(state, tool, {arguments}, name, target_ms);
}

void BM_chercher_rare(benchmark::State& state)
{
    tools_call(state, "chercher_notes", fmt::format(R"({{"requete":"{}"}})", tesmora::bench::rare_word),
               "chercher_notes, rare word", 50);
}
void BM_chercher_common(benchmark::State& state)
{
    tools_call(state, "chercher_notes", R"({"requete":"réunion"})", "chercher_notes, common word", 50);
}
// What an assistant that searches again and again pays: the server past its first call.
void BM_chercher_common_1000(benchmark::State& state)
{
    tools_call(state, "chercher_notes", R"({"requete":"réunion","limite":1000})",
               "chercher_notes, common word, limit 1000, later calls", 10);
}
// Common words of both kinds of store, more of them than the server remembers searches: going
// round them, each call asks a word the server has not searched since it forgot it. The notes it
// finds have been shown before by the other words, as in a session of an assistant.
const char* const common_words[] = {"projet",  "budget", "client", "semaine",
                                    "rapport", "équipe", "voyage", "lecture"};
static_assert(std::size(common_words) > tesmora::mcp::SearchCache::max_queries);

void BM_chercher_new_word_1000(benchmark::State& state)
{
    std::vector<std::string> arguments;
    for (const char* word : common_words)
        arguments.push_back(fmt::format(R"({{"requete":"{}","limite":1000}})", word));
    // One round untimed, as the server has met these words before in a session.
    McpChild& child = server();
    for (const std::string& argument : arguments) {
        child.send(tools_call_request("chercher_notes", argument));
        if (!child.read_line(std::chrono::seconds(60))) {
            state.SkipWithError("no reply");
            return;
        }
    }
    tools_calls(state, "chercher_notes", arguments,
                "chercher_notes, a common word not searched lately, limit 1000", 10);
}
void BM_chercher_short(benchmark::State& state)
{
    tools_call(state, "chercher_notes", R"({"requete":"zé"})", "chercher_notes, two letters", 50);
}
void BM_lister_notes(benchmark::State& state)
{
    tools_call(state, "lister_notes", R"({"limite":50})", "lister_notes, limit 50", 10);
}
void BM_lister_notes_hashtag(benchmark::State& state)
{
    tools_call(state, "lister_notes", R"({"hashtag":"santé","limite":50})",
               "lister_notes, hashtag santé, limit 50", 10);
}
void BM_statistiques(benchmark::State& state)
{
    tools_call(state, "statistiques", "{}", "statistiques", 0);
}

void BM_initialize_after_start(benchmark::State& state)
{
    std::signal(SIGPIPE, SIG_IGN);
    Samples samples;
    for (auto _ : state) {
        McpChild child(TESMORA_BINARY, data().dir().string());
        child.send(initialize);
        auto line = child.read_line();
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - child.started())
                .count();
        if (!line) state.SkipWithError("no reply to initialize");
        samples.add(ms);
        state.SetIterationTime(ms / 1000.0);
        child.close_input();
        child.wait();
    }
    figures.add_ms("initialize, from the spawn to the reply", samples, 50);
}

// A new server past initialize and tools/list, as a client starts a session.
std::unique_ptr<McpChild> started_session()
{
    auto child = std::make_unique<McpChild>(TESMORA_BINARY, data().dir().string());
    child->send(initialize);
    bool ready = child->read_line(std::chrono::seconds(60)).has_value();
    child->send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})"
                "\n"
                R"({"jsonrpc":"2.0","id":1,"method":"tools/list"})"
                "\n");
    ready = ready && child->read_line(std::chrono::seconds(60)).has_value();
    if (!ready) return nullptr;
    return child;
}

void BM_first_chercher_after_start(benchmark::State& state)
{
    std::signal(SIGPIPE, SIG_IGN);
    const std::string request =
        R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"chercher_notes",)"
        R"("arguments":{"requete":"réunion","limite":1000}}})"
        "\n";
    Samples first, second;
    for (auto _ : state) {
        auto child = started_session();
        if (!child) {
            state.SkipWithError("no session");
            break;
        }
        for (Samples* samples : {&first, &second}) {
            const auto start = std::chrono::steady_clock::now();
            child->send(request);
            if (!child->read_line(std::chrono::seconds(60))) state.SkipWithError("no reply");
            samples->add(ms_since(start));
        }
        state.SetIterationTime(first.values.back() / 1000.0);
        child->close_input();
        child->wait();
    }
    figures.add_ms("first chercher_notes of a new server, common word, limit 1000", first, 50);
    figures.add_ms("second chercher_notes of the same server", second, 50);
}

void BM_version_after_start(benchmark::State& state)
{
    Samples samples;
    for (auto _ : state) {
        McpChild child(TESMORA_BINARY, data().dir().string(), {"--version"});
        auto line = child.read_line();
        const double ms = ms_since(child.started());
        if (!line) state.SkipWithError("no version line");
        samples.add(ms);
        state.SetIterationTime(ms / 1000.0);
        child.wait();
    }
    figures.add_ms("--version, from the spawn to its line (no store)", samples);
}

BENCHMARK(BM_chercher_rare)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chercher_common)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chercher_common_1000)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chercher_new_word_1000)->Iterations(32)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_chercher_short)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lister_notes)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lister_notes_hashtag)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_statistiques)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_initialize_after_start)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_first_chercher_after_start)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_version_after_start)->Iterations(60)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    tesmora::bench::read_scale(argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    data();
    benchmark::RunSpecifiedBenchmarks();
    figures.print("the MCP server over stdio");
    benchmark::Shutdown();
    return 0;
}
