/*
 * Runs HTML text through the import, the paste parser or the stored-design reader and prints what
 * comes out. Import, convert and parse yield ParsedNode trees, which parsed_node_json turns into
 * JSON lines; store, node and react instead rebuild a Document with fixture::read_stored and pass
 * it to the HTML or React writers. Only react writes files, and prints just a file name. Exit
 * status is 2 for bad usage, 1 when input cannot be read, a node index is out of range or output
 * cannot be written, and 0 otherwise.
 */
#include "convert_command.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "design-core/html/parse.h"
#include "design-core/html/standalone.h"
#include "design-core/html/writer.h"
#include "design-core/react/export.h"
#include "stored_document.h"
#include "design-core/import/import.h"
#include "design-core/import/urls.h"

namespace design_core::driver {

namespace {

using nlohmann::ordered_json;

// An array of pairs rather than an object, so the attributes' order is kept and a repeated name
// would not be lost.
ordered_json attrs_json(const Attributes& attrs) {
    ordered_json out = ordered_json::array();
    for (const auto& [name, value] : attrs) out.push_back({name, value});
    return out;
}

}  // namespace

// Calls itself for child nodes, so one call prints a whole subtree. The content object gets
// exactly one key, and that key tells a reader which kind of payload the node holds.
ordered_json parsed_node_json(const ParsedNode& node) {
    ordered_json content;
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            // The branch is chosen at compile time, so each one may use members that only its own
            // alternative has.
            if constexpr (std::is_same_v<C, ParsedContent::Children>) {
                ordered_json children = ordered_json::array();
                for (const ParsedNode& child : c.nodes) children.push_back(parsed_node_json(child));
                content["children"] = std::move(children);
            } else if constexpr (std::is_same_v<C, ParsedContent::Text>) {
                content["text"] = c.text;
            } else if constexpr (std::is_same_v<C, ParsedContent::Image>) {
                content["image"] = c.src;
            } else {
                // Takes whatever alternative the branches above do not name. A new payload type
                // therefore needs its own branch: without one it either fails to compile here or,
                // if it has a markup member, is printed as a vector.
                content["vector"] = c.markup;
            }
        },
        node.content.payload);
    // Spans are written for any kind of content, as an empty array when there are none.
    ordered_json spans = ordered_json::array();
    for (const Span& span : node.spans) {
        spans.push_back({{"tag", span.tag},
                         {"attrs", attrs_json(span.attributes)},
                         {"style", span.style.to_css()},
                         {"start", span.start},
                         {"end", span.end}});
    }
    return {{"tag", node.tag},
            {"name", node.name ? ordered_json(*node.name) : ordered_json(nullptr)},
            {"style", node.style.to_css()},
            {"attrs", attrs_json(node.attributes)},
            {"content", std::move(content)},
            {"spans", std::move(spans)}};
}

namespace {

// A lone "-" means standard input, read to its end; a file of that name has to be given as `./-`.
// On failure the message is already printed, so callers only return 1.
std::optional<std::string> read_text(const std::string& path) {
    if (path == "-") return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << "html-driver: cannot read " << path << '\n';
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// dump escapes newlines inside strings, so a call yields exactly one line of output, which the
// one-line-per-node commands depend on.
void print_line(const ordered_json& json) {
    std::cout << json.dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
}

// What the command line of import or convert asks for. The base is kept apart from the options
// because it is applied to the finished import, not during it.
struct ImportArgs {
    std::string path;
    import::ImportOptions options;
    std::optional<std::filesystem::path> base;
};

// FILE [--page] [--fit-content] [--keep-inline] [--viewport W,H,R] [--dark] [--base DIR]
std::optional<ImportArgs> import_args(int argc, char** argv, bool import_flags) {
    ImportArgs out;
    // A separate flag, since the path is a plain string and an empty argument also counts as one
    // given.
    bool have_path = false;
    // With import_flags false, as convert passes, the options guarded by it match no branch and
    // end in nullopt, and so in the usage message. A second path does the same, because have_path
    // is then already set.
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--page") {
            out.options.page_import = true;
        } else if (arg == "--keep-inline") {
            out.options.keep_authored_inline = true;
        } else if (import_flags && arg == "--fit-content") {
            out.options.fit_content = true;
        } else if (import_flags && arg == "--dark") {
            out.options.media.dark = true;
        } else if (import_flags && arg == "--viewport" && i + 1 < argc) {
            MediaEnv& m = out.options.media;
            // All three numbers are required: `800,600,2` sets width 800, height 600 and
            // resolution 2, while `800,600` converts only two and is refused. The fields must stay
            // float, because %f stores through float pointers.
            if (std::sscanf(argv[++i], "%f,%f,%f", &m.width, &m.height, &m.resolution) != 3) return std::nullopt;
        } else if (import_flags && arg == "--base" && i + 1 < argc) {
            out.base = std::filesystem::path(argv[++i]);
        } else if (!have_path && (arg == "-" || !arg.starts_with("--"))) {
            out.path = std::string(arg);
            have_path = true;
        } else {
            return std::nullopt;
        }
    }
    if (!have_path) return std::nullopt;
    return out;
}

int usage_of(std::string_view usage) {
    std::cerr << "usage: html-driver " << usage << '\n';
    return 2;
}

ordered_json nodes_json(const std::vector<ParsedNode>& nodes) {
    ordered_json out = ordered_json::array();
    for (const ParsedNode& node : nodes) out.push_back(parsed_node_json(node));
    return out;
}

}  // namespace

// Reads the page, imports it, optionally rewrites its URLs, and prints everything in a single JSON
// object. The loader has to be in the options before the import runs.
int run_import_command(int argc, char** argv) {
    constexpr std::string_view USAGE =
        "import FILE [--page] [--fit-content] [--keep-inline] [--viewport W,H,R] [--dark] [--base DIR]";
    auto args = import_args(argc, argv, true);
    if (!args) return usage_of(USAGE);
    std::optional<std::string> html = read_text(args->path);
    if (!html) return 1;
    // Standard input has no folder of its own, so the current directory stands in for it.
    const std::filesystem::path folder =
        args->path == "-" ? std::filesystem::current_path() : std::filesystem::path(args->path).parent_path();
    // A bare file name has an empty parent path, which is replaced by ".": `page.html` loads from
    // ".", `pages/a.html` from "pages".
    args->options.loader = std::make_shared<FileLoader>(folder.empty() ? std::filesystem::path(".") : folder);
    import::Imported imported = import::import(*html, args->options);
    if (args->base) {
        // One mapping is used for both the nodes and the page frame, so that their URLs are
        // rewritten alike.
        const import::UrlMapping map = import::absolutize_urls(*args->base);
        import::rewrite_urls(imported.nodes, map);
        if (imported.page) {
            // rewrite_urls works on a list of nodes, so the page is moved into a list of one and
            // moved back afterwards. The optional still holds a moved-from node in between, which
            // the assignment then overwrites.
            std::vector<ParsedNode> page;
            page.push_back(std::move(*imported.page));
            import::rewrite_urls(page, map);
            imported.page = std::move(page.front());
        }
    }
    // One inner array per font face, holding a [name, value, important] triple for each of its
    // declarations in order.
    ordered_json faces = ordered_json::array();
    for (const auto& face : imported.font_faces) {
        ordered_json declarations = ordered_json::array();
        for (const Declaration& d : face) declarations.push_back({d.name, d.value, d.important});
        faces.push_back(std::move(declarations));
    }
    print_line({{"page", imported.page ? parsed_node_json(*imported.page) : ordered_json(nullptr)},
                {"nodes", nodes_json(imported.nodes)},
                {"theme", imported.theme.to_css()},
                {"font_faces", std::move(faces)},
                {"title", imported.title ? ordered_json(*imported.title) : ordered_json(nullptr)},
                {"is_document", imported.is_document}});
    return 0;
}

// Uses html::parse_html rather than the import, so none of the import options apply. Text that
// yields no nodes prints nothing and still returns 0.
int run_parse_command(int argc, char** argv) {
    if (argc != 2) return usage_of("parse FILE");
    std::optional<std::string> html = read_text(argv[1]);
    if (!html) return 1;
    for (const ParsedNode& node : html::parse_html(*html)) print_line(parsed_node_json(node));
    return 0;
}

int run_store_command(int argc, char** argv) {
    constexpr std::string_view USAGE = "store FILE [--page] [--ids]";
    std::optional<std::string> path;
    bool page_import = false, ids = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--page") {
            page_import = true;
        } else if (arg == "--ids") {
            ids = true;
        } else if (!path && (arg == "-" || !arg.starts_with("--"))) {
            path = std::string(arg);
        } else {
            return usage_of(USAGE);
        }
    }
    if (!path) return usage_of(USAGE);
    std::optional<std::string> html = read_text(*path);
    if (!html) return 1;
    Document doc = fixture::read_stored(*html, page_import);
    // No newline is added, so the output is exactly the text the writer returned.
    std::cout << html::document_to_html(doc, {}, "system-ui, sans-serif", "Design", ids);
    return 0;
}

int run_node_command(int argc, char** argv) {
    constexpr std::string_view USAGE = "node FILE --index K [--standalone|--fragment]";
    std::optional<std::string> path;
    // Optional, so that a missing --index is told apart from index 0.
    std::optional<std::size_t> index;
    // A view into argv, which outlives it. It stays empty when neither form is asked for, and the
    // last one given wins.
    std::string_view mode;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--index" && i + 1 < argc) {
            index = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--standalone" || arg == "--fragment") {
            mode = arg;
        } else if (!path && (arg == "-" || !arg.starts_with("--"))) {
            path = std::string(arg);
        } else {
            return usage_of(USAGE);
        }
    }
    if (!path || !index) return usage_of(USAGE);
    std::optional<std::string> html = read_text(*path);
    if (!html) return 1;
    Document doc = fixture::read_stored(*html);
    const std::vector<NodeId> order = doc.all_pages_in_order();
    // Valid indexes run from 0 to size - 1: with 3 nodes, 2 is the last one accepted and 3 is
    // refused. An empty design refuses them all, which keeps the lookup below in range.
    if (*index >= order.size()) {
        std::cerr << "html-driver: the design has " << order.size() << " nodes\n";
        return 1;
    }
    const NodeId id = order[*index];
    // Shared by the standalone and the default form, so the two differ only in the writer called;
    // the fragment form takes a font and a title instead.
    const html::HtmlFlags flags{true, false, false};
    if (mode == "--standalone") {
        std::cout << html::node_to_html_standalone(doc, id, flags);
    } else if (mode == "--fragment") {
        std::cout << html::fragment_to_html(doc, id, "system-ui, sans-serif", "Design");
    } else {
        std::cout << html::node_to_html(doc, id, flags);
    }
    return 0;
}

namespace {

// Writes `text` to `path` through a temporary file beside it, so that a failed write leaves no half file.
bool write_whole(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::path temporary = path;
    // Appends to the file name itself, so `theme.css` becomes `theme.css.part` in the same folder.
    // That keeps the rename below within one directory.
    temporary += ".part";
    {
        // The inner block closes the stream before the file is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        // Flushing pushes buffered text out so that a late write error shows up here. A failed
        // open is caught as well, because the stream is then already in a failed state.
        if (!out.flush()) {
            // Passing an error code keeps remove from throwing; the function reports the failed
            // write whatever becomes of the cleanup.
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            return false;
        }
    }
    std::error_code error;
    // Replaces an existing file of that name, so a repeated export overwrites the earlier one.
    std::filesystem::rename(temporary, path, error);
    return !error;
}

}  // namespace

// Exports one node as a component and its stylesheet. Path, index and output folder are all
// required; only the font has a default.
int run_react_command(int argc, char** argv) {
    constexpr std::string_view USAGE = "react FILE --index K [--font F] --out DIR";
    std::optional<std::string> path;
    std::optional<std::size_t> index;
    std::optional<std::filesystem::path> out_dir;
    std::string font = "system-ui, sans-serif";
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--index" && i + 1 < argc) {
            index = std::strtoull(argv[++i], nullptr, 10);
        } else if (arg == "--font" && i + 1 < argc) {
            font = argv[++i];
        } else if (arg == "--out" && i + 1 < argc) {
            out_dir = argv[++i];
        } else if (!path && (arg == "-" || !arg.starts_with("--"))) {
            path = std::string(arg);
        } else {
            return usage_of(USAGE);
        }
    }
    if (!path || !index || !out_dir) return usage_of(USAGE);
    std::optional<std::string> html = read_text(*path);
    if (!html) return 1;
    Document doc = fixture::read_stored(*html);
    const std::vector<NodeId> order = doc.all_pages_in_order();
    if (*index >= order.size()) {
        std::cerr << "html-driver: the design has " << order.size() << " nodes\n";
        return 1;
    }
    const react::ReactExport exported = react::layer_to_react(doc, order[*index], font);
    std::error_code error;
    // A folder that already exists is not an error. The test below stops at the first failure, so
    // theme.css is attempted only after the component has been written, and a failure there leaves
    // the component in place.
    std::filesystem::create_directories(*out_dir, error);
    // The component name holds only letters and digits, so it names a file inside DIR.
    if (error || !write_whole(*out_dir / (exported.name + ".tsx"), exported.tsx) ||
        !write_whole(*out_dir / "theme.css", exported.css)) {
        std::cerr << "html-driver: cannot write into " << out_dir->string() << "\n";
        return 1;
    }
    // Only the component's name varies with the node, so it is the one reported; the stylesheet
    // has a fixed name.
    std::cout << exported.name << ".tsx\n";
    return 0;
}

// Runs the same import as the import subcommand but prints only the nodes, leaving out the page
// frame, theme, font faces and title. No loader is set on the options here.
int run_convert_command(int argc, char** argv) {
    constexpr std::string_view USAGE = "convert FILE [--page] [--keep-inline]";
    auto args = import_args(argc, argv, false);
    if (!args) return usage_of(USAGE);
    std::optional<std::string> html = read_text(args->path);
    if (!html) return 1;
    // Looping over the `nodes` data member keeps the whole temporary result alive until the loop
    // ends. An accessor returning a reference would not do so before C++23.
    for (const ParsedNode& node : import::import(*html, args->options).nodes) print_line(parsed_node_json(node));
    return 0;
}

}  // namespace design_core::driver
