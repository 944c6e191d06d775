#include "sync/sync_round.h"

#include "records/records_json.h"
#include "store/store.h"
#include "sync/changes.h"
#include "sync/http_client.h"
#include "sync/peers.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>

namespace tesmora::sync {

namespace {

using json = nlohmann::ordered_json;

int64_t read_cursor(const store::Store& store, const std::string& key)
{
    auto text = store.meta_get(key);
    if (!text) return 0;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size()) return 0;
    return value;
}

HttpClient make_client(const RoundOptions& options)
{
    return HttpClient(HttpClientOptions{
        .connect_timeout = options.connect_timeout,
        .total_timeout = options.request_timeout,
        .cancel = options.cancel,
    });
}

// A reply of status 400 or above is a failed request.
Result<json> fetch_json(HttpClient& client, const std::string& url)
{
    auto reply = client.get(url);
    if (!reply) return fail(reply.error());
    if (reply->status >= 400) return fail(fmt::format("HTTP {}", reply->status));
    json parsed = json::parse(reply->body, nullptr, false);
    if (parsed.is_discarded()) return fail("reply is not JSON");
    return parsed;
}

std::vector<store::Record> records_of(const json& reply)
{
    if (!reply.is_object()) return {};
    auto member = reply.find("records");
    if (member == reply.end()) return {};
    auto records = store::values_to_records(*member);
    if (!records) return {};
    return std::move(*records);
}

bool is_true(const json& reply, const char* key)
{
    if (!reply.is_object()) return false;
    auto member = reply.find(key);
    return member != reply.end() && member->is_boolean() && member->get<bool>();
}

struct Pulled
{
    std::size_t written = 0;
    std::vector<std::string> skipped;
};

Result<Pulled> pull_from_peer(store::Store& store, const SyncCode& code, HttpClient& client,
                              const std::string& vault_base, const std::string& device,
                              const RoundOptions& options)
{
    const std::string key = "sync_cursor:" + device;
    int64_t cursor = read_cursor(store, key);
    Pulled pulled;
    for (std::size_t page = 0; page < options.max_pages; ++page) {
        auto reply = fetch_json(client, fmt::format("{}/changes?since={}", vault_base, cursor));
        if (!reply) return fail(reply.error());
        std::vector<store::Record> records = records_of(*reply);
        auto applied = apply_records(store, code, records);
        if (!applied) return fail(applied.error());
        pulled.written += applied->written;
        pulled.skipped.insert(pulled.skipped.end(), applied->unusable.begin(), applied->unusable.end());
        // Only records that decrypt under the code move the cursor: revisions are not
        // authenticated, and a host without the code must not make this device skip changes.
        int64_t before = cursor;
        if (applied->last_genuine_rev) cursor = std::max(cursor, *applied->last_genuine_rev);
        if (auto stored = store.meta_set(key, std::to_string(cursor)); !stored) return fail(stored.error());
        // A page that does not move the cursor would be answered again in the same way.
        if (records.empty() || !is_true(*reply, "more") || cursor == before) break;
    }
    return pulled;
}

struct Exchange
{
    std::size_t written = 0;
    std::vector<std::string> skipped;
};

Result<void> push_with_client(store::Store& store, const SyncCode& code, HttpClient& client,
                              const std::string& vault_base, const std::string& device,
                              const RoundOptions& options);

Result<Exchange> exchange_with_peer(store::Store& store, const SyncCode& code, const std::string& own_device,
                                    const std::string& address, const RoundOptions& options)
{
    std::string vault_base = peer_base_url(address) + "/v1/" + vault_id(code);
    HttpClient client = make_client(options);
    auto hello = fetch_json(client, vault_base + "/hello");
    if (!hello) return fail(hello.error());
    std::string device;
    if (hello->is_object()) {
        auto member = hello->find("device");
        if (member != hello->end() && member->is_string()) device = member->get<std::string>();
    }
    // A stored address that leads back to this device: nothing to exchange.
    if (device.empty() || device == own_device) return Exchange{};

    auto pulled = pull_from_peer(store, code, client, vault_base, device, options);
    if (!pulled) return fail(pulled.error());
    if (is_true(*hello, "push")) {
        // On the same connection: the server answers one connection at a time, so a second one
        // would wait for this one to time out.
        if (auto pushed = push_with_client(store, code, client, vault_base, device, options); !pushed) {
            return fail(pushed.error());
        }
    }
    return Exchange{pulled->written, std::move(pulled->skipped)};
}

// Push bodies are written by hand around the records' own JSON, so that their size is known
// before the body is built.
class PushBody
{
public:
    explicit PushBody(const std::string& device)
        : head_("{\"device\":" + store::write_json(json(device), store::JsonLayout::compact) +
                ",\"records\":[")
    {
    }

    std::size_t size_with(std::size_t record_size) const
    {
        return head_.size() + records_.size() + (count_ ? 1 : 0) + record_size + tail_.size();
    }
    void add(const std::string& record_json, int64_t rev)
    {
        if (count_++) records_ += ',';
        records_ += record_json;
        last_rev_ = rev;
    }
    bool empty() const { return count_ == 0; }
    int64_t last_rev() const { return last_rev_; }
    std::string take()
    {
        std::string body = head_ + records_ + tail_;
        records_.clear();
        count_ = 0;
        return body;
    }
    std::size_t empty_size() const { return head_.size() + tail_.size(); }

private:
    std::string head_;
    const std::string tail_ = "]}";
    std::string records_;
    std::size_t count_ = 0;
    int64_t last_rev_ = 0;
};

Result<void> push_with_client(store::Store& store, const SyncCode& code, HttpClient& client,
                              const std::string& vault_base, const std::string& device,
                              const RoundOptions& options)
{
    const std::string key = "sync_pushed:" + device;
    const std::string url = vault_base + "/push";
    const std::string own_device = ensure_device_id(store);
    int64_t since = read_cursor(store, key);

    auto move_cursor = [&](int64_t rev) -> Result<void> {
        since = rev;
        return store.meta_set(key, std::to_string(rev));
    };
    PushBody body(own_device);
    auto send = [&]() -> Result<void> {
        if (body.empty()) return {};
        int64_t last = body.last_rev();
        auto reply = client.post_json(url, body.take());
        if (!reply) return fail(reply.error());
        if (reply->status >= 400) return fail(fmt::format("HTTP {}", reply->status));
        // Only a sync server's own answer says that the records arrived.
        json answer = json::parse(reply->body, nullptr, false);
        if (!answer.is_object() || !answer.contains("applied") || !answer["applied"].is_number_unsigned()) {
            return fail("push not acknowledged");
        }
        return move_cursor(last);
    };

    for (std::size_t page = 0; page < options.max_pages; ++page) {
        auto batch = collect_changes_since(store, code, since);
        if (!batch) return fail(batch.error());
        if (batch->records.empty()) return {};
        for (const store::Record& record : batch->records) {
            std::string text = record_json(record);
            if (body.empty_size() + text.size() > options.max_push_body) {
                // No push can carry it; the peer pulls it from this device's server.
                if (auto sent = send(); !sent) return sent;
                if (auto moved = move_cursor(record.rev); !moved) return moved;
                continue;
            }
            if (body.size_with(text.size()) > options.max_push_body) {
                if (auto sent = send(); !sent) return sent;
            }
            body.add(text, record.rev);
        }
        if (auto sent = send(); !sent) return sent;
        if (!batch->more) return {};
    }
    return {};
}

} // namespace

Result<void> push_to_peer(store::Store& store, const SyncCode& code, const std::string& vault_base,
                          const std::string& device, const RoundOptions& options)
{
    HttpClient client = make_client(options);
    return push_with_client(store, code, client, vault_base, device, options);
}

Result<SyncReport> sync_with_peers(store::Store& store, const std::vector<std::string>& discovered,
                                   const RoundOptions& options)
{
    auto code = load_sync_code(store);
    if (!code) return fail("pas de synchro configurée");
    const std::string own_device = ensure_device_id(store);

    std::vector<std::string> addresses = discovered;
    for (std::string& stored : load_sync_peers(store)) {
        if (std::find(addresses.begin(), addresses.end(), stored) == addresses.end())
            addresses.push_back(std::move(stored));
    }

    SyncReport report;
    report.peers = addresses.size();
    for (const std::string& address : addresses) {
        if (options.cancel && options.cancel->load()) break;
        auto exchanged = exchange_with_peer(store, *code, own_device, address, options);
        if (!exchanged) continue;
        ++report.reached;
        report.received += exchanged->written;
        report.skipped.insert(report.skipped.end(), exchanged->skipped.begin(), exchanged->skipped.end());
    }
    return report;
}

} // namespace tesmora::sync
