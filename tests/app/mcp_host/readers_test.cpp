// The shared argument readers: layer ids and texts, and the `if_revision` guard.

#include <gtest/gtest.h>

#include "app/editor/editor_fixture.h"
#include "app/mcp_documents/revision.h"
#include "app/mcp_host/transaction.h"

namespace olvik::mcp_host {
namespace {

using design_core::NodeId;
using json = nlohmann::ordered_json;

// Pins down what the argument readers accept, what they take as absent and the exact error for the
// rest. The id readers need an editor, since a well-formed id must also name a layer in its
// document; the string reader and the revision check work on JSON alone and use plain tests. Most
// cases sit in tables where an empty `error` marks a row that must succeed. The loops assert the
// outcome before they touch `value()` or `error()`, so a wrong outcome ends the test there.
class Readers : public testing::EditorTest {};

TEST_F(Readers, ArgIdTable) {
    const NodeId id = add("<div></div>").front();
    const std::string n = std::to_string(id.value);
    // The `n` prefix, a plus sign and surrounding blanks are optional around the digits. An empty
    // string, a number and null read as no id, without an error. Malformed text is quoted back
    // untrimmed, as in "` n`", while an unknown id is quoted in normal form: "+0009999" becomes
    // n9999. The twenty nines exceed 18446744073709551615, the largest unsigned 64-bit value, and
    // count as malformed, not as unknown.
    struct Case {
        json value;
        std::optional<NodeId> id;
        std::string error;
    } cases[] = {
        {"n" + n, id, ""},
        {n, id, ""},
        {"+" + n, id, ""},
        {"  n" + n + " \t", id, ""},
        {"", std::nullopt, ""},
        {5, std::nullopt, ""},
        {nullptr, std::nullopt, ""},
        {"x", std::nullopt, "`x` is not a layer id (expected e.g. n12)"},
        {" n", std::nullopt, "` n` is not a layer id (expected e.g. n12)"},
        {"n-1", std::nullopt, "`n-1` is not a layer id (expected e.g. n12)"},
        {"99999999999999999999", std::nullopt, "`99999999999999999999` is not a layer id (expected e.g. n12)"},
        {"n9999", std::nullopt, "no layer with id n9999; call get_tree to see current ids"},
        {"+0009999", std::nullopt, "no layer with id n9999; call get_tree to see current ids"},
    };
    for (const Case& c : cases) {
        // One braced key and value pair makes a JSON object here, so the row's value sits under
        // `node_id`.
        auto read = arg_id(*editor, json{{"node_id", c.value}}, "node_id");
        if (c.error.empty()) {
            ASSERT_TRUE(read.ok()) << c.value;
            EXPECT_EQ(read.value(), c.id) << c.value;
        } else {
            ASSERT_FALSE(read.ok()) << c.value;
            EXPECT_EQ(read.error(), c.error);
        }
    }
    auto absent = arg_id(*editor, json::object(), "node_id");
    EXPECT_TRUE(absent.ok() && !absent.value());
    // Arguments that are not an object hold no keys, so this reads as absent even though the array
    // contains an id-like string.
    auto not_object = arg_id(*editor, json::array({"n1"}), "node_id");
    EXPECT_TRUE(not_object.ok() && !not_object.value());
}

TEST_F(Readers, ArgIdsTable) {
    const auto ids = add("<div></div><div></div>");
    const std::string a = ids[0].to_string(), b = ids[1].to_string();
    // Order and repeats are kept, so {a, b, a} yields three ids. A value that is not an array
    // gives an empty list, but inside an array a number or an empty string is an error, quoted as
    // empty text. The first bad element decides the message, as the two rows with "x" and "n9999"
    // swapped show.
    struct Case {
        json value;
        std::vector<NodeId> ids;
        std::string error;
    } cases[] = {
        {json::array({a, b, a}), {ids[0], ids[1], ids[0]}, ""},
        {json::array(), {}, ""},
        {"n1", {}, ""},
        {nullptr, {}, ""},
        {json::array({a, 5}), {}, "`` is not a layer id"},
        {json::array({a, "", b}), {}, "`` is not a layer id"},
        {json::array({"x", "n9999"}), {}, "`x` is not a layer id"},
        {json::array({"n9999", "x"}), {}, "no layer with id n9999"},
    };
    for (const Case& c : cases) {
        auto read = arg_ids(*editor, json{{"node_ids", c.value}}, "node_ids");
        if (c.error.empty()) {
            ASSERT_TRUE(read.ok()) << c.value;
            EXPECT_EQ(read.value(), c.ids) << c.value;
        } else {
            ASSERT_FALSE(read.ok()) << c.value;
            EXPECT_EQ(read.error(), c.error) << c.value;
        }
    }
    auto absent = arg_ids(*editor, json::object(), "node_ids");
    EXPECT_TRUE(absent.ok() && absent.value().empty());
}

TEST(ArgStr, OnlyStringsAndBorrowed) {
    const json arguments{{"s", "text"}, {"e", ""}, {"n", 3}, {"z", nullptr}};
    EXPECT_EQ(arg_str(arguments, "s"), "text");
    // An empty string is a value of its own and must stay distinct from a missing key.
    EXPECT_EQ(arg_str(arguments, "e"), "");
    EXPECT_EQ(arg_str(arguments, "n"), std::nullopt);
    EXPECT_EQ(arg_str(arguments, "z"), std::nullopt);
    EXPECT_EQ(arg_str(arguments, "missing"), std::nullopt);
    EXPECT_EQ(arg_str(json("s"), "s"), std::nullopt);
    // Equal addresses prove that the result points into the JSON string instead of a copy, so it
    // must not outlive or survive changes to `arguments`.
    EXPECT_EQ(arg_str(arguments, "s")->data(), arguments["s"].get_ref<const std::string&>().data());
}

TEST(CheckRevision, Table) {
    const std::string wrong = "if_revision must be an unsigned integer";
    const std::string stale = "Document changed: expected revision 4, current revision 5. Re-read before editing.";
    // The current revision is 5 in every row. Numbers are judged by value, so 5.0 and 0.5e1 pass
    // as 5, and 4.0 is stale just like 4. A present key with null, a string, a boolean, a negative
    // or a fraction is an error; only a missing key, or arguments that are no object, skips the
    // check. 18446744073709551616 is 2^64, one past the range.
    struct Case {
        const char* arguments;
        std::string error;
    } cases[] = {
        {R"({})", ""},
        {R"([])", ""},
        {R"({"if_revision": 5})", ""},
        {R"({"if_revision": 5.0})", ""},
        {R"({"if_revision": 5e0})", ""},
        {R"({"if_revision": 0.5e1})", ""},
        {R"({"if_revision": 4})", stale},
        {R"({"if_revision": 4.0})", stale},
        {R"({"if_revision": "5"})", wrong},
        {R"({"if_revision": -1})", wrong},
        {R"({"if_revision": -5.0})", wrong},
        {R"({"if_revision": 5.5})", wrong},
        {R"({"if_revision": null})", wrong},
        {R"({"if_revision": true})", wrong},
        {R"({"if_revision": 18446744073709551616})", wrong},
        {R"({"if_revision": 1e300})", wrong},
    };
    for (const Case& c : cases) {
        auto checked = mcp_documents::check_revision(5, json::parse(c.arguments));
        if (c.error.empty()) {
            EXPECT_TRUE(checked.ok()) << c.arguments;
        } else {
            ASSERT_FALSE(checked.ok()) << c.arguments;
            EXPECT_EQ(checked.error(), c.error) << c.arguments;
        }
    }
    // The largest revision must be compared as an integer: a double would round
    // 18446744073709551615 up to 2^64.
    EXPECT_TRUE(mcp_documents::check_revision(UINT64_MAX, json::parse(R"({"if_revision": 18446744073709551615})")).ok());
}

}  // namespace
}  // namespace olvik::mcp_host
