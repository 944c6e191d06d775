// What the peers' HTTP client tells of a failure below HTTP: libcurl's own text, with the cause
// the user can act on named beneath it.
#include "error/causes.h"
#include "sync/http_client.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace tesmora::sync {
namespace {

using namespace std::chrono_literals;

// A loopback port that completes every connection (the kernel's backlog) and never answers.
class Listener
{
public:
    Listener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~Listener() { close(); }
    void close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/v1/hello"; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

TEST(HttpClient, ASilentPeerAndAClosedPortNameTheirCauses)
{
    HttpClient client(HttpClientOptions{.connect_timeout = 2000ms, .total_timeout = 300ms});
    Listener silent;
    auto waited = client.get(silent.url());
    ASSERT_FALSE(waited);
    EXPECT_EQ(waited.error().message(), "Timeout was reached");
    EXPECT_TRUE(causes::names(waited.error(), causes::timed_out)) << waited.error().full();
    EXPECT_FALSE(causes::names(waited.error(), causes::unreachable));

    const std::string closed_url = silent.url();
    silent.close();
    auto refused = client.get(closed_url);
    ASSERT_FALSE(refused);
    EXPECT_TRUE(causes::names(refused.error(), causes::unreachable)) << refused.error().full();
}

} // namespace
} // namespace tesmora::sync
