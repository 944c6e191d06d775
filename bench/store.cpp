// The store over a whole store (the size and kind from --notes=N --store=synthetic|enex, or from
// TESMORA_BENCH_NOTES and TESMORA_BENCH_STORE; 10,000 synthetic notes by default):
// - Store::live_notes against a bare sqlite3_step loop reading the same columns (target: within 2x);
// - hashtag_counts plus the folder counts of the notes list (target: under 30 ms);
// - Store::save_note, the median of single saves (target: under 2 ms), against one bare upsert of
//   the same row on a copy of the same store, with the same search index and triggers, as SQLite
//   alone would save it (target: within 1.5x);
// - the search index's size against the database's and the notes' text (target: at most the
//   text's size), and the store's searches: the candidates the index gives for each keystroke of a
//   rare and a common word, as the notes list asks for them (target: under 30 ms), and
//   search_notes of each word with a limit of 1,000, as the MCP server's search asks (target: under
//   50 ms), the first of a store just opened apart;
// - the first open of a store made before the search index or with an older one (it is made then).
// Run: bench_store [--notes=N] [--store=synthetic|enex]; the figures and the targets are printed at
// the end.

#include "../tests/support/raw_connection.h"
#include "support/scale.h"

#include "store/search_index.h"
#include "store/store.h"

#include <benchmark/benchmark.h>
#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace {

using tesmora::bench::BenchData;
using tesmora::records::Note;
using tesmora::store::Store;

struct DataSet
{
    BenchData data{tesmora::bench::scale()};
    std::optional<Store> store;
    std::vector<Note> notes;

    DataSet()
    {
        store.emplace(Store::open(data.dir()).value());
        notes = store->live_notes().value();
    }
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
    sqlite3* db = tesmora::testing::raw_connection(*data().store);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(
        db,
        "SELECT id,title,body,folder,created,modified,deleted,pinned,source,secrets FROM notes "
        "WHERE +deleted=0 ORDER BY modified DESC, rowid DESC",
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

// One more word typed into the body, which stays about the size it had.
void typed(Note& note, int edit)
{
    note.body += fmt::format(" mot{}", edit % 10);
    if (note.body.size() > 1400) note.body.resize(1000);
}

void BM_SaveNote(benchmark::State& state)
{
    Store& store = *data().store;
    Note note = data().notes[data().notes.size() / 2];
    int edit = 0;
    for (auto _ : state) {
        typed(note, edit++);
        auto start = std::chrono::steady_clock::now();
        auto saved = store.save_note(note);
        auto took = std::chrono::steady_clock::now() - start;
        if (!saved) state.SkipWithError(saved.error().message().c_str());
        save_micros.push_back(std::chrono::duration<double, std::micro>(took).count());
    }
}

// One edit as SQLite alone saves it: one prepared upsert of the row with its revision, committed
// by itself, on a copy of the store opened as the store opens it (the same index, triggers and
// pragmas).
std::vector<double> bare_save_micros;

void BM_SaveNoteBareSqlite(benchmark::State& state)
{
    static BenchData copy(tesmora::bench::scale());
    sqlite3* db = nullptr;
    const std::string file = (copy.dir() / "tesmora.db").string();
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA cache_size=-32768; "
                 "PRAGMA mmap_size=0",
                 nullptr, nullptr, nullptr);
    int64_t rev = 0;
    {
        sqlite3_stmt* top = nullptr;
        sqlite3_prepare_v2(db, "SELECT max(rev) FROM notes", -1, &top, nullptr);
        if (sqlite3_step(top) == SQLITE_ROW) rev = sqlite3_column_int64(top, 0);
        sqlite3_finalize(top);
    }
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(
        db,
        "INSERT INTO notes(id,title,body,folder,created,modified,deleted,pinned,source,secrets,"
        "rev) VALUES(?1,?2,?3,?4,?5,?6,?7,?8,?9,?10,?11) ON CONFLICT(id) DO UPDATE SET "
        "title=excluded.title, body=excluded.body, folder=excluded.folder, "
        "created=excluded.created, modified=excluded.modified, deleted=excluded.deleted, "
        "pinned=excluded.pinned, source=excluded.source, secrets=excluded.secrets, "
        "rev=excluded.rev",
        -1, &upsert, nullptr);
    Note note = data().notes[data().notes.size() / 2];
    int edit = 0;
    for (auto _ : state) {
        typed(note, edit++);
        auto start = std::chrono::steady_clock::now();
        ++note.modified;
        sqlite3_bind_text(upsert, 1, note.id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 2, note.title.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 3, note.body.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 4, note.folder.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(upsert, 5, note.created);
        sqlite3_bind_int64(upsert, 6, note.modified);
        sqlite3_bind_int64(upsert, 7, 0);
        sqlite3_bind_int64(upsert, 8, note.pinned ? 1 : 0);
        sqlite3_bind_text(upsert, 9, note.source.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(upsert, 10, "{}", -1, SQLITE_STATIC);
        sqlite3_bind_int64(upsert, 11, ++rev);
        const int rc = sqlite3_step(upsert);
        sqlite3_reset(upsert);
        auto took = std::chrono::steady_clock::now() - start;
        if (rc != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
        bare_save_micros.push_back(std::chrono::duration<double, std::micro>(took).count());
    }
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}

// The figures measured by hand (each call once per sample), printed with the others.
tesmora::bench::Figures figures;

// Each keystroke of `word` from its third letter on, as the notes list asks the index.
void keystrokes(benchmark::State& state, const std::string& word, const std::string& name)
{
    Store& store = *data().store;
    const std::size_t at_most = std::max(data().notes.size() / 16, std::size_t{1000});
    tesmora::bench::Samples samples;
    std::size_t found = 0;
    for (auto _ : state) {
        for (std::size_t chars = 3; chars <= word.size(); ++chars) {
            if (chars < word.size() && (word[chars] & 0xC0) == 0x80) continue; // inside a character
            const auto start = std::chrono::steady_clock::now();
            auto ids = store.search_candidates(word.substr(0, chars), at_most);
            samples.add(tesmora::bench::ms_since(start));
            if (!ids) state.SkipWithError(ids.error().message().c_str());
            found = ids && *ids ? (*ids)->size() : 0;
        }
    }
    figures.add_ms(fmt::format("{}: index candidates per keystroke ({} for the whole word)", name, found),
                   samples, 30);
}

void searches(benchmark::State& state, const std::string& word, const std::string& name)
{
    Store& store = *data().store;
    tesmora::bench::Samples samples;
    std::size_t found = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto notes = store.search_notes(word, 1000);
        samples.add(tesmora::bench::ms_since(start));
        if (!notes) state.SkipWithError(notes.error().message().c_str());
        found = notes ? notes->size() : 0;
    }
    figures.add_ms(fmt::format("{}: search_notes, limit 1000 ({} found)", name, found), samples, 50);
}

void BM_KeystrokesRareWord(benchmark::State& state)
{
    keystrokes(state, tesmora::bench::rare_word, "rare word");
}
void BM_KeystrokesCommonWord(benchmark::State& state)
{
    keystrokes(state, "réunion", "common word");
}
void BM_SearchNotesRareWord(benchmark::State& state)
{
    searches(state, tesmora::bench::rare_word, "rare word");
}
void BM_SearchNotesCommonWord(benchmark::State& state)
{
    searches(state, "réunion", "common word");
}
void BM_SearchNotesPhrase(benchmark::State& state)
{
    searches(state, "budget de la semaine", "several words");
}

// The first search of a store just opened, then the second, as a new MCP server runs them: what the
// first pays (statements compiled, the index's structure read, the pages mapped) apart from the
// start of a process.
void BM_FirstSearchOfAStoreJustOpened(benchmark::State& state)
{
    tesmora::bench::Samples first, second;
    for (auto _ : state) {
        Store opened = Store::open(data().data.dir()).value();
        for (tesmora::bench::Samples* samples : {&first, &second}) {
            const auto start = std::chrono::steady_clock::now();
            auto notes = opened.search_notes("réunion", 1000);
            samples->add(tesmora::bench::ms_since(start));
            if (!notes) state.SkipWithError(notes.error().message().c_str());
        }
    }
    figures.add_ms("common word: first search_notes of a store just opened, limit 1000", first, 50);
    figures.add_ms("common word: second search_notes of that store", second, 50);
}

// The database, the search index (every table it is kept in) and the notes' text, in bytes.
void sizes()
{
    sqlite3* db = tesmora::testing::raw_connection(*data().store);
    auto integer = [db](const char* sql) -> std::optional<int64_t> {
        sqlite3_stmt* stmt = nullptr;
        std::optional<int64_t> value;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
        return value;
    };
    const auto pages = integer("PRAGMA page_count");
    const auto page_size = integer("PRAGMA page_size");
    const auto index = integer(fmt::format("SELECT SUM(pgsize) FROM dbstat WHERE name LIKE '{}%'",
                                           tesmora::store::search_index_table)
                                   .c_str());
    const auto text =
        integer("SELECT SUM(length(CAST(title AS BLOB))+length(CAST(body AS BLOB))) FROM notes");
    const auto mb = [](int64_t bytes) { return fmt::format("{:.1f} MB", double(bytes) / 1e6); };
    if (pages && page_size) figures.add("database", mb(*pages * *page_size));
    if (text) figures.add("notes' text (titles and bodies)", mb(*text));
    if (index && text && *text > 0) {
        const double ratio = double(*index) / double(*text);
        figures.add("search index", fmt::format("{} ({:.2f} times the text)", mb(*index), ratio),
                    "<= 1 times the text", ratio <= 1.0);
    } else {
        figures.add("search index", "unknown (no dbstat)");
    }
}

BENCHMARK(BM_BareStepLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LiveNotes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HashtagAndFolderCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveNote)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveNoteBareSqlite)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokesRareWord)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokesCommonWord)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNotesRareWord)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNotesCommonWord)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchNotesPhrase)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstSearchOfAStoreJustOpened)->Iterations(10)->Unit(benchmark::kMillisecond);

// The first open of a store made before the search index existed, or with the index an older
// version made (it kept each trigram's positions and column and each note's sizes): the index is
// made then.
constexpr const char* index_dropped =
    "DROP TRIGGER IF EXISTS notes_search_insert; DROP TRIGGER IF EXISTS notes_search_delete; "
    "DROP TRIGGER IF EXISTS notes_search_update; DROP TABLE IF EXISTS notes_search;";
constexpr const char* older_index =
    "CREATE VIRTUAL TABLE notes_search USING fts5(title, body, content='notes', content_rowid='rowid', "
    "tokenize='trigram'); INSERT INTO notes_search(notes_search) VALUES ('rebuild');";

double open_after(benchmark::State& state, const std::string& older)
{
    double ms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        BenchData copy(tesmora::bench::scale());
        {
            Store opened = Store::open(copy.dir()).value();
            sqlite3_exec(tesmora::testing::raw_connection(opened), older.c_str(), nullptr, nullptr, nullptr);
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        auto reopened = Store::open(copy.dir());
        ms = tesmora::bench::ms_since(start);
        if (!reopened) state.SkipWithError(reopened.error().message().c_str());
    }
    return ms;
}

double migration_ms = 0, older_index_ms = 0;
void BM_OpenAStoreWithoutTheSearchIndex(benchmark::State& state)
{
    migration_ms = open_after(state, index_dropped);
}
void BM_OpenAStoreWithAnOlderSearchIndex(benchmark::State& state)
{
    older_index_ms = open_after(state, std::string(index_dropped) + older_index);
}
BENCHMARK(BM_OpenAStoreWithoutTheSearchIndex)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenAStoreWithAnOlderSearchIndex)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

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
        load = tesmora::bench::load_average();
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            loads[run.benchmark_name()] = load;
    }
    std::map<std::string, double> millis;
    std::map<std::string, std::string> loads;
    std::string load;
};

} // namespace

int main(int argc, char** argv)
{
    tesmora::bench::read_scale(argc, argv);
    benchmark::Initialize(&argc, argv);
    data(); // the data set is built before any timing starts
    TargetReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);

    auto ms = [&](const char* name) { return reporter.millis.count(name) ? reporter.millis[name] : 0.0; };
    double bare = ms("BM_BareStepLoop"), live = ms("BM_LiveNotes"), counts = ms("BM_HashtagAndFolderCounts");
    std::sort(save_micros.begin(), save_micros.end());
    double median_save = save_micros.empty() ? 0.0 : save_micros[save_micros.size() / 2] / 1000.0;
    std::sort(bare_save_micros.begin(), bare_save_micros.end());
    double median_bare_save =
        bare_save_micros.empty() ? 0.0 : bare_save_micros[bare_save_micros.size() / 2] / 1000.0;

    auto load = [&](const char* name) {
        return reporter.loads.count(name) ? reporter.loads[name] : std::string();
    };
    fmt::print("\n{}\n", tesmora::bench::describe(tesmora::bench::scale()));
    fmt::print("  live_notes {:.2f} ms, bare step loop {:.2f} ms: {:.2f}x (target within 2x) {}  load {}\n",
               live, bare, bare > 0 ? live / bare : 0.0, bare > 0 && live <= 2 * bare ? "ok" : "MISSED",
               load("BM_LiveNotes"));
    fmt::print("  hashtag_counts + folder counts {:.2f} ms (target under 30 ms) {}  load {}\n", counts,
               counts < 30 ? "ok" : "MISSED", load("BM_HashtagAndFolderCounts"));
    fmt::print("  save_note median {:.3f} ms over {} saves (target under 2 ms) {}  load {}\n", median_save,
               save_micros.size(), median_save < 2 ? "ok" : "MISSED", load("BM_SaveNote"));
    fmt::print("  save_note median {:.3f} ms, bare upsert median {:.3f} ms: {:.2f}x (target within 1.5x) {}  "
               "load {}\n",
               median_save, median_bare_save, median_bare_save > 0 ? median_save / median_bare_save : 0.0,
               median_bare_save > 0 && median_save <= 1.5 * median_bare_save ? "ok" : "MISSED",
               load("BM_SaveNoteBareSqlite"));
    fmt::print("  opening a store made before the search index (it is built then) {:.0f} ms  load {}\n",
               migration_ms, load("BM_OpenAStoreWithoutTheSearchIndex/iterations:1/real_time"));
    fmt::print("  opening a store with an older search index (it is made anew then) {:.0f} ms  load {}\n",
               older_index_ms, load("BM_OpenAStoreWithAnOlderSearchIndex/iterations:1/real_time"));
    sizes();
    figures.print("the store's search and sizes");
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}
