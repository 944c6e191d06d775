#include "sync/sync_round.h"

#include "analysis/unicode.h"
#include "records/records_json.h"
#include "secrets/digest.h"
#include "store/store.h"
#include "sync/blob.h"
#include "sync/changes.h"
#include "sync/http_client.h"
#include "sync/peers.h"
#include "sync/route_bodies.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <utility>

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

std::string status_reason(long status)
{
    // Requests are never redirected: a peer that sends one elsewhere is no sync server.
    if (status >= 300 && status < 400)
        return fmt::format("HTTP {} : redirection non suivie / redirect not followed", status);
    return fmt::format("HTTP {}", status);
}

// The body of a reply of status 2xx, at most `limit` bytes long; anything else fails the request.
Result<std::string> fetch(HttpClient& client, const std::string& url, std::size_t limit)
{
    auto reply = client.get(url, limit);
    if (!reply) return fail(reply.error());
    if (reply->status < 200 || reply->status >= 300) return fail(status_reason(reply->status));
    return std::move(reply->body);
}

// A reason fit for one line of a report: control characters that a peer's text may carry become
// spaces, and a long text is cut at a character boundary.
std::string one_line(std::string text)
{
    constexpr std::size_t max_bytes = 300;
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
    }
    if (text.size() > max_bytes) {
        std::size_t cut = max_bytes;
        while (cut > 0 && !analysis::is_char_boundary(text, cut))
            --cut;
        text.resize(cut);
        text += "…";
    }
    return text;
}

struct Pulled
{
    std::size_t written = 0;
    std::vector<std::string> skipped;
};

// The record a pull cursor stands at, as "{rev} {digest}": asked for again by the next pull, it
// tells a history that went on (the same record, or the record rewritten at a later revision)
// from one that changed under the cursor (the peer's folder restored from a backup, then written
// to: other records now hold those revisions). Needs nothing of the peer but its changes.
std::string at_key(const std::string& device)
{
    return "sync_at:" + device;
}

struct CursorRecord
{
    int64_t rev = 0;
    std::string digest;
};

std::optional<CursorRecord> read_cursor_record(const store::Store& store, const std::string& device,
                                               int64_t cursor)
{
    auto text = store.meta_get(at_key(device));
    if (!text || cursor <= 0) return std::nullopt;
    const auto space = text->find(' ');
    if (space == std::string::npos) return std::nullopt;
    int64_t rev = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + space, rev);
    if (ec != std::errc() || end != text->data() + space || rev != cursor) return std::nullopt;
    return CursorRecord{rev, text->substr(space + 1)};
}

// Whether the first page, asked from just below the cursor, shows the peer's history changed:
// the record at the cursor is another one, or nothing stands at or above it any more.
bool history_changed(const SyncCode& code, const CursorRecord& at, const ChangesPage& page)
{
    if (page.records.empty()) return true;
    for (const records::Record& record : page.records) {
        if (record.rev != at.rev) continue;
        auto plain = decrypt_blob(code, record.blob);
        // Not under the code: nothing to tell by, and it moves no cursor.
        if (!plain) return false;
        return secrets::short_digest(*plain) != at.digest;
    }
    // Rewritten since at a later revision, as a record is by every change.
    return false;
}

// Both directions start again from the beginning: this device pulls all the peer holds and
// pushes it all that it holds; what either already has is not written again.
Result<void> restart_both_directions(store::Store& store, const std::string& device)
{
    return store.write_transaction([&]() -> Result<void> {
        if (auto done = store.meta_set("sync_cursor:" + device, "0"); !done) return done;
        if (auto done = store.meta_set(at_key(device), ""); !done) return done;
        return store.meta_set("sync_pushed:" + device, "0");
    });
}

Result<Pulled> pull_from_peer(store::Store& store, const SyncCode& code, HttpClient& client,
                              const std::string& vault_base, const std::string& device,
                              const RoundOptions& options)
{
    const std::string key = "sync_cursor:" + device;
    int64_t cursor = read_cursor(store, key);
    std::optional<CursorRecord> at = read_cursor_record(store, device, cursor);
    Pulled pulled;
    for (std::size_t page = 0; page < options.max_pages; ++page) {
        const int64_t since = at ? cursor - 1 : cursor;
        auto body = fetch(client, fmt::format("{}/changes?since={}", vault_base, since), changes_reply_limit);
        if (!body) return fail(body.error().context("/changes"));
        auto read = parse_changes_page(*body);
        body->clear();
        body->shrink_to_fit();
        if (!read) {
            return fail(read.error()
                            .context("page de changements mal formée / malformed changes page")
                            .context("/changes"));
        }
        if (at) {
            const bool changed = history_changed(code, *at, *read);
            at.reset();
            if (changed) {
                if (auto reset = restart_both_directions(store, device); !reset) return fail(reset.error());
                cursor = 0;
                continue;
            }
        }
        const std::vector<records::Record>& records = read->records;
        auto applied = apply_records(store, code, records);
        if (!applied) return fail(applied.error());
        pulled.written += applied->written;
        pulled.skipped.insert(pulled.skipped.end(), applied->unusable.begin(), applied->unusable.end());
        // Only records that decrypt under the code move the cursor: revisions are not
        // authenticated, and a host without the code must not make this device skip changes.
        int64_t before = cursor;
        if (applied->last_genuine_rev && *applied->last_genuine_rev > cursor) {
            cursor = *applied->last_genuine_rev;
            auto stored = store.write_transaction([&]() -> Result<void> {
                if (auto done = store.meta_set(key, std::to_string(cursor)); !done) return done;
                return store.meta_set(at_key(device),
                                      fmt::format("{} {}", cursor, applied->last_genuine_digest));
            });
            if (!stored) return fail(stored.error());
        } else if (auto stored = store.meta_set(key, std::to_string(cursor)); !stored) {
            return fail(stored.error());
        }
        // A page that does not move the cursor would be answered again in the same way.
        if (records.empty() || !read->more || cursor == before) break;
    }
    return pulled;
}

// A peer whose highest revision is below the pull cursor went back (its folder restored from a
// backup): what it writes next takes revisions the cursor has passed, and what it lost is among
// this device's changes already pushed. Both cursors start again from the beginning.
Result<void> restart_after_rollback(store::Store& store, const std::string& device,
                                    std::optional<int64_t> highest_rev)
{
    if (!highest_rev || read_cursor(store, "sync_cursor:" + device) <= *highest_rev) return {};
    return restart_both_directions(store, device);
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
    auto body = fetch(client, vault_base + "/hello", hello_reply_limit);
    if (!body) return fail(body.error().context("/hello"));
    auto hello = parse_hello(*body);
    if (!hello) return fail(hello.error().context("/hello"));
    const std::string& device = hello->device;
    // A stored address that leads back to this device: nothing to exchange.
    if (device == own_device) return Exchange{};
    if (auto reset = restart_after_rollback(store, device, hello->highest_rev); !reset)
        return fail(reset.error());

    auto pulled = pull_from_peer(store, code, client, vault_base, device, options);
    if (!pulled) return fail(pulled.error());
    if (hello->push) {
        // With the same client: an older server answers one connection at a time, so a second
        // one would wait for this one to time out.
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
        : head_("{\"device\":" + records::write_json(json(device), records::JsonLayout::compact) +
                ",\"records\":[")
    {
    }

    std::size_t size_with(std::size_t record_size) const
    {
        return head_.size() + records_.size() + (count_ ? 1 : 0) + record_size + tail_.size();
    }
    void add(const std::string& record_json, int64_t rev, const std::optional<SentNote>& note)
    {
        if (count_++) records_ += ',';
        records_ += record_json;
        last_rev_ = rev;
        if (note) notes_.push_back(*note);
    }
    std::vector<SentNote> take_notes() { return std::exchange(notes_, {}); }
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
    std::vector<SentNote> notes_;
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
        const std::vector<SentNote> notes = body.take_notes();
        auto reply = client.post_json(url, body.take(), push_reply_limit);
        if (!reply) return fail(reply.error().context("/push"));
        if (reply->status < 200 || reply->status >= 300)
            return fail(Error(status_reason(reply->status)).context("/push"));
        // Only a sync server's own answer says that the records arrived.
        if (auto answer = parse_push_answer(reply->body); !answer)
            return fail(answer.error().context("/push"));
        if (auto kept = keep_sent(store, notes); !kept) return kept;
        return move_cursor(last);
    };

    for (std::size_t page = 0; page < options.max_pages; ++page) {
        auto batch = collect_changes_since(store, code, since);
        if (!batch) return fail(batch.error());
        if (batch->records.empty()) return {};
        for (std::size_t i = 0; i < batch->records.size(); ++i) {
            const records::Record& record = batch->records[i];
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
            body.add(text, record.rev, batch->notes[i]);
        }
        if (auto sent = send(); !sent) return sent;
        if (!batch->more) return {};
    }
    return {};
}

} // namespace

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
        if (!exchanged) {
            report.failures.push_back(PeerFailure{address, one_line(exchanged.error().full())});
            continue;
        }
        ++report.reached;
        report.received += exchanged->written;
        report.skipped.insert(report.skipped.end(), exchanged->skipped.begin(), exchanged->skipped.end());
    }
    return report;
}

} // namespace tesmora::sync
