#pragma once
// The HTTP client of sync and pairing: plain HTTP to a peer, with a connection time-out and a
// time-out for the whole request, no proxy (peers are on the local or the private network) and no
// redirect. One client keeps its connection between requests.

#include "error/result.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace tesmora::sync {

struct HttpReply
{
    long status = 0;
    std::string body;
};

struct HttpClientOptions
{
    std::chrono::milliseconds connect_timeout{4000};
    std::chrono::milliseconds total_timeout{60000};
    // A reply body longer than this fails the request: a peer cannot fill the memory.
    std::size_t max_reply_bytes = 256u * 1024 * 1024;
    // Raised by another thread to abandon the request under way.
    const std::atomic<bool>* cancel = nullptr;
    // When set, only the IP addresses (text form) it accepts are connected to.
    std::function<bool(std::string_view ip)> allow_address;
};

class HttpClient
{
public:
    explicit HttpClient(HttpClientOptions options);
    HttpClient(HttpClient&&) noexcept;
    HttpClient& operator=(HttpClient&&) noexcept;
    ~HttpClient();

    // The error is a transport failure (no connection, time-out, refused address, a body longer
    // than `reply_limit`, or than the options' bound when it is smaller); any status that came back,
    // 400 and above included, is a reply.
    Result<HttpReply> get(const std::string& url, std::size_t reply_limit = SIZE_MAX);
    Result<HttpReply> post_json(const std::string& url, std::string_view body,
                                std::size_t reply_limit = SIZE_MAX);

    // Whether the last request was stopped because its address was not allowed.
    bool address_refused() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace tesmora::sync
