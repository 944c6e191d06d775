#pragma once
// Shared pieces of the sync tests: temporary data directories with a store, free loopback ports
// (servers bind port 0 and read theirs back), small pictures, and sync codes stored in a store.

#include "../support/temp_dir.h"
#include "image/picture.h"
#include "store/store.h"
#include "sync/sync_code.h"
#include "sync/sync_server.h"

#include <httplib.h>

#include <QColor>
#include <QImage>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

namespace tesmora::sync::testing {

using tesmora::testing::TempDir;

// A data directory of its own with an open store.
struct Device
{
    TempDir dir;
    store::Store store = std::move(*store::Store::open(dir.path()));
};

// A port that nothing on 127.0.0.1 uses right now (the kernel's choice, so that test processes
// running at the same time do not collide).
inline uint16_t free_port(int type)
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

inline uint16_t free_tcp_port()
{
    return free_port(SOCK_STREAM);
}

inline uint16_t free_udp_port()
{
    return free_port(SOCK_DGRAM);
}

// A PNG of one colour.
inline std::string png_picture(int width, int height, QColor colour)
{
    QImage picture(width, height, QImage::Format_RGBA8888);
    picture.fill(colour);
    return *image::encode_png(picture);
}

// A sync server over a device's data directory, answering on a loopback port of its own.
class RunningServer
{
public:
    explicit RunningServer(const std::filesystem::path& data_dir, ServerOptions options = {})
    {
        server_ = SyncServer::bind("127.0.0.1", 0);
        if (!server_) return;
        thread_ = std::thread([this, data_dir, options] {
            run_sync_server(data_dir, *server_, counters, options);
            done_ = true;
        });
    }
    RunningServer(const RunningServer&) = delete;
    RunningServer& operator=(const RunningServer&) = delete;
    ~RunningServer()
    {
        if (!server_) return;
        // Asked until it listens, then it returns.
        while (!done_.load()) {
            server_->stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        thread_.join();
    }

    bool running() const { return server_ != nullptr; }
    uint16_t port() const { return server_ ? server_->port() : 0; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port()); }

    ServerCounters counters;

private:
    std::unique_ptr<SyncServer> server_;
    std::thread thread_;
    std::atomic<bool> done_{false};
};

// A peer whose answers the test writes.
class FakePeer
{
public:
    FakePeer()
    {
        server_.set_socket_options([](int sock) {
            int yes = 1;
            setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~FakePeer()
    {
        server_.stop();
        thread_.join();
    }
    httplib::Server& server() { return server_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

inline SyncCode code_from(uint8_t seed)
{
    SyncCode code;
    for (std::size_t i = 0; i < code.bytes.size(); ++i)
        code.bytes[i] = static_cast<uint8_t>(seed + i);
    return code;
}

} // namespace tesmora::sync::testing
