/*
 * Serves the same reading calls as the text reader from a value already in memory, an nlohmann
 * ordered_json or a BufferedValue. One template walks both; a struct of static functions for each
 * tree type tells it a node's kind and hands out its contents. current_ points at the value to be
 * read next: reading takes it away, and next_key or next_element puts the next child there. Open
 * containers sit on frames_, which next_key pops at the end of an object and end_seq at the end of
 * an array. The tree is borrowed, so it must outlive the reader and stay unchanged while it is
 * read.
 */
#include "records/json_tree_decoder.h"

#include "records/buffered_value.h"
#include "records/json_messages.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace tesmora::records {

namespace msg = json_messages;

namespace {

// The kinds both tree types are reduced to, so that the reader's switches are written once.
// `other` stands for what JSON text cannot express, such as nlohmann's binary values.
enum class NodeKind {
    null,
    boolean,
    unsigned_integer,
    signed_integer,
    floating,
    string,
    array,
    object,
    other
};

// Buffering from a tree follows the text reader's nesting limit, so a value built by a caller can
// never make the copy recurse without bound.
constexpr int max_depth = 128;

// Access to nlohmann's tree. Apart from kind and size, the functions expect a node of the fitting
// kind and do not check it; the reader asks for the kind first.
struct ParsedValueNodes
{
    using Node = nlohmann::ordered_json;

    static NodeKind kind(const Node& node)
    {
        using T = nlohmann::json::value_t;
        switch (node.type()) {
        case T::null:
        // A discarded value is what nlohmann leaves after a failed parse without exceptions; it
        // reads as null here.
        case T::discarded:
            return NodeKind::null;
        case T::boolean:
            return NodeKind::boolean;
        case T::number_unsigned:
            return NodeKind::unsigned_integer;
        case T::number_integer:
            // nlohmann stores an integer by the type it was built from, so a 5 made from an int is
            // number_integer. Sorting by sign instead lets it pass as unsigned, as a 5 read from
            // text would.
            return node.get<int64_t>() < 0 ? NodeKind::signed_integer : NodeKind::unsigned_integer;
        case T::number_float:
            return NodeKind::floating;
        case T::string:
            return NodeKind::string;
        case T::array:
            return NodeKind::array;
        case T::object:
            return NodeKind::object;
        case T::binary:
            break;
        }
        return NodeKind::other;
    }
    static bool boolean(const Node& node) { return node.get<bool>(); }
    static uint64_t unsigned_integer(const Node& node)
    {
        // A number stored as signed gets here only if kind found it not negative, so the cast
        // keeps its value.
        if (node.is_number_unsigned()) return node.get<uint64_t>();
        return static_cast<uint64_t>(node.get<int64_t>());
    }
    static int64_t signed_integer(const Node& node) { return node.get<int64_t>(); }
    static double floating(const Node& node) { return node.get<double>(); }
    // Returns a reference into the tree, so looking at a string makes no copy.
    static const std::string& string(const Node& node) { return node.get_ref<const std::string&>(); }
    static std::size_t size(const Node& node) { return node.size(); }
    static const Node& item(const Node& node, std::size_t i)
    {
        return node.get_ref<const Node::array_t&>()[i];
    }
    static const std::string& key(const Node& node, std::size_t i)
    {
        // The object type of ordered_json is a vector of pairs in insertion order, so a member can
        // be reached by its position. With the sorted map of plain nlohmann::json this addition
        // would not compile.
        return (node.get_ref<const Node::object_t&>().begin() + static_cast<std::ptrdiff_t>(i))->first;
    }
    static const Node& member(const Node& node, std::size_t i)
    {
        return (node.get_ref<const Node::object_t&>().begin() + static_cast<std::ptrdiff_t>(i))->second;
    }
    // The second argument, the number of elements read, is not used in this wording; it is there
    // because the reader calls both variants alike.
    static std::string too_long(std::size_t length, std::size_t)
    {
        return msg::invalid_length(length, "fewer elements in array");
    }
};

// The same access for a BufferedValue, whose kinds match one to one. Integers keep the kind they
// were stored with, and no sign is examined.
struct BufferedNodes
{
    using Node = BufferedValue;
    using K = BufferedValue::Kind;

    static NodeKind kind(const Node& node)
    {
        switch (node.kind) {
        case K::null:
            return NodeKind::null;
        case K::boolean:
            return NodeKind::boolean;
        case K::unsigned_integer:
            return NodeKind::unsigned_integer;
        case K::signed_integer:
            return NodeKind::signed_integer;
        case K::floating:
            return NodeKind::floating;
        case K::string:
            return NodeKind::string;
        case K::array:
            return NodeKind::array;
        case K::object:
            return NodeKind::object;
        }
        return NodeKind::other;
    }
    static bool boolean(const Node& node) { return node.boolean; }
    static uint64_t unsigned_integer(const Node& node) { return node.unsigned_integer; }
    static int64_t signed_integer(const Node& node) { return node.signed_integer; }
    static double floating(const Node& node) { return node.floating; }
    static const std::string& string(const Node& node) { return node.string; }
    static std::size_t size(const Node& node)
    {
        // Members and items are separate lists, so the kind decides which to count; for a scalar
        // this is the size of its item list.
        return node.kind == K::object ? node.members.size() : node.items.size();
    }
    static const Node& item(const Node& node, std::size_t i) { return node.items[i]; }
    static const std::string& key(const Node& node, std::size_t i) { return node.members[i].key; }
    static const Node& member(const Node& node, std::size_t i) { return node.members[i].value; }
    static std::string too_long(std::size_t length, std::size_t consumed)
    {
        // Names the number of elements read, in the singular for one: a list of 3 with 2 read says
        // "2 elements in sequence".
        return msg::invalid_length(length, consumed == 1 ? std::string("1 element in sequence")
                                                         : fmt::format("{} elements in sequence", consumed));
    }
};

// Walks a tree without copying it, apart from the strings, keys and buffered values it returns.
// Nodes supplies the access functions and the wording for arrays that are too long.
template <typename Nodes> class TreeDecoder final : public JsonDecoder
{
public:
    using Node = typename Nodes::Node;

    // Stores the address of the root, which makes it the first value to read.
    explicit TreeDecoder(const Node& root) : current_(&root) {}

    Result<std::string> read_string(std::string_view expecting) override
    {
        // The value is taken before its kind is checked, so a mismatch uses it up too: a second
        // attempt with another type fails with "no value to read here". The other readers do the
        // same.
        const Node* node = take();
        if (!node) return fail("no value to read here");
        if (Nodes::kind(*node) == NodeKind::string) return Nodes::string(*node);
        return fail(invalid_type(*node, expecting));
    }

    Result<bool> read_bool() override
    {
        const Node* node = take();
        if (!node) return fail("no value to read here");
        if (Nodes::kind(*node) == NodeKind::boolean) return Nodes::boolean(*node);
        return fail(invalid_type(*node, "a boolean"));
    }

    Result<int64_t> read_i64() override
    {
        const Node* node = take();
        if (!node) return fail("no value to read here");
        const Node& value = *node;
        switch (Nodes::kind(value)) {
        case NodeKind::signed_integer:
            return Nodes::signed_integer(value);
        case NodeKind::unsigned_integer:
            // The comparison is made in unsigned arithmetic, before the cast; 9223372036854775808
            // would otherwise turn negative. It is refused as an invalid value, not an invalid
            // type.
            if (Nodes::unsigned_integer(value) <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
                return static_cast<int64_t>(Nodes::unsigned_integer(value));
            return fail(msg::invalid_value(found(value), "i64"));
        default:
            break;
        }
        return fail(invalid_type(value, "i64"));
    }

    Result<uint64_t> read_unsigned(uint64_t max, std::string_view name) override
    {
        const Node* node = take();
        if (!node) return fail("no value to read here");
        const Node& value = *node;
        switch (Nodes::kind(value)) {
        case NodeKind::unsigned_integer:
            if (Nodes::unsigned_integer(value) <= max) return Nodes::unsigned_integer(value);
            // Too large and negative share one message: with a max of 255, both 256 and -1 are
            // invalid values for `name`.
            [[fallthrough]];
        case NodeKind::signed_integer:
            return fail(msg::invalid_value(found(value), name));
        default:
            break;
        }
        return fail(invalid_type(value, name));
    }

    Result<float> read_f32() override
    {
        const Node* node = take();
        if (!node) return fail("no value to read here");
        const Node& value = *node;
        switch (Nodes::kind(value)) {
        case NodeKind::unsigned_integer:
            return static_cast<float>(Nodes::unsigned_integer(value));
        case NodeKind::signed_integer:
            return static_cast<float>(Nodes::signed_integer(value));
        case NodeKind::floating: {
            float result = static_cast<float>(Nodes::floating(value));
            // Catches a double beyond float's range, such as 1e39, and equally an infinity or NaN,
            // which a tree can hold although JSON text cannot spell them.
            if (!std::isfinite(result)) return fail(msg::invalid_value(found(value), "a finite f32"));
            return result;
        }
        default:
            break;
        }
        return fail(invalid_type(value, "f32"));
    }

    // Dropping the pointer is enough: no frame was pushed for the value, so its contents are
    // simply not visited.
    Result<void> skip_value() override
    {
        const Node* node = take();
        if (!node) return fail("no value to read here");
        return {};
    }

    // Makes a deep copy that no longer depends on the tree being read.
    Result<BufferedValue> buffer_value() override
    {
        const Node* node = take();
        if (!node) return fail("no value to read here");
        BufferedValue out;
        if (auto ok = copy(*node, out, max_depth); !ok) return std::unexpected(std::move(ok.error()));
        return out;
    }

    Result<JsonForm> begin_struct(std::string_view expecting) override
    {
        const Node* node = take();
        if (!node) return fail("no value to read here");
        auto kind = Nodes::kind(*node);
        if (kind != NodeKind::object && kind != NodeKind::array) return fail(invalid_type(*node, expecting));
        // The size is noted once at the start, and both walking and the end check go by it.
        frames_.push_back(Frame{node, 0, Nodes::size(*node), kind == NodeKind::object});
        return kind == NodeKind::object ? JsonForm::object : JsonForm::array;
    }

    Result<std::optional<std::size_t>> begin_seq(std::string_view expecting) override
    {
        const Node* node = take();
        if (!node) return fail("no value to read here");
        if (Nodes::kind(*node) != NodeKind::array) return fail(invalid_type(*node, expecting));
        std::size_t size = Nodes::size(*node);
        frames_.push_back(Frame{node, 0, size, false});
        // Unlike text, a tree knows its length beforehand, so the caller can reserve room.
        return std::optional<std::size_t>(size);
    }

    // Sets current_ to the member's value and returns a copy of its key. At the end it pops the
    // frame itself, so an object needs no closing call, and the next call then concerns the
    // enclosing container.
    Result<std::optional<std::string>> next_key() override
    {
        if (frames_.empty() || !frames_.back().object) return fail("no object to read a key from");
        Frame& frame = frames_.back();
        if (frame.index == frame.size) {
            frames_.pop_back();
            return std::optional<std::string>();
        }
        // Advances before the value is read. If the caller ignores the value, the next key
        // replaces it instead of standing still.
        std::size_t i = frame.index++;
        current_ = &Nodes::member(*frame.node, i);
        return std::optional<std::string>(Nodes::key(*frame.node, i));
    }

    Result<bool> next_element() override
    {
        if (frames_.empty() || frames_.back().object) return fail("no array to read an element from");
        Frame& frame = frames_.back();
        // Leaves the frame in place for end_seq, so asking again at the end gives false once more.
        if (frame.index == frame.size) return false;
        current_ = &Nodes::item(*frame.node, frame.index++);
        return true;
    }

    Result<void> end_seq() override
    {
        if (frames_.empty() || frames_.back().object) return fail("no array to leave");
        // A copy, because a reference into frames_ would dangle after the pop and the counts are
        // still needed.
        Frame frame = frames_.back();
        frames_.pop_back();
        // Fails if the caller stopped early: with 3 elements of which 2 were read, index 2 is
        // below size 3. This is what refuses surplus elements when a fixed number is expected.
        if (frame.index < frame.size) return fail(Nodes::too_long(frame.size, frame.index));
        return {};
    }

    // The message is passed on as it is, since a tree has no line or column to add.
    Error error(std::string message) const override { return Error(std::move(message)); }

private:
    // One open container: its node, the position of the next child, the number of children, and
    // whether they are members with keys or plain elements.
    struct Frame
    {
        const Node* node = nullptr;
        std::size_t index = 0;
        std::size_t size = 0;
        bool object = false;
    };

    // The value the reader stands at, consumed; none when the caller reads twice.
    const Node* take() { return std::exchange(current_, nullptr); }

    // Describes a node for messages; scalars are quoted with their value, containers by their kind
    // alone.
    static std::string found(const Node& node)
    {
        switch (Nodes::kind(node)) {
        case NodeKind::null:
            return std::string(msg::found_null);
        case NodeKind::boolean:
            return msg::found_bool(Nodes::boolean(node));
        case NodeKind::unsigned_integer:
            return msg::found_integer(Nodes::unsigned_integer(node));
        case NodeKind::signed_integer:
            return msg::found_integer(Nodes::signed_integer(node));
        case NodeKind::floating:
            return msg::found_float(Nodes::floating(node));
        case NodeKind::string:
            return msg::found_string(Nodes::string(node));
        case NodeKind::array:
            return std::string(msg::found_sequence);
        case NodeKind::object:
            return std::string(msg::found_map);
        case NodeKind::other:
            break;
        }
        // Reached for nodes of kind `other`, that is, nlohmann's binary values.
        return "byte array";
    }

    static std::string invalid_type(const Node& node, std::string_view expecting)
    {
        return msg::invalid_type(found(node), expecting);
    }

    // Copies a node and everything below it into `out`; `depth` is how many levels remain.
    static Result<void> copy(const Node& node, BufferedValue& out, int depth)
    {
        using K = BufferedValue::Kind;
        switch (Nodes::kind(node)) {
        case NodeKind::null:
        // Binary values have no counterpart in BufferedValue and are stored as null without an
        // error.
        case NodeKind::other:
            out.kind = K::null;
            break;
        case NodeKind::boolean:
            out.kind = K::boolean;
            out.boolean = Nodes::boolean(node);
            break;
        case NodeKind::unsigned_integer:
            out.kind = K::unsigned_integer;
            out.unsigned_integer = Nodes::unsigned_integer(node);
            break;
        case NodeKind::signed_integer:
            out.kind = K::signed_integer;
            out.signed_integer = Nodes::signed_integer(node);
            break;
        case NodeKind::floating:
            out.kind = K::floating;
            out.floating = Nodes::floating(node);
            break;
        case NodeKind::string:
            out.kind = K::string;
            out.string = Nodes::string(node);
            break;
        case NodeKind::array:
            // Called with 128 for the outermost value, the 127th nested container has a depth of 2
            // and passes, the 128th has 1 and fails. Scalars are not checked, so they may still
            // stand inside the 127th.
            if (depth <= 1) return fail("recursion limit exceeded");
            out.kind = K::array;
            for (std::size_t i = 0; i < Nodes::size(node); ++i)
                if (auto ok = copy(Nodes::item(node, i), out.items.emplace_back(), depth - 1); !ok) return ok;
            break;
        case NodeKind::object:
            if (depth <= 1) return fail("recursion limit exceeded");
            out.kind = K::object;
            for (std::size_t i = 0; i < Nodes::size(node); ++i) {
                // The reference outlasts the recursion, which adds to the new member's own lists
                // and not to this one. Order and repeated keys are kept as the tree has them.
                auto& member = out.members.emplace_back();
                member.key = Nodes::key(node, i);
                if (auto ok = copy(Nodes::member(node, i), member.value, depth - 1); !ok) return ok;
            }
            break;
        }
        return {};
    }

    // Null between reads: after a value is taken, and until next_key or next_element finds another
    // child.
    const Node* current_ = nullptr;
    std::vector<Frame> frames_;
};

} // namespace

// The decoder keeps a pointer to `value`, so a temporary must not be passed unless the decoder is
// used up within the same expression.
std::unique_ptr<JsonDecoder> make_value_decoder(const nlohmann::ordered_json& value)
{
    return std::make_unique<TreeDecoder<ParsedValueNodes>>(value);
}

// Reads a buffered value again, for example once its type is known from one of its fields. It can
// be called repeatedly on the same value, as each decoder keeps its own place.
std::unique_ptr<JsonDecoder> make_buffered_decoder(const BufferedValue& value)
{
    return std::make_unique<TreeDecoder<BufferedNodes>>(value);
}

} // namespace tesmora::records
