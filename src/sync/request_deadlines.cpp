#include "sync/request_deadlines.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include <netinet/in.h>
#include <sys/socket.h>

namespace tesmora::sync {

using Clock = std::chrono::steady_clock;

struct RequestDeadlines::Connection
{
    int fd = -1;
    sockaddr_storage peer{};
    socklen_t peer_length = 0;
    // Set when a reader takes the connection; cleared once its request is read.
    std::optional<Clock::time_point> deadline;
    bool shut = false;
};

namespace {

thread_local RequestDeadlines::Connection* current = nullptr;
// The deadlines' own lock, reached from the handlers through `current`.
thread_local std::mutex* current_mutex = nullptr;

uint16_t local_port(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
    if (address.ss_family == AF_INET) return ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    if (address.ss_family == AF_INET6) return ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    return 0;
}

bool peer_of(int fd, sockaddr_storage& peer, socklen_t& length)
{
    length = sizeof peer;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &length) == 0;
}

bool same_peer(const RequestDeadlines::Connection& connection, const sockaddr_storage& peer, socklen_t length)
{
    return connection.peer_length == length && std::memcmp(&connection.peer, &peer, length) == 0;
}

} // namespace

RequestDeadlines::RequestDeadlines(std::size_t readers, std::chrono::milliseconds deadline, uint16_t port)
    : pool_(readers), deadline_(deadline), port_(port), watcher_([this] { watch(); })
{
}

RequestDeadlines::~RequestDeadlines()
{
    shutdown();
}

void RequestDeadlines::enqueue(std::function<void()> fn)
{
    // The library hands over the task of a connection it has just accepted, and not its socket:
    // the socket is the connected one of the server's port that is not known yet. Sockets of
    // connections this process makes to its own server have the server's port as their peer's,
    // not as their own.
    auto connection = std::make_shared<Connection>();
    {
        std::lock_guard lock(mutex_);
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
            const std::string name = entry.path().filename().string();
            int fd = -1;
            auto [end, parsed] = std::from_chars(name.data(), name.data() + name.size(), fd);
            if (parsed != std::errc() || end != name.data() + name.size()) continue;
            if (local_port(fd) != port_) continue;
            sockaddr_storage peer{};
            socklen_t length = 0;
            if (!peer_of(fd, peer, length)) continue;
            bool known = std::any_of(connections_.begin(), connections_.end(), [&](const auto& known_one) {
                return known_one->fd == fd && same_peer(*known_one, peer, length);
            });
            if (known) continue;
            connection->fd = fd;
            connection->peer = peer;
            connection->peer_length = length;
            break;
        }
        if (connection->fd >= 0) connections_.push_back(connection);
    }
    pool_.enqueue([this, connection, fn = std::move(fn)] {
        {
            std::lock_guard lock(mutex_);
            connection->deadline = Clock::now() + deadline_;
        }
        wake_.notify_all();
        current = connection.get();
        current_mutex = &mutex_;
        fn();
        current = nullptr;
        current_mutex = nullptr;
        std::lock_guard lock(mutex_);
        std::erase(connections_, connection);
    });
}

void RequestDeadlines::mark_request_read()
{
    if (!current || !current_mutex) return;
    std::lock_guard lock(*current_mutex);
    current->deadline.reset();
}

void RequestDeadlines::shutdown()
{
    {
        std::lock_guard lock(mutex_);
        if (stopping_) return;
        stopping_ = true;
    }
    wake_.notify_all();
    watcher_.join();
    pool_.shutdown();
}

void RequestDeadlines::watch()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        auto now = Clock::now();
        std::optional<Clock::time_point> next;
        for (const auto& connection : connections_) {
            if (!connection->deadline || connection->shut) continue;
            if (*connection->deadline <= now) {
                // Checked again: the socket number may already belong to a newer connection.
                sockaddr_storage peer{};
                socklen_t length = 0;
                if (peer_of(connection->fd, peer, length) && same_peer(*connection, peer, length))
                    ::shutdown(connection->fd, SHUT_RDWR);
                connection->shut = true;
                continue;
            }
            next = next ? std::min(*next, *connection->deadline) : *connection->deadline;
        }
        if (next)
            wake_.wait_until(lock, *next);
        else
            wake_.wait(lock);
    }
}

} // namespace tesmora::sync
