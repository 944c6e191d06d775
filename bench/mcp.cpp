// The MCP server on a generated store of 10,000 notes (about 1 KB of body each, with hashtags, task
// lines, folders and a few confirmed passwords):
// - tools/call of chercher_notes, lister_notes and statistiques through the whole dispatch, pretty
//   JSON included (target: each under 50 ms);
// - initialize answered by a freshly started `tesmora mcp` on that store, measured from the spawn to
//   the reply line (target: under 50 ms).
// Run: bench_mcp [--benchmark_min_time=...].

#include "mcp/server.h"
#include "secrets/digest.h"
#include "store/store.h"

#include "../tests/mcp/mcp_child.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

namespace {

namespace fs = std::filesystem;
using tesmora::mcp::Json;
using tesmora::store::Note;
using tesmora::store::Store;

constexpr int note_count = 10'000;

const char* const words[] = {"réunion", "projet",  "budget", "appeler", "livraison", "client", "semaine",
                             "demain",  "rapport", "idée",   "courses", "jardin",    "voyage", "lecture"};
const char* const tags[] = {"#travail", "#perso", "#urgent",  "#idées",
                            "#maison",  "#santé", "#lecture", "#projet-x"};
const char* const folders[] = {"", "", "", "travail", "travail/clients", "perso", "perso/maison"};

std::string generated_body(std::mt19937& rng)
{
    std::string body;
    while (body.size() < 1000) {
        switch (rng() % 6) {
        case 0:
            body +=
                fmt::format("- [{}] {} {}\n", rng() % 2 ? "x" : " ", words[rng() % 14], words[rng() % 14]);
            break;
        case 1:
            body += fmt::format("{} {} {}\n", tags[rng() % 8], words[rng() % 14], tags[rng() % 8]);
            break;
        default:
            for (int i = 0; i < 10; ++i) {
                body += words[rng() % 14];
                body += ' ';
            }
            body += '\n';
        }
    }
    return body;
}

struct BenchStore
{
    fs::path dir;
    std::optional<Store> store;

    BenchStore()
    {
        std::string pattern = (fs::temp_directory_path() / "tesmora-bench-mcp-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) std::abort();
        dir = pattern;
        auto opened = Store::open(dir);
        if (!opened) std::abort();
        store.emplace(std::move(*opened));
        std::mt19937 rng(7);
        const int64_t start = tesmora::store::now_millis() - int64_t(note_count) * 60'000;
        for (int i = 0; i < note_count; ++i) {
            auto note = Note::create(fmt::format("{} {}", words[rng() % 14], i), generated_body(rng),
                                     folders[rng() % 7]);
            if (i % 100 == 0) {
                note.body += "mot de passe : Xk9#mPq2vL\n";
                note.secrets.yes.push_back(tesmora::secrets::short_digest("Xk9#mPq2vL"));
            }
            note.created = note.modified = start + int64_t(i) * 60'000;
            if (!store->put_note(note)) std::abort();
        }
    }
    ~BenchStore()
    {
        store.reset();
        fs::remove_all(dir);
    }
};

BenchStore& bench_store()
{
    static BenchStore instance;
    return instance;
}

void tools_call(benchmark::State& state, const char* tool, const char* arguments)
{
    auto& bench = bench_store();
    const Json request = Json::parse(fmt::format(
        R"({{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{{"name":"{}","arguments":{}}}}})", tool,
        arguments));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto reply = tesmora::mcp::handle_mcp_request(*bench.store, request);
        bytes = tesmora::mcp::compact_json(*reply).size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["reply_bytes"] = static_cast<double>(bytes);
}

void BM_chercher_notes(benchmark::State& state)
{
    tools_call(state, "chercher_notes", R"({"requete":"livraison"})");
}
void BM_lister_notes(benchmark::State& state)
{
    tools_call(state, "lister_notes", R"({"hashtag":"santé"})");
}
void BM_statistiques(benchmark::State& state)
{
    tools_call(state, "statistiques", "{}");
}

void BM_initialize_after_start(benchmark::State& state)
{
    auto& bench = bench_store();
    std::signal(SIGPIPE, SIG_IGN);
    const std::string request =
        R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2025-11-25"}})"
        "\n";
    for (auto _ : state) {
        tesmora::testing::McpChild child(TESMORA_BINARY, bench.dir.string());
        child.send(request);
        auto line = child.read_line();
        auto took = std::chrono::steady_clock::now() - child.started();
        if (!line) state.SkipWithError("no reply to initialize");
        state.SetIterationTime(std::chrono::duration<double>(took).count());
        child.close_input();
        child.wait();
    }
}

BENCHMARK(BM_chercher_notes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_lister_notes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_statistiques)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_initialize_after_start)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
