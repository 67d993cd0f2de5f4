/*
 * Answers read-only questions about an open design: its code as HTML or React, the fonts that can
 * render it, and the canvas's counts and timings. The handlers for code and fonts build a text for
 * reading and, beside it, a JSON object with the same content in parts. A string needed by both is
 * copied into one before it is moved into the other, so the order of those lines matters. Font
 * names are matched as lowercase substrings.
 */
#include "app/mcp_host/export_tools.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "app/mcp_host/transaction.h"
#include "app/mcp_tools/rendered_family.h"
#include "design-core/html/writer.h"
#include "design-core/react/export.h"

namespace olvik::mcp_host {

namespace {

using design_core::NodeId;
using json = ordered_json;

constexpr std::array<std::string_view, 5> kGenericFamilies = {"system-ui", "sans-serif", "serif", "monospace",
                                                              "ui-monospace"};

// A statistic as JSON: the single-precision value widened without rounding; not finite: null.
json widened(float value) {
    // JSON has no NaN or infinity, so those become null. A finite value is kept exactly, so 0.1f
    // is reported as 0.10000000149011612 and not as 0.1.
    if (!std::isfinite(value)) return nullptr;
    return static_cast<double>(value);
}

// An empty part is found at position 0, so an empty query matches every text. The comparison
// respects case, which is why callers pass lowercase on both sides.
bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

}  // namespace

ToolResult export_html(Editor& editor, const json& arguments) {
    auto ids = arg_ids(editor, arguments, "node_ids");
    if (!ids) return design_core::err(ids.error());
    const design_core::Document& doc = editor.document;

    auto format = arg_str(arguments, "format");
    // Only the exact string "react" selects components; an absent format or any other string gives
    // HTML.
    if (!format || *format != "react") {
        auto include_ids = arguments.find("include_ids");
        // Only a JSON true turns the ids on; the number 1 or the string "true" leaves them off.
        const bool with_ids = include_ids != arguments.end() && include_ids->is_boolean() && include_ids->get<bool>();
        std::string html = design_core::html::document_to_html(doc, *ids, editor.default_family, editor.title(), with_ids);
        // The data must take its copy before the next line moves the string into the text.
        json data{{"format", "html"}, {"html", html}};
        return text_data(std::move(html), std::move(data));
    }

    const std::vector<NodeId>& layers = ids->empty() ? doc.roots() : *ids;
    std::string text;
    json files = json::array();
    for (NodeId id : layers) {
        design_core::react::ReactExport component = design_core::react::layer_to_react(doc, id, editor.default_family);
        text.append("// ").append(component.name).append(".tsx\n").append(component.tsx).append("\n");
        files.push_back(json{{"name", component.name + ".tsx"}, {"content", std::move(component.tsx)}});
    }
    std::string css = design_core::react::theme_css(doc, editor.default_family);
    text.append("/* theme.css */\n").append(css);
    files.push_back(json{{"name", "theme.css"}, {"content", std::move(css)}});
    return text_data(std::move(text), json{{"format", "react"}, {"files", std::move(files)}});
}

ToolResult list_fonts(Editor& editor, const json& arguments) {
    const std::string query = unicode_lower(arg_str(arguments, "query").value_or(""));

    json families = json::array();
    std::string names;
    for (const std::string& name : mcp_tools::installed_families(editor)) {
        if (name.starts_with('.') || !contains(unicode_lower(name), query)) continue;
        if (!families.empty()) names.push_back('\n');
        names.append(name);
        families.push_back(name);
    }
    // The count is read while the list still holds its names; the return below moves it into the
    // data.
    std::string text = std::to_string(families.size()) + " families:\n" + names;

    json generics = json::array();
    std::string generic_lines;
    for (std::string_view generic : kGenericFamilies) {
        const std::string list[] = {std::string(generic)};
        std::string renders_as = mcp_tools::rendered_family(editor, list);
        // The query may match the CSS name, the family it renders as, or the word "system". So
        // "sys" lists all five generics, while "mono" lists monospace, ui-monospace and whichever
        // others render as a family with "mono" in its name.
        if (!contains(generic, query) && !contains(unicode_lower(renders_as), query) && !contains("system", query))
            continue;
        generic_lines.append(generic).append(" → ").append(renders_as).append("\n");
        generics.push_back(json{{"css", generic}, {"renders_as", std::move(renders_as)}});
    }
    if (!generics.empty())
        text.append("\n\nGeneric families (use system-ui for the system font, which isn't listed by name):\n")
            .append(generic_lines);
    return text_data(std::move(text),
                              json{{"families", std::move(families)}, {"generic_families", std::move(generics)}});
}

ToolResult get_stats(Editor& editor, const json&) {
    json stats{
        {"layers", editor.document.nodes().size()},
        {"artboards", editor.document.roots().size()},
        {"fps", widened(editor.fps)},
        {"paint_ms", widened(editor.paint_ms)},
        {"paint_ms_max", widened(editor.peak_paint_ms)},
        {"layout_ms", widened(editor.layout_ms)},
        {"zoom", widened(editor.camera.zoom)},
        {"continuous_redraw", editor.continuous_redraw},
    };
    auto written = pretty(stats);
    // If the formatting fails, the answer is an empty text and not an error.
    return text(written ? std::move(written).value() : std::string());
}

}  // namespace olvik::mcp_host
