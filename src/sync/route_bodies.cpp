/*
 * Turns the JSON bodies of the sync routes into plain values, in two ways. Bodies that hold
 * records go through whole_text, which runs read_page or read_push on a decoder and then asks it
 * to finish. The two short replies go through small_object and are looked up member by member. The
 * reply parsers compare the body's size with their route's limit first, so an oversized reply
 * costs no parsing. Calls share no state, and a refused body comes back as a failed Result.
 */
#include "sync/route_bodies.h"

#include "records/json_struct.h"
#include "records/json_text_decoder.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace tesmora::sync {

namespace {

using json = nlohmann::ordered_json;

// Members the route does not carry are passed over, whatever they hold.
Result<void> pass_over(records::JsonDecoder& reader)
{
    // The value still has to be consumed, or the decoder would be standing on it when the next
    // member is due.
    return reader.skip_value();
}

Result<std::vector<records::Record>> read_records(records::JsonDecoder& reader)
{
    return records::decode_list<records::Record>(reader, records::Record::deserialize);
}

template <typename T> Result<T> whole_text(std::string_view body, Result<T> (*read)(records::JsonDecoder&))
{
    records::JsonTextDecoder reader(body);
    auto value = read(reader);
    if (!value) return value;
    // A value that was read well is still dropped when finish fails, so a body is taken whole or
    // not at all.
    if (auto end = reader.finish(); !end) return std::unexpected(std::move(end.error()));
    return value;
}

Result<ChangesPage> read_page(records::JsonDecoder& reader)
{
    // The index given to the callback is the position in this table (0 device, 1 records, 2 more),
    // so reordering the rows means changing the tests on i as well.
    static constexpr records::FieldRule fields[] = {{"device", false}, {"records", true}, {"more", false}};
    // Without a "more" member the page keeps its default of false, and pull_from_peer takes it as
    // the last page.
    ChangesPage page;
    auto ok = records::decode_struct(reader, {"a changes page", "a changes page with 3 elements"}, fields,
                                     [&](std::size_t i, records::JsonDecoder& r) -> Result<void> {
                                         if (i == 0) return pass_over(r);
                                         if (i == 1) {
                                             auto records = read_records(r);
                                             if (!records) return std::unexpected(std::move(records.error()));
                                             page.records = std::move(*records);
                                             return {};
                                         }
                                         auto more = r.read_bool();
                                         if (!more) return std::unexpected(std::move(more.error()));
                                         page.more = *more;
                                         return {};
                                     });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return page;
}

Result<std::vector<records::Record>> read_push(records::JsonDecoder& reader)
{
    static constexpr records::FieldRule fields[] = {{"device", false}, {"records", true}};
    std::vector<records::Record> records;
    auto ok = records::decode_struct(reader, {"a push", "a push with 2 elements"}, fields,
                                     [&](std::size_t i, records::JsonDecoder& r) -> Result<void> {
                                         if (i == 0) return pass_over(r);
                                         // The table has two rows, so an index other than 0 is the
                                         // records list; a third row would need a test of its own
                                         // here.
                                         auto list = read_records(r);
                                         if (!list) return std::unexpected(std::move(list.error()));
                                         records = std::move(*list);
                                         return {};
                                     });
    if (!ok) return std::unexpected(std::move(ok.error()));
    return records;
}

// A small reply as a tree; the bound on its size bounds the tree too.
std::optional<json> small_object(std::string_view body)
{
    // With exceptions turned off, bad JSON yields a discarded value instead of throwing. Arrays
    // and bare values such as 3 are refused as well, so callers can look up members straight away.
    json value = json::parse(body, nullptr, false);
    if (value.is_discarded() || !value.is_object()) return std::nullopt;
    return value;
}

} // namespace

Result<Hello> parse_hello(std::string_view body)
{
    if (body.size() > hello_reply_limit) return fail("reply too long");
    auto reply = small_object(body);
    if (!reply) return fail("la réponse n'est pas un objet JSON / reply is not a JSON object");
    auto device = reply->find("device");
    // The order of the tests matters: the iterator may be dereferenced only once it is known not
    // to be the end, and get_ref throws on a value that is not a string.
    if (device == reply->end() || !device->is_string() || device->get_ref<const std::string&>().empty())
        return fail("pas d'identifiant d'appareil / no device id");
    Hello hello;
    hello.device = device->get<std::string>();
    auto push = reply->find("push");
    // A missing or non-boolean member does not refuse the reply: 1 or the text "true" simply
    // leaves push false, and the round then only pulls from that peer.
    hello.push = push != reply->end() && push->is_boolean() && push->get<bool>();
    auto highest = reply->find("highest_rev");
    // 2^63 turns negative in the conversion and is passed over just like -1. highest_rev then
    // stays unset, which makes restart_after_rollback leave the cursors alone.
    if (highest != reply->end() && highest->is_number_integer() && highest->get<int64_t>() >= 0)
        hello.highest_rev = highest->get<int64_t>();
    return hello;
}

Result<ChangesPage> parse_changes_page(std::string_view body)
{
    if (body.size() > changes_reply_limit) return fail("reply too long");
    return whole_text<ChangesPage>(body, read_page);
}

Result<std::vector<records::Record>> parse_push_records(std::string_view body)
{
    // Checks no size itself, unlike the reply parsers; the bound on a push is the caller's to
    // apply.
    return whole_text<std::vector<records::Record>>(body, read_push);
}

Result<uint64_t> parse_push_answer(std::string_view body)
{
    if (body.size() > push_reply_limit) return fail("reply too long");
    auto reply = small_object(body);
    if (!reply) return fail("push not acknowledged");
    auto applied = reply->find("applied");
    // The parser stores non-negative integers as unsigned, so 0 is a valid answer while -1, 2.0
    // and "2" are not. push_with_client moves its cursor only after this succeeds, so a 2xx reply
    // from something else leaves the records to be sent again.
    if (applied == reply->end() || !applied->is_number_unsigned()) return fail("push not acknowledged");
    return applied->get<uint64_t>();
}

} // namespace tesmora::sync
