// The deadline list is rebuilt on every render of the deadlines tab and of the note list (for the
// tab's badge): these figures say what one render costs for a large store.
#include "remember/date_finder.h"
#include "remember/deadline_groups.h"
#include "remember/deadlines.h"
#include "store/store.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <stdlib.h>

namespace {

using namespace std::chrono;
using tesmora::remember::Date;

// A fixed day, a Wednesday, instead of the system clock: relative words such as "demain" and the
// stored March 2026 dates keep the same distance from it on every run, so figures from different
// days stay comparable.
constexpr Date today{year{2026}, month{3}, day{11}};

void BM_FindDateInTaskLine(benchmark::State& state)
{
    const std::vector<std::string> lines{
        "appeler le notaire demain 14h", "send the report friday 5pm",  "acheter du pain",
        "rendez-vous le 15 déc à 9h30",  "payer la facture 15/03/2026", "Dec 15 dentist"};
    // Runs on across iterations and wraps modulo the six lines, so the reported time is a mean
    // over the mix, including the line that names no day.
    std::size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(tesmora::remember::find_date_in_text(lines[i++ % lines.size()], today));
}
BENCHMARK(BM_FindDateInTaskLine);

// A store of `notes` notes, each with 8 task lines and 4 remembered points.
struct BenchStore
{
    explicit BenchStore(int count)
    {
        // mkdtemp replaces the six trailing X in place, so the pattern must be a writable string
        // that ends with them.
        std::string pattern = (std::filesystem::temp_directory_path() / "tesmora-bench-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        store.emplace(std::move(*tesmora::store::Store::open(dir)));
        for (int n = 0; n < count; ++n) {
            std::string body = "Projet " + std::to_string(n) + "\n";
            for (int t = 0; t < 8; ++t) {
                // Tasks 0, 3 and 6 are ticked and the other five open; even ones say "demain 14h",
                // odd ones "le 15 déc", so both states meet both ways of writing a date.
                body += (t % 3 == 0 ? "- [x] " : "- [ ] ") + std::string("tâche ") + std::to_string(t) +
                        (t % 2 == 0 ? " demain 14h" : " le 15 déc") + "\n";
            }
            auto note = tesmora::records::Note::create("Note " + std::to_string(n), body, "");
            (void)store->put_note(note);
            (void)store->save_ai_points(note.id, "f",
                                        {{"Appeler Paul", "2026-03-12", "a_faire"},
                                         {"Réunion", "2026-03-13T10:00", "rendez_vous"},
                                         {"Code de la porte", "", "a_retenir"},
                                         {"Relancer le devis", "2026-03-20", "suivi"}});
            // Moved last, because the calls above still read the note and its id.
            notes.push_back(std::move(note));
        }
    }
    ~BenchStore()
    {
        // The store is destroyed before its directory is removed; left to the members' own
        // destruction, it would outlive its files.
        store.reset();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    // Optional, so that it can be opened once the directory exists and closed early in the
    // destructor.
    std::optional<tesmora::store::Store> store;
    std::vector<tesmora::records::Note> notes;
};

void BM_CollectDeadlines(benchmark::State& state)
{
    // Filled before the loop, so writing the notes is not timed.
    BenchStore bench(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(tesmora::remember::collect_deadlines(*bench.store, bench.notes, today));
    }
    // Worked out from the input, 8 task lines plus 4 points per note, not counted in the result:
    // 100 notes give 1200.
    state.counters["rows"] = static_cast<double>(state.range(0) * 12);
}
BENCHMARK(BM_CollectDeadlines)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_DeadlinesTab(benchmark::State& state)
{
    BenchStore bench(static_cast<int>(state.range(0)));
    const auto now = tesmora::remember::local_time_of(today, 10, 0);
    for (auto _ : state) {
        benchmark::DoNotOptimize(tesmora::remember::deadlines_tab(*bench.store, bench.notes, {}, now, false));
    }
}
BENCHMARK(BM_DeadlinesTab)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
