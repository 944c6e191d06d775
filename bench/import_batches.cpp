// The import of the generated Evernote corpus (bench/support) into an empty store, in this process:
// the whole import (target: under 2 s at 10,000 notes, under 30 s at 100,000, every note kept), then
// the same corpus again, every note found by its key and left alone. The processor time of the
// first import is printed beside it. Three runs of each, each into a
// store of its own.
// Run: bench_import_batches [--notes=N]; the figures are printed at the end, each with the load
// average it was measured under.

#include "support/corpus.h"
#include "support/scale.h"

#include "import/import_path.h"
#include "store/store.h"

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <time.h>

namespace {

using namespace tesmora;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

[[noreturn]] void die(const std::string& message)
{
    std::fprintf(stderr, "bench_import_batches: %s\n", message.c_str());
    std::exit(1);
}

fs::path scratch()
{
    std::string pattern = (fs::temp_directory_path() / "tesmora-bench-import-batches-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) die("no scratch folder");
    return pattern;
}

double cpu_ms()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

struct Timed
{
    double wall_ms = 0;
    double cpu_ms = 0;
};

// One import of `corpus` into `store`, timed; it must give these counts.
Timed timed_import(store::Store& store, const fs::path& corpus, std::size_t created, std::size_t skipped)
{
    const auto start = Clock::now();
    const double cpu_start = cpu_ms();
    auto report = import::import_path(store, corpus);
    const Timed timed{bench::ms_since(start), cpu_ms() - cpu_start};
    if (!report) die(report.error().full());
    if (report->created != created || report->skipped != skipped || !report->errors.empty()) {
        die(fmt::format("the import gave {} created, {} skipped, {} errors", report->created, report->skipped,
                        report->errors.size()));
    }
    return timed;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Scale scale = bench::read_scale(argc, argv);
    const fs::path root = scratch();
    const fs::path corpus = root / "corpus";
    bench::write_enex_corpus(corpus, scale.notes);

    bench::Samples first, first_cpu, again;
    for (int run = 0; run < 3; ++run) {
        const fs::path dir = root / fmt::format("data-{}", run);
        auto store = store::Store::open(dir);
        if (!store) die(store.error().full());
        const Timed timed = timed_import(*store, corpus, scale.notes, 0);
        first.add(timed.wall_ms);
        first_cpu.add(timed.cpu_ms);
        again.add(timed_import(*store, corpus, 0, scale.notes).wall_ms);
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);

    bench::Figures figures;
    const double target_ms = scale.notes <= 10'000 ? 2000 : 30000;
    figures.add_ms("Evernote corpus imported into an empty store", first, target_ms);
    // On a loaded machine the processor time of the import says more than its wall time.
    figures.add_ms("the same import, processor time", first_cpu);
    figures.add_ms("the same corpus imported again", again);

    figures.print(fmt::format("{} notes of the generated Evernote corpus", scale.notes));
    return 0;
}
