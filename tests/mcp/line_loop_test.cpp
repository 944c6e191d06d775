/*
 * Runs serve_mcp over streams in memory and compares every byte it writes. Input is read line by
 * line: blank lines are skipped, a line that is no JSON or is too long gets a parse error, and the
 * loop goes on with the next. Two things end it early with an error: input that is not UTF-8, and
 * replies that cannot be written. Other tests check that ids come back as they were sent, that
 * long ids and names are not echoed whole, and which bytes count as UTF-8.
 */
#include "analysis/unicode.h"
#include "mcp/line_reader.h"
#include "mcp/server.h"

#include "store_fixture.h"

#include <cstdio>

using tesmora::mcp::serve_mcp;

namespace {

const std::string parse_error =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"parse error"}})"
    "\n";
const std::string pong1 = R"({"jsonrpc":"2.0","id":1,"result":{}})"
                          "\n";
const std::string invalid_request =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request"}})"
    "\n";

class LineLoop : public tesmora::testing::StoreTest
{
protected:
    struct Served
    {
        std::string out;
        std::string error; // empty on success
    };

    // Runs the loop to the end of the input and returns both what was written and the error, since
    // replies given before a failure still count. max_line lets a test set a small bound.
    Served serve(const std::string& input, std::size_t max_line = tesmora::mcp::max_line_bytes)
    {
        // fmemopen cannot take an empty buffer; /dev/null is the empty input.
        std::FILE* in = input.empty() ? std::fopen("/dev/null", "r")
                                      : ::fmemopen(const_cast<char*>(input.data()), input.size(), "r");
        char* buffer = nullptr;
        std::size_t size = 0;
        // The buffer and its size are only reliable after a flush or close, so the stream is
        // closed before they are read. The buffer comes from malloc and is released with free.
        std::FILE* out = ::open_memstream(&buffer, &size);
        auto result = serve_mcp(store(), in, out, max_line);
        std::fclose(in);
        std::fclose(out);
        Served served{std::string(buffer, size), result ? "" : result.error().message()};
        std::free(buffer);
        return served;
    }
};

struct LineCase
{
    std::string input;
    std::string output;
};

TEST_F(LineLoop, AnswersLineByLine)
{
    const std::string ping = R"({"id":1,"method":"ping"})";
    // Nesting is limited: 200 open brackets are refused although they are closed properly, while
    // 300 brackets inside a string are plain text. A NUL byte makes its line invalid, inside a
    // string or after the value.
    const LineCase cases[] = {
        {"", ""},
        {"\n\n  \t \n", ""},
        {"\r\n", ""},
        // A line of Unicode white space only (no-break space, ideographic space) is skipped...
        {"\u00A0\u3000\n", ""},
        // ...but around a value it is no JSON white space.
        {"\u00A0" + ping + "\n", parse_error},
        {ping + "\n", pong1},
        {ping + "\r\n", pong1},
        {" \t" + ping + " \r\n", pong1},
        {ping, pong1}, // last line without a line feed
        {ping + "\n" + ping + "\n", pong1 + pong1},
        {ping + " x\n", parse_error},
        {ping + ping + "\n", parse_error},
        {"{\"id\":1,\n", parse_error},
        {"not json\n" + ping + "\n", parse_error + pong1},
        {"\xEF\xBB\xBF" + ping + "\n", parse_error},
        // Values that are no request object, batches included, are answered as such.
        {"[1,2]\n3\n\"ping\"\nnull\n[]\n[" + ping + "]\n", invalid_request + invalid_request +
                                                               invalid_request + invalid_request +
                                                               invalid_request + invalid_request},
        {R"({"method":"notifications/initialized","jsonrpc":"2.0"})"
         "\n" +
             ping + "\n",
         pong1},
        {std::string(200, '[') + std::string(200, ']') + "\n", parse_error},
        {R"({"id":1,"method":"ping","x":")" + std::string(300, '[') + "\"}\n", pong1},
        {R"({"id":1,"method":"ping","x":"a)" + std::string(1, '\0') + "b\"}\n", parse_error},
        // A NUL byte does not end the line: what follows it is read, and is no JSON.
        {ping + std::string(1, '\0') + "garbage\n" + ping + "\n", parse_error + pong1},
        {ping + std::string(1, '\0') + "\n", parse_error},
    };
    for (const auto& c : cases) {
        auto served = serve(c.input);
        // A parse error is a reply and not a failure of the loop, so the error stays empty in
        // every case.
        EXPECT_EQ(served.error, "") << c.input;
        EXPECT_EQ(served.out, c.output) << c.input;
    }
}

TEST_F(LineLoop, StopsAtALineThatIsNotUtf8AfterAnsweringTheOnesBefore)
{
    const std::string ping = R"({"id":1,"method":"ping"})";
    // A byte that UTF-8 never uses, a lead byte without its continuation, an overlong form, a
    // surrogate, and a code point above U+10FFFF.
    for (std::string bad : {"\xff", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
        // The third line is valid, but it must get no answer because reading has stopped at the
        // second.
        auto served = serve(ping + "\n{\"id\":2,\"method\":\"" + bad + "\"}\n" + ping + "\n");
        EXPECT_EQ(served.error, "stream did not contain valid UTF-8");
        EXPECT_EQ(served.out, pong1);
    }
}

TEST_F(LineLoop, KeepsLongLinesWhole)
{
    // One mebibyte of text on a single line, which must reach the store without being cut.
    const std::string body(1 << 20, 'a');
    auto served =
        serve(R"({"id":1,"method":"tools/call","params":{"name":"creer_note","arguments":{"corps":")" + body +
              "\"}}}\n");
    EXPECT_EQ(served.error, "");
    auto notes = store().live_notes();
    ASSERT_TRUE(notes);
    ASSERT_EQ(notes->size(), 1u);
    EXPECT_EQ(notes->front().body, body);
}

TEST_F(LineLoop, ALineBeyondTheBoundIsAParseErrorAndTheNextLineIsRead)
{
    const std::string ping = R"({"id":1,"method":"ping"})";
    // The ping has 24 bytes, which makes the bound 34. The padded line has 65 and is valid JSON,
    // so only its length can cause the parse error.
    const std::size_t bound = ping.size() + 10;
    const std::string padded = R"({"id":1,"method":"ping","x":")" + std::string(bound, 'x') + "\"}";
    // The last padded line has no line feed, so the bound must also hold at the end of the input.
    auto served = serve(padded + "\n" + ping + std::string(10, ' ') + "\n" + padded, bound);
    EXPECT_EQ(served.error, "");
    // The second line is exactly as long as the bound.
    EXPECT_EQ(served.out, parse_error + pong1 + parse_error);
    // Not even the bytes of a line beyond the bound are looked at.
    served = serve(padded + "\xff\n" + ping + "\n", bound);
    EXPECT_EQ(served.error, "");
    EXPECT_EQ(served.out, parse_error + pong1);
}

TEST_F(LineLoop, EchoesEveryIdExactlyAsItWasSent)
{
    // Several of these would change if read as a number and written again: 18446744073709551617 is
    // two above the largest 64-bit value, 1.50 would lose its zero and 1E+2 its form. The reply
    // has to copy the id's own text.
    for (const std::string id : {"18446744073709551617", "-18446744073709551617", "18446744073709551615",
                                 "-9223372036854775808", "9007199254740993", "0", "-3", "2.5", "1.50", "-0.0",
                                 "1E+2", "12345678901234567890123456789012345678901234567890", R"("a")",
                                 R"("caf\u00e9 \"x\"")", R"("")", "null"}) {
        const std::string sent = R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":"ping"})";
        EXPECT_EQ(serve(sent + "\n").out, R"({"jsonrpc":"2.0","id":)" + id +
                                              R"(,"result":{}})"
                                              "\n")
            << id;
        // The last "id" counts, as in the value the request is read into.
        EXPECT_EQ(serve(R"({"id":1.0,"method":"ping","id":)" + id + "}\n").out, R"({"jsonrpc":"2.0","id":)" +
                                                                                    id +
                                                                                    R"(,"result":{}})"
                                                                                    "\n")
            << id;
    }
    // An id inside the parameters is not the request's.
    EXPECT_EQ(serve(R"({"id":7,"method":"ping","params":{"id":1e99}})"
                    "\n")
                  .out,
              R"({"jsonrpc":"2.0","id":7,"result":{}})"
              "\n");
}

TEST_F(LineLoop, HugeIdsAndNamesAreNeverEchoedWhole)
{
    const std::string long_text(10 << 20, 'x');
    // The id is left out as null, and the message says why. The request itself is not run, but the
    // loop goes on.
    const std::string refused =
        R"({"jsonrpc":"2.0","id":null,"error":{"code":-32600,"message":"Invalid Request: id longer than 256 bytes"}})"
        "\n";
    // A string, a number and an array, all longer than 256 bytes, since the limit applies to the
    // id's text whatever its type.
    for (const std::string& id :
         {"\"" + long_text + "\"", "1." + std::string(300, '5'), "[\"" + long_text.substr(0, 300) + "\"]"}) {
        auto served = serve(R"({"jsonrpc":"2.0","id":)" + id +
                            R"(,"method":"ping"})"
                            "\n"
                            R"({"id":1,"method":"ping"})"
                            "\n");
        EXPECT_EQ(served.out, refused + pong1) << id.substr(0, 20);
    }
    // 256 bytes of id are still echoed.
    const std::string longest = "\"" + std::string(254, 'i') + "\"";
    EXPECT_EQ(serve(R"({"id":)" + longest +
                    R"(,"method":"ping"})"
                    "\n")
                  .out,
              R"({"jsonrpc":"2.0","id":)" + longest +
                  R"(,"result":{}})"
                  "\n");

    // Names are cut at 64 bytes, not characters: "é" takes two bytes, so 62 "x" follow it before
    // the ellipsis. The tool name below is plain ASCII and keeps 64.
    const std::string method = "é" + long_text;
    EXPECT_EQ(serve(R"({"id":1,"method":")" + method +
                    R"("})"
                    "\n")
                  .out,
              R"({"jsonrpc":"2.0","id":1,"error":{"code":-32601,"message":"unknown method é)" +
                  std::string(62, 'x') + "\u2026\"}}\n");
    auto tool = serve(R"({"id":1,"method":"tools/call","params":{"name":")" + long_text +
                      R"("}})"
                      "\n");
    EXPECT_NE(tool.out.find("outil inconnu : " + std::string(64, 'x') + "\u2026\""), std::string::npos);
    // Ten mebibytes of name must leave the whole reply below 300 bytes.
    EXPECT_LT(tool.out.size(), 300u) << tool.out.substr(0, 300);
}

TEST_F(LineLoop, StopsWhenTheRepliesCannotBeWritten)
{
    const std::string input = R"({"id":1,"method":"ping"})"
                              "\n";
    std::FILE* in = ::fmemopen(const_cast<char*>(input.data()), input.size(), "r");
    // Opening this device works, but writes to it fail for lack of space. Output is buffered, so
    // the failure only shows at a flush, and serve_mcp has to notice it before it returns.
    std::FILE* out = std::fopen("/dev/full", "w");
    ASSERT_NE(out, nullptr);
    auto result = serve_mcp(store(), in, out);
    std::fclose(in);
    std::fclose(out);
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message().find("write"), std::string::npos) << result.error().message();
}

TEST(Utf8, AcceptsWellFormedTextOnly)
{
    using tesmora::analysis::is_valid_utf8;
    EXPECT_TRUE(is_valid_utf8(""));
    EXPECT_TRUE(is_valid_utf8("Tâches « é » \u2022 \U0001F600 \uFFFD"));
    // The length is given because the text would otherwise end at its NUL byte.
    EXPECT_TRUE(is_valid_utf8(std::string("\0", 1)));
    // A lone continuation byte, overlong forms of two, three and four bytes, a surrogate, values
    // above U+10FFFF, a sequence cut short, and one whose second byte is no continuation.
    for (std::string bad : {"\x80", "\xC1\xBF", "\xE0\x9F\xBF", "\xED\xBF\xBF", "\xF0\x8F\xBF\xBF",
                            "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xE2\x82", "\xE2\x28\xA1"}) {
        EXPECT_FALSE(is_valid_utf8(bad)) << bad;
    }
}

} // namespace
