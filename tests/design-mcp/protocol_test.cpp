/*
 * Checks the text layer of a JSON-RPC 2.0 protocol: parsing with limits, sorting messages into
 * kinds, writing requests and responses, and choosing a protocol version. Parsed text goes on to
 * classify, whose id is then handed to the writers, so the id test follows one value the whole way
 * from input to output. Parse errors are compared as text, because they are meant to be read
 * without the JSON library's own prefix.
 */
#include "design-mcp/protocol.h"

#include <gtest/gtest.h>

namespace design_mcp {
namespace {

// Gives arrays nested `depth` deep and nothing else: nested(3) is "[[[]]]".
std::string nested(int depth) {
    return std::string(depth, '[') + std::string(depth, ']');
}

TEST(Protocol, ParseRefusesDeepNestingAndBadText) {
    // 64 levels is the last depth accepted and 65 the first refused, so the pair pins the limit
    // from both sides.
    EXPECT_TRUE(parse_json(nested(64)).ok());
    EXPECT_EQ(parse_json(nested(65)).error(), "JSON nested deeper than 64 levels");
    // Brackets inside strings are text, not nesting.
    EXPECT_TRUE(parse_json("[\"" + nested(100) + "\"]").ok());
    // The byte 0xff occurs nowhere in valid UTF-8, so the string is refused while being read, not
    // repaired as it is on output.
    EXPECT_FALSE(parse_json("{\"a\": \"\xff\"}").ok());
    EXPECT_FALSE(parse_json("{\"jsonrpc\":").ok());
    // The library's exception texts begin with "[json.exception"; npos means that the prefix
    // didn't get into the message.
    EXPECT_EQ(parse_json("").error().find("[json.exception"), std::string::npos);
}

TEST(Protocol, ParseRefusesRepeatedKeysAndOverflowingNumbers) {
    struct Case {
        const char* text;
        const char* error;  // null: parses
    };
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"delete_nodes","name":"get_tree"}})",
         R"(an object has the key "name" twice)"},
        {R"({"a":1,"a":1})", R"(an object has the key "a" twice)"},
        {R"({"a":{"b":1},"c":{"b":2}})", nullptr},  // one key in two objects
        {R"([{"a":1},{"a":2}])", nullptr},
        {R"({"a":"x","b":{"a":"y"}})", nullptr},
        {R"({"a\u0062":1,"ab":2})", R"(an object has the key "ab" twice)"},  // the same key spelt two ways
    };
    for (const Case& c : cases) {
        const auto parsed = parse_json(c.text);
        if (c.error == nullptr) {
            EXPECT_TRUE(parsed.ok()) << c.text << ": " << parsed.error();
        } else {
            ASSERT_FALSE(parsed.ok()) << c.text;
            EXPECT_EQ(parsed.error(), c.error) << c.text;
        }
    }
    // 1e400 is beyond the largest double, about 1.8e308, so it has no finite value. The message
    // must quote the number as written.
    const auto overflow = parse_json(R"({"jsonrpc":"2.0","id":1e400,"method":"ping"})");
    ASSERT_FALSE(overflow.ok());
    EXPECT_NE(overflow.error().find("1e400"), std::string::npos) << overflow.error();
    EXPECT_EQ(overflow.error().find("[json.exception"), std::string::npos) << overflow.error();
}

TEST(Protocol, Classify) {
    struct Case {
        const char* text;
        Message::Kind kind;
    };
    using K = Message::Kind;
    // An id with a method makes a request, a method without an id a notification, and either a
    // result or an error, not both, a response. A null id passes in an error response but not in a
    // request. Batches are invalid even when each element would be a good request.
    const Case cases[] = {
        {R"({"jsonrpc":"2.0","id":1,"method":"ping"})", K::Request},
        {R"({"jsonrpc":"2.0","id":"x","method":"tools/list","params":{}})", K::Request},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", K::Notification},
        {R"({"jsonrpc":"2.0","id":1,"result":{}})", K::Response},
        {R"({"jsonrpc":"2.0","id":1,"error":{"code":1,"message":"m"}})", K::Response},
        {R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"m"}})", K::Response},
        {R"({"jsonrpc":"1.0","id":1,"method":"ping"})", K::Invalid},
        {R"({"id":1,"method":"ping"})", K::Invalid},
        {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", K::Invalid},
        {R"({"jsonrpc":"2.0","id":{},"method":"ping"})", K::Invalid},
        {R"({"jsonrpc":"2.0","id":1,"method":7})", K::Invalid},
        {R"({"jsonrpc":"2.0","id":1,"method":"ping","params":3})", K::Invalid},
        {R"({"jsonrpc":"2.0","id":1,"result":{},"error":{}})", K::Invalid},
        {R"([{"jsonrpc":"2.0","id":1,"method":"ping"}])", K::Invalid},
        {R"("text")", K::Invalid},
    };
    // The dereference needs each text to parse, so the Invalid rows are well-formed JSON of the
    // wrong shape.
    for (const auto& c : cases) EXPECT_EQ(classify(*parse_json(c.text)).kind, c.kind) << c.text;
}

TEST(Protocol, IdsAreEchoedAsSent) {
    // Integers past 2^64 and below -2^63 as well: a client compares the digits it sent.
    for (const char* id : {"1", "\"abc\"", "18446744073709551615", "-5", "\"\"", "18446744073709551616",
                           "-9223372036854775809", "123456789012345678901234567890", "0.5"}) {
        // The id is pasted in as raw text, so the same characters can be pasted into the expected
        // output. Through a double, 18446744073709551616 would come back as
        // 1.8446744073709552e+19.
        auto message =
            classify(*parse_json(std::string(R"({"jsonrpc":"2.0","method":"ping","id":)") + id + "}"));
        ASSERT_EQ(message.kind, Message::Kind::Request) << id;
        EXPECT_EQ(result_response_text(message.id, "{}"),
                  std::string(R"({"jsonrpc":"2.0","id":)") + id + R"(,"result":{}})");
        EXPECT_EQ(error_response(message.id, method_not_found, "m"),
                  std::string(R"({"jsonrpc":"2.0","id":)") + id + R"(,"error":{"code":-32601,"message":"m"}})");
        // Null params leave the member out altogether instead of writing "params":null.
        EXPECT_EQ(request_text(message.id, "ping", nullptr),
                  std::string(R"({"jsonrpc":"2.0","id":)") + id + R"(,"method":"ping"})");
    }
    // Only the message's own id keeps its digits; a large number elsewhere is an ordinary number.
    auto nested = *parse_json(R"({"jsonrpc":"2.0","method":"x","params":{"id":123456789012345678901234567890},"id":1})");
    EXPECT_TRUE(nested["params"]["id"].is_number_float());
    EXPECT_EQ(nested["id"], 1);
}

TEST(Protocol, InvalidUtf8IsReplacedOnOutput) {
    // The literal is split because a hex escape takes as many hex digits as follow: in one piece,
    // "\xffb" would be a single escape that swallows the b.
    ordered_json value = std::string(
        "a\xff"
        "b");
    // EF BF BD is U+FFFD, the replacement character, in UTF-8; the text on both sides of the bad
    // byte survives.
    EXPECT_EQ(dump(value),
              "\"a\xef\xbf\xbd"
              "b\"");
    // 0xc3 opens a two-byte sequence that the string ends without completing. An error response
    // still has to be written then.
    EXPECT_EQ(error_response(1, internal_error, "bad \xc3"),
              "{\"jsonrpc\":\"2.0\",\"id\":1,\"error\":{\"code\":-32603,\"message\":\"bad \xef\xbf\xbd\"}}");
}

TEST(Protocol, VersionNegotiation) {
    // A version on the list is answered with itself.
    for (auto version : protocol_versions) EXPECT_EQ(negotiate_version(std::string(version)), version);
    // Unlisted versions get 2025-11-25, whether they are later or earlier than it, and so does a
    // value that isn't a string.
    EXPECT_EQ(negotiate_version("2026-07-28"), "2025-11-25");
    EXPECT_EQ(negotiate_version("1999-01-01"), "2025-11-25");
    EXPECT_EQ(negotiate_version(20251125), "2025-11-25");
}

}  // namespace
}  // namespace design_mcp
