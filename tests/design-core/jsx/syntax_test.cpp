// The TSX reader: the tree's kinds where the grammar differs from ESTree, cooked literals, JSX text and
// attribute strings, failures and bounds.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "design-core/jsx/syntax.h"

namespace design_core::jsx {
namespace {

// Runs short TSX, TypeScript and JavaScript sources through parse and checks the nodes that come
// back, or the exact error text. Most tests go through parsed, which records a test failure and
// returns null when parse fails, and then value_of, which steps to the expression under test.
// Nodes are raw pointers into the tree, so each is read while a shared_ptr to its Syntax is alive,
// either in a local or in a temporary that lasts to the end of the full expression. Tests of
// failures and bounds call parse directly to see its error.
std::shared_ptr<const Syntax> parsed(std::string source, std::string_view path = "test.tsx") {
    auto r = parse(std::move(source), path);
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? r.value() : nullptr;
}

// The expression of the first statement, `x = <expression>` read through its right side.
const Node* value_of(const Syntax& s) {
    // Needs a program with at least one statement, the first being an expression statement, whose
    // expression is in a. For an assignment, b is the right side; another expression is returned
    // whole.
    const Node* stmt = s.program().list[0];
    const Node* e = stmt->a;
    return e->kind == Kind::AssignmentExpression ? e->b : e;
}

TEST(JsxSyntax, GrammarIsAbiFourteen) { EXPECT_EQ(grammar_abi_version(), 14u); }

// Separators are dropped, so 0x1F_FF is 8191. A leading zero means octal only if the digits allow
// it: 017 is 8 + 7 = 15, but 08 is 8. Sixteen hex f digits are 2^64 - 1, which a double rounds to
// 2^64, as it does the expected constant. 1e400 is past the largest double and becomes infinity.
TEST(JsxSyntax, NumbersAreCooked) {
    struct Case {
        const char* source;
        double value;
    } cases[] = {
        {"x = 0x1F_FF", 8191}, {"x = 0o17", 15},     {"x = 0b101", 5},        {"x = 017", 15},
        {"x = 08", 8},         {"x = 1_000.5e1", 10005}, {"x = .5", 0.5},     {"x = 5.", 5},
        {"x = 0XffFFffFFffFFffFF", 18446744073709551615.0}, {"x = 1e400", INFINITY},
    };
    for (const auto& c : cases) {
        auto s = parsed(c.source, "n.js");
        const Node* lit = value_of(*s);
        ASSERT_EQ(lit->kind, Kind::Literal) << c.source;
        EXPECT_EQ(lit->literal(), LiteralKind::Number) << c.source;
        EXPECT_EQ(lit->num, c.value) << c.source;
    }
}

TEST(JsxSyntax, StringsAreCooked) {
    struct Case {
        const char* source;
        // A std::string rather than a C string, because one expected value starts with a NUL byte;
        // its length of 5 is given for the same reason.
        std::string value;
    } cases[] = {
        {R"(x = "\x41\101\u0042\u{1F600}")", "AAB\xF0\x9F\x98\x80"},
        {R"(x = "\uD83D\uDE00")", "\xF0\x9F\x98\x80"},
        // Lone surrogates are kept, in their three-byte form.
        {R"(x = "\uD800x\uDC00")", "\xED\xA0\x80x\xED\xB0\x80"},
        {"x = 'a\\\nb'", "ab"},
        {R"(x = "\0\8\q\n\t")", std::string("\0" "8q\n\t", 5)},
        {R"(x = 'it\'s')", "it's"},
    };
    for (const auto& c : cases) {
        auto s = parsed(c.source);
        const Node* lit = value_of(*s);
        ASSERT_EQ(lit->kind, Kind::Literal) << c.source;
        EXPECT_EQ(lit->str, c.value) << c.source;
    }
}

TEST(JsxSyntax, RegularExpressionsAndBigIntsAreMarked) {
    EXPECT_EQ(value_of(*parsed("x = /a+/g"))->literal(), LiteralKind::RegExp);
    EXPECT_EQ(value_of(*parsed("x = 10n"))->literal(), LiteralKind::BigInt);
}

TEST(JsxSyntax, TemplatePartsAreCookedAndInvalidEscapesMarked) {
    auto s = parsed("x = `a\\u0041${y}b\r\nc${z}`");
    const Node* t = value_of(*s);
    ASSERT_EQ(t->kind, Kind::TemplateLiteral);
    // A template has one more text part than expressions. The part after ${z} is kept though
    // empty, so the two lists can be read in step.
    ASSERT_EQ(t->list.size(), 3u);
    ASSERT_EQ(t->list2.size(), 2u);
    EXPECT_EQ(t->list[0]->str, "aA");
    // A CRLF in the source is cooked to a single line feed.
    EXPECT_EQ(t->list[1]->str, "b\nc");
    EXPECT_EQ(t->list[2]->str, "");
    auto tagged = parsed("x = tag`\\unicode${1}`");
    const Node* tt = value_of(*tagged);
    ASSERT_EQ(tt->kind, Kind::TaggedTemplateExpression);
    EXPECT_TRUE(tt->b->list[0]->has(flag::invalid));
}

TEST(JsxSyntax, GrammarDifferencesArriveAsEstreeKinds) {
    struct Case {
        const char* source;
        Kind kind;
    } cases[] = {
        {"x = a && b", Kind::LogicalExpression},     {"x = a ?? b", Kind::LogicalExpression},
        {"x = a | b", Kind::BinaryExpression},       {"x = f`t`", Kind::TaggedTemplateExpression},
        {"x = <>t</>", Kind::JSXFragment},           {"x = a as T", Kind::TSAsExpression},
        {"x = a satisfies T", Kind::TSSatisfiesExpression}, {"x = a!", Kind::TSNonNullExpression},
        {"x = a?.b.c", Kind::ChainExpression},       {"x = a.b", Kind::MemberExpression},
        {"x = (a, b)", Kind::SequenceExpression},    {"x = import('a')", Kind::ImportExpression},
        {"x = f<T>", Kind::TSInstantiationExpression},
    };
    // The logical operators get a kind apart from the other binary ones, parentheses leave no node
    // of their own, and a?.b.c yields one ChainExpression around the whole chain.
    for (const auto& c : cases) EXPECT_EQ(value_of(*parsed(c.source))->kind, c.kind) << c.source;

    struct StatementCase {
        const char* source;
        Kind kind;
    } statements[] = {
        {"for (const k of x) {}", Kind::ForOfStatement}, {"for (k in x) {}", Kind::ForInStatement},
        {"export default function () {}", Kind::ExportDefaultDeclaration},
        {"export * from 'a'", Kind::ExportAllDeclaration}, {"export * as n from 'a'", Kind::ExportAllDeclaration},
        {"export { a as b }", Kind::ExportNamedDeclaration}, {"export const a = 1", Kind::ExportNamedDeclaration},
        {"export = a", Kind::TSExportAssignment}, {"type A = B", Kind::TSTypeAliasDeclaration},
        {"interface A {}", Kind::TSInterfaceDeclaration}, {"enum E { A, B = 3 }", Kind::TSEnumDeclaration},
        {"declare module 'a' {}", Kind::TSModuleDeclaration}, {"class A { m() {} }", Kind::ClassDeclaration},
    };
    for (const auto& c : statements) EXPECT_EQ(parsed(c.source)->program().list[0]->kind, c.kind) << c.source;
}

TEST(JsxSyntax, ShapesTheEvaluatorReads) {
    auto holes = parsed("x = [1, , 2, ]");
    const Node* a = value_of(*holes);
    // The hole is a null entry that readers of the list must check for; the trailing comma adds no
    // entry.
    ASSERT_EQ(a->list.size(), 3u);
    EXPECT_EQ(a->list[1], nullptr);

    auto params = parsed("function f(a: number, b?: string, c = 1, ...d: T[]): void {}");
    const Node* f = params->program().list[0];
    // Type annotations and the optional mark do not wrap a parameter: b?: string is a plain
    // Identifier. A default or a rest parameter does get a wrapping node.
    ASSERT_EQ(f->list.size(), 4u);
    EXPECT_EQ(f->list[1]->kind, Kind::Identifier);
    EXPECT_EQ(f->list[2]->kind, Kind::AssignmentPattern);
    EXPECT_EQ(f->list[3]->kind, Kind::RestElement);

    auto overload = parsed("function f(a: string): void;\nfunction f(a) {}");
    // An overload signature has a null body in b, which tells it from the implementation that
    // follows.
    EXPECT_EQ(overload->program().list[0]->b, nullptr);
    EXPECT_NE(overload->program().list[1]->b, nullptr);

    auto anonymous = parsed("export default function () { return 1 }");
    EXPECT_EQ(anonymous->program().list[0]->a->kind, Kind::FunctionDeclaration);

    auto types = parsed("import type { A } from 'a'; import { type B, C } from 'b';");
    // The flag is on the declaration for import type, but on the single specifier for { type B, C
    // }, so both places have to be looked at.
    EXPECT_TRUE(types->program().list[0]->has(flag::type_only));
    EXPECT_TRUE(types->program().list[1]->list[0]->has(flag::type_only));
    EXPECT_FALSE(types->program().list[1]->list[1]->has(flag::type_only));

    auto comments = parsed("/* a */ x = /* b */ 1 // c\n/* d */");
    // Comments become neither statements nor operands, even between = and the value.
    ASSERT_EQ(comments->program().list.size(), 1u);
    EXPECT_EQ(value_of(*comments)->num, 1);
}

TEST(JsxSyntax, JsxTextIsTheSourceBetweenChildren) {
    struct Case {
        const char* source;
        const char* first;
        const char* last;
    } cases[] = {
        {"x = <p>Tom & Jerry {d} e</p>", "Tom & Jerry ", " e"},
        {"x = <p>a > b {d} e</p>", "a > b ", " e"},
        {"x = <p>a &amp; b {d} &copy;</p>", "a &amp; b ", " &copy;"},
    };
    for (const auto& c : cases) {
        auto s = parsed(c.source);
        const Node* p = value_of(*s);
        ASSERT_EQ(p->kind, Kind::JSXElement) << c.source;
        // Exactly three children shows that a bare & or >, or a character reference, does not
        // split the text into several nodes. The text is kept raw, with &amp; undecoded and the
        // spaces beside the braces in place.
        ASSERT_EQ(p->list2.size(), 3u) << c.source;
        EXPECT_EQ(p->list2[0]->str, c.first);
        EXPECT_EQ(p->list2[1]->kind, Kind::JSXExpressionContainer);
        EXPECT_EQ(p->list2[2]->str, c.last);
    }

    auto empty = parsed("x = <p>{/* note */}{...xs}</p>");
    const Node* q = value_of(*empty);
    // A container holding only a comment still counts as a child, with an empty expression inside.
    ASSERT_EQ(q->list2.size(), 2u);
    EXPECT_EQ(q->list2[0]->a->kind, Kind::JSXEmptyExpression);
    EXPECT_EQ(q->list2[1]->kind, Kind::JSXSpreadChild);
}

TEST(JsxSyntax, AttributeStringsDecodeReferencesButNotEscapes) {
    auto s = parsed(R"(x = <a title="a\n &amp; &lt;b&gt;" {...rest} on />)");
    const Node* a = value_of(*s);
    ASSERT_EQ(a->list.size(), 3u);
    // The source has a backslash and an n, which stay two characters, while the references are
    // decoded, unlike those in JSX text.
    EXPECT_EQ(a->list[0]->b->str, "a\\n & <b>");
    EXPECT_EQ(a->list[1]->kind, Kind::JSXSpreadAttribute);
    // An attribute without a value has a null b.
    EXPECT_EQ(a->list[2]->b, nullptr);
}

// A string that the parser's recovery ends without its closing quote is unreadable, never the text less its
// last byte (which cut characters in two); in JSX attributes a backslash before the quote escapes nothing.
TEST(JsxSyntax, UnclosedStringsAreInvalid) {
    // The first string ends in a two-byte character. In the second an escaped quote does not close
    // the string; in the third an escaped backslash comes before an escaped quote, so it stays
    // open too.
    for (const char* source : {"x = f(\"ab\xC3\xA9\n);", "x = f('ab\\'\n);", "x = f(\"a\\\\\\\"\n);"}) {
        auto s = parsed(source);
        ASSERT_TRUE(s && !s->program().list.empty()) << source;
        const Node* call = value_of(*s);
        ASSERT_EQ(call->list.size(), 1u) << source;
        EXPECT_EQ(call->list[0]->kind, Kind::Invalid) << source;
    }
    // Here the two backslashes pair up, so the quote after them does close the string.
    auto closed = parsed(R"(x = "a\\")");
    EXPECT_EQ(value_of(*closed)->str, "a\\");
    auto attribute = parsed(R"(x = <a title="C:\" />)");
    EXPECT_EQ(value_of(*attribute)->list[0]->b->str, "C:\\");
}

TEST(JsxSyntax, FailuresNameTheFileAndPlace) {
    struct Case {
        std::string source;
        const char* path;
        const char* message;
    } cases[] = {
        {"}}} )))", "a.ts", "a.ts: syntax error at line 1, column 1"},
        {"\n  @@@", "b.tsx", "b.tsx: syntax error at line 2, column 3"},
        {"{\"a\": 1}", "data.json", "data.json: syntax error at line 1, column 1"},
        {"[1, 2]", "list.json", "list.json: syntax error at line 1, column 1"},
        {"x = " + std::string(100000, '(') + "1" + std::string(100000, ')'), "p.ts",
         "p.ts: syntax nested too deeply at line 1"},
        {"x = " + std::string(70000, '['), "q.ts", "q.ts: syntax nested too deeply at line 1"},
    };
    for (const auto& c : cases) {
        auto r = parse(c.source, c.path);
        ASSERT_FALSE(r.ok()) << c.path;
        EXPECT_EQ(r.error(), c.message);
    }
}

TEST(JsxSyntax, DeepElementsEndWithTheDepthMessage) {
    std::string source = "x = ";
    // The elements are all closed, so the source is well formed and the failure comes from its
    // depth alone.
    for (int i = 0; i < 50000; ++i) source += "<a>";
    for (int i = 0; i < 50000; ++i) source += "</a>";
    auto r = parse(source, "deep.tsx");
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "deep.tsx: syntax nested too deeply at line 1");
}

TEST(JsxSyntax, UnreadableStatementsAreSkippedAndExpressionsInvalid) {
    auto s = parsed("let a = 1;\n)))\nlet b = 2;");
    const auto& body = s->program().list;
    // How many nodes the unreadable middle leaves is not fixed here; what counts is that the
    // declarations on both sides survive.
    ASSERT_GE(body.size(), 2u);
    EXPECT_EQ(body.front()->kind, Kind::VariableDeclaration);
    EXPECT_EQ(body.back()->kind, Kind::VariableDeclaration);
    // An empty source is a success, not a syntax error.
    EXPECT_TRUE(parse("", "empty.ts").ok());
}

TEST(JsxSyntax, TheParseTimeGrowsWithTheSourceUpToItsMaximum) {
    struct Case {
        size_t bytes;
        uint64_t micros;
    } cases[] = {
        {0, 2'000'000},
        {1500, 2'001'000},
        {1u << 20, 3'024'000},
        {8u << 20, 10'000'000},
        {16u << 20, 10'000'000},
    };
    // The limit is 2 s plus 1 ms for each whole KiB, at most 10 s. 1500 bytes hold one whole KiB,
    // giving 2,001,000; 1 MiB adds 1024 ms; 8 MiB would give 10,192,000 and is cut to 10,000,000.
    for (const auto& c : cases) EXPECT_EQ(parse_timeout_for(c.bytes), c.micros) << c.bytes;
}

TEST(JsxSyntax, LargeFilesParse) {
    std::string source;
    const std::string line = "export const item = { id: 1, text: \"" + std::string(4000, 'x') + "\" };\n";
    while (source.size() < (16u << 20)) source += line;  // 16 MiB
    auto r = parse(source, "big.ts");
    ASSERT_TRUE(r.ok());
    // The source is made of whole lines with one export each, so the division is exact and a
    // dropped or merged statement shows up.
    EXPECT_EQ(r.value()->program().list.size(), source.size() / line.size());
}

}  // namespace
}  // namespace design_core::jsx
