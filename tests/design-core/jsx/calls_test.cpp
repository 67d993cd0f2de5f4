// Package imports and library calls: the stand-ins a package's exports become, the namespace members,
// hooks, contexts, element functions, class-name utilities and Google font loaders.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "design-core/jsx/calls.h"
#include "design-core/jsx/interp.h"
#include "design-core/jsx/packages.h"
#include "design-core/jsx/page.h"

namespace design_core::jsx {
namespace {

// Pins down what imported packages, namespace members and library calls evaluate to in the JSX
// interpreter. The tests work at three depths: member lookups are made straight on an Interp and
// turned into text by describe, short sources run through Snippet and are compared as JSON, and
// whole components go through jsx_to_html and are searched for in the page. The font tests also
// read the list that a font call leaves on the interpreter, so the source must run before that
// list is looked at. Most tests are tables, where a new rule needs only a new row.
struct Snippet {
    DirHost host{std::filesystem::temp_directory_path()};
    // Members are initialised in declaration order, so host must stay above interp, whose
    // constructor takes it.
    Interp interp{host, std::nullopt};
    // Loads the source as a module and reports the value its last expression left behind, so each
    // snippet has to end with the expression under test. For example "let ran = 0; [ran]" gives
    // "[0]".
    std::string json(std::string source) {
        auto m = interp.load_source(std::move(source), "/snippet.tsx");
        // EXPECT rather than ASSERT, because a fatal assertion returns void and cannot be used in
        // a function that returns a string. After a failed load the JSON is still produced, and
        // the caller's comparison runs too.
        EXPECT_TRUE(m.ok()) << (m.ok() ? "" : m.error());
        return to_json(interp.last_value);
    }
};

// A native value as "kind:name" (with the icon library), anything else as JSON.
std::string describe(const V& v) {
    // Indexed by the numeric value of NativeKind, so the names must keep the order of that enum. A
    // new enumerator needs its name at the same position here, or the later kinds are printed
    // under the wrong name.
    static const char* kinds[] = {"Builtin", "Method", "Cva", "Context", "Provider", "Link", "Image", "Slot",
                                  "Icon", "IconSet", "Motion", "MotionTag", "NamedComponent", "ComponentNamespace",
                                  "GoogleFont", "ShaderComponent", "Namespace"};
    // Strings therefore come out in quotes and a member without a value comes out as null, which
    // is how the tables below expect an unsupported export.
    if (!v.is(V::Tag::Native)) return to_json(v);
    const Native& n = v.as_native();
    // The colon is written even for an empty name, hence expected values such as "Link:" and
    // "Motion:".
    std::string out = std::string(kinds[static_cast<int>(n.kind)]) + ":" + n.name;
    if (!n.library.empty()) out += "@" + n.library;
    // A method also carries what it was read from, printed as JSON and so quoted: Math.floor
    // becomes Method:floor@"Math".
    if (n.kind == NativeKind::Method) out += "@" + to_json(n.a);
    return out;
}

TEST(JsxPackages, Members) {
    struct Case {
        const char* package;
        const char* member;
        // The name the import is bound to. It matters when the member name cannot serve: a default
        // import of Heart yields the icon Heart, and Button imported as Btn yields a component
        // named Btn. MeshGradient imported as MG is still recognised by its member name.
        const char* local;
        // Expected text from describe, where "null" means that the member resolves to no value.
        const char* value;
    } cases[] = {
        {"react", "default", "React", "Namespace:React"},
        {"react", "useState", "useState", "Builtin:useState"},
        {"react", "Children", "Children", "Namespace:Children"},
        {"preact/hooks", "Fragment", "Fragment", "Builtin:fragment"},
        {"react-dom", "createPortal", "createPortal", "Builtin:identity"},
        {"react", "useEffect", "useEffect", "Builtin:noop"},
        {"classnames", "default", "cx", "Builtin:clsx"},
        {"cn", "anything", "x", "Builtin:cn"},
        {"class-variance-authority", "cva", "cva", "Builtin:cva"},
        {"cva", "cx", "cx", "Builtin:clsx"},
        {"cva", "VariantProps", "VariantProps", "null"},
        {"tailwind-merge", "twJoin", "twJoin", "Builtin:twMerge"},
        {"tailwind-merge", "extendTailwindMerge", "e", "Builtin:extendTailwindMerge"},
        {"tailwind-merge", "other", "o", "null"},
        {"framer-motion", "motion", "motion", "Motion:"},
        {"framer-motion", "AnimatePresence", "AnimatePresence", "NamedComponent:"},
        {"motion/react", "useScroll", "useScroll", "Builtin:hookObject"},
        {"motion", "animate", "animate", "null"},
        {"next/link", "Link", "Link", "Link:"},
        {"next/link", "default", "Link", "Link:"},
        {"react-router-dom", "useParams", "useParams", "Builtin:hookObject"},
        {"react-router-dom", "Outlet", "Outlet", "NamedComponent:Outlet"},
        {"next/image", "default", "Image", "Image:"},
        {"next/navigation", "useRouter", "useRouter", "Builtin:hookObject"},
        {"next/navigation", "redirect", "redirect", "Builtin:hookObject"},
        {"next/font/google", "Inter", "Inter", "GoogleFont:Inter"},
        {"radix-ui", "Dialog", "Dialog", "NamedComponent:radix:Dialog"},
        {"@radix-ui/react-slot", "Slot", "Slot", "Slot:"},
        {"@radix-ui/react-dropdown-menu", "Trigger", "T", "NamedComponent:radix:DropdownMenu.Trigger"},
        {"@radix-ui/react-dialog", "Root", "Root", "NamedComponent:radix:Dialog"},
        {"@radix-ui/react-scroll-area", "useX", "useX", "Builtin:hookObject"},
        {"@paper-design/shaders-react", "NotAShader", "Local", "NamedComponent:Local"},
        {"@paper-design/shaders-react", "MeshGradient", "MG", "ShaderComponent:mesh-gradient"},
        {"lucide-react", "ArrowRight", "ArrowRight", "Icon:ArrowRight@lucide"},
        {"@heroicons/react/24/outline", "default", "Heart", "Icon:Heart@heroicons/24/outline"},
        {"react-icons/fa", "FaBeer", "FaBeer", "Icon:FaBeer@react-icons"},
        {"@heroicons/react/12/solid", "Star", "Star", "NamedComponent:Star"},
        {"some-lib", "Button", "Btn", "NamedComponent:Btn"},
        {"some-lib", "format", "format", "Builtin:noop"},
        {"some-lib", "élan", "élan", "Builtin:noop"},
        {"some-lib", "useQuery", "useQuery", "Builtin:hookObject"},
        {"some-lib", "default", "Thing", "NamedComponent:Thing"},
        {"some-lib", "", "X", "NamedComponent:X"},
    };
    // One interpreter serves all rows, so a lookup must not depend on the ones before it.
    DirHost host(std::filesystem::temp_directory_path());
    Interp interp(host, std::nullopt);
    for (const Case& c : cases)
        EXPECT_EQ(describe(interp.package_member(c.package, c.member, c.local)), c.value)
            << c.package << " " << c.member;
    // Slot from the umbrella package is itself a holder of members, so both Slot.Root and
    // Slot.Slot have to lead to the same native slot. The table can't express this second lookup.
    V slot = interp.package_member("radix-ui", "Slot", "Slot");
    EXPECT_EQ(describe(get(slot, "Root")), "Slot:");
    EXPECT_EQ(describe(get(slot, "Slot")), "Slot:");
}

// Looks up members by namespace name, without running any source. Constants come back as numbers,
// functions of Math and Object as methods bound to their namespace, and unknown keys such as
// process.argv as null. React.Fragment is a named component with an empty name here, while the
// Fragment import in the table above is a builtin.
TEST(JsxPackages, NamespaceMembers) {
    struct Case {
        const char* ns;
        // For cssModule the key is also the result: styles.card evaluates to "card", so any class
        // name read from a module stays usable as text.
        const char* key;
        const char* value;
    } cases[] = {
        {"Math", "PI", "3.141592653589793"},
        {"Math", "E", "2.718281828459045"},
        {"Math", "floor", "Method:floor@\"Math\""},
        {"Object", "keys", "Method:keys@\"Object\""},
        {"React", "Fragment", "NamedComponent:"},
        {"React", "Children", "Namespace:Children"},
        {"React", "useEffect", "Builtin:noop"},
        {"React", "createPortal", "Builtin:identity"},
        {"Children", "map", "Builtin:childrenMap"},
        {"Children", "forEach", "Builtin:childrenMap"},
        {"Children", "only", "Builtin:childrenOnly"},
        {"Children", "filter", "null"},
        {"process", "env", "{\"NODE_ENV\":\"production\"}"},
        {"process", "argv", "null"},
        {"console", "log", "Builtin:noop"},
        {"window", "innerWidth", "Builtin:noop"},
        {"cssModule", "card", "\"card\""},
    };
    DirHost host(std::filesystem::temp_directory_path());
    Interp interp(host, std::nullopt);
    for (const Case& c : cases)
        EXPECT_EQ(describe(interp.namespace_member(c.ns, c.key)), c.value) << c.ns << "." << c.key;
}

// Runs calls from source to JSON. Hooks act as for a single render: a setter returns nothing and
// leaves the value alone, giving [5,null,5], and an effect's callback is not run, so ran stays 0.
// cloneElement leaves its source element untouched, and an overridden prop moves behind the kept
// ones.
TEST(JsxCalls, Builtins) {
    struct Case {
        const char* source;
        // Expected JSON. Undefined and NaN both appear as null, so parseInt('') and the result of
        // a state setter look alike here; the ParseInt test below checks for NaN itself.
        const char* json;
    } cases[] = {
        {"import { cn } from 'cn'; cn('p-2', false, {'p-4': true})", "\"p-4\""},
        {"import clsx from 'clsx'; clsx('p-2', false, {'p-4': true})", "\"p-2 p-4\""},
        {"import { twMerge } from 'tailwind-merge'; twMerge('px-2 py-1', 'p-3')", "\"p-3\""},
        {"import { extendTailwindMerge } from 'tailwind-merge'; extendTailwindMerge({})('m-1 m-2')", "\"m-2\""},
        {"import { useState } from 'react'; const [v, set] = useState(() => 5); [v, set(9), v]", "[5,null,5]"},
        {"import { useReducer } from 'react'; useReducer((s) => s, 1, (n) => n + 1)[0]", "2"},
        {"import { useReducer } from 'react'; useReducer((s) => s, 1)[0]", "1"},
        {"import { useTransition } from 'react'; useTransition()[0]", "false"},
        {"import { useMemo } from 'react'; [useMemo(() => 3 * 4, []), useMemo(7)]", "[12,null]"},
        {"import { useRef } from 'react'; useRef(null)", "{\"current\":null}"},
        {"import { useId } from 'react'; [useId(), useId()]", "[\":r0:\",\":r1:\"]"},
        {"import { useEffect } from 'react'; let ran = 0; [useEffect(() => { ran = 1 }), ran]", "[null,0]"},
        {"import { createContext, useContext } from 'react'; const C = createContext('d'); useContext(C)",
         "\"d\""},
        {"import { use } from 'react'; [use(5), use(Math)]", "[5,null]"},
        {"import { isValidElement } from 'react'; [isValidElement(<b/>), isValidElement('b')]", "[true,false]"},
        {"import { useRouter } from 'next/navigation'; const r = useRouter(); [r, r.push]", "[{},null]"},
        {"[parseInt(42.9), parseInt(' 7 '), parseInt('0x1F'), parseInt('12px'), parseInt('1e3'), parseInt('')]",
         "[42,7,31,12,1,null]"},
        {"[parseInt('-Infinity'), parseInt('nan'), parseFloat(''), isNaN('x'), Boolean('')]",
         "[null,null,null,true,false]"},
        {"[encodeURIComponent('a b'), parseFloat('2.5rem')]", "[\"a%20b\",2.5]"},
        {"[String(12), String(null), Number('3.5'), Number(true), String.raw]", "[\"12\",\"null\",3.5,1,null]"},
        {"import { forwardRef, memo } from 'react'; const F = memo(forwardRef((p) => p.x)); F({x: 3})", "3"},
        {"const C = {}; let m; try { C() } catch (e) { m = e.message } [m, 1]", "[\"C is not a function\",1]"},
        {"import { cva } from 'cva'; const b = cva('btn', {variants: {size: {sm: 'p-1'}}}); b({size: 'sm'})",
         "\"btn p-1\""},
        {"import { createElement } from 'react'; createElement('div', null).props", "{}"},
        {"import { createElement } from 'react'; createElement('i', {children: 'a'}, 'b').props.children", "\"b\""},
        {"import { createElement } from 'react'; createElement('i', {id: 1}, 'b', 'c').props",
         "{\"id\":1,\"children\":[\"b\",\"c\"]}"},
        {"import { cloneElement } from 'react'; const e = <i id='a' title='t'/>; "
         "[cloneElement(e, {id: 'b'}).props, e.props.id, cloneElement(4)]",
         "[{\"title\":\"t\",\"id\":\"b\"},\"a\",4]"},
        {"import { Children } from 'react'; const k = [<i/>, 'x', [null, 'y']]; "
         "[Children.count(k), Children.toArray(k).length, Children.only('z'), Children.map(k, (c, i) => i)]",
         "[3,3,\"z\",[0,1,2]]"},
        {"import React from 'react'; React.Children.count(null)", "0"},
    };
    // A new Snippet for each row keeps interpreter state apart. The useId row relies on it, since
    // its ids are expected to start at :r0:.
    for (const Case& c : cases) EXPECT_EQ(Snippet().json(c.source), c.json) << c.source;
}

// Label reads both contexts where it is rendered, so the same component prints five different
// surroundings: light outside, dark, dim in the nested provider, dark again once that closes, then
// light. Other has no provider and stays x throughout. The consumer sits outside the providers and
// so receives the default.
TEST(JsxCalls, ContextsRenderTheInnermostProvider) {
    DirHost host(std::filesystem::temp_directory_path());
    const char* source = R"(
import { createContext, useContext } from 'react';
const Theme = createContext('light');
const Other = createContext('x');
function Label() { return <i>{useContext(Theme)}{useContext(Other)}</i>; }
export default function App() {
  return <div><Label/><Theme.Provider value="dark"><Label/>
    <Theme.Provider value="dim"><Label/></Theme.Provider><Label/></Theme.Provider><Label/>
    <Theme.Consumer>{(v) => <b>{v === undefined ? 'none' : v}</b>}</Theme.Consumer></div>;
})";
    auto page = jsx_to_html(source, std::nullopt, host);
    ASSERT_TRUE(page.ok()) << page.error();
    // Looks for a fragment, as the page holds more than the component's markup. The fragment has
    // no gaps between elements, which also checks that line breaks and indentation in the JSX are
    // dropped.
    EXPECT_NE(page->find("<div><i>lightx</i><i>darkx</i><i>dimx</i><i>darkx</i><i>lightx</i><b>light</b></div>"),
              std::string::npos)
        << *page;
}

// Calls one font loader per row and checks both effects: the Font recorded on the interpreter and
// the object handed back to the source.
TEST(JsxCalls, GoogleFonts) {
    struct Case {
        // The export name, from which family and class are derived. Roboto_Mono gives the family
        // "Roboto Mono" and the class __font_roboto_mono; in Café the two UTF-8 bytes of the last
        // letter become a single underscore, giving __font_caf_.
        const char* imported;
        // The argument list with its parentheses, pasted directly after the function name to form
        // the call.
        const char* options;
        const char* family;
        const char* class_name;
        // Weights as text, whether the source gave strings or numbers: ['400', 700] becomes "400"
        // and "700". The list is empty when no weight is given and also for 'variable'.
        std::vector<std::string> weights;
        const char* variable_class;  // nullptr: none
        const char* variable;
    } cases[] = {
        {"Inter", "({subsets: ['latin'], variable: '--font-inter'})", "Inter", "__font_inter", {}, "__variable_inter",
         "--font-inter"},
        {"Roboto_Mono", "({weight: 'variable'})", "Roboto Mono", "__font_roboto_mono", {}, nullptr, ""},
        {"Roboto_Mono", "({weight: ['400', 700]})", "Roboto Mono", "__font_roboto_mono", {"400", "700"}, nullptr, ""},
        {"Noto_Sans_JP", "({weight: '500'})", "Noto Sans JP", "__font_noto_sans_jp", {"500"}, nullptr, ""},
        {"Caf\u00e9", "(undefined)", "Caf\u00e9", "__font_caf_", {}, nullptr, ""},
    };
    for (const Case& c : cases) {
        // Created anew for each row, so that fonts holds just the one font of this row.
        Snippet snippet;
        // Imported under the alias F, which proves that the family comes from the exported name
        // and not from the local one.
        std::string source =
            std::string("import { ") + c.imported + " as F } from 'next/font/google'; F" + c.options;
        std::string json = snippet.json(source);
        // Fatal, because the next line reads the first element.
        ASSERT_EQ(snippet.interp.fonts.size(), 1u) << source;
        const Font& font = snippet.interp.fonts[0];
        EXPECT_EQ(font.family, c.family);
        EXPECT_EQ(font.class_name, c.class_name);
        EXPECT_EQ(font.weights, c.weights) << source;
        // Both sides are mapped to "(none)" when absent, so an empty optional and a null pointer
        // can be compared as text.
        EXPECT_EQ(font.variable_class.value_or("(none)"), c.variable_class ? c.variable_class : "(none)");
        EXPECT_EQ(font.variable, c.variable);
        // The returned variable field is the class that sets the custom property, not the
        // property's name: for Inter it is __variable_inter and not --font-inter. Without the
        // option it is an empty string.
        EXPECT_EQ(json, "{\"className\":\"" + std::string(c.class_name) + "\",\"variable\":\"" +
                            (c.variable_class ? c.variable_class : "") + "\",\"style\":{\"fontFamily\":\"'" +
                            c.family + "'\"}}");
    }
}

// Follows fonts from the loader calls to the finished page: the request for the font files, the
// style rules and the class names on the element.
TEST(JsxCalls, GoogleFontsReachThePage) {
    DirHost host(std::filesystem::temp_directory_path());
    const char* source = R"(
import { Inter, Roboto_Mono } from 'next/font/google';
const inter = Inter({ subsets: ['latin'], variable: '--font-inter' });
const mono = Roboto_Mono({ weight: ['400', '700'] });
export default function App() { return <main className={inter.variable + ' ' + mono.className}>x</main>; })";
    auto page = jsx_to_html(source, std::nullopt, host);
    ASSERT_TRUE(page.ok()) << page.error();
    EXPECT_NE(page->find("family=Inter"), std::string::npos) << *page;
    // Each weight has its own family entry, and the separator is escaped as &amp; in the HTML.
    // Including it in the search text shows that the entry ends after 400 and is not a combined
    // list.
    EXPECT_NE(page->find("family=Roboto+Mono:wght@400&amp;"), std::string::npos) << *page;
    EXPECT_NE(page->find("family=Roboto+Mono:wght@700&amp;"), std::string::npos) << *page;
    // A weight that was not asked for must not be requested.
    EXPECT_EQ(page->find("family=Roboto+Mono:wght@300"), std::string::npos) << *page;
    EXPECT_NE(page->find(".__variable_inter"), std::string::npos) << *page;
    EXPECT_NE(page->find("--font-inter"), std::string::npos) << *page;
    EXPECT_NE(page->find(".__font_roboto_mono"), std::string::npos) << *page;
    EXPECT_NE(page->find("<main class=\"__variable_inter __font_roboto_mono\">x</main>"), std::string::npos) << *page;
}

// Tests the number parsers directly. Radix 0 stands for no radix given, so a 0x prefix selects
// base 16; with an explicit 10 the same text stops at the x and yields 0.
TEST(JsxCalls, ParseInt) {
    EXPECT_EQ(parse_int("42.9", 0), 42);
    // Parsing stops at the point, so the value is cut toward zero and not rounded to -43.
    EXPECT_EQ(parse_int("-42.9", 0), -42);
    EXPECT_EQ(parse_int("  7\n", 0), 7);
    EXPECT_TRUE(std::isnan(parse_int("", 0)));
    EXPECT_TRUE(std::isnan(parse_int("   ", 0)));
    EXPECT_EQ(parse_int("3em", 0), 3);
    EXPECT_TRUE(std::isnan(parse_int("INFINITY", 0)));
    // In base 16 the letter E is a digit and not an exponent: 0x0EA5E9 is 14 * 65536 + 42473 =
    // 959977.
    EXPECT_EQ(parse_int("0EA5E9", 16), 959977);
    EXPECT_EQ(parse_int("0x10", 0), 16);
    EXPECT_EQ(parse_int("0x10", 10), 0);
    // 36 is the largest radix, as digits and letters give no more symbols.
    EXPECT_TRUE(std::isnan(parse_int("1", 37)));
    // Unlike parse_int, the exponent counts here: 3.5e2 is read as 350 and parsing stops at the r.
    EXPECT_EQ(parse_float("3.5e2rem"), 350);
    EXPECT_TRUE(std::isnan(parse_float("e5")));
}

}  // namespace
}  // namespace design_core::jsx
