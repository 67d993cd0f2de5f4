// olvik-probe capture URL [--width W] [--height H] [--scale S] [--dark]: captures the page at URL and
// prints the capture as JSON: the node tree in summary, the theme's tokens and modes, the fonts with
// the sources their rules give, and every image reference of the nodes.
#include <charconv>
#include <cstdio>
#include <set>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "app/capture/capture.h"
#include "commands.h"
#include "design-core/import/urls.h"

namespace probe {

namespace {

using design_core::ParsedContent;
using design_core::ParsedNode;
using nlohmann::ordered_json;

constexpr int kDeepest = 24;

ordered_json summary(const ParsedNode& node, int depth) {
    ordered_json out;
    out["tag"] = node.tag;
    for (const auto& [name, value] : node.attributes) {
        if (name == "id" || name == "class") out[name] = value;
    }
    if (node.name) out["name"] = *node.name;
    if (auto background = node.style.get("background-image")) out["background-image"] = *background;
    if (const auto* text = std::get_if<ParsedContent::Text>(&node.content.payload)) {
        out["text"] = text->text.size() > 60 ? text->text.substr(0, 60) + "…" : text->text;
    } else if (const auto* image = std::get_if<ParsedContent::Image>(&node.content.payload)) {
        out["src"] = image->src;
    } else if (std::holds_alternative<ParsedContent::Vector>(node.content.payload)) {
        out["vector"] = true;
    } else if (const auto* kids = std::get_if<ParsedContent::Children>(&node.content.payload)) {
        if (depth >= kDeepest) {
            out["children_left_out"] = kids->nodes.size();
        } else if (!kids->nodes.empty()) {
            ordered_json list = ordered_json::array();
            for (const ParsedNode& child : kids->nodes) list.push_back(summary(child, depth + 1));
            out["children"] = std::move(list);
        }
    }
    return out;
}

std::size_t count(const std::vector<ParsedNode>& nodes) {
    std::size_t n = 0;
    for (const ParsedNode& node : nodes) {
        ++n;
        if (const auto* kids = std::get_if<ParsedContent::Children>(&node.content.payload))
            n += count(kids->nodes);
    }
    return n;
}

// Every image source and background url() of the trees, each once, in byte order.
std::set<std::string> references(std::vector<ParsedNode> nodes) {
    std::set<std::string> seen;
    design_core::import::rewrite_urls(nodes, [&](std::string_view url) -> std::optional<std::string> {
        seen.emplace(url);
        return std::nullopt;
    });
    return seen;
}

bool read_float(const std::string& text, float& out) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), out);
    return error == std::errc() && end == text.data() + text.size();
}

}  // namespace

int capture(const Arguments& args) {
    const char* usage = "usage: olvik-probe capture URL [--width W] [--height H] [--scale S] [--dark]\n";
    if (args.empty()) return std::fprintf(stderr, "%s", usage), 2;
    olvik::capture::CaptureOptions options;
    for (std::size_t i = 1; i < args.size(); ++i) {
        float* target = args[i] == "--width"    ? &options.width
                        : args[i] == "--height" ? &options.height
                        : args[i] == "--scale"  ? &options.scale
                                                : nullptr;
        if (args[i] == "--dark") {
            options.dark = true;
        } else if (target == nullptr || i + 1 == args.size() || !read_float(args[i + 1], *target)) {
            return std::fprintf(stderr, "%s", usage), 2;
        } else {
            ++i;
        }
    }
    auto captured = olvik::capture::fetch(args[0], options);
    if (!captured) return std::fprintf(stderr, "olvik-probe: %s\n", captured.error().c_str()), 1;
    const olvik::capture::Capture& c = *captured;

    ordered_json out;
    out["url"] = args[0];
    out["title"] = c.text ? ordered_json(*c.text) : ordered_json(nullptr);
    out["node_count"] = count(c.nodes);
    ordered_json tree = ordered_json::array();
    for (const ParsedNode& node : c.nodes) tree.push_back(summary(node, 0));
    out["nodes"] = std::move(tree);
    ordered_json tokens = ordered_json::object();
    for (const auto& token : c.theme.tokens) tokens[token.name] = token.value;
    ordered_json modes = ordered_json::object();
    for (const auto& mode : c.theme.modes) {
        ordered_json overrides = ordered_json::object();
        for (const auto& token : mode.overrides) overrides[token.name] = token.value;
        modes[mode.name] = std::move(overrides);
    }
    out["theme"] = {{"tokens", std::move(tokens)}, {"modes", std::move(modes)}};
    ordered_json faces = ordered_json::array();
    for (const auto& rule : c.font_faces) {
        ordered_json face = ordered_json::object();
        for (const auto& d : rule) {
            if (d.name == "font-family" || d.name == "src" || d.name == "font-weight" ||
                d.name == "font-style" || d.name == "unicode-range")
                face[d.name] = d.value;
        }
        faces.push_back(std::move(face));
    }
    out["font_faces"] = std::move(faces);
    ordered_json fonts = ordered_json::array();
    for (const auto& font : c.fonts) {
        fonts.push_back({{"family", font.family},
                         {"name", font.name},
                         {"bytes", font.data ? font.data->size() : 0},
                         {"ranges", font.ranges ? ordered_json(*font.ranges) : ordered_json(nullptr)}});
    }
    out["fonts"] = std::move(fonts);
    out["references"] = references(c.nodes);
    std::printf("%s\n", out.dump(2).c_str());
    return 0;
}

}  // namespace probe
