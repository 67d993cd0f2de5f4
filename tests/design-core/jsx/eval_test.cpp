// Statements and expressions: the evaluation rules, their departures from ECMAScript and the bounds.

#include <gtest/gtest.h>

#include <filesystem>

#include "design-core/jsx/interp.h"

namespace design_core::jsx {
namespace {

struct Snippet {
    DirHost host{std::filesystem::temp_directory_path()};
    Interp interp;
    explicit Snippet(Limits limits = {}) : interp(host, std::nullopt, limits) {}
    std::string json(std::string source) {
        auto m = interp.load_source(std::move(source), "/snippet.tsx");
        EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
        return to_json(interp.last_value);
    }
};

std::string eval_json(const std::string& source) { return Snippet().json(source); }

TEST(JsxEval, EdgeCases) {
    struct Case {
        const char* source;
        const char* json;
    } cases[] = {
        {"let n = 0; while (true) { n++ } n", "100000"},
        {"function f(n) { return f(n + 1) } [f(0), 1]", "[null,1]"},
        {"const fns = []; for (let i = 0; i < 3; i++) fns.push(() => i); [fns.length, fns[0](), fns[2]()]", "[3,3,3]"},
        {"let x = 1; do { x++ } while (false); x", "2"},
        {"let y = 1; try { throw new Error('x'); y = 2 } catch (e) { y = e.message } y", "\"x\""},
        {"function f() { try { return 1 } finally { return 2 } } f()", "1"},
        {"let r = ''; switch (9) { case 1: r += 'a'; default: r += 'd'; case 2: r += 'b' } r", "\"d\""},
        {"let r = ''; switch (1) { case 1: r += 'a'; default: r += 'd'; case 2: r += 'b'; break; case 3: r += 'c' } r",
         "\"adb\""},
        {"function g() { undeclared = 5; return undeclared } [g(), typeof undeclared]", "[5,\"undefined\"]"},
        {"let x = 10; x %= 3; x", "1"},
        {"let x = 1; x += 2; x *= 3; x -= 1; x /= 2; x", "4"},
        {"let a = 0; a ||= 5; let b = 1; b &&= 7; let c = null; c ??= 3; [a, b, c]", "[5,7,3]"},
        {"[\"héllo\".length, \"abc\"[1], \"abc\"[5]]", "[5,\"b\",null]"},
        {"[typeof ({a: 1}).toString, ({}).missing, typeof null]", "[\"function\",null,\"object\"]"},
        {"const {a, ...rest} = {a: 1, b: 2, c: 3}; rest", "{\"b\":2,\"c\":3}"},
        {"const [x, , y = 9] = [1, 2]; [x, y]", "[1,9]"},
        {"[...\"ab\", ...[1, 2]]", "[\"a\",\"b\",1,2]"},
        {"({...[\"x\", \"y\"]})", "{\"0\":\"x\",\"1\":\"y\"}"},
        {"[new Set([1, 2]).size, new Set([1, 2]).length]", "[2,null]"},
        {"let a; a?.b.c", "null"},
        {"const tag = (s, ...v) => s.join('+') + v.join(); tag`a${1}b`", "\"a+b1\""},
        {"`x${[1, [2, 3]]}y${null}`", "\"x1,2,3ynull\""},
        {"let [a, b] = [1, 2]; [a, b] = [b, a]; [a, b]", "[1,2]"},
        {"const o = {a: 1, a: 2, b: 3}; Object.keys; o", "{\"a\":2,\"b\":3}"},
        {"let s = 0; for (const x of [1, 2, 3]) { if (x == 2) continue; s += x } s", "4"},
        {"let ks = ''; for (const k in {a: 1, b: 2}) ks += k; for (const i in [5, 6]) ks += i; ks", "\"ab01\""},
        {"let s = ''; for (const c of 'hé') s = c + s; s", "\"éh\""},
        {"enum E { A, B = 5, C, D = 'x' } E", "{\"A\":0,\"B\":5,\"C\":6,\"D\":\"x\"}"},
        {"function f(a, b = a + 1, ...r) { return [a, b, r] } f(1)", "[1,2,[]]"},
        {"const f = ({x = 4} = {}) => x; [f(), f({x: 2})]", "[4,2]"},
        {"outer: for (let i = 0; i < 3; i++) { break outer } 1", "1"},
        {"let i = 0; for (;;) { if (++i > 4) break } i", "5"},
        {"hoisted(); function hoisted() { return 1 } hoisted()", "1"},
        {"let x = 5; { let x = 6 } x", "5"},
        {"(1, 2, 3)", "3"},
        {"[void 0, delete x, !0, ~5, -'3', +true]", "[null,null,true,-6,-3,1]"},
        {"[1 < 2 ? 'y' : 'n', null ?? 'd', 0 || 'e', 1 && 'f']", "[\"y\",\"d\",\"e\",\"f\"]"},
        {"let o = {n: {m: 1}}; o.n.m = 2; o['k'] = 3; o", "{\"n\":{\"m\":2},\"k\":3}"},
        {"let a = []; a[2] = 1; [a.length, a]", "[3,[null,null,1]]"},
        {"const x = 4; (x as any)!", "4"},
        {"class A {} [typeof A]", "[\"function\"]"},
        {"[/re/g, 10n, import.meta]", "[{},null,null]"},  // a regular expression is an object; BigInts are nothing
    };
    for (const auto& c : cases) EXPECT_EQ(eval_json(c.source), c.json) << c.source;
}

// What the evaluator cannot run, and what JavaScript throws uncaught, ends the run with one line naming the
// file and line; the module then fails with it.
TEST(JsxEval, FailuresNameTheCallAndTheLine) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"const a = 1;\nconst b = Math.cbrt(27);\nconst c = Math.nope(1);", "snippet.tsx:3: TypeError: Math.nope is not a function"},
        {"const o = {};\n\no.x();", "snippet.tsx:3: TypeError: o.x is not a function"},
        {"const f = () => ({});\nf().y();", "snippet.tsx:2: TypeError: f(...).y is not a function"},
        {"const f = () => ({});\nf().y.z();", "snippet.tsx:2: TypeError: Cannot read properties of undefined (reading 'z')"},
        {"'Math'.max(1, 5)", "snippet.tsx:1: TypeError: \"Math\".max is not a function"},
        {"const list = [1];\nlist.toLocaleUpperCase()", "snippet.tsx:2: TypeError: list.toLocaleUpperCase is not a function"},
        {"const list = [1];\nlist.copyWithin(0, 1);", "snippet.tsx:2: list.copyWithin is not supported"},
        {"Math.clz32(1)", "snippet.tsx:1: Math.clz32 is not supported"},
        {"new Map().size;\nconst w = new WeakMap();", "snippet.tsx:2: WeakMap is not supported"},
        {"class A {}\nconst ok = 1;\nnew A();", "snippet.tsx:3: class A is not supported"},
        {"function f() { return this; }\nf();", "snippet.tsx:1: this is not supported"},
        {"nothing + 1", "snippet.tsx:1: ReferenceError: nothing is not defined"},
        {"tag`a${1}b`", "snippet.tsx:1: ReferenceError: tag is not defined"},
        {"const cfg = null;\ncfg.items", "snippet.tsx:2: TypeError: Cannot read properties of null (reading 'items')"},
        {"function go() {\n  throw new RangeError('too far');\n}\ngo();", "snippet.tsx:2: RangeError: too far"},
        {"throw 'plain';", "snippet.tsx:1: Uncaught plain"},
        {"JSON.parse('{')", "snippet.tsx:1: SyntaxError: Unexpected end of JSON input"},
        // A catch takes thrown values, never what the evaluator cannot run.
        {"try { Math.clz32(1) } catch { }", "snippet.tsx:1: Math.clz32 is not supported"},
        {"try { throw 1 } finally { Math.clz32(1) }", "snippet.tsx:1: Math.clz32 is not supported"},
    };
    for (const Case& c : cases) {
        Snippet snippet;
        auto m = snippet.interp.load_source(c.source, "/snippet.tsx");
        ASSERT_FALSE(m.ok()) << c.source;
        EXPECT_EQ(m.error(), c.message) << c.source;
    }
}

TEST(JsxEval, DeclaredButUnusedConstructsStillRun) {
    EXPECT_EQ(eval_json("class Unused { method() { return this; } }\nfunction never() { return this.x; }\n[typeof nope, 1]"),
              "[\"undefined\",1]");
}

TEST(JsxEval, ClosuresOverLoopVariables) {
    // The loop variable of a for statement is shared; for-of binds each iteration anew.
    Snippet run;
    EXPECT_EQ(run.json("let fns = []; for (var i = 0; i < 3; i++) fns = [...fns, () => i]; "
                       "[fns[0](), fns[1](), fns[2]()]"),
              "[3,3,3]");
    EXPECT_EQ(run.json("let gs = []; for (const x of [1, 2, 3]) gs = [...gs, () => x]; [gs[0](), gs[1](), gs[2]()]"),
              "[1,2,3]");
}

TEST(JsxEval, CallDepthLimitEndsDeepRecursion) {
    Snippet run;
    EXPECT_EQ(run.json("let deepest = 0; function f(n) { deepest = n; return f(n + 1) } f(1); deepest"), "301");
    EXPECT_FALSE(run.interp.spent());
}

// The first bound a run meets is kept and named in one line; a loop that ends exactly at its limit meets none.
TEST(JsxEval, EveryBoundNamesItself) {
    struct Case {
        const char* source;
        Bound bound;
        const char* message;
    } cases[] = {
        {"let i = 0; while (true) { i++ } i", Bound::Loop,
         "the conversion stopped at the loop limit (100,000 iterations)"},
        {"let n = 0; for (;;) n++; n", Bound::Loop, "the conversion stopped at the loop limit (100,000 iterations)"},
        {"const t = 'aaa'; let k = 0; let at; while ((at = t.indexOf('a', 0)) !== -1) k++; k", Bound::Loop,
         "the conversion stopped at the loop limit (100,000 iterations)"},
        {"function f(n) { return f(n + 1) } f(1)", Bound::CallDepth,
         "the conversion stopped at the call depth limit (301 nested calls)"},
        {"for (let a = 0; a < 100000; a++) { for (let b = 0; b < 1000; b++) {} }", Bound::Steps,
         "the conversion stopped at the step limit (20,000,000 evaluation steps)"},
        {"let s = 'ab'; for (let i = 0; i < 64; i++) s += s;", Bound::Memory,
         "the conversion stopped at the memory limit (512 MiB of values)"},
        {"let n = 0; for (let i = 0; i < 100000; i++) n++; let m = 0; while (m < 100000) m++; [n, m]", Bound::None,
         nullptr},
    };
    // The other bounds are met long before the time limit, however slow the build; a sanitized one takes
    // over 30 seconds for twenty million steps.
    Limits untimed;
    untimed.deadline = std::chrono::hours(1);
    for (const Case& c : cases) {
        Snippet run(untimed);
        run.json(c.source);
        EXPECT_EQ(run.interp.budget.stopped(), c.bound) << c.source;
        auto message = stopped_message(run.interp.budget.stopped(), run.interp.limits);
        if (c.message == nullptr) EXPECT_FALSE(message.has_value()) << c.source;
        else EXPECT_EQ(message.value_or(""), c.message) << c.source;
    }
    Limits limits;
    limits.deadline = std::chrono::milliseconds(200);
    Snippet timed(limits);
    timed.json("function spin() { while (true) {} } for (let i = 0; i < 100000; i++) spin()");
    EXPECT_EQ(stopped_message(timed.interp.budget.stopped(), limits),
              "the conversion stopped at the time limit (0.2 seconds)");
}

TEST(JsxEval, SpentStepsWindTheRunDown) {
    Limits limits;
    Snippet run(limits);
    run.json("for (let a = 0; a < 100000; a++) { for (let b = 0; b < 100000; b++) {} }");
    EXPECT_TRUE(run.interp.spent());
    EXPECT_EQ(run.json("1 + 1"), "null");
}

TEST(JsxEval, DeadlineWindsTheRunDown) {
    Limits limits;
    limits.deadline = std::chrono::milliseconds(200);
    Snippet run(limits);
    auto start = std::chrono::steady_clock::now();
    run.json("function spin() { while (true) {} } for (let i = 0; i < 100000; i++) spin()");
    EXPECT_TRUE(run.interp.spent());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST(JsxEval, MemoryBudgetStopsDoubling) {
    Snippet run;
    run.json("let s = 'ab'; for (let i = 0; i < 64; i++) s += s;");
    EXPECT_TRUE(run.interp.spent());
    EXPECT_LE(run.interp.budget.value_bytes(), Budget::default_value_bytes);
    Snippet big_index;
    big_index.json("const a = []; a[1e12] = 1;");
    EXPECT_TRUE(big_index.interp.spent());
    Snippet shared;
    shared.json("let a = [1]; for (let i = 0; i < 60; i++) a = [a, a]; const t = `${a}`;");
    EXPECT_TRUE(shared.interp.spent());
}

TEST(JsxEval, NativeStackReserveIsKept) {
    // Nesting at the parser's bound evaluates without overflowing the stack.
    std::string source = "x = ";
    for (int i = 0; i < 480; ++i) source += "[(";
    source += "1";
    for (int i = 0; i < 480; ++i) source += ")]";
    Snippet deep;
    deep.json(source);
    EXPECT_FALSE(deep.interp.spent());
    // With no room left at all, nothing is read, and the answer says why.
    Limits limits;
    limits.native_stack_reserve = size_t(1) << 40;
    DirHost host(std::filesystem::temp_directory_path());
    Interp interp(host, std::nullopt, limits);
    auto m = interp.load_source("1", "/snippet.tsx");
    ASSERT_FALSE(m.ok());
    EXPECT_EQ(m.error(), "imports nested too deeply at /snippet.tsx");
}

}  // namespace
}  // namespace design_core::jsx
