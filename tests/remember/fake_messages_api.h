#pragma once
// A local stand-in for the Claude Messages API on 127.0.0.1: it records every request and answers
// what the test told it to, the way the real service shapes its replies.

#include "remember/messages_client.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace remember_test {

struct RecordedRequest
{
    std::string method;
    std::string path;
    std::multimap<std::string, std::string> headers; // names in lower case
    std::string body;

    std::string header(const std::string& name) const;
};

class FakeMessagesApi
{
public:
    FakeMessagesApi();
    ~FakeMessagesApi();
    FakeMessagesApi(const FakeMessagesApi&) = delete;
    FakeMessagesApi& operator=(const FakeMessagesApi&) = delete;

    // Every following request gets this status, body and extra headers.
    void reply(int status, std::string body, std::multimap<std::string, std::string> headers = {});
    // A successful reply whose content is the given blocks (JSON array text).
    void reply_content(const std::string& content_json, const std::string& stop_reason = "end_turn");
    // A successful reply with one text block holding `text`.
    void reply_text(const std::string& text, const std::string& stop_reason = "end_turn");
    // Each following request is answered by `answer` (status and body), called with the request.
    struct Reply
    {
        int status = 200;
        std::string body;
    };
    void respond(std::function<Reply(const RecordedRequest&)> answer);
    // The body of a successful reply with one text block holding `text`.
    static std::string text_reply(const std::string& text, const std::string& stop_reason = "end_turn");

    // Requests are held (no answer) until the server is destroyed.
    void hang();
    // Each request waits this long before its answer.
    void delay(std::chrono::milliseconds wait);

    std::vector<RecordedRequest> requests() const;
    std::size_t request_count() const;
    int port() const { return port_; }
    std::string base_url() const;
    tesmora::remember::MessagesEndpoint
    endpoint(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;

    mutable std::mutex mutex_;
    std::condition_variable released_;
    bool stopping_ = false;
    bool hang_ = false;
    std::chrono::milliseconds delay_{0};
    int status_ = 200;
    std::string body_;
    std::multimap<std::string, std::string> headers_;
    std::function<Reply(const RecordedRequest&)> responder_;
    std::vector<RecordedRequest> requests_;
};

} // namespace remember_test
