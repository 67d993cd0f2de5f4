// html-driver: the HTML import's stages on the command line, for oracles, fuzz triage and debugging.
// Each subcommand reads a file ("-" for standard input) and prints its answer on standard output.
//
//   html-driver dom FILE        the parsed tree and what the parser recorded, as compact ordered JSON
//   html-driver entities [FILE] the text with its character references decoded
//   html-driver tailwind ...    the CSS the Tailwind compiler makes of a page's classes, styles and scripts
//   html-driver matched ...     the declarations that apply to one element, in precedence order
//   html-driver custom DECLS    the computed custom properties of a declaration text
//   html-driver substitute ...  one value with its var() references substituted
//   html-driver resolve ...     every element's resolved values, one JSON line each, in document order
//   html-driver emit TAG DECLS  the node style written for resolved values, as CSS text
//   html-driver convert ...     the top-level nodes the import makes of a page, one JSON line each
//   html-driver import ...      the whole import result: page frame, nodes, theme, font faces, title
//   html-driver parse FILE      what the paste entry point makes of the text
//   html-driver store ...       a stored form read back into a design and written again
//   html-driver node ...        one node of a stored design written alone
//   html-driver expand PROP VALUE   the longhands of a shorthand declaration as [[name,value],...], or null
//   html-driver physical NAME       the physical property of a logical name, or null
//   html-driver property PROP [TAG] {"initial","inherits","baseline"} of a property (on TAG, default div)

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "cascade_commands.h"
#include "convert_command.h"
#include "design-core/css/value.h"
#include "design-core/html/entities.h"
#include "design-core/import/html_parser.h"
#include "design-core/import/property_defaults.h"
#include "design-core/import/shorthand.h"
#include "design-core/react/class_for.h"
#include "tailwind_command.h"

namespace {

using design_core::import::Dom;
using design_core::import::HtmlParser;
using design_core::import::NodeIndex;
using design_core::import::SheetSource;
using nlohmann::ordered_json;

std::optional<std::string> read_input(const std::string& path) {
    if (path == "-") {
        std::ostringstream out;
        out << std::cin.rdbuf();
        return std::cin.bad() ? std::nullopt : std::optional(out.str());
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return std::nullopt;
    return text;
}

ordered_json optional_json(const std::optional<std::string>& text) {
    return text ? ordered_json(*text) : ordered_json(nullptr);
}

ordered_json tree_json(const Dom& dom, NodeIndex index) {
    const auto& node = dom[index];
    ordered_json attrs = ordered_json::array();
    for (const auto& [name, value] : node.attrs) attrs.push_back({name, value});
    ordered_json children = ordered_json::array();
    for (NodeIndex child : node.children) children.push_back(tree_json(dom, child));
    return {{"tag", node.tag},
            {"attrs", std::move(attrs)},
            {"text", node.text},
            {"markup", optional_json(node.markup)},
            {"children", std::move(children)}};
}

ordered_json source_json(const SheetSource& source) {
    if (const auto* style = std::get_if<SheetSource::Style>(&source.source))
        return {{"kind", "style"}, {"media", optional_json(style->media)}, {"css", style->css}};
    const auto& link = std::get<SheetSource::Link>(source.source);
    return {{"kind", "link"}, {"media", optional_json(link.media)}, {"href", link.href}};
}

// Invalid UTF-8 in the input is printed as U+FFFD rather than stopping the dump.
void print_json(const ordered_json& json) {
    std::cout << json.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

int dom_command(const std::string& text) {
    HtmlParser parsed = HtmlParser::parse(text);
    ordered_json sources = ordered_json::array();
    for (const SheetSource& source : parsed.sources) sources.push_back(source_json(source));
    print_json({{"tree", tree_json(parsed.dom, 0)},
                {"sources", std::move(sources)},
                {"script_srcs", parsed.script_srcs},
                {"scripts", parsed.scripts},
                {"tailwind_styles", parsed.tailwind_styles},
                {"title", optional_json(parsed.title)}});
    return 0;
}

int entities_command(const std::string& text) {
    std::cout << design_core::html::decode_entities(text);
    return 0;
}

int expand_command(const std::vector<std::string>& args) {
    auto expansion = design_core::import::expand(args[0], args[1]);
    ordered_json out = nullptr;
    if (expansion) {
        out = ordered_json::array();
        for (const auto& [name, value] : *expansion) out.push_back({name, value});
    }
    print_json(out);
    return 0;
}

int physical_command(const std::vector<std::string>& args) {
    auto name = design_core::import::physical(args[0]);
    print_json(name ? ordered_json(*name) : ordered_json(nullptr));
    return 0;
}

int property_command(const std::vector<std::string>& args) {
    const std::string& property = args[0];
    std::string tag = args.size() > 1 ? args[1] : "div";
    print_json({{"initial", design_core::import::initial_value(property)},
                {"inherits", design_core::import::inherits(property)},
                {"baseline", optional_json(design_core::import::engine_baseline(tag, property))}});
    return 0;
}

// The Tailwind classes of one declaration, as a JSON list.
int class_command(const std::vector<std::string>& args) {
    print_json(design_core::react::class_for(args[0], design_core::trim_ws(args[1])));
    return 0;
}

// A subcommand over a file (FILE, or standard input where it is optional) or over its arguments.
struct Command {
    std::string_view name;
    std::string_view usage;
    int (*run_file)(const std::string& text) = nullptr;
    bool input_optional = false;  // reads standard input when no FILE is given
    int (*run_args)(const std::vector<std::string>& args) = nullptr;
    int min_args = 0;
    int max_args = 0;
    int (*run_with_arguments)(int argc, char** argv) = nullptr;  // reads its own options, from its name on
};

constexpr Command COMMANDS[] = {
    {"dom", "dom FILE", dom_command, false},
    {"entities", "entities [FILE]", entities_command, true},
    {"tailwind", "tailwind --v4|--v3 [--classes FILE] [--style FILE]... [--script FILE]...", nullptr, false,
     nullptr, 0, 0, design_core::driver::run_tailwind_command},
    {"matched", "matched FILE --id ID [--pseudo before|after] [--page]", nullptr, false, nullptr, 0, 0,
     design_core::driver::run_matched_command},
    {"custom", "custom 'DECLS'", nullptr, false, nullptr, 0, 0, design_core::driver::run_custom_command},
    {"substitute", "substitute VALUE [--var NAME=VALUE]...", nullptr, false, nullptr, 0, 0,
     design_core::driver::run_substitute_command},
    {"resolve", "resolve FILE [--page] [--dark] [--id ID]", nullptr, false, nullptr, 0, 0,
     design_core::driver::run_resolve_command},
    {"emit", "emit TAG 'DECLS' [--page]", nullptr, false, nullptr, 0, 0, design_core::driver::run_emit_command},
    {"convert", "convert FILE [--page] [--keep-inline]", nullptr, false, nullptr, 0, 0,
     design_core::driver::run_convert_command},
    {"import", "import FILE [--page] [--fit-content] [--keep-inline] [--viewport W,H,R] [--dark] [--base DIR]",
     nullptr, false, nullptr, 0, 0, design_core::driver::run_import_command},
    {"parse", "parse FILE", nullptr, false, nullptr, 0, 0, design_core::driver::run_parse_command},
    {"store", "store FILE [--page] [--ids]", nullptr, false, nullptr, 0, 0, design_core::driver::run_store_command},
    {"node", "node FILE --index K [--standalone|--fragment]", nullptr, false, nullptr, 0, 0,
     design_core::driver::run_node_command},
    {"react", "react FILE --index K [--font F] --out DIR", nullptr, false, nullptr, 0, 0,
     design_core::driver::run_react_command},
    {"expand", "expand PROP VALUE", nullptr, false, expand_command, 2, 2},
    {"physical", "physical NAME", nullptr, false, physical_command, 1, 1},
    {"property", "property PROP [TAG]", nullptr, false, property_command, 1, 2},
    {"class", "class PROP VALUE", nullptr, false, class_command, 2, 2},
};

int usage() {
    std::cerr << "usage:";
    for (const Command& c : COMMANDS) std::cerr << "\n  html-driver " << c.usage;
    std::cerr << "\nFILE may be - for standard input.\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string_view name = argv[1];
    for (const Command& command : COMMANDS) {
        if (command.name != name) continue;
        if (command.run_with_arguments) return command.run_with_arguments(argc - 1, argv + 1);
        if (command.run_args) {
            int n = argc - 2;
            if (n < command.min_args || n > command.max_args) return usage();
            return command.run_args(std::vector<std::string>(argv + 2, argv + argc));
        }
        if (argc > 3 || (argc == 2 && !command.input_optional)) return usage();
        std::string path = argc == 3 ? argv[2] : "-";
        std::optional<std::string> text = read_input(path);
        if (!text) {
            std::cerr << "html-driver: cannot read " << path << '\n';
            return 1;
        }
        return command.run_file(*text);
    }
    return usage();
}
