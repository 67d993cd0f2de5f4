#include "convert_command.h"

#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "converted_page.h"

namespace design_core::driver {

namespace {

using nlohmann::ordered_json;

ordered_json attrs_json(const Attributes& attrs) {
    ordered_json out = ordered_json::array();
    for (const auto& [name, value] : attrs) out.push_back({name, value});
    return out;
}

}  // namespace

ordered_json parsed_node_json(const ParsedNode& node) {
    ordered_json content;
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, ParsedContent::Children>) {
                ordered_json children = ordered_json::array();
                for (const ParsedNode& child : c.nodes) children.push_back(parsed_node_json(child));
                content["children"] = std::move(children);
            } else if constexpr (std::is_same_v<C, ParsedContent::Text>) {
                content["text"] = c.text;
            } else if constexpr (std::is_same_v<C, ParsedContent::Image>) {
                content["image"] = c.src;
            } else {
                content["vector"] = c.markup;
            }
        },
        node.content.payload);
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

int run_convert_command(int argc, char** argv) {
    constexpr std::string_view USAGE = "convert FILE [--page] [--keep-inline]";
    std::optional<std::string> path;
    bool page_import = false, keep_inline = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view arg = argv[i];
        if (arg == "--page") {
            page_import = true;
        } else if (arg == "--keep-inline") {
            keep_inline = true;
        } else if (!path && !arg.starts_with("--")) {
            path = std::string(arg);
        } else {
            std::cerr << "usage: html-driver " << USAGE << '\n';
            return 2;
        }
    }
    if (!path) {
        std::cerr << "usage: html-driver " << USAGE << '\n';
        return 2;
    }
    std::string html;
    if (*path == "-") {
        html.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    } else {
        std::ifstream file(*path, std::ios::binary);
        if (!file) {
            std::cerr << "html-driver: cannot read " << *path << '\n';
            return 1;
        }
        html.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }
    auto converted = fixture::ConvertedPage::of(html, page_import, keep_inline);
    if (!converted) {
        std::cerr << "html-driver: the page has no html element with a body\n";
        return 1;
    }
    for (const ParsedNode& node : converted->nodes) {
        std::cout << parsed_node_json(node).dump(-1, ' ', false, ordered_json::error_handler_t::replace) << '\n';
    }
    return 0;
}

}  // namespace design_core::driver
