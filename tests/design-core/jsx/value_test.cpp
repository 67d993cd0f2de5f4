// The interpreter's values: conversions, equalities, operators, property helpers, scopes and the heap, with
// the budget's bounds on walks and growth.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "design-core/jsx/value.h"

namespace design_core::jsx {
namespace {

// Builds small values by hand, passes them to the interpreter's conversions, operators and
// property helpers, and checks the results, often as JSON or plain text. Values come from a Heap,
// and a Budget put in force by Budget::Use counts their bytes and limits walks and growth. Each
// test sets these up in the order budget, use, heap, through the fixture or by itself. The later
// tests read the budget back: value_bytes shows whether memory was released, and spent whether
// work was cut short.
const double NaN = std::numeric_limits<double>::quiet_NaN();
const double Inf = std::numeric_limits<double>::infinity();

V num(double n) { return V::num(n); }
V boolean(bool b) { return V::boolean(b); }

// The order of the members matters: they are destroyed in reverse, so the heap goes while the
// budget is still alive and in use.
struct JsxValues : ::testing::Test {
    Budget budget;
    Budget::Use use{budget};
    Heap heap;
    V arr(std::vector<V> items) { return heap.arr(std::move(items)); }
    V obj(std::vector<std::pair<std::string, V>> entries) { return heap.obj(std::move(entries)); }
};

// The text is the shortest that reads back as the same double. Plain digits are used from 1e-6 up
// to below 1e21, and an exponent outside that range: 1e-6 is 0.000001 but 1e-7 stays 1e-7.
// Negative zero loses its sign.
TEST_F(JsxValues, NumbersAsText) {
    struct Case {
        double n;
        const char* text;
    } cases[] = {
        {-0.0, "0"}, {1e21, "1e+21"}, {0.1 + 0.2, "0.30000000000000004"}, {1e-7, "1e-7"}, {1e-6, "0.000001"}, {-1.5e300, "-1.5e+300"}, {123e-20, "1.23e-18"},
        {NaN, "NaN"}, {Inf, "Infinity"}, {-Inf, "-Infinity"}, {123456789012345680000.0, "123456789012345680000"},
        {-1.5, "-1.5"}, {100, "100"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(num_to_string(c.n), c.text) << c.n;
    }
    EXPECT_EQ(num_to_string(5e-324), "5e-324");
    EXPECT_EQ(num_to_string(123456789012345680000.0 * 10), "1.2345678901234568e+21");
}

TEST_F(JsxValues, ValuesAsText) {
    V nested = arr({num(1), V::null(), arr({num(2), V()}), s("x")});
    // Null and undefined become empty text, and the inner array is joined first: the items 1,
    // nothing, "2," and x give 1,,2,,x.
    EXPECT_EQ(to_string(nested), "1,,2,,x");
    EXPECT_EQ(to_string(obj({})), "[object Object]");
    EXPECT_EQ(to_string(V()), "undefined");
    EXPECT_EQ(to_string(boolean(true)), "true");
}

// Space around the text is ignored, including U+00A0, and empty text is 0. The rest must be a
// number in full, so 12px and 1e are NaN. Prefixed forms take no sign, and infinity counts only
// when spelled Infinity, so inf and nan(1), which C's strtod would accept, are NaN.
TEST_F(JsxValues, TextAsNumbers) {
    struct Case {
        V v;
        double n;
    } cases[] = {
        {s("  12.5  "), 12.5}, {s(""), 0}, {s("12px"), NaN}, {s("0x10"), 16}, {s("0o17"), 15}, {s("0b11"), 3}, {s("-0x10"), NaN}, {V::null(), 0}, {V(), NaN},
        {s("+5"), 5}, {s("-inf"), NaN}, {s("-Infinity"), -Inf}, {s("Infinity"), Inf}, {s("NaN"), NaN}, {s("1e3"), 1000},
        {s("5."), 5}, {s(".5"), 0.5}, {s("1e"), NaN}, {s("1e999"), Inf}, {s("nan(1)"), NaN},
        {s("\u00a0 7 \n"), 7}, {boolean(true), 1},
    };
    for (const auto& c : cases) {
        double n = to_num(c.v);
        // NaN is unequal to itself, so it needs its own check.
        if (std::isnan(c.n)) EXPECT_TRUE(std::isnan(n)) << to_string(c.v);
        else EXPECT_EQ(n, c.n) << to_string(c.v);
    }
    // Arrays convert through their text: [5] is "5", [] is "" and so 0, and [1, 2] is "1,2", which
    // is no number.
    EXPECT_EQ(to_num(arr({num(5)})), 5);
    EXPECT_EQ(to_num(arr({})), 0);
    EXPECT_TRUE(std::isnan(to_num(arr({num(1), num(2)}))));
}

// At most three decimals are kept, rounded and without trailing zeros. Rounding can carry into a
// new group: 999.9996 becomes 1,000.
TEST_F(JsxValues, GroupedNumbers) {
    struct Case {
        double n;
        const char* text;
    } cases[] = {
        {1234.5, "1,234.5"}, {1234.5678, "1,234.568"}, {999.9996, "1,000"}, {-0.25, "-0.25"},
        {1234567.891, "1,234,567.891"}, {1000, "1,000"}, {0.0001, "0"}, {NaN, "NaN"}, {-Inf, "-Infinity"},
    };
    for (const auto& c : cases) EXPECT_EQ(with_thousands(c.n), c.text) << c.n;
}

TEST_F(JsxValues, Json) {
    EXPECT_EQ(to_json(arr({num(1), V(), num(NaN), s("a\"b")})), "[1,null,null,\"a\\\"b\"]");
    // An undefined property is left out, while an undefined or NaN array item becomes null, which
    // keeps the later items at their positions.
    EXPECT_EQ(to_json(obj({{"a", num(1)}, {"u", V()}, {"t", s("\n\x01")}})), "{\"a\":1,\"t\":\"\\n\\u0001\"}");
    EXPECT_EQ(to_json(V()), "null");
    EXPECT_EQ(to_json(boolean(false)), "false");
}

TEST_F(JsxValues, Equality) {
    struct Case {
        V a, b;
        bool loose, strict;
    } cases[] = {
        {boolean(false), V::null(), false, false},  {V(), boolean(false), false, false},
        {s("1"), num(1), true, false},             {num(NaN), num(NaN), false, false},
        {V::null(), boolean(false), false, false},  {boolean(true), s("1"), true, false},
        {num(0), num(-0.0), true, true},           {V(), V::null(), true, false},
        {s("ab"), s("ab"), true, true},            {num(1), boolean(true), true, false},
    };
    // Loosely, null and undefined equal each other but not false; a boolean is compared as a
    // number, so true equals "1".
    for (const auto& c : cases) {
        EXPECT_EQ(loose_eq(c.a, c.b), c.loose) << to_string(c.a) << " == " << to_string(c.b);
        EXPECT_EQ(strict_eq(c.a, c.b), c.strict) << to_string(c.a) << " === " << to_string(c.b);
    }
    V one = arr({num(1)});
    EXPECT_TRUE(loose_eq(one, s("1")));
    // The empty array becomes "" and then 0, which equals false; an object's text is no number, so
    // it does not.
    EXPECT_TRUE(loose_eq(arr({}), boolean(false)));
    EXPECT_FALSE(loose_eq(obj({}), boolean(false)));
    EXPECT_TRUE(strict_eq(one, one));
    // Strict equality of containers is identity, not content.
    EXPECT_FALSE(strict_eq(one, arr({num(1)})));
}

TEST_F(JsxValues, Operators) {
    struct Case {
        Op op;
        V a, b;
        const char* json;
    } cases[] = {
        {Op::Lt, s("10"), s("9"), "true"},        {Op::Lt, num(10), s("9"), "false"},
        {Op::Add, num(1), s("2"), "\"12\""},      {Op::Add, boolean(true), num(1), "2"},
        {Op::Add, V::null(), num(1), "1"},        {Op::Add, V(), num(1), "null"},
        {Op::Shl, num(1), num(31), "2147483648"}, {Op::BitAnd, num(5), num(3), "1"},
        {Op::Mod, num(-7), num(2), "-1"},         {Op::UShr, num(-1), num(0), "4294967295"},
        {Op::Shl, num(1), num(33), "2"},          {Op::BitOr, num(NaN), num(2), "2"},
        {Op::Exp, num(2), num(10), "1024"},       {Op::Exp, num(1), num(NaN), "null"},
        {Op::InstanceOf, obj({}), obj({}), "false"}, {Op::Div, num(1), num(0), "null"},
        {Op::GtEq, s("b"), s("ab"), "true"},      {Op::Sub, s("5"), s("2"), "3"},
    };
    // Results are compared as JSON, where NaN and Infinity both read null, as for undefined + 1
    // and 1 / 0. Two strings are ordered as text, so "10" < "9", but one number makes the
    // comparison numeric. Shift counts wrap at 32, so 33 shifts by 1, and NaN counts as 0 in bit
    // operations.
    for (const auto& c : cases) EXPECT_EQ(to_json(binary(c.op, c.a, c.b)), c.json) << op_text(c.op);
    EXPECT_EQ(to_string(binary(Op::Add, arr({num(1), num(2)}), num(3))), "1,23");
    EXPECT_FALSE(truthy(binary(Op::In, s("a"), obj({{"a", V()}}))));
    EXPECT_TRUE(truthy(binary(Op::In, s("0"), arr({num(1)}))));
}

TEST_F(JsxValues, Properties) {
    V list = arr({num(1), num(2)});
    // Storing past the end grows the array to index + 1 and fills the gap with undefined, here
    // items 2 to 4.
    set_prop(list, "5", s("x"));
    ASSERT_EQ(list.as_arr().items.size(), 6u);
    EXPECT_TRUE(list.as_arr().items[3].is(V::Tag::Undefined));
    set_prop(list, "-1", num(0));
    EXPECT_EQ(to_json(get(list, "length")), "6");
    EXPECT_EQ(to_json(get(list, "+1")), "2");
    EXPECT_TRUE(get(list, "+").is(V::Tag::Undefined));
    set_prop(list, "length", num(1.5));  // no length: the store is refused
    EXPECT_EQ(list.as_arr().items.size(), 6u);
    set_prop(list, "length", num(1));
    EXPECT_EQ(to_json(list), "[1]");
    // Repeated keys are both kept as entries; a read finds the last, and JSON writes them all.
    V o = obj({{"a", num(1)}, {"a", num(2)}});
    EXPECT_EQ(to_json(get(o, "a")), "2");
    set_prop(o, "b", num(3));
    EXPECT_EQ(to_json(o), "{\"a\":1,\"a\":2,\"b\":3}");
    set_prop(num(1), "x", num(2));  // ignored
}

TEST_F(JsxValues, TruthinessAndTypes) {
    for (const V& v : {V(), V::null(), boolean(false), num(0), num(-0.0), num(NaN), s("")}) EXPECT_FALSE(truthy(v));
    for (const V& v : {arr({}), obj({}), num(-1), s("0")}) EXPECT_TRUE(truthy(v));
    EXPECT_EQ(type_of(V::null()), "object");
    EXPECT_EQ(type_of(arr({})), "object");
    EXPECT_EQ(type_of(s("")), "string");
}

TEST_F(JsxValues, Scopes) {
    Scope root = heap.scope(nullptr);
    Scope child = heap.scope(&root);
    root.define("a", num(1));
    child.define("b", num(2));
    EXPECT_EQ(to_json(*child.get("a")), "1");
    EXPECT_FALSE(root.get("b").has_value());
    // Reads and assignments go from a scope up to its parent, not down. Assigning a name found
    // nowhere returns false and does not define it.
    EXPECT_TRUE(child.assign("a", num(5)));
    EXPECT_EQ(to_json(*root.get("a")), "5");
    EXPECT_FALSE(child.assign("zz", num(1)));
    EXPECT_FALSE(child.get("zz").has_value());
    // Many names in one scope must not lose or mix up earlier ones, so b is read again afterwards.
    for (int i = 0; i < 100; ++i) child.define("v" + std::to_string(i), num(i));
    EXPECT_EQ(to_json(*child.get("v77")), "77");
    EXPECT_EQ(to_json(*child.get("b")), "2");
}

// Closures keep their scopes and scopes their closures: the heap's drop frees the cycles.
TEST(JsxValuesHeap, DroppingTheHeapFreesCycles) {
    Budget budget;
    Budget::Use use(budget);
    {
        Heap heap;
        Scope scope = heap.scope(nullptr);
        auto* fun = new Fun();
        // The function holds the scope and the scope will hold the function, so neither is let go
        // when the locals end.
        fun->scope = scope;
        scope.define("f", V::adopt(V::Tag::Fun, fun));
        V a = heap.arr({});
        a.as_arr().push(a);
        // Shows that the values were counted at all, without which the zero below would prove
        // nothing.
        EXPECT_GT(budget.value_bytes(), 0u);
    }
    EXPECT_EQ(budget.value_bytes(), 0u);
}

TEST(JsxValuesHeap, CompactionKeepsTheRegistryProportional) {
    Budget budget;
    Budget::Use use(budget);
    Heap heap;
    V kept = heap.arr({});
    // Each object is dropped at once, so the registry must shed dead entries as it goes, while the
    // array still held stays registered.
    for (int i = 0; i < 20000; ++i) heap.obj({});
    EXPECT_LT(heap.registered_objects(), 4097u);
    EXPECT_EQ(heap.registered_arrays(), 1u);
}

// A long chain of objects is freed without recursion when its last holder lets go.
TEST(JsxValuesHeap, LongChainsFreeWithoutRecursion) {
    Budget budget;
    Budget::Use use(budget);
    Heap heap;
    V head = heap.obj({});
    // Each new object holds the previous head, giving a chain of 100001; freeing it with a nested
    // call per link could exhaust the stack.
    for (int i = 0; i < 100000; ++i) head = heap.obj({{"next", head}});
    Scope scope = heap.scope(nullptr);
    scope.define("list", head);
    head = V();
    // The scope is the last holder, so the bytes must reach zero here, with the heap still alive.
    scope = Scope();
    EXPECT_EQ(budget.value_bytes(), 0u);
}

TEST_F(JsxValues, WalksCutContainersMetAgain) {
    V a = arr({num(1)});
    // The array now contains itself. Met again inside its own walk, it is written as empty text by
    // to_string and as null by to_json.
    a.as_arr().push(a);
    EXPECT_EQ(to_string(a), "1,");
    EXPECT_EQ(to_json(a), "[1,null]");
    EXPECT_EQ(to_json(arr({num(1), V(), V::null()})), "[1,null,null]");
    V o = obj({});
    o.as_obj().push("self", o);
    EXPECT_EQ(to_json(o), "{\"self\":null}");
    // Shared but not cyclic: written in full.
    V leaf = arr({num(7)});
    EXPECT_EQ(to_json(arr({leaf, leaf})), "[[7],[7]]");
}

TEST(JsxValuesBudget, SharedTreesOfHugeSizeEndTheRun) {
    Budget budget(64 << 20, 2'000'000);
    Budget::Use use(budget);
    Heap heap;
    V tree = heap.arr({});
    // Only 61 arrays exist, but each level doubles the walk, so writing the tree in full would
    // visit the innermost array 2^60 times.
    for (int i = 0; i < 60; ++i) tree = heap.arr({tree, tree});
    EXPECT_FALSE(budget.spent());
    std::string text = to_string(tree);
    EXPECT_TRUE(budget.spent());
    EXPECT_LE(text.size(), (64u << 20) + 16);
    // to_json gets a budget of its own, because the first is already spent and would say nothing
    // about this walk.
    Budget second(64 << 20, 2'000'000);
    Budget::Use again(second);
    std::string json = to_json(tree);
    EXPECT_TRUE(second.spent());
}

TEST(JsxValuesBudget, GrowthPastTheBudgetIsRefused) {
    Budget budget(1 << 20);
    Budget::Use use(budget);
    Heap heap;
    V a = heap.arr({});
    // Filling the gap would take 10^12 items; the store is refused as a whole, leaving the array
    // empty.
    set_prop(a, "1000000000000", num(1));
    EXPECT_TRUE(a.as_arr().items.empty());
    EXPECT_TRUE(budget.spent());

    Budget strings(1 << 20);
    Budget::Use use_strings(strings);
    V text = s("ab");
    // The text doubles from 2 bytes and would reach 1 MiB after 19 rounds; the count of 64 just
    // ends the loop if the budget never stops it.
    for (int i = 0; i < 64 && !strings.spent(); ++i) text = binary(Op::Add, text, text);
    EXPECT_TRUE(strings.spent());
    EXPECT_LE(strings.value_bytes(), 1u << 20);
}

}  // namespace
}  // namespace design_core::jsx
