#pragma once
// The window the benchmarks of the window measure: 1320 x 840 over the store TESMORA_DATA names, its
// sync on loopback; and, for the benchmarks that make a store of their own, a fresh data directory
// for it (TESMORA_DATA points there), removed again with the window at the end.

#include "support/whole_lists.h"
#include "sync/sync_handle.h"
#include "ui/app/tesmora.h"

#include <QApplication>
#include <QWindow>

#include <fmt/format.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <unistd.h>

namespace tesmora::bench {

// The window's sync bound to loopback: HTTP from `port_base` + 10, the beacon on `port_base` and
// sent to `port_base` + 1. The benchmarks take different bases so that two of them can run at once.
inline sync::SyncOptions loopback_sync(uint16_t port_base)
{
    sync::SyncOptions options;
    options.bind_host = "127.0.0.1";
    options.first_http_port = uint16_t(port_base + 10);
    options.beacon_port = port_base;
    options.beacon_destination = sync::BeaconDestination{"127.0.0.1", uint16_t(port_base + 1)};
    return options;
}

// Opens the window, shown and exposed (paints reach only an exposed window), with the store read
// whole; exits with a message when it cannot open.
inline std::unique_ptr<ui::app::Tesmora> open_window(uint16_t port_base)
{
    auto created = ui::app::Tesmora::create(loopback_sync(port_base));
    if (!created) {
        std::fprintf(stderr, "the window: %s\n", created.error().message().c_str());
        std::exit(1);
    }
    std::unique_ptr<ui::app::Tesmora> view = std::move(*created);
    view->resize(1320, 840);
    view->show();
    while (!view->windowHandle() || !view->windowHandle()->isExposed())
        QApplication::processEvents();
    wait_for_whole_lists(*view);
    return view;
}

// Stops the window's sync and closes it.
inline void close_window(std::unique_ptr<ui::app::Tesmora>& view)
{
    if (view && view->sync) view->sync->stop();
    view.reset();
}

class OwnStoreWindow
{
public:
    // The directory is named after the benchmark and this process, and starts empty.
    explicit OwnStoreWindow(const char* name)
        : dir_(std::filesystem::temp_directory_path() / fmt::format("tesmora-bench-{}-{}", name, ::getpid()))
    {
        std::filesystem::remove_all(dir_);
        setenv("TESMORA_DATA", dir_.c_str(), 1);
    }
    ~OwnStoreWindow()
    {
        close_window(view);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    OwnStoreWindow(const OwnStoreWindow&) = delete;
    OwnStoreWindow& operator=(const OwnStoreWindow&) = delete;

    const std::filesystem::path& dir() const { return dir_; }

    // Opens the window over the store filled meanwhile.
    ui::app::Tesmora& open(uint16_t port_base)
    {
        view = open_window(port_base);
        return *view;
    }

    std::unique_ptr<ui::app::Tesmora> view;

private:
    std::filesystem::path dir_;
};

} // namespace tesmora::bench
