// Element values to HTML, class lists, and page assembly: heads, stylesheets, layouts, themes, fonts, the
// escaping of head text and the rendering bounds.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "design-core/jsx/class_list.h"
#include "design-core/jsx/interp.h"
#include "design-core/jsx/page.h"

namespace design_core::jsx {
namespace {

namespace fs = std::filesystem;

// A snippet's page, or the error.
std::string page_of(const std::string& source) {
    // The host reads a shared directory and the snippet is given no path, so its errors name it
    // snippet.tsx, as the syntax error test below expects.
    DirHost host(fs::temp_directory_path());
    auto page = jsx_to_html(source, std::nullopt, host);
    // Failures come back as text with an "error: " prefix, so one EXPECT_EQ can check either a
    // page or the exact message.
    return page ? *page : "error: " + page.error();
}

// Cuts out what lies between the first `<body>` and the last `</body>`. The tag is matched without
// attributes, so a page whose body carries a class comes back whole.
std::string body_of(const std::string& source) {
    std::string page = page_of(source);
    size_t start = page.find("<body>");
    size_t end = page.rfind("</body>");
    // An error text has no body tags and passes through unchanged, so a failed comparison prints
    // the conversion's own message.
    if (start == std::string::npos || end == std::string::npos) return page;
    // 6 is the length of `<body>`.
    return page.substr(start + 6, end - start - 6);
}

// Source bytes that are no UTF-8 read as node reads a file (WHATWG UTF-8 decode): each ill-formed part is
// one U+FFFD, in strings and in JSX text alike; the page stays UTF-8. The expected texts are node's
// `Buffer.from(bytes).toString("utf8")`.
TEST(JsxHtml, IllFormedSourceBytesReadAsReplacementCharacters) {
    // The three UTF-8 bytes of U+FFFD.
    const std::string r = "\xEF\xBF\xBD";
    const struct {
        // A hex escape takes every hex digit that follows it, so "a\xC1" "b" has to be split or
        // the b would join the escape. A truncated but valid beginning gives one mark: F0 9F 98 is
        // one. ED A0 80 gives three, because A0 may not follow ED, and then A0 and 80 each stand
        // alone.
        std::string bytes, text;
    } cases[] = {
        {"a\xC1" "b", "a" + r + "b"},
        {"\xE3\xE8\xCF" "g", r + r + r + "g"},
        {"\xED\xA0\x80", r + r + r},
        {"\xF4\x90\x80\x80", r + r + r + r},
        {"\xF0\x9F\x98", r},
        {"\xC0\xAF", r + r},
        {"\xE0\x80\x80", r + r + r},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xE2\x82", r},
        {"\xFF", r},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(body_of("<p>{\"" + c.bytes + "\"}</p>"), "<p>" + c.text + "</p>") << c.text;
        EXPECT_EQ(body_of("<p>" + c.bytes + "</p>"), "<p>" + c.text + "</p>") << c.text;
    }
}

// Each row fixes one rendering rule. Text that spans lines is trimmed and joined with one space,
// and blank lines between elements vanish. Of two equal attributes the later wins, also over a
// spread. In styles a number gets px, as with marginTop 4, but zIndex, opacity, a custom property
// and a border of 0 stay bare.
TEST(JsxHtml, Elements) {
    struct Case {
        // A source may end in a bare element, with no export; functions and constants declared
        // before it can serve as its components, as Items and Tag do.
        const char* source;
        // Compared exactly, so attribute order counts: class is written before id even where the
        // source has id first. Adjacent expressions are joined without a space, so {1e21}{0.5}
        // reads 1e+210.5, and the three lengths 1, 3 and 1 read 131.
        const char* body;
    } cases[] = {
        {"<p>Hello\n   world</p>", "<p>Hello world</p>"},
        {"<p> a </p>", "<p> a </p>"},
        {"<div>\n  <b>x</b>\n  \n  <i>y</i>\n</div>", "<div><b>x</b><i>y</i></div>"},
        {"<div className=\"a\" className=\"b\" />", "<div class=\"b\"></div>"},
        {"<div {...{id: \"x\"}} id=\"y\" />", "<div id=\"y\"></div>"},
        {"<p id=\"x\" className=\"c\">t</p>", "<p class=\"c\" id=\"x\">t</p>"},
        {"<input disabled />", "<input disabled>"},
        {"<input disabled={false} />", "<input>"},
        {"<div data-open={false} aria-hidden={true} />", "<div data-open=\"false\" aria-hidden=\"true\"></div>"},
        {"<img alt=\"\" />", "<img alt=\"\">"},
        {"<div style={{marginTop: 4, zIndex: 2, opacity: 0, \"--gap\": 8, msTransform: \"none\"}} />",
         "<div style=\"margin-top: 4px; z-index: 2; opacity: 0; --gap: 8; -ms-transform: none\"></div>"},
        {"<svg viewBox=\"0 0 1 1\" strokeWidth={2}><path fillRule=\"evenodd\" /></svg>",
         "<svg viewBox=\"0 0 1 1\" stroke-width=\"2\"><path fill-rule=\"evenodd\"></path></svg>"},
        {"<label htmlFor=\"a\">l</label>", "<label for=\"a\">l</label>"},
        {"<td colSpan={2} />", "<td colspan=\"2\"></td>"},
        {"<div onClick={() => 1} title={{}} />", "<div></div>"},
        {"<div><br /></div>", "<div><br></div>"},
        {"<p>{\"a < b & c\"}</p>", "<p>a &lt; b &amp; c</p>"},
        {"<p>Tom &amp; Jerry &copy;</p>", "<p>Tom &amp; Jerry \xC2\xA9</p>"},
        {"<div dangerouslySetInnerHTML={{__html: \"<em>x</em>\"}}>ignored</div>", "<div><em>x</em></div>"},
        {"<p title='say \"hi\"'>{1e21}{0.5}</p>", "<p title=\"say &quot;hi&quot;\">1e+210.5</p>"},
        {"<div style={{WebkitTransition: \"all\", width: \"50%\", border: 0}} />",
         "<div style=\"-webkit-transition: all; width: 50%; border: 0\"></div>"},
        {"<input defaultValue=\"v\" defaultChecked />", "<input value=\"v\" checked>"},
        {"<div className={[\"a\", [\"b\"], 0]} class=\"c\" />", "<div class=\"a b c\"></div>"},
        {"<><b>1</b><i>2</i></>", "<b>1</b><i>2</i>"},
        {"function Items() { return [<b key=\"1\">x</b>, \"y\"] } <Items />", "<b>x</b>y"},
        {"function Empty() { return null } function Obj() { return {a: 1} } <div><Empty /><Obj /></div>",
         "<div></div>"},
        {"const Tag = \"section\"; <Tag id=\"s\">t</Tag>", "<section id=\"s\">t</section>"},
        {"<Unknown.Thing a=\"1\"><b>kept</b></Unknown.Thing>", "<b>kept</b>"},
        {"<svg:rect width={1} />", "<svg:rect width=\"1\"></svg:rect>"},
        // Halves of an emoji side by side make it again; a half alone is written as U+FFFD.
        {"const e = \"\U0001F600\"; <p title={e.slice(1)}>{e.slice(0, 1)}{e.slice(1)}|{e.at(-1)}</p>",
         "<p title=\"\xEF\xBF\xBD\">\U0001F600|\xEF\xBF\xBD</p>"},
        // Bytes of the source that are not UTF-8 read as U+FFFD, as node reads a file; the page stays UTF-8.
        {"<p>a\xFF" "b</p>", "<p>a\xEF\xBF\xBD" "b</p>"},
        {"<p>{\"\xC3\".length}{\"\xED\xA0\x80\".length}{\"\xF0\x9F\x98\".length}</p>", "<p>131</p>"},
    };
    for (const auto& c : cases) EXPECT_EQ(body_of(c.source), c.body) << c.source;
}

// A tree cut at a bound gives no page but the line naming the bound; 300 levels still render whole.
TEST(JsxHtml, NestingStopsAtTheDepthLimit) {
    // Each level adds one component and one i element around the next.
    std::string nest = "function Nest({ n }) { return n > 0 ? <i><Nest n={n - 1} /></i> : <b>end</b> } ";
    EXPECT_EQ(page_of(nest + "<Nest n={400} />"),
              "error: the conversion stopped at the render depth limit (300 nested elements)");
    // With n=140 there are 140 i elements and 141 Nest components, 281 in all, which stays under
    // 300 even if both kinds count. The innermost text is looked for because it appears only when
    // the tree was rendered to its end.
    EXPECT_NE(body_of(nest + "<Nest n={140} />").find("<b>end</b>"), std::string::npos);
}

// A list holding itself twice would render 2^300 times; every rendered value is a step and a node.
TEST(JsxHtml, SelfHoldingListsEndWithTheStepBudget) {
    // The list becomes ["x", a, a], so each level holds two more copies of itself. The expected
    // line names the output bound, not the depth limit, although the nesting has no end.
    EXPECT_EQ(page_of("let a = [\"x\"]; a[1] = a; a[2] = a; <p>{a}</p>"),
              "error: the conversion stopped at the output limit (2,000,000 nodes or 64 MiB of HTML)");
    // The same shape with a number as its leaf, so the bound does not depend on the list holding
    // text.
    EXPECT_EQ(page_of("let a = [0]; a[1] = a; a[2] = a; <p>{a}</p>"),
              "error: the conversion stopped at the output limit (2,000,000 nodes or 64 MiB of HTML)");
}

// Twenty doublings turn 10 bytes into 10 x 2^20, or 10 MiB. A row writes that twice, as title and
// as text, so three rows make 60 MiB and the fourth passes 64 MiB. The tree has only a few dozen
// nodes, so it is the byte half of the bound that stops it.
TEST(JsxHtml, RenderedMarkupIsBounded) {
    // 100 MiB of markup asked for: rendering stops past its bound.
    EXPECT_EQ(page_of("let s = \"0123456789\"; for (let i = 0; i < 20; i++) s += s;"
                      "function Row() { return <p title={s}>{s}</p> } let rows = [];"
                      "for (let i = 0; i < 20; i++) rows = [...rows, <Row key={i} />]; <div>{rows}</div>"),
              "error: the conversion stopped at the output limit (2,000,000 nodes or 64 MiB of HTML)");
}

// A source past the size bound is refused with the bound's name, as the entry or as an import.
TEST(JsxPage, LargeSourcesAreRefusedNamingTheBound) {
    // Grows by whole statements until it is just past 8 MiB (8 << 20 bytes), so the size is the
    // only thing wrong with it.
    std::string flat = "export const big = 1;\n";
    while (flat.size() <= (8u << 20)) flat += "const a = 1 + 2;\n";
    // The component comes first and would render by itself; the refusal concerns the size of the
    // whole text.
    EXPECT_EQ(page_of("export default () => <p/>;\n" + flat),
              "error: snippet.tsx: the conversion stopped at the source size limit (8 MiB per file, 16 MiB in all)");
    // The process id keeps test processes that run at the same time out of each other's directory.
    auto dir = fs::temp_directory_path() / ("jsx-large-" + std::to_string(getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // conversion reads it.
    std::ofstream(dir / "big.ts") << flat;
    std::string entry = "import { big } from './big'; export default () => <p>{big}</p>;";
    std::ofstream(dir / "App.tsx") << entry;
    DirHost host(dir);
    // The entry's full path is passed so that './big' can be found beside it. The entry itself is
    // tiny; only the imported file breaks the bound.
    auto page = jsx_to_html(entry, (dir / "App.tsx").string(), host);
    ASSERT_FALSE(page.ok());
    // For an import the message comes without the snippet.tsx prefix that the pasted source got
    // above.
    EXPECT_EQ(page.error(), "the conversion stopped at the source size limit (8 MiB per file, 16 MiB in all)");
    fs::remove_all(dir);
}

TEST(JsxClassList, Clsx) {
    Budget budget;
    // Values are built here without an interpreter, so the test sets up its own budget and heap.
    // Being declared in this order, the heap is destroyed first and the budget last.
    Budget::Use use(budget);
    Heap heap;
    struct Case {
        // Zero is dropped at any place, but NaN is kept as text when it is an argument and counts
        // as false when it is an object's value. An empty array as a value counts as true, so its
        // key "c" stays. Strings are trimmed, repeated names are kept, and true by itself writes
        // nothing.
        std::vector<V> values;
        const char* text;
    } cases[] = {
        {{s("a"), V::num(0), V::num(NAN), heap.arr({s("b"), s("c")})}, "a NaN b c"},
        {{heap.obj({{"x", V::num(0)}, {"y", V::num(NAN)}, {"z", s("")}})}, ""},
        {{s("  a  "), s(""), s("a")}, "a a"},
        {{}, ""},
        {{V::boolean(true), V::boolean(false), V::null()}, ""},
        {{heap.obj({{"a", V::boolean(true)}, {"b", s("yes")}, {"c", heap.arr({})}})}, "a b c"},
    };
    for (const auto& c : cases) EXPECT_EQ(clsx(c.values), c.text);
    // A list that contains itself must end: its own entry adds nothing and "a" is written once.
    V self = heap.arr({s("a")});
    self.as_arr().push(self);
    EXPECT_EQ(clsx(std::vector<V>{self}), "a");
}

TEST(JsxClassList, Cva) {
    Budget budget;
    Budget::Use use(budget);
    Heap heap;
    // The compound entry applies when size is either sm or lg and intent is primary, and it adds
    // both its class and its className. The plain string after it is no object and is ignored.
    V config = heap.obj({
        {"variants", heap.obj({{"size", heap.obj({{"sm", s("h-8")}, {"lg", s("h-10")}})},
                               {"intent", heap.obj({{"primary", s("bg-p")}})},
                               {"flag", heap.obj({{"true", s("on")}, {"1", s("one")}})}})},
        {"defaultVariants", heap.obj({{"size", s("sm")}})},
        {"compoundVariants", heap.arr({heap.obj({{"size", heap.arr({s("sm"), s("lg")})}, {"intent", s("primary")},
                                                 {"class", s("both")}, {"className", s("extra")}}),
                                       s("skipped")})},
    });
    struct Case {
        // A missing or null size falls back to the default sm, while the unknown size "xl" gives
        // no class and no default either. With intent primary alone, the default size still counts
        // for the compound entry, which gives "btn h-8 bg-p both extra". The flag values true and
        // 1 are looked up under the keys "true" and "1".
        V props;
        const char* text;
    } cases[] = {
        {heap.obj({}), "btn h-8"},
        {heap.obj({{"size", s("lg")}, {"className", s("x")}}), "btn h-10 x"},
        {heap.obj({{"size", V::null()}}), "btn h-8"},
        {heap.obj({{"size", s("xl")}}), "btn"},
        {heap.obj({{"intent", s("primary")}}), "btn h-8 bg-p both extra"},
        {heap.obj({{"flag", V::boolean(true)}}), "btn h-8 on"},
        {heap.obj({{"flag", V::num(1)}}), "btn h-8 one"},
        {V(), "btn h-8"},
    };
    // The order is fixed: base, variants in the order of the config, compound classes, then the
    // caller's className.
    for (const auto& c : cases) EXPECT_EQ(to_string(resolve_cva(s("btn"), config, c.props)), c.text);
}

// Writes a small project to a directory of its own, converts files from it by path and deletes it
// when the object goes out of scope. Tests about layouts, stylesheets and package.json need this,
// since page_of gives its source no path.
class PageProject {
public:
    explicit PageProject(const std::map<std::string, std::string>& files) {
        // The counter separates projects within one process, as a test may hold two at once; the
        // process id separates processes.
        static int counter = 0;
        dir_ = fs::temp_directory_path() / ("jsx-page-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        for (const auto& [path, text] : files) {
            // Paths may be nested, such as src/app/dashboard/page.tsx, and a stream does not
            // create missing directories.
            fs::create_directories((dir_ / path).parent_path());
            std::ofstream(dir_ / path, std::ios::binary) << text;
        }
    }
    ~PageProject() {
        // The overload with an error code does not throw on a failed removal; an exception leaving
        // a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    // The entry is named relative to the project and read back from disk, then passed with its
    // full path. Failures take the same "error: " form as in page_of.
    std::string page(const std::string& entry) {
        DirHost host(dir_);
        std::ifstream in(dir_ / entry, std::ios::binary);
        std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto page = jsx_to_html(source, (dir_ / entry).string(), host);
        return page ? *page : "error: " + page.error();
    }

private:
    fs::path dir_;
};

TEST(JsxPage, LayoutsWrapAppRouterPages) {
    // Two layouts lie on the way from src/app to the page and nest with the outer directory
    // outside: main around section. The layout.tsx at the project root is outside src/app and does
    // not show up in the expected body.
    PageProject p({{"package.json", "{}"},
                   {"layout.tsx", "export default ({children}) => <html>{children}</html>"},
                   {"src/app/layout.tsx", "export default function L({children}) { return <main>{children}</main> }"},
                   {"src/app/dashboard/layout.tsx", "export default ({children}) => <section>{children}</section>"},
                   {"src/app/dashboard/page.tsx", "export default () => <p>page</p>"},
                   {"src/app/dashboard/Home.tsx", "export default () => <p>home</p>"}});
    EXPECT_NE(p.page("src/app/dashboard/page.tsx").find("<body><main><section><p>page</p></section></main></body>"),
              std::string::npos);
    // Home.tsx lies in the same directory but is not named page.tsx, so no layout wraps it.
    EXPECT_NE(p.page("src/app/dashboard/Home.tsx").find("<body><p>home</p></body>"), std::string::npos);
}

TEST(JsxPage, GlobalStylesheets) {
    // The entry imports a stylesheet of its own, so the global one in app is left out.
    PageProject imports({{"package.json", "{}"}, {"app/globals.css", ".g{}"}, {"src/index.css", ".i{}"},
                         {"own.css", ".own{}"}, {"main.tsx", "import './own.css'; export default () => <p/>"}});
    std::string page = imports.page("main.tsx");
    EXPECT_NE(page.find("<style>.own{}</style>"), std::string::npos);
    EXPECT_EQ(page.find(".g{}"), std::string::npos);
    PageProject none({{"package.json", "{}"}, {"app/globals.css", ".g{}"}, {"src/index.css", ".i{}"},
                      {"main.tsx", "export default () => <p/>"}});
    std::string both = none.page("main.tsx");
    EXPECT_NE(both.find("<style>.g{}</style><style>.i{}</style>"), std::string::npos);
}

TEST(JsxPage, TailwindHeads) {
    // The class bg-primary needs a theme colour, so the head gets a theme block after the Tailwind
    // script. The plain page below, without such a class, gets the script alone.
    std::string themed = page_of("export default () => <p className=\"bg-primary\">x</p>");
    EXPECT_NE(themed.find("<script src=\"https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4\"></script>"
                          "<style type=\"text/tailwindcss\">@import \"tailwindcss\";\n\n@custom-variant"),
              std::string::npos);
    // Pins the size of the built-in theme: a change to that text fails here until the number is
    // changed with it.
    EXPECT_EQ(DEFAULT_THEME.size(), 1750u);
    std::string plain = page_of("export default () => <p>x</p>");
    // The whole page is compared, so anything added to the default head shows up here.
    EXPECT_EQ(plain, "<!doctype html><html><head><meta charset=\"utf-8\"><script "
                     "src=\"https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4\"></script></head><body><p>x</p></body></html>");

    PageProject v3({{"package.json", R"({"devDependencies": {"tailwindcss": "^3.4.0"}})"},
                    {"tailwind.config.js", "export default { theme: { extend: { colors: { x: \"</script><b>\" } } } }"},
                    {"app.css", "@tailwind base;\n@tailwind utilities;\n.a { color: red; }\n"},
                    {"main.tsx", "import './app.css'; export default () => <p/>"}});
    std::string page = v3.page("main.tsx");
    // The @tailwind lines are gone from the stylesheet and the ordinary rule after them stays.
    EXPECT_NE(page.find("<script src=\"https://cdn.tailwindcss.com\"></script><script>tailwind.config = "
                        "{\"theme\":{\"extend\":{\"colors\":{\"x\":\"\\u003c/script>\\u003cb>\"}}}}</script>"
                        "<style>.a { color: red; }\n</style>"),
              std::string::npos)
        << page;

    // Here the stylesheet's own import of tailwindcss marks it as Tailwind 4. Only the imports of
    // tailwindcss and its parts stay; the other package, @plugin and the indented @source line are
    // dropped. In the rule, </style> becomes <\/style>, which CSS reads as the same text while the
    // element stays open.
    PageProject v4({{"package.json", "{}"},
                    {"app.css", "@import \"tailwindcss\";\n@import \"tw-animate-css\";\n@plugin \"x\";\n  @source \"y\";\n"
                                "@import 'tailwindcss/utilities';\n.a { content: \"</style><b>\"; }\n"},
                    {"main.tsx", "import './app.css'; export default () => <p/>"}});
    EXPECT_NE(v4.page("main.tsx").find("<style type=\"text/tailwindcss\">@import \"tailwindcss\";\n@import "
                                       "'tailwindcss/utilities';\n.a { content: \"<\\/style><b>\"; }\n</style>"),
              std::string::npos);
}

TEST(JsxPage, WholeDocumentComponents) {
    // A component that returns the whole document is not wrapped in a second one. Its html and
    // body attributes stay, and the charset and script are put at the start of its own head,
    // before the title.
    std::string page = page_of("export default () => <html lang=\"en\"><head><title>T</title></head>"
                               "<body className=\"b\"><p>x</p></body></html>");
    EXPECT_EQ(page, "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><script "
                    "src=\"https://cdn.jsdelivr.net/npm/@tailwindcss/browser@4\"></script><title>T</title></head>"
                    "<body class=\"b\"><p>x</p></body></html>");
}

TEST(JsxPage, EntryChoiceAndFailures) {
    // The lowercase export comes first but is passed over, since a component's name starts with a
    // capital.
    EXPECT_EQ(body_of("export function card() {} export function Card() { return <b>c</b> }"), "<b>c</b>");
    // Without exports, a capitalized function in the file is taken.
    EXPECT_EQ(body_of("function Widget() { return <i>w</i> } const helper = 1;"), "<i>w</i>");
    EXPECT_EQ(body_of("<p>bare</p>"), "<p>bare</p>");
    // Valid code with nothing to render is an error of its own, apart from the syntax error below,
    // which gives line and column.
    EXPECT_EQ(page_of("const x = 1;"), "error: no component to render was found");
    EXPECT_EQ(page_of("}}} )))"), "error: snippet.tsx: syntax error at line 1, column 1");
}

// A failure while rendering ends the page with the line that names it, in the file it happens in; a throw
// that a component catches renders its fallback.
TEST(JsxPage, FailuresEndThePageNamingTheirFileAndLine) {
    auto dir = fs::temp_directory_path() / ("jsx-failure-" + std::to_string(getpid()));
    fs::create_directories(dir / "src");
    std::ofstream(dir / "package.json") << "{}";
    std::ofstream(dir / "src/cube.ts") << "export function cube(n: number) {\n  return Math.clz32(n);\n}\n";
    std::string entry = "import { cube } from './cube';\nexport default () => <p>{cube(3)}</p>;\n";
    std::ofstream(dir / "src/App.tsx") << entry;
    DirHost host(dir);
    auto page = jsx_to_html(entry, (dir / "src/App.tsx").string(), host);
    ASSERT_FALSE(page.ok());
    // The path is given relative to the project directory, not as the absolute path passed in.
    EXPECT_EQ(page.error(), "src/cube.ts:2: Math.clz32 is not supported");
    fs::remove_all(dir);

    // No x is passed, so it is undefined inside Item. The line is 1, where the property is read,
    // and not 2, where Item is used.
    EXPECT_EQ(page_of("const Item = ({ x }) => <i>{x.toFixed(1)}</i>;\nexport default () => <Item />;"),
              "error: snippet.tsx:1: TypeError: Cannot read properties of undefined (reading 'toFixed')");
    // The parse error is caught inside the snippet, so it must not end the page.
    EXPECT_EQ(body_of("function load() { try { return JSON.parse('{oops'); } catch { return { title: 'fallback' }; } }\n"
                      "export default () => <h1>{load().title}</h1>;"),
              "<h1>fallback</h1>");
    // A throw by the snippet itself is reported with the error's name and message, at the line of
    // the throw.
    EXPECT_EQ(page_of("export default function App() {\n  if (true) throw new Error('no data');\n  return <p/>;\n}"),
              "error: snippet.tsx:2: Error: no data");
}

// Signs of plain HTML decide against JSX: a doctype, an html tag in either case, class=, a script
// tag or an HTML comment, even after a parenthesis or beside a={1}. className, a handler in
// braces, an import or 'use client' decide for it, and so does a bare element in an open
// parenthesis. Text without markup is not JSX.
TEST(JsxPage, PastedTextTest) {
    struct Case {
        const char* text;
        bool jsx;
    } cases[] = {
        {"(\n  <div>x</div>", true},   {"<!doctype html><p>", false}, {"<HTML><body>", false},
        {"<div class=\"a\">x</div>", false}, {"<div className=\"a\">x</div>", true},
        {"<div onClick={f}>x</div>", true}, {"<div a={1}><script>", false},
        {"import x from 'y'\n<div/>", true}, {"'use client'\nconst A = () => <b/>", true}, {"(<!-- x -->", false},
        {"plain text", false},
    };
    for (const auto& c : cases) EXPECT_EQ(looks_like_jsx(c.text), c.jsx) << c.text;
}

}  // namespace
}  // namespace design_core::jsx
