// The reading tools of the further set: searching layers with filters that combine with AND, and the
// resolved style and box geometry of layers.

#include <algorithm>
#include <array>

#include "app/mcp_tools/families.h"
#include "app/mcp_tools/rendered_family.h"
#include "design-core/compute/computed.h"
#include "design-core/css/value.h"
#include "design-core/layout/place.h"
#include "design-core/style/theme.h"

namespace olvik::mcp_tools {

using design_core::NodeId;

namespace {

// Finds layers by filters and reports their used styles, boxes and tokens, without changing the
// document. find_nodes gathers candidates, drops those that fail a filter and describes one slice
// of the rest; get_computed_styles builds a full object for each requested layer. Both rest on
// resolved_css, which turns the computed style into CSS text: the first uses it to match `styles`,
// the second to fill in "styles". Computed styles and boxes come from editor.layout and can be
// absent for a layer, so the helpers answer with an empty list or null in that case.
constexpr std::size_t default_limit = 50;
constexpr std::size_t largest_limit = 500;

// Changes only the bytes A to Z, whatever the locale. The bytes of multi-byte UTF-8 characters
// pass through untouched, so "É" and "é" stay different.
std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Both sides are folded, so "Card" is found in "my card list". An empty needle is found in every
// text and so filters nothing out.
bool contains_folded(std::string_view haystack, std::string_view needle) {
    return ascii_lower(haystack).find(ascii_lower(needle)) != std::string::npos;
}

// Two CSS texts name the same value when they agree after trimming, ignoring ASCII case.
bool same_css(std::string_view a, std::string_view b) {
    // Only outer white space and case are evened out; notation still counts. " #FFF " equals
    // "#fff", but "0" does not equal "0px".
    return design_core::ascii_iequals(design_core::trim_ws(a), design_core::trim_ws(b));
}

std::string px(float v) { return design_core::fmt_num(v) + "px"; }

// Percentages are held as fractions, so 0.5 is written "50%". A calc length gives only the marker
// "calc()", without its expression.
std::string length_text(const box_layout::LengthPercentage& length) {
    switch (length.kind) {
        case box_layout::LengthPercentage::Kind::Length: return px(length.value);
        case box_layout::LengthPercentage::Kind::Percent: return design_core::fmt_num(length.value * 100) + "%";
        case box_layout::LengthPercentage::Kind::Calc: return "calc()";
    }
    return "0px";
}

// A multiple is written without a unit, as CSS does: 1.5 gives "1.5", while a pixel height of 24
// gives "24px".
std::string line_height_text(const design_core::TextLineHeight& height) {
    switch (height.kind) {
        case design_core::TextLineHeight::Kind::Normal: return "normal";
        case design_core::TextLineHeight::Kind::Multiple: return design_core::fmt_num(height.value);
        case design_core::TextLineHeight::Kind::Px: return px(height.value);
    }
    return "normal";
}

// The layer's used style as CSS properties and values, in a fixed order; empty without layout.
design_core::Declarations resolved_css(const Editor& editor, NodeId id) {
    design_core::Declarations out;
    const design_core::Computed* computed = editor.layout->computed(id);
    if (!computed) return out;
    const design_core::TextStyle& text = computed->text;
    const design_core::BoxPaint& paint = computed->paint;
    out.emplace_back("display", computed->display.to_css());
    // Two flags make up the value and out_of_flow is tested first, so a box with both set reads
    // "absolute".
    out.emplace_back("position", paint.out_of_flow ? "absolute" : paint.positioned ? "relative" : "static");
    out.emplace_back("font-family", text.font_family ? text.font_family->to_css() : std::string());
    out.emplace_back("font-size", px(text.font_size));
    out.emplace_back("font-weight", std::to_string(text.font_weight));
    out.emplace_back("font-style", text.font_style.to_css());
    out.emplace_back("line-height", line_height_text(text.line_height));
    out.emplace_back("letter-spacing", px(text.letter_spacing));
    out.emplace_back("color", text.color.to_css());
    out.emplace_back("text-align", text.text_align.to_css());
    out.emplace_back("white-space", text.white_space.to_css());
    out.emplace_back("text-transform", text.text_transform.to_css());
    out.emplace_back("background-color", paint.background_color ? paint.background_color->to_css() : "transparent");
    std::string images;
    // The separator goes before each image except the first, giving one comma-separated list as
    // CSS writes it; an empty result becomes "none" below.
    for (const design_core::BgImage& image : paint.background_images) images += (images.empty() ? "" : ", ") + image.to_css();
    out.emplace_back("background-image", images.empty() ? "none" : images);
    out.emplace_back("opacity", design_core::fmt_num(paint.opacity));
    out.emplace_back("box-shadow", paint.box_shadows.empty() ? "none" : design_core::Shadows{paint.box_shadows}.to_css());
    // The order must match the indexes of the border arrays: index 1 gives "border-right-width",
    // "border-right-style" and "border-right-color".
    static constexpr std::array<const char*, 4> sides = {"top", "right", "bottom", "left"};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string side = sides[i];
        out.emplace_back("border-" + side + "-width", px(paint.border_widths[i]));
        out.emplace_back("border-" + side + "-style", paint.border_styles[i].to_css());
        out.emplace_back("border-" + side + "-color", paint.border_colors[i].to_css());
    }
    out.emplace_back("overflow", paint.clips ? "hidden" : "visible");
    out.emplace_back("visibility", paint.visible ? "visible" : "hidden");
    // These properties are listed for flex and grid containers only. For any other layer a
    // `styles` filter on them can match just the declared value.
    if (computed->display == design_core::Display::Flex || computed->display == design_core::Display::InlineFlex ||
        computed->display == design_core::Display::Grid || computed->display == design_core::Display::InlineGrid) {
        out.emplace_back("flex-direction", computed->flex_direction.to_css());
        out.emplace_back("justify-content", computed->justify_content.to_css());
        out.emplace_back("align-items", computed->align_items.to_css());
        // The gap is stored as a size: its height separates rows and its width separates columns.
        out.emplace_back("row-gap", length_text(computed->layout.gap.height));
        out.emplace_back("column-gap", length_text(computed->layout.gap.width));
    }
    return out;
}

// Expects the values in the order top, right, bottom, left, the same order that resolved_css uses
// for borders.
Json sides_object(const std::array<float, 4>& values) {
    return Json{{"top", values[0]}, {"right", values[1]}, {"bottom", values[2]}, {"left", values[3]}};
}

// The laid-out box in canvas coordinates with its padding, border, margin and used corner radii.
Json layout_object(const Editor& editor, NodeId id) {
    // A layer without a box gives JSON null, which get_computed_styles tests for to add its "no
    // layout" note.
    const design_core::LayoutBox* box = editor.layout->get(id);
    if (!box) return nullptr;
    Json out = Json::object();
    out["x"] = box->rect.x;
    out["y"] = box->rect.y;
    out["width"] = box->rect.w;
    out["height"] = box->rect.h;
    out["padding"] = sides_object(box->padding);
    out["border"] = sides_object(box->border);
    out["margin"] = sides_object(box->margin);
    // The radii run clockwise from the top left corner, so index 2 is the bottom right one.
    out["radii"] = Json{{"top_left", box->radii[0]}, {"top_right", box->radii[1]}, {"bottom_right", box->radii[2]},
                        {"bottom_left", box->radii[3]}};
    // The key appears only when the box holds laid-out text; for other layers it is left out, not
    // set to 0.
    if (box->text && box->text->layout) out["text_lines"] = box->text->layout->lines.size();
    return out;
}

// The token-linked properties of the layer: what was written and what it resolves to now.
Json tokens_object(const design_core::Node& node) {
    Json out = Json::object();
    // The values come from the plain declarations, looked up by the linked property's name. A link
    // with no declaration there keeps its entry, with a null "value".
    const design_core::Declarations plain = node.style.plain_declarations();
    for (const auto& [property, authored] : node.style.token_links) {
        Json entry = Json::object();
        entry["reference"] = authored;
        auto resolved = std::find_if(plain.begin(), plain.end(), [&](const auto& d) { return d.first == property; });
        entry["value"] = resolved != plain.end() ? Json(resolved->second) : Json(nullptr);
        out[property] = std::move(entry);
    }
    return out;
}

Json computed_object(Editor& editor, NodeId id) {
    // The id must belong to a layer in the document, because the result of the lookup is
    // dereferenced at once.
    const design_core::Node& node = *editor.document.get(id);
    // Indexed by the numeric value of the node's kind, so the order must follow that enumeration
    // and a new kind needs an entry here. find_nodes has the same table for its `kind` filter; the
    // two must stay alike.
    static constexpr const char* kinds[] = {"frame", "text", "image", "svg"};
    Json out = Json::object();
    out["id"] = id.to_string();
    out["name"] = node.display_name();
    out["tag"] = node.tag;
    out["kind"] = kinds[static_cast<int>(node.kind())];
    const design_core::Computed* computed = editor.layout->computed(id);
    if (computed) {
        Json styles = Json::object();
        for (auto& [property, value] : resolved_css(editor, id)) styles[property] = std::move(value);
        out["styles"] = std::move(styles);
    } else {
        // Null says that there is no computed style at all, which differs from an object that
        // lacks some property.
        out["styles"] = nullptr;
    }
    out["layout"] = layout_object(editor, id);
    out["tokens"] = tokens_object(node);
    if (node.kind() == design_core::NodeKind::Text)
        out["rendered_font_family"] = computed ? Json(rendered_family(editor, computed->text.families())) : Json(nullptr);
    return out;
}

// Looks through the token links of the layer's own style first, then those of its text spans, so a
// token used on a few words still counts. Names are compared whole and exactly, so `token` must
// carry its leading "--", which find_nodes sees to.
bool uses_token(const design_core::Node& node, std::string_view token) {
    auto in = [&](const design_core::Style& style) {
        for (const auto& [property, text] : style.token_links)
            for (const std::string& name : design_core::references(text))
                if (name == token) return true;
        return false;
    };
    if (in(node.style)) return true;
    return std::any_of(node.spans.begin(), node.spans.end(), [&](const design_core::Span& span) { return in(span.style); });
}

// Every `styles` pair matches the layer's declared value or its resolved value.
bool matches_styles(const Editor& editor, const design_core::Node& node, const Json& wanted) {
    const design_core::Declarations declared = node.style.declarations();
    // Filled at most once per layer, and only when some pair isn't met by the declared values,
    // since building it means writing out every property.
    std::optional<design_core::Declarations> resolved;
    for (const auto& [property, value] : wanted.items()) {
        if (!value.is_string()) continue;
        const std::string& text = value.get_ref<const std::string&>();
        auto same = [&](const auto& d) { return design_core::ascii_iequals(d.first, property) && same_css(d.second, text); };
        if (std::any_of(declared.begin(), declared.end(), same)) continue;
        if (!resolved) resolved = resolved_css(editor, node.id);
        // Without a computed style the list is empty and none_of is true, so such a layer can
        // match through its declared values only.
        if (std::none_of(resolved->begin(), resolved->end(), same)) return false;
    }
    return true;
}

}  // namespace

ToolResult find_nodes(Editor& editor, const Json& args) {
    const design_core::Document& doc = editor.document;
    auto scope = arg_id(editor, args, "node_id");
    if (!scope) return design_core::err(std::move(scope).error());
    std::vector<NodeId> candidates;
    // Two levels are unwrapped here: the outer one is the error handled above, the inner one is
    // empty when no `node_id` was given. In that case the search covers the trees under all roots
    // of the current page.
    if (*scope) {
        candidates = doc.descendants(**scope);
    } else {
        for (NodeId root : doc.roots()) {
            const std::vector<NodeId> subtree = doc.descendants(root);
            candidates.insert(candidates.end(), subtree.begin(), subtree.end());
        }
    }
    const std::optional<std::string_view> name = arg_str(args, "name");
    const std::optional<std::string_view> text = arg_str(args, "text");
    const std::optional<std::string_view> kind = arg_str(args, "kind");
    std::optional<std::string> token;
    // A blank token counts as no filter. The prefix is optional in the request: "accent" becomes
    // "--accent", the form uses_token compares with.
    if (auto given = arg_str(args, "token"); given && !design_core::trim_ws(*given).empty()) {
        token = std::string(design_core::trim_ws(*given));
        if (!token->starts_with("--")) token = "--" + *token;
    }
    const Json* styles = nullptr;
    // Anything but a non-empty object leaves the filter off. The pointer refers into `args`, which
    // outlives the search, so nothing is copied.
    if (auto found = args.find("styles"); found != args.end() && found->is_object() && !found->empty()) styles = &*found;
    const std::size_t offset = arg_index(args, "offset").value_or(0);
    // A limit of 0 becomes 1 and 1000 becomes 500. The lower bound matters for paging: with a
    // limit of 0, next_offset would equal the offset just used and a caller would never get
    // further.
    const std::size_t limit = std::clamp<std::size_t>(arg_index(args, "limit").value_or(default_limit), 1, largest_limit);

    static constexpr const char* kinds[] = {"frame", "text", "image", "svg"};
    std::vector<NodeId> found;
    for (NodeId id : candidates) {
        const design_core::Node* node = doc.get(id);
        if (!node) continue;
        // The kind must be spelled exactly as in the table; an unknown one matches no layer and
        // gives an empty result, not an error.
        if (kind && *kind != kinds[static_cast<int>(node->kind())]) continue;
        if (name && !contains_folded(node->display_name(), *name)) continue;
        // A layer whose content has no text value fails this filter, even when the wanted text is
        // empty.
        if (text && !(node->content.text_value() && contains_folded(*node->content.text_value(), *text))) continue;
        if (token && !uses_token(*node, *token)) continue;
        // Tested last because it is the costliest filter and may have to build the layer's whole
        // resolved style.
        if (styles && !matches_styles(editor, *node, *styles)) continue;
        found.push_back(id);
    }

    // Both ends are held within the matches. With 120 found and a limit of 50, offset 50 gives 50
    // to 100 and next_offset 100; offset 100 gives 100 to 120 and a null next_offset. An offset of
    // 300 gives an empty slice and is reported as 120.
    const std::size_t first = std::min(offset, found.size());
    const std::size_t last = std::min(found.size(), first + limit);
    Json nodes = Json::array();
    std::string listing;
    for (std::size_t i = first; i < last; ++i) {
        nodes.push_back(node_summary(editor, found[i]));
        listing += "\n" + summary(editor, found[i]);
    }
    Json data = Json::object();
    // Counts all matches, not just the slice returned, so a caller can tell how much is left.
    data["total"] = found.size();
    data["offset"] = first;
    data["limit"] = limit;
    data["nodes"] = std::move(nodes);
    data["next_offset"] = last < found.size() ? Json(last) : Json(nullptr);
    std::string head = "Found " + std::to_string(found.size()) + " layer(s)";
    // The text counts from 1 while offsets count from 0: the slice from 50 to 100 reads "51–100".
    if (last > first)
        head += "; showing " + std::to_string(first + 1) + "–" + std::to_string(last) + ":";
    else
        head += ".";
    if (last < found.size()) listing += "\nMore with offset " + std::to_string(last) + ".";
    return text_data(head + listing, std::move(data));
}

ToolResult get_computed_styles(Editor& editor, const Json& args) {
    auto ids = arg_ids(editor, args, "node_ids");
    if (!ids) return design_core::err(std::move(ids).error());
    if (ids->empty()) return design_core::err(std::string("node_ids is required"));
    Json list = Json::array();
    std::string text;
    for (NodeId id : *ids) {
        Json entry = computed_object(editor, id);
        text += "\n" + summary(editor, id);
        // The entry has to be read before it is moved into the list below. A missing box is no
        // error: the layer keeps its place in the answer with null for "layout".
        if (entry["layout"].is_null()) text += " — no layout (not on the current page, or not drawn)";
        list.push_back(std::move(entry));
    }
    Json data = Json::object();
    data["nodes"] = std::move(list);
    return text_data("Computed styles of " + std::to_string(ids->size()) + " layer(s):" + text, std::move(data));
}

}  // namespace olvik::mcp_tools
