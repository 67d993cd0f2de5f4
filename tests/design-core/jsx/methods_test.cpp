// Methods of strings, arrays, numbers, objects and the date, and the static functions of the global
// namespaces, including where they depart from ECMAScript.

#include <gtest/gtest.h>

#include <filesystem>

#include "design-core/jsx/interp.h"
#include "design-core/jsx/methods.h"

namespace design_core::jsx {
namespace {

// Each call gets its own DirHost and Interp, so globals, spent budget and last_value cannot pass
// from one row to the next. A failed load is recorded with EXPECT because gtest's ASSERT macros
// cannot be used in a function that returns a value. The answer goes through JSON, so undefined,
// NaN and the infinities show as null in the expected texts.
std::string eval_json(std::string source) {
    DirHost host(std::filesystem::temp_directory_path());
    Interp interp(host, std::nullopt);
    auto m = interp.load_source(std::move(source), "/snippet.tsx");
    EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
    return to_json(interp.last_value);
}

struct Case {
    const char* source;
    const char* json;
};

// toFixed rounds the stored binary value: 1.005 lies just below its decimal text and gives 1.00,
// while 2.5 is an exact half and goes up to 3. A negative digit count acts as zero and a huge one
// is held to 100, hence length 102 for (0.1).toFixed(1000): a zero, the point and 100 digits.
TEST(JsxMethods, Numbers) {
    Case cases[] = {
        {"[(1.005).toFixed(2), (2.5).toFixed(0), (3.5).toFixed(0), (1.25).toFixed(-3), (-0).toFixed(1)]",
         "[\"1.00\",\"3\",\"4\",\"1\",\"0.0\"]"},
        {"[(1e21).toFixed(2), (1/0).toFixed(1), (-1/0).toFixed(1), (0/0).toFixed(2), (1.5).toFixed()]",
         "[\"1e+21\",\"Infinity\",\"-Infinity\",\"NaN\",\"2\"]"},
        {"[(255).toString(16), (1234.5678).toLocaleString(), (0.1).toFixed(1000).length]",
         "[\"ff\",\"1,234.568\",102]"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_json(c.source), c.json) << c.source;
}

// A loop that reads a long text by position stays within the run's budget: the length is reckoned once
// per text, and an ASCII text is indexed directly.
TEST(JsxMethods, LongTextsReadByPosition) {
    // The first loop takes 100,000 turns, exactly the loop limit, and half of them meet a b. Each
    // x with its emoji is three UTF-16 units, so e is 60,000 long. Steps of 997 visit 61
    // positions; the 21 divisible by three hold an x, and the other 40 hold half of a surrogate
    // pair, above 0xD7FF.
    DirHost host(std::filesystem::temp_directory_path());
    Interp interp(host, std::nullopt);
    auto m = interp.load_source("let s = 'ab'.repeat(50000); let n = 0;"
                                "for (let i = 0; i < s.length; i++) if (s[i] === 'b' && s.charAt(i) === s.at(i)) n++;"
                                "let e = 'x\\u{1F600}'.repeat(20000); let u = 0;"
                                "for (let i = 0; i < e.length; i += 997) u += e.charCodeAt(i) > 0xD7FF ? 1 : 0; [n, u, e.length]",
                                "/snippet.tsx");
    ASSERT_TRUE(m.ok()) << m.error();
    EXPECT_EQ(to_json(interp.last_value), "[50000,40,60000]");
    EXPECT_FALSE(interp.spent());
}

// Positions count characters as JavaScript does, not UTF-8 bytes, so 'héllo'.slice(1, 3) is él.
// substring swaps reversed ends and takes negatives as 0, while slice counts them from the end.
// Padding cuts its filler to fit: '5'.padStart(4, 'ab') needs three characters and takes aba.
TEST(JsxMethods, Strings) {
    Case cases[] = {
        {"['abc'.at(-1), 'abc'.charAt(1), 'abc'.at(7), 'héllo'.at(1), 'abc'.charAt(-1)]", "[\"c\",\"b\",null,\"é\",\"\"]"},
        {"['a,b,,c'.split(','), 'abc'.split(), 'abc'.split(''), 'a--b'.split('--'), 'a.b'.split('.', 1)]",
         "[[\"a\",\"b\",\"\",\"c\"],[\"abc\"],[\"a\",\"b\",\"c\"],[\"a\",\"b\"],[\"a\"]]"},
        {"['hello'.substring(3, 1), 'hello'.slice(-2), 'héllo'.slice(1, 3), 'hello'.substring(-3)]",
         "[\"el\",\"lo\",\"él\",\"hello\"]"},
        {"['5'.padStart(3, '0'), '5'.padStart(4, 'ab'), '5'.padEnd(3, ''), 'abc'.padEnd(2), 'x'.padEnd(3)]",
         "[\"005\",\"aba5\",\"5\",\"abc\",\"x  \"]"},
        {"['aaa'.replace('a', 'b'), 'aaa'.replaceAll('a', 'b'), 'ab'.replaceAll('', '-'), 'abc'.replace('z', 'y')]",
         "[\"baa\",\"bbb\",\"-a-b-\",\"abc\"]"},
        {"['a'.localeCompare('B'), 'a'.localeCompare('a'), 'a'.localeCompare('ab')]", "[-1,0,-1]"},
        {"['ß'.toUpperCase(), 'İ'.toLowerCase().length, 'ÀB'.toLowerCase(), 'ab'.toLocaleUpperCase()]",
         "[\"SS\",2,\"àb\",\"AB\"]"},
        {"['  x \\u00a0'.trim(), '  x '.trimStart(), '  x '.trimEnd(), 'ab'.repeat(3), 'ab'.repeat(0)]",
         "[\"x\",\"x \",\"  x\",\"ababab\",\"\"]"},
        {"['héllo'.indexOf('l'), 'abc'.indexOf('z'), 'abc'.includes('b'), 'abc'.startsWith('ab'), "
         "'abc'.endsWith('bc'), 'a'.concat(1, null)]",
         "[2,-1,true,true,true,\"a1null\"]"},
        {"['abc'.toString(), 'abc'.normalize(), 'abc'.unknown]", "[\"abc\",\"abc\",null]"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_json(c.source), c.json) << c.source;
}

// forEach visits only the elements present at the start, or the row that pushes while iterating
// would not end. sort works in place, keeps equal elements in order (bdac) and compares as text
// when given no function, so 10 comes before 9. Unlike ECMAScript, flatMap spreads a string into
// characters, values returns the array itself, and entries and keys return arrays.
TEST(JsxMethods, Arrays) {
    Case cases[] = {
        {"[[1, 2, 3].at(-1), [1, 2].at(5), [1, 2, 3].map((x, i, a) => a.length), [1, 2, 3].filter((x) => x > 1)]",
         "[3,null,[3,3,3],[2,3]]"},
        {"const a = [1, 2]; a.forEach((x) => a.push(x)); a", "[1,2,1,2]"},
        {"[[10, 9, 1].sort(), [10, 9, 1].sort((a, b) => b - a), [3, 1, 2].sort(() => 0)]",
         "[[1,10,9],[10,9,1],[3,1,2]]"},
        {"const a = [3, 1, 2]; const b = a.sort((x, y) => x - y); [a, b, a === b]", "[[1,2,3],[1,2,3],true]"},
        {"[[{k: 1, n: 'a'}, {k: 0, n: 'b'}, {k: 1, n: 'c'}, {k: 0, n: 'd'}].sort((x, y) => x.k - y.k)"
         ".map((o) => o.n).join('')]",
         "[\"bdac\"]"},
        {"[[1, [2, 3]].flat(), [1].concat(2), [1].concat('ab'), [[1], 'ab'].flatMap((x) => x)]",
         "[[1,2,3],[1,2],[1,\"ab\"],[1,\"a\",\"b\"]]"},
        {"[[5].reduce(() => 99), [1, 2, 3].reduce((a, b, i) => a + b * i, 10)]",
         "[5,18]"},
        {"[[0/0].includes(0/0), [0].includes(-0), [<i/>].indexOf(<i/>), ['1'].indexOf(1), [null].includes(null)]",
         "[true,true,-1,-1,true]"},
        {"const a = [1, 2, 3]; const b = [1, 2, 3]; [a.fill(0), a, b.reverse(), b, a.values() === a]",
         "[[0,0,0],[0,0,0],[3,2,1],[3,2,1],true]"},
        {"[[1, null, undefined, 'x'].join(), [1, 2].join(' - '), [[1, 2], 3].toString()]",
         "[\"1,,,x\",\"1 - 2\",\"1,2,3\"]"},
        {"[[1, 2, 3].some((x) => x > 2), [].every((x) => false), [1, 2].find((x) => x > 1), "
         "[1, 2].findIndex((x) => x > 5), ['a', 'b'].entries(), ['a'].keys()]",
         "[true,true,2,-1,[[0,\"a\"],[1,\"b\"]],[0]]"},
        {"[[1, 2, 3, 4].slice(1, -1), [1, 2].slice(-5), [1, 2].slice(2, 1), [1, 2].push(3, 4)]",
         "[[2,3],[1,2],[],4]"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_json(c.source), c.json) << c.source;
}

// A property holding undefined does not count as an own property here. The clock stands still, so
// output that prints the date is the same on each run, and Date() without new also answers with a
// date object. ran is read after f.call in the same array, which proves that the call ran the
// body.
TEST(JsxMethods, OtherReceivers) {
    Case cases[] = {
        {"[({}).toString(), ({a: undefined}).hasOwnProperty('a'), ({a: 1}).hasOwnProperty('a')]",
         "[\"[object Object]\",false,true]"},
        {"let ran = 0; const f = () => { ran = 1; return 2 }; [true.toString(), f.call(null), typeof f.bind(null), ran, null?.x]",
         "[\"true\",2,\"function\",1,null]"},
        {"const d = new Date(); [d.getFullYear(), d.toLocaleDateString(), Date().getFullYear(), d.toISOString(), Date.now()]",
         "[2026,\"Oct 24, 2026\",2026,\"2026-10-24T00:00:00.000Z\",1792800000000]"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_json(c.source), c.json) << c.source;
}

// Math.min() is compared with 1e308 because JSON would show its Infinity as null. Math.random is a
// constant, Promise.resolve hands back the plain value, and Array.from stops at 10,000 elements
// however large the length. A negative length is not taken as a length at all, so the object
// becomes key and value pairs.
TEST(JsxGlobals, Statics) {
    Case cases[] = {
        {"[Math.max(), Math.max(1, 0/0, 3), Math.min(2, '1'), Math.min() > 1e308]", "[null,null,1,true]"},
        {"[Math.round(-0.5), Math.round(2.5), Math.round(-2.5), Math.random(), Math.sin(), Math.cos(), Math.pow(2)]",
         "[0,3,-2,0.5,null,null,null]"},
        {"[Math.abs(-2), Math.ceil(1.2), Math.floor(-1.2), Math.sqrt(9), Math.pow(2, 10)]", "[2,2,-2,3,1024]"},
        {"[Array.from({length: 3}, (x, i) => i * 2), Array.from({length: 1e9}).length, Array.from('abc')]",
         "[[0,2,4],10000,[\"a\",\"b\",\"c\"]]"},
        {"[Array.from({length: -1, a: 1}), Array.from(5), Array.of(7), Array.isArray('x'), Array.isArray([])]",
         "[[[\"length\",-1],[\"a\",1]],[],[7],false,true]"},
        {"[Object.keys([4, 5]), Object.keys({b: 1, a: 2}), Object.entries({a: 1, b: 2}), Object.entries([1])]",
         "[[\"0\",\"1\"],[\"b\",\"a\"],[[\"a\",1],[\"b\",2]],[]]"},
        {"const a = [1]; [Object.values(a) === a, Object.values({x: 1, y: 2})]", "[true,[1,2]]"},
        {"const l = [0, 0]; [Object.assign(5, {a: 1}), Object.assign(l, {1: 'x', k: 2}), l, "
         "Object.assign({}, {a: 1, b: 1}, {b: 2})]",
         "[{},{},[0,\"x\"],{\"a\":1,\"b\":2}]"},
        {"const t = {a: 1}; Object.assign(t, t); t", "{\"a\":1}"},
        {"[Object.fromEntries([['a', 1], ['b', [2]]]), Object.keys(Object.fromEntries([5])), Object.freeze(3)]",
         "[{\"a\":1,\"b\":[2]},[\"undefined\"],3]"},
        {"[Number.isInteger(5.0), Number.isInteger(5.5), Number.isInteger('5'), Number.parseInt(4.7)]",
         "[true,false,false,4]"},
        {"[JSON.stringify({a: [1, 'x']}, null, 2), Promise.resolve(3), Promise.all([1]), String.fromCharCode(65)]",
         "[\"{\\n  \\\"a\\\": [\\n    1,\\n    \\\"x\\\"\\n  ]\\n}\",3,[1],\"A\"]"},
        {"const f = new Intl.NumberFormat('en'); [typeof f, f.format(3)]", "[\"function\",null]"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval_json(c.source), c.json) << c.source;
}

// With length 5, a start of -2 becomes 3 and -9 stops at 0; fractions are cut off and text is read
// as a number, with 0 for "x". An end before the start is raised to it, giving 3, 3 for an empty
// range. Callers may therefore subtract the unsigned ends without wrapping round.
TEST(JsxMethods, SliceRange) {
    struct Range {
        uint64_t length;
        V start, end;
        uint64_t from, to;
    } cases[] = {
        {5, V(), V(), 0, 5},
        {5, V::num(-2), V(), 3, 5},
        {5, V::num(-9), V::num(2), 0, 2},
        {5, V::num(3), V::num(1), 3, 3},
        {5, V::num(1.9), V::num(1e300), 1, 5},
        {5, s(" 2 "), V::null(), 2, 2},
        {5, s("x"), V::num(-1e300), 0, 0},
    };
    for (const Range& r : cases) {
        auto [from, to] = slice_range(r.length, r.start, r.end);
        EXPECT_EQ(from, r.from);
        EXPECT_EQ(to, r.to);
    }
}

// Such a result ends the run through the budget, not through an error: the load still succeeds and
// spent() tells. The last count, 1e300, does not even fit a 64-bit integer. Each source needs a
// fresh Interp because a spent one evaluates nothing more.
TEST(JsxMethods, HugeResultsEndTheRun) {
    for (const char* source : {"'ab'.repeat(1e12)", "'a'.padStart(1e15, 'xy')", "'a'.repeat(1e300)"}) {
        DirHost host(std::filesystem::temp_directory_path());
        Interp interp(host, std::nullopt);
        ASSERT_TRUE(interp.load_source(source, "/huge.ts").ok());
        EXPECT_TRUE(interp.spent()) << source;
    }
}

}  // namespace
}  // namespace design_core::jsx
