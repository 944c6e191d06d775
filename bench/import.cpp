// Import and export speed: a 10,000-note Evernote export (about 10 MB), an Evernote export of one
// note with a 100 MB attachment, a folder of 10,000 Markdown files, and the export of a 10,000-note
// store. Peak memory of each import is reported against the size of its input.
//
// Then the export of the store of the scale (--notes=N --store=synthetic|enex, see support/scale.h)
// in a process of its own: its time and its peak resident size, which is what an export costs the
// user (target: under 200 MB at 100,000 notes). Run only it with
// --benchmark_filter=ExportPeakMemory.
//
// And the restore of that export: `tesmora import` of the archive into an empty data folder, in a
// process of its own, its time and peak resident size (target: no slower than the import of a
// generated Evernote corpus of as many notes, measured beside it the same way, and under 100 MB),
// every note and picture checked back. Run only them with --benchmark_filter=Restore.
#include "support/corpus.h"
#include "support/scale.h"

#include "image/picture.h"
#include "import/export_archive.h"
#include "import/import_path.h"
#include "store/store.h"

#include <QColor>
#include <QImage>
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <sstream>
#include <string>
#include <string_view>

namespace {

namespace fs = std::filesystem;
using namespace tesmora;

constexpr int note_count = 10000;

bench::Figures figures;

fs::path scratch()
{
    static const fs::path root = [] {
        std::string pattern = (fs::temp_directory_path() / "tesmora-bench-import-XXXXXX").string();
        return fs::path(::mkdtemp(pattern.data()));
    }();
    return root;
}

// A paragraph of about 900 bytes with a task line and a hashtag, different for every note.
std::string filler(int i)
{
    std::string text = fmt::format("Note number {} about the project #projet{} ", i, i % 50);
    while (text.size() < 900)
        text += "lorem ipsum dolor sit amet consectetur ";
    return text;
}

const fs::path& enex_file()
{
    static const fs::path path = [] {
        fs::path p = scratch() / "big.enex";
        std::ofstream out(p, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<!DOCTYPE en-export SYSTEM \"http://xml.evernote.com/pub/evernote-export3.dtd\">\n"
               "<en-export>\n";
        for (int i = 0; i < note_count; ++i) {
            out << "<note><title>Note " << i << "</title><created>20200101T101010Z</created>"
                << "<updated>20200202T101010Z</updated><tag>Travail</tag><tag>Tag " << i % 7 << "</tag>"
                << "<content><![CDATA[<?xml version=\"1.0\" encoding=\"UTF-8\"?><en-note><div>" << filler(i)
                << "</div><ul><li>one</li><li>two</li></ul><div><en-todo checked=\"true\"/>done</div>"
                << "</en-note>]]></content></note>\n";
        }
        out << "</en-export>\n";
        return p;
    }();
    return path;
}

// One note whose attachment is 100 MB of Base64: the reader passes over its data as it streams by.
const fs::path& enex_with_attachment()
{
    static const fs::path path = [] {
        fs::path p = scratch() / "attachment.enex";
        std::ofstream out(p, std::ios::binary);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<en-export>\n<note><title>Photo</title>"
            << "<content><![CDATA[<en-note><div>" << filler(0) << "</div></en-note>]]></content>"
            << "<resource><data encoding=\"base64\">\n";
        const std::string line = std::string(76, 'Q') + "\n";
        for (std::size_t written = 0; written < 100'000'000; written += line.size())
            out << line;
        out << "</data><mime>image/png</mime></resource></note>\n</en-export>\n";
        return p;
    }();
    return path;
}

const fs::path& markdown_folder()
{
    static const fs::path path = [] {
        fs::path folder = scratch() / "markdown";
        for (int i = 0; i < note_count; ++i) {
            const fs::path file = folder / fmt::format("Dossier {}", i % 20) / fmt::format("Note {}.md", i);
            fs::create_directories(file.parent_path());
            std::ofstream(file, std::ios::binary)
                << "---\ntitle: Note " << i << "\ntags: [travail, 'tag " << i % 7 << "']\n---\n"
                << filler(i) << "\n";
        }
        return folder;
    }();
    return path;
}

uint64_t folder_size(const fs::path& folder)
{
    uint64_t total = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder)) {
        if (e.is_regular_file()) total += e.file_size();
    }
    return total;
}

// The kernel's peak resident size of this process, which clear_peak() brings down to the current size.
uint64_t read_status_kb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with(field)) return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10);
    }
    return 0;
}

void clear_peak()
{
    // Freed heap pages still count as resident; give them back first, so that the peak measures
    // what the import itself touches.
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

store::Store fresh_store(const std::string& name)
{
    const fs::path dir = scratch() / name;
    fs::remove_all(dir);
    return std::move(*store::Store::open(dir));
}

void run_import(benchmark::State& state, const fs::path& input, uint64_t input_bytes,
                std::size_t notes = note_count)
{
    double peak_ratio = 0;
    for (auto _ : state) {
        state.PauseTiming();
        store::Store db = fresh_store("import-data");
        clear_peak();
        const uint64_t before_kb = read_status_kb("VmRSS:");
        state.ResumeTiming();

        auto report = import::import_path(db, input);

        state.PauseTiming();
        const uint64_t peak_kb = read_status_kb("VmHWM:");
        if (!report || report->created != notes) {
            state.SkipWithError(report ? "wrong note count" : report.error().message().c_str());
            break;
        }
        const double grown = static_cast<double>(peak_kb - std::min(peak_kb, before_kb)) * 1024.0;
        peak_ratio = std::max(peak_ratio, grown / static_cast<double>(input_bytes));
        state.ResumeTiming();
    }
    state.counters["input_MB"] = static_cast<double>(input_bytes) / 1e6;
    state.counters["peak_over_input"] = peak_ratio;
}

void BM_ImportEnex(benchmark::State& state)
{
    run_import(state, enex_file(), fs::file_size(enex_file()));
}

void BM_ImportEnexLargeAttachment(benchmark::State& state)
{
    run_import(state, enex_with_attachment(), fs::file_size(enex_with_attachment()), 1);
}

void BM_ImportMarkdownFolder(benchmark::State& state)
{
    run_import(state, markdown_folder(), folder_size(markdown_folder()));
}

void BM_ExportStore(benchmark::State& state)
{
    static store::Store db = [] {
        store::Store s = fresh_store("export-data");
        for (int i = 0; i < note_count; ++i) {
            records::Note n = records::Note::create(fmt::format("Note {}", i), filler(i),
                                                    fmt::format("Dossier {}", i % 20));
            if (!s.put_note(n)) std::abort();
        }
        return s;
    }();
    const fs::path out = scratch() / "export.zip";
    for (auto _ : state) {
        auto written = import::write_export(db, out);
        if (!written || *written != note_count) {
            state.SkipWithError("export failed");
            break;
        }
    }
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(out)) / 1e6;
}

// Run as `bench_import --export-child DATA OUT MODE`, this program exports the store of DATA to OUT
// and exits: a process that does nothing else, whose peak resident size is the export's. MODE
// "read" opens the store as `tesmora export` does (read only); "write" as the window does, with
// the database mapped into memory: the pages of it that the export reads then count as resident.
constexpr std::string_view export_child_flag = "--export-child";

int run_export_child(const char* data, const char* out, std::string_view mode)
{
    auto db = mode == "write" ? store::Store::open(data) : store::Store::open_read_only(data);
    if (!db) return 1;
    auto written = import::write_export(*db, out);
    return written ? 0 : 1;
}

// The export of the whole store of the scale, in a process of its own; the argument is the way
// the store is opened (0: read only, 1: for writing).
void BM_ExportPeakMemory(benchmark::State& state)
{
    static const bench::BenchData data(bench::scale());
    const bool for_writing = state.range(0) == 1;
    const fs::path out = scratch() / "child-export.zip";
    bench::Samples wall;
    std::size_t peak = 0;
    for (auto _ : state) {
        fs::remove(out);
        const auto run = bench::run_child(fs::read_symlink("/proc/self/exe").string(),
                                          {std::string(export_child_flag), data.dir().string(), out.string(),
                                           for_writing ? "write" : "read"},
                                          {}, std::chrono::minutes(20));
        if (!run || run->status != 0 || !fs::exists(out)) {
            state.SkipWithError("the export did not run to its end");
            break;
        }
        wall.add(run->wall_ms);
        peak = std::max(peak, run->peak_rss_bytes);
        state.SetIterationTime(run->wall_ms / 1000);
    }
    if (wall.values.empty()) return;
    const double db = static_cast<double>(data.database_bytes());
    const std::string how =
        for_writing ? "store opened for writing, database mapped" : "store opened read only";
    figures.add_ms(fmt::format("export ({}), process start to exit", how), wall);
    figures.add(fmt::format("export ({}), peak resident memory", how),
                fmt::format("{:.0f} MB (database {:.0f} MB, archive {:.0f} MB)",
                            static_cast<double>(peak) / 1e6, db / 1e6,
                            static_cast<double>(fs::file_size(out)) / 1e6),
                "< 200 MB", static_cast<double>(peak) < 200e6);
}

// The archive of the store of the scale, made once, with a picture for each of its photo
// records (the stores of the benchmarks keep the records only).
struct ExportedStore
{
    bench::BenchData data{bench::scale()};
    fs::path archive = scratch() / "own-export.zip";
    std::size_t notes = 0, images = 0;

    ExportedStore()
    {
        auto db = store::Store::open(data.dir());
        if (!db) std::abort();
        auto live = db->live_images();
        if (!live) std::abort();
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(QColor(40, 120, 200));
        const auto png = image::encode_png(picture);
        if (!png) std::abort();
        for (const auto& image : *live) {
            auto original = db->original_image_path(image.id);
            if (!original) std::abort();
            std::ofstream(*original, std::ios::binary) << *png;
        }
        auto written = import::write_export(*db, archive);
        if (!written) std::abort();
        notes = *written;
        images = live->size();
    }
};

const ExportedStore& exported()
{
    static const ExportedStore instance;
    return instance;
}

// `tesmora import` of `input` into an empty data folder, in a child; false when it failed.
bool import_in_child(const fs::path& input, const fs::path& dir, bench::Samples& wall, std::size_t& peak,
                     benchmark::State& state)
{
    fs::remove_all(dir);
    const auto run = bench::run_child(TESMORA_BINARY, {"import", input.string()},
                                      {"TESMORA_DATA=" + dir.string()}, std::chrono::minutes(20));
    if (!run || run->status != 0) {
        state.SkipWithError("the import did not run to its end");
        return false;
    }
    wall.add(run->wall_ms);
    peak = std::max(peak, run->peak_rss_bytes);
    state.SetIterationTime(run->wall_ms / 1000);
    return true;
}

void add_child_figures(const std::string& what, const bench::Samples& wall, std::size_t peak,
                       double target_ms, double target_mb)
{
    figures.add_ms(fmt::format("{}, process start to exit", what), wall, target_ms);
    figures.add(fmt::format("{}, peak resident memory", what),
                fmt::format("{:.0f} MB", static_cast<double>(peak) / 1e6),
                target_mb > 0 ? fmt::format("< {:.0f} MB", target_mb) : std::string(),
                target_mb > 0 ? std::optional<bool>(static_cast<double>(peak) < target_mb * 1e6)
                              : std::nullopt);
}

double enex_import_ms = 0;

// The generated Evernote corpus of as many notes as the store of the scale, imported the same way:
// what the restore is held against.
void BM_RestoreBeside_EnexCorpusImport(benchmark::State& state)
{
    const fs::path corpus = scratch() / "restore-corpus";
    if (!fs::exists(corpus)) bench::write_enex_corpus(corpus, bench::scale().notes);
    bench::Samples wall;
    std::size_t peak = 0;
    for (auto _ : state) {
        if (!import_in_child(corpus, scratch() / "restore-enex-data", wall, peak, state)) break;
    }
    if (wall.values.empty()) return;
    enex_import_ms = wall.median();
    add_child_figures(
        fmt::format("Evernote corpus of {} notes imported by `tesmora import`", bench::scale().notes), wall,
        peak, 0, 0);
}

void BM_RestoreOwnExport(benchmark::State& state)
{
    const ExportedStore& source = exported();
    const fs::path dir = scratch() / "restore-data";
    bench::Samples wall;
    std::size_t peak = 0;
    for (auto _ : state) {
        if (!import_in_child(source.archive, dir, wall, peak, state)) break;
        state.PauseTiming();
        auto restored = store::Store::open(dir);
        auto counts = restored ? restored->listed_counts() : Result<store::ListedCounts>(fail("no store"));
        auto images = restored ? restored->live_images() : Result<std::vector<records::ImageInfo>>(fail(""));
        std::size_t pictures = 0;
        if (images) {
            for (const auto& image : *images) {
                auto original = restored->original_image_path(image.id);
                pictures += original && fs::exists(*original) ? 1 : 0;
            }
        }
        if (!counts || counts->live + counts->trashed != source.notes || !images ||
            images->size() != source.images || pictures != source.images) {
            state.SkipWithError("the restore lost notes or pictures");
            break;
        }
        state.ResumeTiming();
    }
    if (wall.values.empty()) return;
    add_child_figures(fmt::format("restore of the export of {} by `tesmora import` ({} notes, {} pictures, "
                                  "archive {:.0f} MB)",
                                  bench::describe(bench::scale()), source.notes, source.images,
                                  static_cast<double>(fs::file_size(source.archive)) / 1e6),
                      wall, peak, enex_import_ms, 100);
}

BENCHMARK(BM_ImportEnex)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportEnexLargeAttachment)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ImportMarkdownFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportStore)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportPeakMemory)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_RestoreBeside_EnexCorpusImport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_RestoreOwnExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && argv[1] == export_child_flag) return run_export_child(argv[2], argv[3], argv[4]);
    bench::read_scale(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    figures.print("Export of the whole store");
    benchmark::Shutdown();
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
    return 0;
}
