#pragma once
// What every benchmark over a whole store shares: the size and the kind of the store, read from the
// command line (--notes=N, --store=synthetic|enex) or from the environment (TESMORA_BENCH_NOTES,
// TESMORA_BENCH_STORE); the stores themselves, made once per size and kind and copied fresh for
// each run; and the figures, printed at the end each with the load average it was measured under.
//
// - synthetic: notes of about 1 KB written directly, with hashtags, task lines (some with dates),
//   folders, pinned notes, notes in the trash, remembered points and photo records;
// - enex: a generated Evernote corpus (notebooks of notes of very different lengths, a large
//   vocabulary, tags, lists, to-dos and links) imported by the importer.

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tesmora::bench {

enum class StoreKind { synthetic, enex };

struct Scale
{
    std::size_t notes = 10'000;
    StoreKind kind = StoreKind::synthetic;
};

// Reads the scale and removes its two flags from argv, so that the benchmark library sees only its
// own. Exits with a message on a value it cannot read. Also tunes the allocator as the program's
// main does.
Scale read_scale(int& argc, char** argv);
// The scale read last (10,000 synthetic notes before any).
const Scale& scale();
std::string describe(const Scale& scale);

// A word found in exactly `rare_word_notes` live notes of either kind of store, for searches that
// find little.
inline constexpr const char* rare_word = "zanzibarite";
inline constexpr std::size_t rare_word_notes = 5;

// A data directory of its own holding a copy of the store of the scale; removed on destruction.
class BenchData
{
public:
    explicit BenchData(const Scale& scale);
    ~BenchData();
    BenchData(const BenchData&) = delete;
    BenchData& operator=(const BenchData&) = delete;

    const std::filesystem::path& dir() const { return dir_; }
    std::uintmax_t database_bytes() const;

private:
    std::filesystem::path dir_;
};

// "12.31 10.02 9.87", the three load averages of /proc/loadavg.
std::string load_average();

// Milliseconds since `start`.
double ms_since(std::chrono::steady_clock::time_point start);

// Repeated measurements of one figure.
struct Samples
{
    std::vector<double> values;
    std::string load; // the load average when the last value was added

    void add(double value);
    double median() const;
    double worst() const;
    double first() const;
};

// The figures of one benchmark program, printed together at its end.
class Figures
{
public:
    // `target` is a text such as "< 16 ms"; `met` whether the figure meets it (none: no target).
    void add(std::string name, std::string value, std::string target = {}, std::optional<bool> met = {});
    void add_ms(const std::string& name, const Samples& samples, double target_ms = 0);
    void print(const std::string& title) const;

private:
    struct Row
    {
        std::string name, value, target, load;
        std::optional<bool> met;
    };
    std::vector<Row> rows_;
};

// Peak resident memory, in bytes, of a child process run to its end with `args` and `env` added to
// this process's environment; none when it could not be run. The peak is the child's own, read while
// it runs (growth in its last half millisecond is not seen); wait4's figure, which holds this
// process's peak as well, only for a child too short to be seen.
struct ChildRun
{
    std::chrono::steady_clock::time_point started; // just before the spawn
    double wall_ms = 0;
    std::size_t peak_rss_bytes = 0;
    int status = -1;
};
std::optional<ChildRun> run_child(const std::string& program, const std::vector<std::string>& args,
                                  const std::vector<std::string>& env, std::chrono::seconds timeout);

} // namespace tesmora::bench
