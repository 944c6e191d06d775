#pragma once
// The threads that read the sync server's requests, each request's head and body within a
// deadline. A client that sends its request slowly (a byte now and then) holds one reader until
// its deadline, then its connection is shut; the others go on being read meanwhile. The handlers
// themselves are not timed: once a request is read (`mark_request_read`), it is answered however
// long that takes.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tesmora::sync {

class RequestDeadlines : public httplib::TaskQueue
{
public:
    // `port` is the server's own: an accepted connection is the socket of that local port which
    // is not yet known.
    RequestDeadlines(std::size_t readers, std::chrono::milliseconds deadline, uint16_t port);
    ~RequestDeadlines() override;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // Called by a handler on a reader thread once the request's body is read: its deadline no
    // longer applies.
    static void mark_request_read();

    struct Connection;

private:
    void watch();

    httplib::ThreadPool pool_;
    const std::chrono::milliseconds deadline_;
    const uint16_t port_;

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::thread watcher_;
};

} // namespace tesmora::sync
