// Sync between two stores on loopback: the first full sync of 10,000 notes and 200 photos (target:
// under 10 s), the first full sync of the whole store of the scale into an empty one (target: under
// 60 s at 100,000 notes), one edited note reaching the other device through its beacon-triggered
// round (target: within 1.5 s of the save), and a round with nothing to exchange (target: under
// 20 ms).
// Run: bench_sync [--notes=N] [--store=synthetic|enex]; the figures are printed at the end, each
// with the load average it was measured under.

#include "support/scale.h"

#include "image/picture.h"
#include "records/uuid.h"
#include "store/store.h"
#include "store/store_files.h"
#include "sync/peers.h"
#include "sync/sync_code.h"
#include "sync/sync_round.h"
#include "sync/sync_server.h"
#include "sync/sync_service.h"

#include <QImage>
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <random>
#include <thread>
#include <time.h>

namespace {

using namespace tesmora;
using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct TempDir
{
    fs::path path;
    TempDir()
    {
        std::string pattern = (fs::temp_directory_path() / "tesmora-bench-sync-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir()
    {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

uint16_t free_port(int type)
{
    int fd = ::socket(AF_INET, type, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

double process_cpu_seconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

sync::SyncCode bench_code()
{
    sync::SyncCode code;
    for (std::size_t i = 0; i < code.bytes.size(); ++i)
        code.bytes[i] = static_cast<uint8_t>(0x40 + i);
    return code;
}

// A photo-like picture: smooth colours with some noise, 640 x 480.
std::string photo(int seed)
{
    QImage picture(640, 480, QImage::Format_RGB32);
    std::mt19937 random(static_cast<unsigned>(seed));
    for (int y = 0; y < picture.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            int noise = static_cast<int>(random() % 16);
            line[x] = qRgb((x + seed) % 256, (y + noise) % 256, (x + y) / 5 % 256);
        }
    }
    return *image::encode_png(picture);
}

void fill(store::Store& store, int notes, int photos)
{
    for (int i = 0; i < notes; ++i) {
        store::Note note =
            store::Note::create("Note " + std::to_string(i),
                                "Une ligne de texte #projet\n- [ ] une tâche\n" + std::string(300, 'x'), "");
        (void)store.put_note(note);
    }
    store::Note album = store::Note::create("Album", "", "");
    (void)store.put_note(album);
    // One picture for all: what sync costs depends on its size, not on its pixels.
    const std::string picture = photo(1);
    for (int i = 0; i < photos; ++i) {
        store::ImageInfo info;
        info.id = store::new_uuid();
        info.note_id = album.id;
        info.created = info.modified = store::now_millis();
        (void)store::write_whole_file(*store.original_image_path(info.id), picture);
        (void)store::write_whole_file(*store.image_path(info.id), picture);
        (void)store.put_image(info);
    }
}

// A sync server over a data directory on a loopback port.
class Served
{
public:
    explicit Served(const fs::path& dir)
    {
        server_ = sync::SyncServer::bind("127.0.0.1", 0);
        thread_ = std::thread([this, dir] {
            sync::run_sync_server(dir, *server_, counters_);
            done_ = true;
        });
    }
    ~Served()
    {
        while (!done_) {
            server_->stop();
            std::this_thread::sleep_for(5ms);
        }
        thread_.join();
    }
    std::string address() const { return "127.0.0.1:" + std::to_string(server_->port()); }

private:
    std::unique_ptr<sync::SyncServer> server_;
    sync::ServerCounters counters_;
    std::thread thread_;
    std::atomic<bool> done_{false};
};

tesmora::bench::Figures figures;

void BM_FirstFullSync(benchmark::State& state)
{
    for (auto _ : state) {
        TempDir a_dir;
        TempDir b_dir;
        auto a = store::Store::open(a_dir.path);
        auto b = store::Store::open(b_dir.path);
        (void)sync::save_sync_code(*a, bench_code());
        (void)sync::save_sync_code(*b, bench_code());
        fill(*a, 10'000, 200);
        Served served(a_dir.path);

        auto start = Clock::now();
        double cpu_start = process_cpu_seconds();
        auto report = sync::sync_with_peers(*b, {served.address()});
        auto seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.SetIterationTime(seconds);
        // Both sides run in this process: their processor time together, apart from the set-up.
        state.counters["cpu_s"] = process_cpu_seconds() - cpu_start;
        if (!report || report->received != 10'201) state.SkipWithError("incomplete sync");
        state.counters["received"] = report ? static_cast<double>(report->received) : 0;
        tesmora::bench::Samples samples;
        samples.add(seconds * 1000.0);
        figures.add_ms("first sync of 10,000 notes and 200 photos", samples, 10'000);
    }
}
BENCHMARK(BM_FirstFullSync)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

std::size_t notes_held(store::Store& store)
{
    auto counts = store.listed_counts();
    return counts ? counts->live + counts->trashed : 0;
}

// The store of the scale into an empty one, by as many rounds as it takes (a round pulls at most
// 500 pages).
void BM_FirstSyncOfTheStore(benchmark::State& state)
{
    for (auto _ : state) {
        tesmora::bench::BenchData data(tesmora::bench::scale());
        TempDir b_dir;
        auto a = store::Store::open(data.dir());
        auto b = store::Store::open(b_dir.path);
        (void)sync::save_sync_code(*a, bench_code());
        (void)sync::save_sync_code(*b, bench_code());
        Served served(data.dir());

        auto start = Clock::now();
        const double cpu_start = process_cpu_seconds();
        std::size_t rounds = 0;
        bool failed = false;
        for (;;) {
            auto report = sync::sync_with_peers(*b, {served.address()});
            ++rounds;
            if (!report || report->reached != 1) {
                failed = true;
                break;
            }
            if (report->received == 0) break;
        }
        double ms = tesmora::bench::ms_since(start);
        const double cpu_ms = (process_cpu_seconds() - cpu_start) * 1000.0;
        state.SetIterationTime(ms / 1000.0);
        state.counters["cpu_s"] = cpu_ms / 1000.0;
        const std::size_t sent = notes_held(*a);
        if (failed || notes_held(*b) != sent) state.SkipWithError("incomplete sync");
        state.counters["notes"] = static_cast<double>(sent);
        state.counters["rounds"] = static_cast<double>(rounds);
        const double target_ms = tesmora::bench::scale().notes >= 100'000 ? 60'000 : 10'000;
        tesmora::bench::Samples samples;
        samples.add(ms);
        figures.add_ms(fmt::format("first sync of {} notes", sent), samples, target_ms);
        // Both sides run in this process: on a loaded machine their processor time says more.
        tesmora::bench::Samples cpu;
        cpu.add(cpu_ms);
        figures.add_ms(fmt::format("first sync of {} notes, processor time of both sides", sent), cpu);
    }
}
BENCHMARK(BM_FirstSyncOfTheStore)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

sync::SyncOptions loopback_service(uint16_t listen, uint16_t beacon_to)
{
    sync::SyncOptions options;
    options.bind_host = "127.0.0.1";
    options.first_http_port = 0;
    options.http_port_count = 1;
    options.beacon_port = listen;
    options.beacon_destination = {"127.0.0.1", beacon_to};
    return options;
}

// Both services with the real timers (500 ms tick); the time runs from the save to the moment the
// other store holds the edit.
void BM_EditedNoteReachesThePeer(benchmark::State& state)
{
    TempDir a_dir;
    TempDir b_dir;
    auto a = store::Store::open(a_dir.path);
    auto b = store::Store::open(b_dir.path);
    (void)sync::save_sync_code(*a, bench_code());
    (void)sync::save_sync_code(*b, bench_code());
    fill(*a, 1000, 0);
    uint16_t a_listens = free_port(SOCK_DGRAM);
    uint16_t b_listens = free_port(SOCK_DGRAM);
    sync::SyncHandle service_a = sync::start_sync_service(a_dir.path, loopback_service(a_listens, b_listens));
    sync::SyncHandle service_b = sync::start_sync_service(b_dir.path, loopback_service(b_listens, a_listens));
    auto notes = a->live_notes();
    store::Note note = notes->front();
    // Let the first rounds settle.
    while ((*b->live_notes()).size() < notes->size())
        std::this_thread::sleep_for(50ms);
    std::this_thread::sleep_for(1s);

    int edit = 0;
    for (auto _ : state) {
        note.body = "modifiée " + std::to_string(++edit);
        auto start = Clock::now();
        (void)a->save_note(note);
        service_a.announce_change(*a);
        while ((*b->get_note(note.id))->body != note.body)
            std::this_thread::sleep_for(2ms);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    service_a.stop();
    service_b.stop();
}
BENCHMARK(BM_EditedNoteReachesThePeer)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

void BM_RoundWithNothingToExchange(benchmark::State& state)
{
    TempDir a_dir;
    TempDir b_dir;
    auto a = store::Store::open(a_dir.path);
    auto b = store::Store::open(b_dir.path);
    (void)sync::save_sync_code(*a, bench_code());
    (void)sync::save_sync_code(*b, bench_code());
    fill(*a, 2000, 20);
    Served served(a_dir.path);
    Served served_b(b_dir.path);
    (void)sync::sync_with_peers(*b, {served.address()});
    (void)sync::sync_with_peers(*a, {served_b.address()});
    (void)sync::sync_with_peers(*b, {served.address()});

    for (auto _ : state) {
        auto report = sync::sync_with_peers(*b, {served.address()});
        if (!report || report->reached != 1 || report->received != 0)
            state.SkipWithError("unexpected exchange");
    }
}
BENCHMARK(BM_RoundWithNothingToExchange)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    tesmora::bench::read_scale(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    figures.print(tesmora::bench::describe(tesmora::bench::scale()));
    return 0;
}
