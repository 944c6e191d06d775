// The store on a generated data set of 10,000 notes (about 1 KB of body each, with hashtags, task
// lines and folders) and 1,000 images:
// - Store::live_notes against a bare sqlite3_step loop reading the same columns (target: within 3x);
// - hashtag_counts plus the folder counts of the notes list (target: under 30 ms);
// - Store::save_note, the median of single saves (target: under 2 ms).
// Run: bench_store [--benchmark_min_time=...]; the figures and the targets are printed at the end.

#include "store/store.h"
#include "records/uuid.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <random>

namespace {

namespace fs = std::filesystem;
using tesmora::store::ImageInfo;
using tesmora::store::Note;
using tesmora::store::Store;

constexpr int note_count = 10'000;
constexpr int image_count = 1'000;

const char* const words[] = {"réunion", "projet",  "budget", "appeler", "livraison", "client", "semaine",
                             "demain",  "rapport", "idée",   "courses", "jardin",    "voyage", "lecture"};
const char* const tags[] = {"#travail", "#perso", "#urgent",  "#idées",
                            "#maison",  "#santé", "#lecture", "#projet-x"};
const char* const folders[] = {
    "", "", "", "travail", "travail/clients", "travail/clients/acme", "perso", "perso/maison"};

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

struct DataSet
{
    fs::path dir;
    std::optional<Store> store;
    std::vector<Note> notes;

    DataSet()
    {
        dir = fs::temp_directory_path() / fmt::format("tesmora-bench-store-{}", ::getpid());
        fs::remove_all(dir);
        store.emplace(Store::open(dir).value());
        std::mt19937 rng(42);
        sqlite3_exec(store->connection(), "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < note_count; ++i) {
            Note note = Note::create(fmt::format("Note {} {}", i, words[rng() % 14]), generated_body(rng),
                                     folders[rng() % 8]);
            note.modified = 1'700'000'000'000 + i * 1000;
            note.pinned = i % 50 == 0;
            if (!store->put_note(note)) std::abort();
            if (i < image_count) {
                ImageInfo info{
                    tesmora::store::new_uuid(), note.id, note.modified, note.modified, false, {}, {}};
                info.words = {"plage", "soleil"};
                if (!store->put_image(info)) std::abort();
            }
        }
        sqlite3_exec(store->connection(), "COMMIT", nullptr, nullptr, nullptr);
        notes = store->live_notes().value();
    }
    ~DataSet() { fs::remove_all(dir); }
};

DataSet& data()
{
    static DataSet set;
    return set;
}

void BM_LiveNotes(benchmark::State& state)
{
    Store& store = *data().store;
    for (auto _ : state) {
        auto notes = store.live_notes();
        benchmark::DoNotOptimize(notes);
    }
}

// What SQLite alone costs: the same query, every column read, nothing kept.
void BM_BareStepLoop(benchmark::State& state)
{
    sqlite3* db = data().store->connection();
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT id,title,body,folder,created,modified,deleted,pinned,source,secrets FROM notes "
        "WHERE deleted=0 ORDER BY modified DESC",
        -1, &stmt, nullptr);
    for (auto _ : state) {
        std::size_t bytes = 0;
        int64_t numbers = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int text : {0, 1, 2, 3, 8, 9}) {
                benchmark::DoNotOptimize(sqlite3_column_text(stmt, text));
                bytes += static_cast<std::size_t>(sqlite3_column_bytes(stmt, text));
            }
            for (int number : {4, 5, 6, 7})
                numbers += sqlite3_column_int64(stmt, number);
        }
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(numbers);
    }
    sqlite3_finalize(stmt);
}

// The notes list's folder counts: every ancestor path of every folder, in path order.
std::map<std::string, std::size_t> folder_counts(const std::vector<Note>& notes)
{
    std::map<std::string, std::size_t> counts;
    for (const auto& note : notes) {
        std::size_t end = 0;
        do {
            end = note.folder.find('/', end);
            ++counts[note.folder.substr(0, end)];
            if (end != std::string::npos) ++end;
        } while (end != std::string::npos);
    }
    return counts;
}

void BM_HashtagAndFolderCounts(benchmark::State& state)
{
    Store& store = *data().store;
    const auto& notes = data().notes;
    for (auto _ : state) {
        auto tags_counted = store.hashtag_counts();
        auto folders_counted = folder_counts(notes);
        benchmark::DoNotOptimize(tags_counted);
        benchmark::DoNotOptimize(folders_counted);
    }
}

std::vector<double> save_micros;

void BM_SaveNote(benchmark::State& state)
{
    Store& store = *data().store;
    Note note = data().notes[static_cast<std::size_t>(note_count / 2)];
    int edit = 0;
    for (auto _ : state) {
        note.body += fmt::format(" mot{}", edit++ % 10);
        if (note.body.size() > 1400) note.body.resize(1000);
        auto start = std::chrono::steady_clock::now();
        auto saved = store.save_note(note);
        auto took = std::chrono::steady_clock::now() - start;
        if (!saved) state.SkipWithError(saved.error().message().c_str());
        save_micros.push_back(std::chrono::duration<double, std::micro>(took).count());
    }
}

BENCHMARK(BM_BareStepLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashtagAndFolderCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNote)->Unit(benchmark::kMicrosecond);

// Keeps each benchmark's mean time per iteration so that the targets can be checked at the end.
class TargetReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& run : runs) {
            if (run.iterations > 0) {
                millis[run.benchmark_name()] =
                    run.real_accumulated_time * 1000.0 / static_cast<double>(run.iterations);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> millis;
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    data(); // the data set is built before any timing starts
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto ms = [&](const char* name) { return reporter.millis.count(name) ? reporter.millis[name] : 0.0; };
    double bare = ms("BM_BareStepLoop"), live = ms("BM_LiveNotes"), counts = ms("BM_HashtagAndFolderCounts");
    std::sort(save_micros.begin(), save_micros.end());
    double median_save = save_micros.empty() ? 0.0 : save_micros[save_micros.size() / 2] / 1000.0;

    fmt::print("\n{} notes, {} images\n", note_count, image_count);
    fmt::print("live_notes {:.2f} ms, bare step loop {:.2f} ms: {:.2f}x (target within 3x) {}\n", live, bare,
               bare > 0 ? live / bare : 0.0, bare > 0 && live <= 3 * bare ? "ok" : "MISSED");
    fmt::print("hashtag_counts + folder counts {:.2f} ms (target under 30 ms) {}\n", counts,
               counts < 30 ? "ok" : "MISSED");
    fmt::print("save_note median {:.3f} ms over {} saves (target under 2 ms) {}\n", median_save,
               save_micros.size(), median_save < 2 ? "ok" : "MISSED");
    benchmark::Shutdown();
    return 0;
}
