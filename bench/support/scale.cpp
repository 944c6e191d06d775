/*
 * Settles which store a benchmark runs on, prepares it, and gathers and prints what was measured.
 * read_scale comes first: it takes its options out of the command line and keeps the result, which
 * the printed tables show as their heading. A BenchData then works on its own copy of a store that
 * is built once and cached in the temporary directory. Timings are collected in Samples and become
 * rows of Figures, while run_child measures another program's time and peak memory.
 */
#include "support/scale.h"
#include "../../tests/support/raw_connection.h"

#include "support/corpus.h"

#include "platform/heap_tuning.h"
#include "store/store.h"

#include <fmt/format.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>
#include <string_view>
#include <thread>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tesmora::bench {

namespace fs = std::filesystem;

namespace {

// Holds the default scale until read_scale replaces it; there is no lock around it.
Scale current_scale;

// Separators are skipped, so "1_500" goes through 1, 15, 150 and 1500. Another character, a sign
// or a space included, makes the whole text invalid.
std::optional<std::size_t> read_count(std::string_view text)
{
    std::size_t value = 0;
    if (text.empty()) return std::nullopt;
    for (char c : text) {
        if (c == '_' || c == ',') continue;
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

std::optional<StoreKind> read_kind(std::string_view text)
{
    if (text == "synthetic") return StoreKind::synthetic;
    if (text == "enex") return StoreKind::enex;
    return std::nullopt;
}

// Exits with status 2, while the other failures here use 1. The lengths are passed to the format
// because a string_view need not end in a null character.
[[noreturn]] void bad_value(std::string_view what, std::string_view value)
{
    std::fprintf(stderr, "bench: cannot read %.*s from \"%.*s\" (--notes=N, --store=synthetic|enex)\n",
                 int(what.size()), what.data(), int(value.size()), value.data());
    std::exit(2);
}

// The schema a fresh store gets from this build: a store made by another build (an older schema,
// another set of triggers) is not reused.
std::string schema_key()
{
    // The process id keeps two benchmarks running at once from sharing the probe directory.
    const fs::path probe = fs::temp_directory_path() / fmt::format("tesmora-bench-schema-{}", ::getpid());
    fs::remove_all(probe);
    std::string schema;
    {
        auto store = store::Store::open(probe);
        if (!store) {
            std::fprintf(stderr, "bench: store: %s\n", store.error().message().c_str());
            std::exit(1);
        }
        sqlite3_stmt* stmt = nullptr;
        // Sorting by name makes the text independent of the order in which objects were created.
        // Indexes that SQLite makes itself for constraints have no SQL and are left out.
        sqlite3_prepare_v2(tesmora::testing::raw_connection(*store),
                           "SELECT sql FROM sqlite_master WHERE sql IS NOT NULL ORDER BY name", -1, &stmt,
                           nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW)
            schema += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        // Comes before the store closes, as SQLite does not fully close a connection that still
        // has open statements.
        sqlite3_finalize(stmt);
    }
    fs::remove_all(probe);
    // Sixteen hexadecimal digits to go into a directory name. A different hash only means that a
    // store is made anew.
    return fmt::format("{:016x}", std::hash<std::string>{}(schema));
}

// Made once per size, kind, generator and schema, then only copied.
fs::path cached_store(const Scale& scale)
{
    const fs::path root = fs::temp_directory_path() / "tesmora-bench-stores";
    const fs::path dir =
        root / fmt::format("{}-{}-g{}-s{}", scale.kind == StoreKind::enex ? "enex" : "synthetic", scale.notes,
                           corpus_version, schema_key());
    // The database file is proof of a finished store, because a store is built under another name
    // and renamed when complete. A name looks like synthetic-10000-g1-s followed by the schema
    // key, so a change in one of these parts leads to a new directory.
    if (fs::exists(dir / "tesmora.db")) return dir;
    fs::create_directories(root);
    const fs::path making = root / fmt::format("making-{}", ::getpid());
    fs::remove_all(making);
    const auto start = std::chrono::steady_clock::now();
    std::fprintf(stderr, "bench: making the store of %s (once)...\n", describe(scale).c_str());
    if (scale.kind == StoreKind::enex)
        make_enex_store(making, scale.notes);
    else
        make_synthetic_store(making, scale.notes);
    std::fprintf(stderr, "bench: store made in %.1f s\n", ms_since(start) / 1000.0);
    // A rename onto a directory that is not empty fails, so a leftover without a database goes
    // first. Both paths are under the same root, so this is a plain rename and not a copy.
    fs::remove_all(dir);
    fs::rename(making, dir);
    return dir;
}

} // namespace

// Defaults give way to the environment, and the environment to the command line; of a repeated
// option the last one counts. The heap calls come before the options are taken out, so the first
// of them gets the full argv.
Scale read_scale(int& argc, char** argv)
{
    // What is measured is what the program does, with its allocator tuned as its main tunes it.
    platform::ask_for_large_heap_pages("/proc/self/exe", argv);
    platform::keep_freed_heap_for_reuse();
    platform::share_heaps_between_threads();
    Scale scale;
    if (const char* notes = std::getenv("TESMORA_BENCH_NOTES")) {
        auto n = read_count(notes);
        if (!n) bad_value("TESMORA_BENCH_NOTES", notes);
        scale.notes = *n;
    }
    if (const char* kind = std::getenv("TESMORA_BENCH_STORE")) {
        auto k = read_kind(kind);
        if (!k) bad_value("TESMORA_BENCH_STORE", kind);
        scale.kind = *k;
    }
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Both prefixes are 8 characters long, which is where the value starts.
        if (arg.starts_with("--notes=")) {
            auto n = read_count(arg.substr(8));
            if (!n) bad_value("--notes", arg);
            scale.notes = *n;
        } else if (arg.starts_with("--store=")) {
            auto k = read_kind(arg.substr(8));
            if (!k) bad_value("--store", arg);
            scale.kind = *k;
        } else {
            // Moves the arguments to keep towards the front, in order: {bench, --notes=500, --x}
            // becomes {bench, --x} with argc 2. `kept` does not pass `i`, so no unread argument is
            // overwritten.
            argv[kept++] = argv[i];
        }
    }
    argc = kept;
    // Keeps the null pointer that C and C++ programs expect after the last argument.
    argv[argc] = nullptr;
    current_scale = scale;
    return scale;
}

const Scale& scale()
{
    return current_scale;
}

std::string describe(const Scale& scale)
{
    return fmt::format("{} notes, {} store", scale.notes,
                       scale.kind == StoreKind::enex ? "imported ENEX" : "synthetic");
}

BenchData::BenchData(const Scale& scale)
{
    const fs::path source = cached_store(scale);
    // mkdtemp writes the name it chose over the six X characters, so it needs a string it can
    // change.
    std::string pattern = (fs::temp_directory_path() / "tesmora-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    dir_ = pattern;
    // Working on a copy lets a benchmark change its data without altering the cached store.
    fs::copy(source, dir_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    // The copy is opened once before anything is timed: a migration, if any, is done here.
    auto store = store::Store::open(dir_);
    if (!store) {
        std::fprintf(stderr, "bench: store: %s\n", store.error().message().c_str());
        std::exit(1);
    }
}

BenchData::~BenchData()
{
    // The form with an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
}

std::uintmax_t BenchData::database_bytes() const
{
    std::uintmax_t total = 0;
    // Recent changes may still be in the write-ahead log, so it is counted too. A file that does
    // not exist adds nothing.
    for (const char* suffix : {"", "-wal"}) {
        std::error_code ec;
        fs::path file = dir_ / "tesmora.db";
        file += suffix;
        const auto size = fs::file_size(file, ec);
        if (!ec) total += size;
    }
    return total;
}

std::string load_average()
{
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    return fmt::format("{} {} {}", one, five, fifteen);
}

double ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Keeps the load as it was after the latest sample, for add_ms to show instead of the load at the
// time of reporting.
void Samples::add(double value)
{
    values.push_back(value);
    load = load_average();
}

// Sorts a copy, since first() relies on `values` staying in the order of the runs. With an even
// count it takes the upper of the two middle values: 1, 2, 3, 4 gives 3.
double Samples::median() const
{
    if (values.empty()) return 0;
    std::vector<double> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    return sorted[sorted.size() / 2];
}

double Samples::worst() const
{
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

double Samples::first() const
{
    return values.empty() ? 0 : values.front();
}

void Figures::add(std::string name, std::string value, std::string target, std::optional<bool> met)
{
    rows_.push_back({std::move(name), std::move(value), std::move(target), load_average(), met});
}

// The median decides, not the worst run: 12, 9 and 30 ms have a median of 12 and miss a target of
// 10. A target of 0 or less means there is none, and the row then has no verdict.
void Figures::add_ms(const std::string& name, const Samples& samples, double target_ms)
{
    std::string value =
        samples.values.size() == 1
            ? fmt::format("{:.2f} ms", samples.median())
            : fmt::format("median {:.2f} ms, first {:.2f}, worst {:.2f} ({} runs)", samples.median(),
                          samples.first(), samples.worst(), samples.values.size());
    std::optional<bool> met;
    std::string target;
    if (target_ms > 0) {
        target = fmt::format("< {} ms", target_ms);
        met = samples.median() < target_ms;
    }
    rows_.push_back({name, std::move(value), std::move(target),
                     samples.load.empty() ? load_average() : samples.load, met});
}

void Figures::print(const std::string& title) const
{
    fmt::print("\n{} ({})\n", title, describe(scale()));
    // A first pass finds the widest name and value, so that the columns line up in the second.
    std::size_t name_width = 0, value_width = 0;
    for (const Row& row : rows_) {
        name_width = std::max(name_width, row.name.size());
        value_width = std::max(value_width, row.value.size());
    }
    for (const Row& row : rows_) {
        std::string verdict;
        if (row.met) verdict = *row.met ? " ok" : " MISSED";
        fmt::print("  {:<{}}  {:<{}}  load {}{}{}\n", row.name, name_width, row.value, value_width, row.load,
                   row.target.empty() ? "" : "  target " + row.target, verdict);
    }
    std::fflush(stdout);
}

namespace {

// The highest resident memory of a running process so far (VmHWM), in bytes; 0 once it has ended.
std::size_t peak_of_process(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    // The line reads like "VmHWM: 20480 kB". strtoull skips the spaces after the six-character
    // label and stops at the unit, and the factor turns 20480 into 20,971,520 bytes.
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:"))
            return static_cast<std::size_t>(std::strtoull(line.c_str() + 6, nullptr, 10)) * 1024;
    }
    return 0;
}

} // namespace

// Runs the program to its end and measures it. The result is empty when it cannot be started, when
// waiting fails, or when it outlives `timeout`. `program` has to be a path, as posix_spawn does
// not search PATH.
std::optional<ChildRun> run_child(const std::string& program, const std::vector<std::string>& args,
                                  const std::vector<std::string>& env, std::chrono::seconds timeout)
{
    std::vector<std::string> env_text;
    for (char** e = environ; *e != nullptr; ++e)
        env_text.emplace_back(*e);
    for (const auto& entry : env) {
        // The key keeps its equals sign, so replacing "HOME=" leaves a variable such as
        // "HOMEPAGE=" alone. Entries must have the form NAME=value; when two share a name, the
        // later one counts.
        const std::string key = entry.substr(0, entry.find('=') + 1);
        std::erase_if(env_text, [&](const std::string& e) { return e.starts_with(key); });
        env_text.push_back(entry);
    }
    std::vector<char*> envp;
    // Pointers are taken once the list is complete, because adding strings later could move them
    // and leave the pointers dangling.
    for (auto& entry : env_text)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv_text{program};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : argv_text)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's output is thrown away so that it does not mix with the printed figures.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, and zero means success.
    if (spawned != 0) return std::nullopt;

    const auto deadline = start + timeout;
    int status = 0;
    rusage usage{};
    std::size_t own_peak = 0;
    while (true) {
        // Read before wait4, because the process's entry in /proc is gone once it has been reaped.
        // Taking the maximum keeps the last real figure when a later read gives 0.
        own_peak = std::max(own_peak, peak_of_process(pid));
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        if (done < 0 && errno != EINTR) return std::nullopt;
        // The killed child is waited for as well, so that it does not remain as a zombie.
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::wait4(pid, &status, 0, &usage);
            return std::nullopt;
        }
        // The end is noticed at the next turn, so the measured time can run over by about one such
        // pause.
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    ChildRun run;
    run.started = start;
    run.wall_ms = ms_since(start);
    // The child's own figure whenever it was seen running: the one wait4 gives counts this process's
    // peak too, the spawn lending the child this process's memory until its program starts.
    run.peak_rss_bytes = own_peak > 0 ? own_peak : static_cast<std::size_t>(usage.ru_maxrss) * 1024;
    // The raw status from wait4, to be read with WIFEXITED and WEXITSTATUS; a child that failed
    // still counts as a run.
    run.status = status;
    return run;
}

} // namespace tesmora::bench
