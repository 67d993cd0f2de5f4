/*
 * Checks a JSON Schema compiler and validator by the exact text of their answers. Schema text is
 * parsed and compiled, then an instance is validated against it, which gives either nothing or one
 * message for the first fault found. Tables cover ordinary verdicts, while separate tests take NaN
 * and infinity, which JSON text can't express, the order in which faults are looked for, and the
 * schemas that compiling must refuse.
 */
#include "design-mcp/json_schema.h"

#include <gtest/gtest.h>

#include <limits>

namespace design_mcp {
namespace {

// For schemas expected to compile; the refusal test calls compile itself. The failed expectation
// doesn't stop the function, it only puts the compile error in the test output before value() is
// taken. Parsing to ordered_json keeps members in the order written, which the order-dependent
// cases rely on.
JsonSchema compiled(const char* schema) {
    auto result = JsonSchema::compile(ordered_json::parse(schema));
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
    return std::move(result).value();
}

// Schema and instance are JSON text, so a string instance needs its own quotes inside the literal.
// The failure is the whole message: first the JSON Pointer of the offending value, or "(root)" for
// the instance itself, then the fault.
struct Case {
    const char* schema;
    const char* instance;
    const char* failure;  // null: valid
};

TEST(JsonSchema, VerdictsAndFirstFailures) {
    // The large numbers catch comparisons made through double. 9007199254740993 is 2^53 + 1, which
    // a double can't hold: rounded, it becomes 2^53 and the instance 9007199254740992.0 would
    // wrongly meet that minimum. Likewise 18446744073709551615, or 2^64 - 1, rounds up to 2^64 and
    // would let 18446744073709551616 through as a maximum. In pointers "~" is written "~0" and "/"
    // is written "~1", so the member "a/b~c" is reported at "/a~1b~0c".
    const Case cases[] = {
        // "integer" is any whole number, floats included, also beyond 2^64.
        {R"({"type": "integer"})", "1", nullptr},
        {R"({"type": "integer"})", "1.0", nullptr},
        {R"({"type": "integer"})", "5.0", nullptr},
        {R"({"type": "integer"})", "18446744073709551616", nullptr},
        {R"({"type": "integer"})", "-9223372036854775809", nullptr},
        {R"({"type": "integer"})", "1.5", "(root): 1.5 is not of type \"integer\""},
        {R"({"type": "number"})", "1", nullptr},
        {R"({"type": "number"})", "true", "(root): true is not of type \"number\""},
        {R"({"type": ["integer", "string"]})", "false",
         "(root): false is not of type \"integer\" or \"string\""},
        {R"({"type": ["string", "null"]})", "null", nullptr},
        // Bounds are inclusive and exact across signed, unsigned and double.
        {R"({"minimum": 0})", "0", nullptr},
        {R"({"minimum": 0})", "-0.0", nullptr},
        {R"({"minimum": 0})", "-1", "(root): -1 is less than the minimum of 0"},
        {R"({"minimum": 0})", "-1e-300", "(root): -1e-300 is less than the minimum of 0"},
        {R"({"maximum": 18446744073709551615})", "18446744073709551615", nullptr},
        {R"({"maximum": 18446744073709551615})", "18446744073709551616",
         "(root): 1.8446744073709552e+19 is greater than the maximum of 18446744073709551615"},
        {R"({"maximum": 9007199254740993})", "9007199254740992.0", nullptr},
        {R"({"minimum": 9007199254740993})", "9007199254740992.0",
         "(root): 9.007199254740992e+15 is less than the minimum of 9007199254740993"},
        {R"({"minimum": -9223372036854775808})", "-9223372036854775808", nullptr},
        {R"({"minimum": 0.1, "maximum": 4})", "0.1", nullptr},
        {R"({"minimum": 0.1, "maximum": 4})", "4.0", nullptr},
        {R"({"minimum": 0.1, "maximum": 4})", "4.5", "(root): 4.5 is greater than the maximum of 4"},
        {R"({"minimum": 0.5})", "\"x\"", nullptr},  // bounds apply to numbers only
        // maxLength counts code points.
        {R"({"maxLength": 2})", "\"\u00e9\u00e9\"", nullptr},
        {R"({"maxLength": 2})", "\"\U0001F600\U0001F600\"", nullptr},
        {R"({"maxLength": 2})", "\"abc\"", "(root): \"abc\" is longer than 2 characters"},
        // Enums are case-sensitive.
        {R"({"enum": ["png", "jpg"]})", "\"png\"", nullptr},
        {R"({"enum": ["png", "jpg"]})", "\"PNG\"", "(root): \"PNG\" is not one of [\"png\",\"jpg\"]"},
        // Arrays: bounds, then items in index order.
        {R"({"minItems": 1, "maxItems": 2})", "[]", "(root): [] has fewer than 1 items"},
        {R"({"minItems": 1, "maxItems": 2})", "[1,2,3]", "(root): [1,2,3] has more than 2 items"},
        {R"({"items": {"type": "string"}})", "[\"a\", 1, true]", "/1: 1 is not of type \"string\""},
        // Objects: required (present is enough: null then meets "type"), properties, extra members.
        {R"({"required": ["a"], "properties": {"a": {"type": "string"}}})", "{\"a\": null}",
         "/a: null is not of type \"string\""},
        {R"({"required": ["a", "b"]})", "{\"c\": 1}", "(root): \"a\" is a required property"},
        {R"({"properties": {"a": {"type": "string"}, "b": {"type": "string"}}})", "{\"b\": 1, \"a\": 2}",
         "/a: 2 is not of type \"string\""},
        {R"({"properties": {"a": {}}, "additionalProperties": false})", "{\"z\": 1, \"a\": 1, \"y\": 2}",
         "(root): unexpected property \"z\""},
        {R"({"additionalProperties": {"type": "string"}})", "{\"a/b~c\": 12}",
         "/a~1b~0c: 12 is not of type \"string\""},
        {R"({"type": "object", "required": ["x"]})", "[1]", "(root): [1] is not of type \"object\""},
        {"false", "1", "(root): 1 is not allowed here"},
        {"true", "1", nullptr},
        // The offending value is cut to about 60 characters.
        {R"({"type": "integer"})",
         "\"0123456789012345678901234567890123456789012345678901234567890123456789\"",
         "(root): \"012345678901234567890123456789012345678901234567890123456\u2026 is not of type "
         "\"integer\""},
    };
    // Schema and instance are streamed into each check, since nothing else would tell which row
    // failed.
    for (const auto& c : cases) {
        auto schema = compiled(c.schema);
        auto failure = schema.validate(ordered_json::parse(c.instance));
        if (c.failure) {
            // Has to be an ASSERT: the next line dereferences the optional, which is undefined
            // when it is empty. The price is that a missing failure ends the test and leaves the
            // later rows unchecked.
            ASSERT_TRUE(failure.has_value()) << c.schema << " " << c.instance;
            EXPECT_EQ(*failure, c.failure) << c.schema << " " << c.instance;
        } else {
            EXPECT_FALSE(failure.has_value())
                << c.schema << " " << c.instance << ": " << failure.value_or("");
        }
    }
}

// A value built in memory may be NaN or infinite (parsed JSON never is NaN): outside every bound, and
// never converted to an integer on the way (UndefinedBehaviorSanitizer reports that conversion).
TEST(JsonSchema, NotANumberIsWithinNoBound) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each comparison with NaN is false, so a check written as "fail if value < minimum" would
    // accept it. The bounds differ in kind (small integers, a fraction and one above the signed
    // 64-bit range) because each may be compared in its own way.
    for (const char* schema : {R"({"minimum": 0})", R"({"maximum": 10})", R"({"minimum": 0.5})",
                               R"({"maximum": 18446744073709551615})"}) {
        EXPECT_TRUE(compiled(schema).validate(ordered_json(nan)).has_value()) << schema;
    }
    // Positive infinity is above 0, so a lone minimum has nothing to object to.
    EXPECT_FALSE(compiled(R"({"minimum": 0})").validate(ordered_json(std::numeric_limits<double>::infinity())).has_value());
    // NaN has no whole value, so it fails the type check too, although it is stored as a number.
    EXPECT_TRUE(compiled(R"({"type": "integer"})").validate(ordered_json(nan)).has_value());
}

// The instances name their members in the reverse of the expected order, x, c, b, so a validator
// that walked the instance instead of the schema would report x first and fail here.
TEST(JsonSchema, FailureOrderFollowsTheKeywords) {
    // Several faults: only the first in keyword order (required, then properties in schema order, then
    // extra members) is reported.
    auto schema = compiled(R"({"type": "object", "required": ["a"],
        "properties": {"b": {"type": "string"}, "c": {"type": "string"}}, "additionalProperties": false})");
    EXPECT_EQ(*schema.validate(ordered_json::parse(R"({"x": 1, "c": 1, "b": 1})")),
              "(root): \"a\" is a required property");
    // With "a" present the required check passes. Both b and c are wrong, and b is reported
    // because the schema lists it first, though c comes first in the instance.
    EXPECT_EQ(*schema.validate(ordered_json::parse(R"({"x": 1, "c": 1, "b": 1, "a": 0})")),
              "/b: 1 is not of type \"string\"");
    // Now b and c are strings, so only extra members are left. "a" is one as well, being required
    // but not listed under properties; x is reported because it comes earlier in the instance.
    EXPECT_EQ(*schema.validate(ordered_json::parse(R"({"x": 1, "c": "", "b": "", "a": 0})")),
              "(root): unexpected property \"x\"");
}

// Refusing at compile time keeps a misspelt keyword such as "tpye" from being skipped, which would
// leave a schema that checks less than it seems to. The pointer in the message leads into the
// schema, not into an instance.
TEST(JsonSchema, RefusesKeywordsAndShapesItDoesNotKnow) {
    const std::pair<const char*, const char*> cases[] = {
        {R"({"type": "string", "pattern": "a"})", "schema /pattern: unsupported keyword \"pattern\""},
        {R"({"properties": {"a": {"tpye": "string"}}})",
         "schema /properties/a/tpye: unsupported keyword \"tpye\""},
        {R"({"type": "text"})", "schema /type: \"type\" must be a type name or a list of them"},
        {R"({"type": ["string", "string"]})", "schema /type: \"type\" must list distinct type names"},
        {R"({"maxLength": -1})", "schema /maxLength: \"maxLength\" must be a non-negative integer"},
        {R"({"minimum": "0"})", "schema /minimum: \"minimum\" must be a number"},
        {R"({"items": [{"type": "string"}]})", "schema /items: \"items\" must be a schema"},
        {R"({"required": ["a", "a"]})", "schema /required: \"required\" repeats a name"},
        {"3", "schema (root): a schema must be an object or a boolean"},
    };
    for (const auto& [schema, error] : cases) {
        auto result = JsonSchema::compile(ordered_json::parse(schema));
        // Stops the test if the schema compiles after all, since there would be no error to
        // compare on the next line.
        ASSERT_FALSE(result.ok()) << schema;
        EXPECT_EQ(result.error(), error);
    }
}

}  // namespace
}  // namespace design_mcp
