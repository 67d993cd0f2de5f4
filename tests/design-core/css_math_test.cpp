/*
 * Tests CSS math functions from whole texts down to the pieces that evaluate them. A parser turns
 * text into a plain number, a sum with one field per unit, or a min, max or clamp over such sums;
 * adding, scaling and reduction fold the value as far as possible without font sizes or a
 * percentage basis. What stays a function is stored once in a table shared by the whole process,
 * and a length refers to that entry. Tests therefore compare entry addresses, measure the table
 * relative to a starting count, and fill it only in a child process.
 */
#include "design-core/css/length.h"
#include "design-core/css/math.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace design_core;

namespace {

// Wraps inner in depth copies of open: "min(1em, " with depth 2 and "1px" gives "min(1em, min(1em,
// 1px))". Each copy of open must leave exactly one parenthesis unclosed, since one closing
// parenthesis is added per level.
std::string nested(const std::string& open, int depth, const std::string& inner) {
    std::string s;
    s.reserve((open.size() + 1) * depth + inner.size());
    for (int i = 0; i < depth; ++i) s += open;
    s += inner;
    s.append(depth, ')');
    return s;
}

// Valid math lengths and their canonical text.
TEST(Math, CanonicalForms) {
    // A result takes the simplest kind that holds it: one remaining unit gives that unit, several
    // give Calc, and arguments that cannot be compared yet give Math. Sums print the percentage
    // first and then the units in alphabetical order, so the row with six units comes out as 1% +
    // 1em + 1px + 1rem + 1vh + 1vw.
    struct Case {
        const char* in;
        Dim::Kind kind;
        // Arithmetic on a function is carried into its arguments. A factor of -1 reverses their
        // order, so -1 * min(10px, 50%) becomes max(-10px, -50%). Arguments of the same unit fold
        // in the place of the first: min(2px, 1em, 1px) is min(1px, 1em). A min of two inside a
        // max becomes a clamp, and in a clamp the lower bound wins, so clamp(20px, 5px, 10px) is
        // 20px.
        const char* out;
    } cases[] = {
        {"calc(1px + 2px)", Dim::Kind::Px, "3px"},
        {"calc(2*3px)", Dim::Kind::Px, "6px"},
        {"calc( 2 * 3px )", Dim::Kind::Px, "6px"},
        {"calc(3px*2)", Dim::Kind::Px, "6px"},
        {"calc(3px / 2)", Dim::Kind::Px, "1.5px"},
        {"calc(10px/4)", Dim::Kind::Px, "2.5px"},
        {"calc((1px + 2px) * 2)", Dim::Kind::Px, "6px"},
        {"calc(calc(1px) + 1em)", Dim::Kind::Calc, "calc(1em + 1px)"},
        {"calc(10px)", Dim::Kind::Px, "10px"},
        {"calc(20px + 50%)", Dim::Kind::Calc, "calc(50% + 20px)"},
        {"calc(50% - 20px)", Dim::Kind::Calc, "calc(50% - 20px)"},
        {"calc(-50% + 20px)", Dim::Kind::Calc, "calc(-50% + 20px)"},
        {"calc(-20px + 50%)", Dim::Kind::Calc, "calc(50% - 20px)"},
        {"calc(1vw + 1vh + 1rem + 1px + 1em + 1%)", Dim::Kind::Calc,
         "calc(1% + 1em + 1px + 1rem + 1vh + 1vw)"},
        {"calc(1in + 1%)", Dim::Kind::Calc, "calc(1% + 96px)"},
        {"calc(12pt + 0.5em)", Dim::Kind::Calc, "calc(0.5em + 16px)"},
        {"calc(2 * (1em - 3px) + 6px)", Dim::Kind::Em, "2em"},
        {"calc(100% - 100%)", Dim::Kind::Px, "0px"},
        {"calc(0 * 1em)", Dim::Kind::Px, "0px"},
        {"calc(1px + 1e2px)", Dim::Kind::Px, "101px"},
        {"calc(1em + 1E2px)", Dim::Kind::Calc, "calc(1em + 100px)"},
        {"calc(.5px + 5.px)", Dim::Kind::Px, "5.5px"},
        {"calc(+1e-3px * 1000)", Dim::Kind::Px, "1px"},
        {"CALC(10PX)", Dim::Kind::Px, "10px"},
        {"-webkit-calc(10px)", Dim::Kind::Px, "10px"},
        {"calc(pi * 1px)", Dim::Kind::Px, "3.142px"},
        {"calc(e * 1px)", Dim::Kind::Px, "2.718px"},
        {"calc(infinity * 1px)", Dim::Kind::Px, "33554428px"},
        {"calc(-infinity * 1px)", Dim::Kind::Px, "-33554428px"},
        {"calc(nan * 1px)", Dim::Kind::Px, "0px"},
        {"calc(1px * min(2, 3))", Dim::Kind::Px, "2px"},
        {"calc(1px * clamp(1, 5, 3))", Dim::Kind::Px, "3px"},
        {"calc(\t1px\n+\r2px\f)", Dim::Kind::Px, "3px"},
        {"min(100%, 500px)", Dim::Kind::Math, "min(100%, 500px)"},
        {"min(5px)", Dim::Kind::Px, "5px"},
        {"min(1px, 2px)", Dim::Kind::Px, "1px"},
        {"max(1px, 2px)", Dim::Kind::Px, "2px"},
        {"min(2px, 1em, 1px)", Dim::Kind::Math, "min(1px, 1em)"},
        {"min(10px, 20px, 5%)", Dim::Kind::Math, "min(10px, 5%)"},
        {"max(1em, 1em)", Dim::Kind::Em, "1em"},
        {"min(0px, 10px)", Dim::Kind::Px, "0px"},
        {"min(100% - 20px, 640px)", Dim::Kind::Math, "min(100% - 20px, 640px)"},
        {"min(100% - 20px, 640px, 100% - 20px)", Dim::Kind::Math, "min(100% - 20px, 640px)"},
        {"max(10px, min(50%, 300px))", Dim::Kind::Math, "clamp(10px, 50%, 300px)"},
        {"max(min(50%, 300px), 10px)", Dim::Kind::Math, "clamp(10px, 50%, 300px)"},
        {"clamp(10px, 50%, 300px)", Dim::Kind::Math, "clamp(10px, 50%, 300px)"},
        {"clamp(20px, 5px, 10px)", Dim::Kind::Px, "20px"},
        {"clamp(1px, 5px, 10px)", Dim::Kind::Px, "5px"},
        {"clamp(1em, 5em, 2em)", Dim::Kind::Em, "2em"},
        {"min(min(1px, 1em), 1%)", Dim::Kind::Math, "min(1px, 1em, 1%)"},
        {"max(1px, max(1em, 2px))", Dim::Kind::Math, "max(2px, 1em)"},
        {"calc(-1 * min(10px, 50%))", Dim::Kind::Math, "max(-10px, -50%)"},
        {"calc(min(10px, 50%) * -1)", Dim::Kind::Math, "max(-10px, -50%)"},
        {"calc(min(10px, 5%) + 5px)", Dim::Kind::Math, "min(15px, 5% + 5px)"},
        {"calc(5px + min(10px, 5%))", Dim::Kind::Math, "min(15px, 5% + 5px)"},
        {"calc(1px - min(10px, 5%))", Dim::Kind::Math, "max(-9px, -5% + 1px)"},
        {"calc(min(10px, 5%) / 2)", Dim::Kind::Math, "min(5px, 2.5%)"},
        {"calc(clamp(1px, 50%, 9px) * 2)", Dim::Kind::Math, "clamp(2px, 100%, 18px)"},
        {"min(10px, calc(5% + 1em))", Dim::Kind::Math, "min(10px, 5% + 1em)"},
        {"-webkit-min(10px, 5%)", Dim::Kind::Math, "min(10px, 5%)"},
        {"MAX(10PX, 5%)", Dim::Kind::Math, "max(10px, 5%)"},
        {"min( 10px , 5% )", Dim::Kind::Math, "min(10px, 5%)"},
        {"min(-0px, 50%)", Dim::Kind::Math, "min(0px, 50%)"},
        {"calc(((((1px)))))", Dim::Kind::Px, "1px"},
        // Arithmetic that makes the arguments of a function coincide folds them.
        {"calc(min(10px, 5%) * -0)", Dim::Kind::Px, "0px"},
        {"calc(min(10px, 5%) * 0)", Dim::Kind::Px, "0px"},
        {"calc(clamp(1px, 50%, 9px) * 0)", Dim::Kind::Px, "0px"},
        {"calc(min(1px - 1%, 2px - 1%) + 1%)", Dim::Kind::Px, "1px"},
        {"calc(max(1px - 1%, 1em - 1%) + 1%)", Dim::Kind::Math, "max(1px, 1em)"},
    };
    for (const auto& c : cases) {
        auto r = Dim::parse_css(c.in);
        ASSERT_TRUE(r.ok()) << c.in;
        EXPECT_EQ(r->kind(), c.kind) << c.in;
        EXPECT_EQ(r->to_css(), c.out) << c.in;
        // Reading the text back also shows that printed forms such as min(100% - 20px, 640px) stay
        // within the grammar the parser accepts.
        auto again = Dim::parse_css(r->to_css());
        ASSERT_TRUE(again.ok()) << c.in;
        EXPECT_EQ(again->to_css(), r->to_css()) << c.in;
    }
}

// A + or - needs white space on both sides, a number cannot be added to a length, a length cannot
// be multiplied or divided by a length, and division by zero fails for either sign of zero.
// Results beyond the float range fail even when each operand fits, as in 1e38px * 10.
TEST(Math, Refused) {
    // A max inside a min is refused, whereas a min inside a max folds to a clamp. The two differ
    // when the bounds cross: min(max(20, 5), 10) is 10, but clamp(20, 5, 10) is 20.
    const char* cases[] = {
        "calc(1px+2px)",
        "calc(1px +2px)",
        "calc(1px+ 2px)",
        "calc(1px -2px)",
        "calc(1px -)",
        "calc(1px + )",
        "calc(10px / 0)",
        "calc(10px / -0)",
        "calc(10px / 0px)",
        "calc(2 / 4px)",
        "calc(1px * 2px)",
        "calc()",
        "min()",
        "max()",
        "clamp()",
        "calc(1px, 2px)",
        "calc(2 * 3)",
        "calc(1 + 1px)",
        "calc(1px + 1)",
        "calc(-1 * clamp(1px, 50%, 9px))",
        "calc(1px - clamp(1px, 50%, 9px))",
        "min(max(1px, 50%), 9px)",
        "clamp(1px, min(2px, 5%), 3px)",
        "max(1px, 2px, min(5%, 3px))",
        "max(min(1px, 5%), min(2px, 6%))",
        "calc(min(1px, 5%) + min(2px, 6%))",
        "clamp(1px, 2px)",
        "clamp(1px, 2px, 3px, 4px)",
        "min(10px, 0)",
        "max(0, 10px)",
        "min(1, 2)",
        "calc(1e39px)",
        "calc(1e38px * 10)",
        "calc(1e30 * 1e30 * 1px)",
        "calc(0 - min(10px, 50%))",
        "calc(1.2.3px)",
        "calc(.px)",
        "calc(1vmin)",
        "calc(2ch)",
        "calc(10px) x",
        "calc(10px))",
        "calc((10px)",
        "var(--gap)",
        "env(x)",
        "foo(1px)",
        "calc(-pi * 1px)",
        "calc(10px + 5)",
        "calc(1px 2px)",
        "min(1px,)",
        "min(,1px)",
        "-webkit-(1px)",
        "calc(x)",
        "calc(1px * nan * 0 / 0)",
        "calc(+ 1px)",
        "calc(1px / 1px)",
        "calc(%)",
        "calc(1 %)",
    };
    for (const char* in : cases) {
        auto r = Dim::parse_css(in);
        // The streamed part is evaluated only when the assertion fails, which is when r holds a
        // length, so r->to_css() has a value to print.
        ASSERT_FALSE(r.ok()) << in << " gave " << r->to_css();
        EXPECT_EQ(r.error().message(), std::string("invalid length value `") + in + "`");
    }
}

// An entry is found by operator and arguments and not by spelling: case and spacing do not matter,
// -0px counts as 0px, and a max with the arguments of a min is another entry.
TEST(Math, Interning) {
    auto a = Dim::parse_css("min(10px, 50%)");
    auto b = Dim::parse_css(" MIN( 10px ,50% ) ");
    auto z0 = Dim::parse_css("min(0px, 50%)");
    auto z1 = Dim::parse_css("min(-0px, 50%)");
    ASSERT_TRUE(a.ok() && b.ok() && z0.ok() && z1.ok());
    EXPECT_EQ(&a->fn(), &b->fn());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(&z0->fn(), &z1->fn());
    EXPECT_NE(&a->fn(), &z0->fn());
    EXPECT_NE(*Dim::parse_css("max(10px, 50%)"), *a);

    // Interning directly, without the parser, must reach the same entries. One differing argument,
    // 10 against 9, is enough for a separate one.
    const MathFn* x = MathFn::intern(MathOp::Clamp, {Calc{.px = 1}, Calc{.pct = 50}, Calc{.px = 9}});
    const MathFn* y = MathFn::intern(MathOp::Clamp, {Calc{.px = 1}, Calc{.pct = 50}, Calc{.px = 9}});
    const MathFn* w = MathFn::intern(MathOp::Clamp, {Calc{.px = 1}, Calc{.pct = 50}, Calc{.px = 10}});
    EXPECT_EQ(x, y);
    EXPECT_NE(x, w);
    EXPECT_EQ(x->to_css(), "clamp(1px, 50%, 9px)");
    EXPECT_EQ(*Dim::parse_css("clamp(1px, 50%, 9px)"), Dim::math(x));

    // Only the change in the count is tested, since other tests in this process may already have
    // added entries.
    std::size_t before = interned_math_fn_count();
    for (int i = 0; i < 10; ++i) (void)Dim::parse_css("min(10px, 50%)");
    EXPECT_EQ(interned_math_fn_count(), before);
}

// The eight threads parse the same 200 texts, so they compete to add the same entries and must end
// up with one pointer per text. The second argument mixes vw and em, so nothing folds and each
// text stays a function.
TEST(Math, InterningFromManyThreads) {
    std::vector<std::thread> threads;
    // The vector has its full size before a thread starts, and each thread writes just its own 200
    // slots, so the writes need no lock.
    std::vector<const MathFn*> seen(8 * 200);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < 200; ++i) {
                auto d = Dim::parse_css("max(" + std::to_string(i) + "px, 7.5vw + 1em)");
                // A failed parse is recorded as nullptr and checked on the main thread after the
                // join.
                seen[t * 200 + i] = d.ok() ? &d->fn() : nullptr;
            }
        });
    }
    // The threads hold a reference to seen, so they must finish before it is read or goes out of
    // scope.
    for (auto& th : threads) th.join();
    for (int i = 0; i < 200; ++i) {
        // Without this check, eight failed parses of one text would compare equal and pass.
        ASSERT_NE(seen[i], nullptr);
        for (int t = 1; t < 8; ++t) EXPECT_EQ(seen[t * 200 + i], seen[i]);
    }
}

// Filling the process-wide table runs in a child process, so the other tests keep a table with room.
TEST(MathDeathTest, InternTableIsBounded) {
    // The threadsafe style runs the test binary again for the child instead of only forking, so
    // the child does not inherit entries added by earlier tests in the parent.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement reports through its exit status: 0 when the checks hold, 1 when one fails, and
    // 2 when the table refuses an entry before it is full. With the table full, a new function
    // must be refused both directly and through the parser, while the last one added is still
    // found both ways.
    EXPECT_EXIT(
        {
            float i = 0;
            while (interned_math_fn_count() < MAX_INTERNED_MATH_FNS) {
                // Each step needs a px value not used before. A float counts whole numbers exactly
                // up to 16777216, after which ++i no longer changes it and the loop would not end,
                // so the table limit has to stay below that.
                if (!MathFn::intern(MathOp::Min, {Calc{.px = ++i}, Calc{.pct = -1}})) std::exit(2);
            }
            bool refused = !MathFn::intern(MathOp::Max, {Calc{.px = 1}, Calc{.pct = -7}}) &&
                           !Dim::parse_css("max(1px, -7%)").ok();
            // Functions already in the table are still found.
            bool found = MathFn::intern(MathOp::Min, {Calc{.px = i}, Calc{.pct = -1}}) != nullptr &&
                         Dim::parse_css("min(" + fmt_num(i) + "px, -1%)").ok();
            std::exit(interned_math_fn_count() == MAX_INTERNED_MATH_FNS && refused && found ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Math, NestingLimit) {
    // MAX_CSS_NESTING levels parse; one more fails like any other bad length.
    EXPECT_TRUE(Dim::parse_css(nested("calc(", MAX_CSS_NESTING, "1px")).ok());
    // The outer calc( uses up one level, so one parenthesis fewer fits inside it: function calls
    // and bare parentheses share one count.
    EXPECT_TRUE(Dim::parse_css("calc(" + nested("(", MAX_CSS_NESTING - 1, "1px") + ")").ok());
    EXPECT_TRUE(Dim::parse_css(nested("min(1em, ", MAX_CSS_NESTING, "1px")).ok());
    EXPECT_FALSE(Dim::parse_css(nested("calc(", MAX_CSS_NESTING + 1, "1px")).ok());
    EXPECT_FALSE(Dim::parse_css("calc(" + nested("(", MAX_CSS_NESTING, "1px") + ")").ok());
    EXPECT_FALSE(parse_math_number(nested("calc(", MAX_CSS_NESTING + 1, "1")));
    // Math that yields a plain number has the same limit, and the deepest accepted nesting still
    // gives the right value.
    EXPECT_EQ(parse_math_number(nested("calc(", MAX_CSS_NESTING, "1")), 1.0f);

    // Deep outside text fails cleanly and quickly instead of exhausting the stack.
    for (const std::string& open :
         {std::string("calc("), std::string("("), std::string("min(1px, "), std::string("-webkit-calc(")}) {
        std::string text = nested(open, 100000, "1px");
        auto start = std::chrono::steady_clock::now();
        auto r = Dim::parse_css(text);
        auto took = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(r.ok()) << open;
        EXPECT_STREQ(r.error().kind, "length");
        EXPECT_EQ(r.error().value.size(), text.size());
        // Generous: a linear pass over the text, not a timing goal (those live in bench/).
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 2000) << open;
    }
}

TEST(Math, ParserPieces) {
    auto parse = [](std::string_view text) {
        MathParser p(text);
        auto v = p.sum();
        return std::make_pair(v, p.pos);
    };
    // "+" without white space before it ends the sum and leaves the position there.
    auto [v1, pos1] = parse("1px+2px");
    ASSERT_TRUE(v1 && v1->is_calc());
    EXPECT_EQ(pos1, 3u);
    auto [v2, pos2] = parse("2 * 3 ,");
    ASSERT_TRUE(v2 && v2->is_num());
    EXPECT_EQ(v2->num(), 6.0f);
    // The sum ends right behind the 3; the space before the comma stays unread.
    EXPECT_EQ(pos2, 5u);

    MathParser p("e pi");
    auto e = p.value();
    ASSERT_TRUE(e && e->is_num());
    EXPECT_EQ(e->num(), 2.7182817f);
    // The second call goes on where the first stopped and skips the space in between.
    auto pi = p.value();
    ASSERT_TRUE(pi && pi->is_num());
    EXPECT_EQ(pi->num(), 3.1415927f);

    EXPECT_FALSE(MathParser("10px").function());
    EXPECT_FALSE(MathParser("-pi").function());
    // -infinity is a keyword of its own and not a sign before a name, which is why it parses here
    // and -pi does not. Its value is a finite float.
    EXPECT_EQ(MathParser("-infinity").function()->num(), -33554428.0f);
}

TEST(Math, Arithmetic) {
    // Sums add field by field: px is 1 + 3 = 4, while pct and em come from the one operand that
    // has them.
    auto sum = MathVal::add(MathVal{Calc{.px = 1, .pct = 2}}, MathVal{Calc{.px = 3, .em = 4}});
    ASSERT_TRUE(sum);
    EXPECT_EQ(sum->calc(), (Calc{.px = 4, .pct = 2, .em = 4}));
    EXPECT_FALSE(MathVal::add(MathVal{1.0f}, MathVal{Calc{.px = 1}}));
    // Two functions cannot be added, even when they have the same operator.
    EXPECT_FALSE(MathVal::add(MathVal{MathFn{MathOp::Min, {}}}, MathVal{MathFn{MathOp::Min, {}}}));
    EXPECT_EQ(MathVal::add(MathVal{1.0f}, MathVal{2.0f})->num(), 3.0f);

    MathFn clamp{MathOp::Clamp, {Calc{.px = 1}, Calc{.pct = 5}, Calc{.px = 9}}};
    // A negative factor reverses the order of the arguments. Min and max can turn into each other
    // to make up for that, but a clamp has no such opposite.
    EXPECT_FALSE(MathVal::scale(MathVal{clamp}, false, -1));
    // Negative zero is not less than zero, so the clamp is kept. Scaling does not fold the
    // arguments that have become equal; parsing calc(clamp(1px, 50%, 9px) * 0) does, and gives
    // 0px.
    auto zero = MathVal::scale(MathVal{clamp}, false, -0.0f);
    ASSERT_TRUE(zero && zero->is_math());
    EXPECT_EQ(zero->math().op, MathOp::Clamp);
    // The flag selects division: 1 / -2 = -0.5 and 5 / -2 = -2.5. The negative divisor also turns
    // max into min.
    auto flipped = MathVal::scale(MathVal{MathFn{MathOp::Max, {Calc{.px = 1}, Calc{.pct = 5}}}}, true, -2);
    ASSERT_TRUE(flipped && flipped->is_math());
    EXPECT_EQ(flipped->math().op, MathOp::Min);
    EXPECT_EQ(flipped->math().args[0].px, -0.5f);
    EXPECT_EQ(flipped->math().args[1].pct, -2.5f);
}

TEST(Math, ReduceMath) {
    // Without a basis 5% cannot be compared with px, so only 10px and 20px fold, to the smaller
    // one and in the place of the first.
    auto r = reduce_math(MathOp::Min, {Calc{.px = 10}, Calc{.px = 20}, Calc{.pct = 5}});
    ASSERT_TRUE(r && r->is_math());
    EXPECT_EQ(r->math().args, (std::vector<Calc>{Calc{.px = 10}, Calc{.pct = 5}}));
    EXPECT_FALSE(reduce_math(MathOp::Min, {}));
    EXPECT_FALSE(reduce_math(MathOp::Clamp, {Calc{.px = 1}, Calc{.px = 2}}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A NaN new value leaves the entry's value; a NaN entry takes the new one.
    EXPECT_EQ(reduce_math(MathOp::Max, {Calc{.px = 3}, Calc{.px = nan}})->calc().px, 3.0f);
    EXPECT_EQ(reduce_math(MathOp::Max, {Calc{.px = nan}, Calc{.px = 3}})->calc().px, 3.0f);
    // Mixed sums are kept once each.
    auto mixed = reduce_math(MathOp::Max, {Calc{.px = 1, .em = 1}, Calc{.px = 1, .em = 1}, Calc{.vw = 1}});
    ASSERT_TRUE(mixed && mixed->is_math());
    EXPECT_EQ(mixed->math().args.size(), 2u);
    // The all-zero sum is px.
    EXPECT_EQ(reduce_math(MathOp::Min, {Calc{}, Calc{.px = 10}})->calc(), Calc{});
}

// An empty min gives infinity and an empty max -infinity, which any finite value would replace.
// NaN values are passed over. In a clamp the lower bound has the last word, so {4, 5, 3} is
// lowered to 3 and then raised to 4. A clamp without values gives 0, the two rows with two values
// give the first, and a fourth value is ignored.
TEST(Math, Apply) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        MathOp op;
        std::vector<float> values;
        float out;
    } cases[] = {
        {MathOp::Min, {3, 1, 2}, 1},     {MathOp::Max, {3, 1, 2}, 3},     {MathOp::Min, {}, inf},
        {MathOp::Max, {}, -inf},         {MathOp::Min, {nan, 4}, 4},      {MathOp::Max, {4, nan}, 4},
        {MathOp::Clamp, {1, 5, 3}, 3},   {MathOp::Clamp, {1, 0, 3}, 1},   {MathOp::Clamp, {4, 5, 3}, 4},
        {MathOp::Clamp, {1, 2, nan}, 2}, {MathOp::Clamp, {nan, 2, 3}, 2}, {MathOp::Clamp, {1, 2}, 1},
        {MathOp::Clamp, {-1, -2}, -1},   {MathOp::Clamp, {}, 0},          {MathOp::Clamp, {1, 2, 3, 0}, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(apply_math_op(c.op, c.values), c.out);
}

// Prints the bare sum without calc() around it. The first term carries its own sign and a later
// negative term becomes a subtraction, so vw -2 with vh 1 gives 1vh - 2vw. Zero fields are
// dropped, and if nothing remains the text is 0px.
TEST(Math, SumCss) {
    struct Case {
        Calc sum;
        const char* out;
    } cases[] = {
        {Calc{.px = 20, .pct = 50}, "50% + 20px"},
        {Calc{.px = -20, .pct = 50}, "50% - 20px"},
        {Calc{.px = 20, .pct = -50}, "-50% + 20px"},
        {Calc{}, "0px"},
        {Calc{.px = -0.0f}, "0px"},
        {Calc{.vw = -2, .vh = 1}, "1vh - 2vw"},
        {Calc{.px = 1.0f / 3, .rem = 2.5f}, "0.333px + 2.5rem"},
        {Calc{.px = std::numeric_limits<float>::quiet_NaN()}, "0px"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.sum.sum_css(), c.out);
    EXPECT_EQ(Calc{.px = 5}.unit(), CalcUnit::Px);
    EXPECT_EQ((Calc{.px = 5, .pct = 1}).unit(), CalcUnit::Pct);
    EXPECT_TRUE(Calc{}.single_unit());
    EXPECT_EQ(Calc{}.unit(), CalcUnit::Px);
    // A NaN field counts as present, so NaN px beside 1em makes two units, although a lone NaN
    // prints as 0px.
    EXPECT_FALSE((Calc{.px = std::numeric_limits<float>::quiet_NaN(), .em = 1}).single_unit());
}

// Float addition is not associative, so these exact comparisons fix the order of the terms: em and
// px, then rem, vw, vh, and the percentage last. Here that is 36 + 3 = 39, + 8 = 47, + 128 = 175,
// + 36 = 211 and + 83.25 = 294.25.
TEST(Math, ResolveOrder) {
    LengthContext c{.viewport_width = 1280, .viewport_height = 720, .font_size = 18, .root_font_size = 16};
    Calc sum{.px = 3, .pct = 25, .em = 2, .rem = 0.5f, .vw = 10, .vh = 5};
    float expected = 2.0f * 18.0f + 3.0f;
    expected = expected + 0.5f * 16.0f;
    expected = expected + 10.0f * 1280.0f / 100.0f;
    expected = expected + 5.0f * 720.0f / 100.0f;
    expected = expected + 25.0f * 333.0f / 100.0f;
    EXPECT_EQ(sum.value(c, 333.0f), expected);
    const MathFn* fn = MathFn::intern(MathOp::Max, {sum, Calc{.px = 10}});
    EXPECT_EQ(fn->resolve(c, 333.0f), expected);
    // With a basis of 0 the sum is still 211, above the 10px argument, so max returns the sum.
    EXPECT_EQ(fn->resolve(c, 0.0f), sum.value(c, 0.0f));
    // One percentage is enough to leave the whole function without a value, even though its 10px
    // argument is known.
    EXPECT_EQ(Dim::math(fn).resolve(c, std::nullopt), std::nullopt);
    EXPECT_EQ(Dim::math(fn).resolve(c, 333.0f), expected);
}

// Accepts math whose result is a plain number. A length such as calc(2px) fails, and so does a
// bare 1.5, which is neither a function nor a named constant. nan becomes 0 and infinity a finite
// float, but a product that overflows, such as 1e30 * 1e30, is refused.
TEST(Math, ParseMathNumber) {
    struct Case {
        const char* in;
        std::optional<float> out;
    } cases[] = {
        {"calc(3 / 2)", 1.5f},
        {"pi", 3.1415927f},
        {" PI ", 3.1415927f},
        {"e", 2.7182817f},
        {"min(1, 2)", 1.0f},
        {"max(1, 2, 3)", 3.0f},
        {"clamp(1, 5, 3)", 3.0f},
        {"calc(2 * (1 + 2))", 6.0f},
        {"-webkit-calc(1 + 1)", 2.0f},
        {"calc(1 + 1)  ", 2.0f},
        {"nan", 0.0f},
        {"infinity", 33554428.0f},
        {"calc(2px)", std::nullopt},
        {"1.5", std::nullopt},
        {"calc(1 / 0)", std::nullopt},
        {"min(nan)", 0.0f},
        {"calc(1e30 * 1e30)", std::nullopt},
        {"calc(1) x", std::nullopt},
        {"", std::nullopt},
        {"foo", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_math_number(c.in), c.out) << c.in;
}

// Random expressions from the grammar, some with one byte changed: nothing crashes, and every length
// that parses prints a text that parses again to the same text after at most one more round (the one
// exception being sums that fold further once printed, such as a clamp scaled to zero).
class ExprGen {
  public:
    explicit ExprGen(std::uint32_t seed) : rng_(seed) {}

    // Recursion ends because each nested call gets a smaller depth, and at 0 only the first two
    // choices remain, which call nothing further. Operands are joined without regard to their
    // types, so a text may be invalid, for example a number added to a length.
    std::string expr(int depth) {
        static const char* UNITS[] = {"px", "%", "em", "rem", "vw", "vh", "in", "pt", "", "PX"};
        static const char* NUMS[] = {"1", "0", ".5", "2.25", "-3", "+4", "1e2", "7.", "100", "1e-3"};
        int choice = depth <= 0 ? pick(2) : pick(9);
        switch (choice) {
            case 0:
                return std::string(NUMS[pick(10)]) + UNITS[pick(10)];
            case 1:
                // pick(8) leaves out the last two units, the empty one and PX.
                return std::string(pick(2) ? "pi" : "e") + " * 1" + UNITS[pick(8)];
            case 2:
                return "(" + expr(depth - 1) + ")";
            case 3:
                return "calc(" + expr(depth - 1) + ")";
            case 4:
                return expr(depth - 1) + (pick(2) ? " + " : " - ") + expr(depth - 1);
            case 5:
                // The right operand is a bare number that can be 0, so the texts include divisions
                // by zero.
                return expr(depth - 1) + (pick(2) ? " * " : " / ") + NUMS[pick(10)];
            case 6:
                return std::string(pick(2) ? "min(" : "max(") + expr(depth - 1) + ", " + expr(depth - 1) +
                       ")";
            case 7:
                return "clamp(" + expr(depth - 1) + ", " + expr(depth - 1) + ", " + expr(depth - 1) + ")";
            default:
                return NUMS[pick(10)] + std::string(" * ") + expr(depth - 1);
        }
    }

    std::string mutate(std::string s) {
        static const char BYTES[] = "()+-*/,. %eE0pxmin\t";
        // sizeof counts the terminating zero byte, hence the - 1. The check for an empty string is
        // needed because pick(0) would ask for the range 0 to -1, which the distribution does not
        // allow.
        if (!s.empty()) s[pick(static_cast<int>(s.size()))] = BYTES[pick(sizeof BYTES - 1)];
        return s;
    }

    // Draws from 0 to n - 1, so n must be at least 1. The standard fixes the sequence of the
    // engine but not how the distribution maps it, so the same seed can give other texts with
    // another library.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  private:
    // The draws share this state, so one more pick anywhere changes the texts that follow.
    std::mt19937 rng_;
};

TEST(Math, RandomExpressions) {
    ExprGen gen(20261216);
    int accepted = 0;
    for (int i = 0; i < 20000; ++i) {
        std::string text = (gen.pick(2) ? "calc(" : "min(") + gen.expr(4) + ")";
        // About one text in three is mutated, and the new byte can happen to equal the old one.
        if (gen.pick(3) == 0) text = gen.mutate(text);
        auto d = Dim::parse_css(text);
        (void)parse_math_number(text);
        if (!d.ok()) {
            EXPECT_EQ(d.error().value, text);
            continue;
        }
        ++accepted;
        std::string once = d->to_css();
        auto again = Dim::parse_css(once);
        ASSERT_TRUE(again.ok()) << text << " printed " << once;
        std::string twice = again->to_css();
        auto third = Dim::parse_css(twice);
        ASSERT_TRUE(third.ok()) << text << " printed " << twice;
        EXPECT_EQ(third->to_css(), twice) << text;
    }
    // Keeps the test from passing without proving much: if nearly every text were refused, the
    // round trips above would hardly run. More than one text in ten has to parse.
    EXPECT_GT(accepted, 2000);
}

}  // namespace
