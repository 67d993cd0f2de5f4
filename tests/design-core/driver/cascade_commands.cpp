/*
 * Exposes single stages of the style cascade on the command line, printing JSON or CSS text on
 * standard output. The run functions take argv from the subcommand's own name on, so their options
 * start at index 1, and they share no state. Two of them load a page and look at its elements; the
 * other three work on text given directly as arguments. They return 2 after a usage message, 1
 * when the page cannot be read or lacks what was asked for, and 0 once the answer is printed.
 */
#include "cascade_commands.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "design-core/css/declarations.h"
#include "design-core/css/syntax.h"
#include "design-core/import/cascade.h"
#include "design-core/import/emit.h"
#include "design-core/import/custom_properties.h"
#include "design-core/import/html_parser.h"
#include "design-core/import/sheets.h"
#include "resolved_page.h"

namespace design_core::driver {

namespace {

using nlohmann::ordered_json;
using namespace design_core::import;

// The replace handler turns invalid UTF-8 into U+FFFD; with the default handler dump would throw
// on such bytes.
void print(const ordered_json& json) {
    std::cout << json.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

// Keeps "no value" apart from an empty value: the first prints as null, the second as "".
ordered_json text_or_null(const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

// Returns the exit status so that a caller can leave with `return fail(USAGE)`.
int fail(std::string_view usage) {
    std::cerr << "usage: html-driver " << usage << '\n';
    return 2;
}

// Opened in binary so that line endings reach the parser unchanged. The message is printed here,
// so callers only have to return 1 on nullopt.
std::optional<std::string> read_file(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "html-driver: cannot read " << path << '\n';
        return std::nullopt;
    }
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// A map as an object with its names in byte order.
ordered_json sorted_json(const PropertyValues& values) {
    // The pairs are sorted before they are inserted because ordered_json keeps insertion order and
    // would otherwise show the map's own iteration order.
    std::vector<std::pair<std::string, std::string>> pairs(values.begin(), values.end());
    std::sort(pairs.begin(), pairs.end());
    ordered_json out = ordered_json::object();
    for (auto& [name, value] : pairs) out[name] = value;
    return out;
}

}  // namespace

// Builds the cascade for the whole page, then asks it about one element or one of its
// pseudo-elements. Without --pseudo, `pseudo` stays empty and the element itself is meant.
int run_matched_command(int argc, char** argv) {
    constexpr std::string_view USAGE = "matched FILE --id ID [--pseudo before|after] [--page]";
    std::optional<std::string> path, id;
    std::optional<PseudoElement> pseudo;
    bool page_import = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        // An --id at the end of the line fails the i + 1 test, matches no later branch because it
        // starts with "--", and so ends in the usage message. The same holds for --pseudo.
        if (arg == "--id" && i + 1 < argc) {
            id = argv[++i];
        } else if (arg == "--pseudo" && i + 1 < argc) {
            std::string_view which = argv[++i];
            if (which != "before" && which != "after") return fail(USAGE);
            pseudo = which == "before" ? PseudoElement::Before : PseudoElement::After;
        } else if (arg == "--page") {
            page_import = true;
        } else if (!path && !arg.starts_with("--")) {
            path = std::string(arg);
        } else {
            return fail(USAGE);
        }
    }
    if (!path || !id) return fail(USAGE);
    std::optional<std::string> html = read_file(*path);
    if (!html) return 1;

    HtmlParser parsed = HtmlParser::parse(*html);
    // Has to run before page_sheets below, which reads the same parsed.sources.
    tailwind_css(parsed.dom, parsed.script_srcs, parsed.scripts, parsed.tailwind_styles, parsed.sources);
    MediaEnv env;
    NoLoader none;
    // page_import goes both to the user agent sheets and to the cascade itself, so the two must be
    // given the same value. env keeps its defaults here, as this subcommand has no option for it.
    Cascade cascade = Cascade::over(parsed.dom, ua_sheets(env, page_import),
                                    page_sheets(parsed.sources, env, none), page_import, env.dark);
    std::optional<NodeIndex> element;
    // The loop ends at the first node with a matching id attribute, so for a duplicated id the one
    // with the lowest index is reported.
    for (NodeIndex i = 0; i < parsed.dom.size() && !element; ++i) {
        for (const auto& [name, value] : parsed.dom[i].attrs) {
            if (name == "id" && value == *id) element = i;
        }
    }
    if (!element) {
        std::cerr << "html-driver: no element with id " << *id << '\n';
        return 1;
    }
    ordered_json out = ordered_json::array();
    // Entries are printed in the order matched returns them, without sorting or dropping
    // overridden ones.
    for (const auto& [prio, d] : cascade.matched(*element, pseudo)) {
        const Specificity& s = prio.specificity;
        // Specificity becomes a three-number array of ids, classes and types: a selector like `#a
        // .b p` gives [1,1,1].
        out.push_back({{"level", prio.level},
                       {"layer", prio.layer},
                       {"specificity", {s.ids, s.classes, s.types}},
                       {"order", prio.order},
                       {"name", d.name},
                       {"value", d.value},
                       {"important", d.important}});
    }
    print(out);
    return 0;
}

// argc counts the subcommand name, so 2 means exactly one DECLS argument.
int run_custom_command(int argc, char** argv) {
    if (argc != 2) return fail("custom 'DECLS'");
    // The winning declaration of each name: the last one, an important one over normal ones.
    PropertyValues declared;
    // Remembers names in order of first appearance, which fixes the order of the output; a later
    // redeclaration changes the value but not the position.
    std::vector<std::string> order;
    std::vector<std::string> important;
    for (const Declaration& d : declarations(argv[1])) {
        if (!d.name.starts_with("--")) continue;
        bool seen = declared.contains(d.name);
        bool was_important = std::find(important.begin(), important.end(), d.name) != important.end();
        if (!seen) order.push_back(d.name);
        // A normal declaration cannot replace an important one. For `--a: 1 !important; --a: 2`
        // the first pass stores 1 and lists --a as important, and the second stops here, so 1
        // stays. A later important declaration gets past this test and does replace the value.
        if (was_important && !d.important) continue;
        if (d.important && !was_important) important.push_back(d.name);
        declared.insert_or_assign(d.name, d.value);
    }
    // One results object serves all the names, while the stack is created anew for each, so no
    // name starts with entries left by the one before.
    CustomResults results;
    ordered_json out = ordered_json::object();
    for (const std::string& name : order) {
        ResolutionStack stack;
        out[name] = text_or_null(resolve_custom(name, declared, {}, results, stack));
    }
    print(out);
    return 0;
}

int run_substitute_command(int argc, char** argv) {
    constexpr std::string_view USAGE = "substitute VALUE [--var NAME=VALUE]...";
    if (argc < 2) return fail(USAGE);
    PropertyValues values;
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg != "--var" || i + 1 >= argc) return fail(USAGE);
        std::string_view pair = argv[++i];
        // Splits at the first equals sign, so `--x=a=b` sets --x to `a=b` and `--x=` sets it to an
        // empty value. A repeated name keeps the last value given.
        auto eq = pair.find('=');
        if (eq == std::string_view::npos) return fail(USAGE);
        values.insert_or_assign(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
    }
    print(text_or_null(substitute(argv[1], values)));
    return 0;
}

// Resolves the whole page even when --id is given; the id only filters what is printed.
int run_resolve_command(int argc, char** argv) {
    constexpr std::string_view USAGE = "resolve FILE [--page] [--dark] [--id ID]";
    std::optional<std::string> path, id;
    bool page_import = false, dark = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--id" && i + 1 < argc) {
            id = argv[++i];
        } else if (arg == "--page") {
            page_import = true;
        } else if (arg == "--dark") {
            dark = true;
        } else if (!path && !arg.starts_with("--")) {
            path = std::string(arg);
        } else {
            return fail(USAGE);
        }
    }
    if (!path) return fail(USAGE);
    std::optional<std::string> html = read_file(*path);
    if (!html) return 1;
    auto page = fixture::ResolvedPage::of(*html, page_import, dark);
    if (!page) {
        std::cerr << "html-driver: the page has no html element with a body\n";
        return 1;
    }
    for (NodeIndex at : page->elements) {
        auto element_id = page->attr(at, "id");
        // An element without an id compares unequal to the wanted one and is skipped. There is no
        // early exit, so elements sharing an id get a line each, and an id that matches nothing
        // prints nothing and still returns 0.
        if (id && element_id != *id) continue;
        // Relies on page->elements listing only indexes that have a resolved entry.
        const Resolved& r = *page->resolved[at];
        // Written as [name, value] pairs in their own order, unlike props and links, which are
        // sorted. Starting from an explicit array makes an empty list print as [] rather than
        // null.
        ordered_json own = ordered_json::array();
        for (const auto& [name, value] : r.own_custom) own.push_back({name, value});
        print({{"tag", std::string_view(page->node(at).tag)},
               {"id", element_id ? ordered_json(*element_id) : ordered_json(nullptr)},
               {"props", sorted_json(r.props)},
               {"own_custom", std::move(own)},
               {"links", sorted_json(r.links)},
               {"color", r.inherit.color},
               {"weight", r.inherit.weight}});
    }
    return 0;
}

// The declarations go straight to emit as if already resolved: no page is loaded and no cascade is
// built.
int run_emit_command(int argc, char** argv) {
    constexpr std::string_view USAGE = "emit TAG 'DECLS' [--page]";
    if (argc < 3 || argc > 4) return fail(USAGE);
    bool page_import = argc == 4;
    // The option is accepted only as the last argument, after TAG and DECLS.
    if (page_import && std::string_view(argv[3]) != "--page") return fail(USAGE);
    PropertyValues values;
    // When a name occurs twice, the later pair replaces the earlier one.
    for (const auto& [name, value] : parse_declarations(argv[2])) values.insert_or_assign(name, value);
    std::cout << emit(argv[1], values, page_import).to_css() << '\n';
    return 0;
}

}  // namespace design_core::driver
