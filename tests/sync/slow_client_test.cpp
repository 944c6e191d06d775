// A client that sends its request a byte at a time, as anything on the network may: the server
// reads the other requests meanwhile, and drops it at its deadline.
#include "sync/peers.h"
#include "sync/sync_round.h"
#include "sync/sync_server.h"

#include "sync_test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tesmora::sync {
namespace {

using namespace std::chrono_literals;
using testing::Device;

// Asks every 10 ms, so a test waits little longer than it needs and the limit only bounds a
// failure. The last call catches a condition that came true during the final sleep.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s)
{
    auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    return condition();
}

// Connects, then sends a request head that never ends, one byte every 50 ms.
class SlowClient
{
public:
    explicit SlowClient(uint16_t port)
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // The thread starts even when connecting failed: drip() then returns at once, and the
        // destructor can join without asking.
        thread_ = std::thread([this] { drip(); });
    }
    SlowClient(const SlowClient&) = delete;
    SlowClient& operator=(const SlowClient&) = delete;
    ~SlowClient()
    {
        {
            // Set under the mutex, so that drip() cannot find stop_ false and then miss the
            // notification just before it begins to wait.
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        // Joined before the descriptor is closed, or drip() could send on a number already given
        // to another socket.
        thread_.join();
        ::close(fd_);
    }

    bool connected() const { return connected_; }
    std::size_t sent() const { return sent_.load(); }
    // The server gave up on the request: reading gives its end or an answer, or sending failed.
    bool dropped()
    {
        if (failed_.load()) return true;
        char byte = 0;
        // MSG_PEEK leaves the byte in place and MSG_DONTWAIT returns at once, so this can be asked
        // repeatedly. 0 is the end of the stream and 1 the start of an answer; -1 with EAGAIN
        // means the connection is open with nothing to read.
        ssize_t n = ::recv(fd_, &byte, 1, MSG_DONTWAIT | MSG_PEEK);
        return n >= 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    }

private:
    void drip()
    {
        const std::string head = "GET /v1/x/hello HTTP/1.1\r\nHost: a\r\n";
        // Neither string holds an empty line, so the head never completes. The first is 35 bytes
        // and this one 11: i = 35 sends its 'X', and i = 46 the same 'X' again.
        const std::string more = "X-Slow: a\r\n";
        std::size_t i = 0;
        // Held except during wait_for, which is when the destructor gets in to set stop_.
        std::unique_lock lock(mutex_);
        while (connected_ && !stop_) {
            char byte = i < head.size() ? head[i] : more[(i - head.size()) % more.size()];
            // Without MSG_NOSIGNAL, sending on a broken connection would raise SIGPIPE and end the
            // whole test process.
            if (::send(fd_, &byte, 1, MSG_NOSIGNAL) != 1) {
                failed_ = true;
                return;
            }
            ++i;
            ++sent_;
            wake_.wait_for(lock, 50ms, [&] { return stop_; });
        }
    }

    int fd_ = -1;
    bool connected_ = false;
    std::atomic<std::size_t> sent_{0};
    std::atomic<bool> failed_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

class SlowClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(save_sync_code(server_device.store, code));
        ASSERT_TRUE(save_sync_code(client_device.store, code));
    }
    RoundOptions quick() const
    {
        RoundOptions options;
        options.connect_timeout = 2s;
        options.request_timeout = 20s;
        return options;
    }

    const SyncCode code = testing::code_from(29);
    Device server_device;
    Device client_device;
};

TEST_F(SlowClientTest, AnotherDevicesWholeSyncGoesOnWhileOneSendsSlowly)
{
    ServerOptions options;
    // Far beyond the 20 s request timeout of quick(), so the deadline does not free the server
    // during the round.
    options.request_deadline = 10min;
    testing::RunningServer served(server_device.dir.path(), options);
    ASSERT_TRUE(served.running());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(
            server_device.store.put_note(records::Note::create("là-bas " + std::to_string(i), "", "")));
    ASSERT_TRUE(client_device.store.put_note(records::Note::create("ici", "", "")));

    SlowClient slow(served.port());
    ASSERT_TRUE(slow.connected());
    ASSERT_TRUE(eventually([&] { return slow.sent() >= 3; }));

    auto round = sync_with_peers(client_device.store, {served.address()}, quick());
    ASSERT_TRUE(round);
    EXPECT_EQ(round->reached, 1u) << (round->failures.empty() ? "" : round->failures[0].reason);
    EXPECT_EQ(round->received, 3u);
    EXPECT_EQ(served.counters.applied.load(), 1u);
    // The slow one was still being read all along.
    EXPECT_FALSE(slow.dropped());
}

TEST_F(SlowClientTest, ASlowRequestIsDroppedAtItsDeadline)
{
    ServerOptions options;
    options.readers = 1;
    // Bytes come 50 ms apart, so a 300 ms limit on silence would not end this request; it takes
    // one on the request as a whole, which falls after about six bytes.
    options.request_deadline = 300ms;
    testing::RunningServer served(server_device.dir.path(), options);
    ASSERT_TRUE(served.running());

    SlowClient slow(served.port());
    ASSERT_TRUE(slow.connected());
    EXPECT_TRUE(eventually([&] { return slow.dropped(); }));
    // Even the server's one reader is free again.
    auto round = sync_with_peers(client_device.store, {served.address()}, quick());
    ASSERT_TRUE(round);
    EXPECT_EQ(round->reached, 1u);
}

} // namespace
} // namespace tesmora::sync
