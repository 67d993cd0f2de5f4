/*
 * Answers an agent's questions about a design as text and JSON, leaving the editor as it is. Layer
 * ids come in through arg_id, and a bad one ends the call before anything is gathered. The
 * document supplies structure, names and styles, while the editor's layout supplies the boxes, so
 * geometry is only as fresh as the last layout. Numbers pass through small rounding helpers, which
 * keep values that JSON cannot hold out of the answers.
 */
#include "app/mcp_host/reading_tools.h"

#include <cmath>
#include <string_view>

#include "app/disk/paths.h"
#include "app/documents/list.h"
#include "app/mcp_host/transaction.h"
#include "design-core/html/writer.h"
#include "design-core/import/options.h"

namespace olvik::mcp_host {

namespace {

using design_core::NodeId;

// Outlines deeper than this are cut; without a usable depth the outline shows six levels.
constexpr std::size_t max_depth = 100;
constexpr std::size_t default_depth = 6;

const char* kind_key(design_core::NodeKind kind) {
    switch (kind) {
        case design_core::NodeKind::Frame: return "frame";
        case design_core::NodeKind::Text: return "text";
        case design_core::NodeKind::Image: return "image";
        case design_core::NodeKind::Svg: return "svg";
    }
    // Reached only by a value outside the four enumerators, which is then reported as a frame.
    return "frame";
}

// A layout value rounded to a tenth: whole values as integers (120, not 120.0), not finite as null.
ordered_json tenth(float value) {
    // 119.96 rounds to 120.0 and is written as 120, while 12.34 becomes 12.3.
    const double rounded = round_tenth(double(value));
    // JSON has no way to write NaN or infinity.
    if (!std::isfinite(rounded)) return nullptr;
    // The bound of 9.0e15 lies just below 2^53, so the cast to a 64-bit integer can neither
    // overflow nor lose digits. Larger whole values stay floating point.
    if (std::trunc(rounded) == rounded && std::fabs(rounded) < 9.0e15) return static_cast<std::int64_t>(rounded);
    return rounded;
}

ordered_json box_object(float x, float y, float width, float height) {
    return ordered_json{{"x", tenth(x)}, {"y", tenth(y)}, {"width", tenth(width)}, {"height", tenth(height)}};
}

// `depth` when it is a whole number of at least 0 (0 as 1, capped at 100), else 6.
std::size_t outline_depth(const ordered_json& arguments) {
    if (!arguments.is_object()) return default_depth;
    const auto found = arguments.find("depth");
    if (found == arguments.end()) return default_depth;
    std::uint64_t depth = 0;
    // Unsigned numbers are tested first because is_number_integer is true for them as well, and
    // reading a huge one as signed would turn it negative.
    if (found->is_number_unsigned()) {
        depth = found->get<std::uint64_t>();
    } else if (found->is_number_integer()) {
        const std::int64_t value = found->get<std::int64_t>();
        // A negative depth counts as unusable and gives six levels, not the minimum of one.
        if (value < 0) return default_depth;
        depth = std::uint64_t(value);
    } else {
        // Fractions, strings and null end here, and so does 2.0, which the JSON library holds as a
        // float.
        return default_depth;
    }
    // Keeps the result between 1 and 100: 0 becomes 1 and 250 becomes 100.
    return std::clamp<std::uint64_t>(depth, 1, max_depth);
}

std::string zoom_percent(float zoom) {
    // A zoom of 0.333 is shown as 33 percent; the structured answer keeps the unrounded factor.
    const double percent = std::round(double(zoom) * 100);
    if (!std::isfinite(percent)) return "0";
    return fmt_num(float(percent));
}

}  // namespace

std::vector<ListedDocument> listed_documents(const Editor& editor) {
    std::vector<ListedDocument> listed;
    // Entries that hold no editor are skipped. The calling design is recognised by the address of
    // its editor, so two designs with the same title are still told apart.
    for (const documents::OpenDoc& doc : documents::Documents::all())
        if (doc.editor) listed.push_back({doc.id, doc.editor->title(), doc.editor.get() == &editor});
    return listed;
}

// Builds the overview twice from the same state, first as lines of text and then as an object. The
// list of open documents appears only in the text.
ToolResult get_document(const Editor& editor, const std::vector<ListedDocument>& open) {
    const design_core::Document& doc = editor.document;
    std::string text;
    // With two documents or more open, the list of them.
    if (open.size() >= 2) {
        text += "Open documents (pass `document` to work in another):\n";
        for (const ListedDocument& listed : open)
            text += "  d" + std::to_string(listed.id) + " " + listed.title + (listed.this_one ? " \u2190 this one" : "") +
                    "\n";
    }
    // The title, the counts and the zoom.
    const std::string title = editor.title();
    text += title + " \u2014 " + std::to_string(doc.roots().size()) + " artboard(s), " +
            std::to_string(doc.nodes().size()) + " layers. Zoom " + zoom_percent(editor.camera.zoom) + "%.\n";
    // With two pages or more, the current page among them.
    const auto& pages = doc.pages();
    if (pages.size() >= 2) {
        std::string names;
        // The separator carries the opening quote, so pages Home and About come out as "Home",
        // "About".
        for (std::size_t i = 0; i < pages.size(); ++i) names += (i > 0 ? ", \"" : "\"") + pages[i].name + "\"";
        // current_page counts from zero and the sentence from one: index 0 of three pages reads "1
        // of 3".
        text += "Page \"" + pages[doc.current_page()].name + "\" (" + std::to_string(doc.current_page() + 1) + " of " +
                std::to_string(pages.size()) + ": " + names +
                "). Tools act on this page; show_page switches it for everyone.\n";
    }
    // The selection.
    if (editor.selection.empty()) {
        text += "Selection: none\n";
    } else {
        text += "Selection:\n";
        for (NodeId id : editor.selection) text += "  " + summary(editor, id) + "\n";
    }
    // The artboards with their canvas positions.
    text += "Artboards (canvas position):\n";
    for (NodeId root : doc.roots()) {
        const auto position = doc.positions().find(root);
        // An artboard without a stored position is listed at the canvas origin.
        const design_core::Point at = position != doc.positions().end() ? position->second : design_core::Point{0, 0};
        text += "  " + summary(editor, root) + " at (" + fmt_num(float(round_tenth(at.x))) + ", " +
                fmt_num(float(round_tenth(at.y))) + ")\n";
    }
    // The font new artboards get.
    text += "Default font for new artboards: " + editor.default_family + "\n";

    // The same as data.
    ordered_json selection = ordered_json::array();
    for (NodeId id : editor.selection) selection.push_back(id.to_string());
    ordered_json page_names = ordered_json::array();
    for (const design_core::Page& page : pages) page_names.push_back(page.name);
    ordered_json artboards = ordered_json::array();
    // The summary is built only for roots the document really holds, so a root id without a layer
    // gets no entry here.
    for (NodeId root : doc.roots())
        if (doc.contains(root)) artboards.push_back(node_summary(editor, root));
    const float zoom = editor.camera.zoom;
    // Here "page" is the zero-based index into "pages", unlike the number in the text. The
    // document counts as dirty as soon as its version differs from the saved revision, in either
    // direction.
    ordered_json data{
        {"title", title},
        {"path", editor.path ? ordered_json(file::display(editor.path->native())) : ordered_json(nullptr)},
        {"dirty", doc.version() != editor.saved_revision},
        {"layer_count", doc.nodes().size()},
        {"zoom", std::isfinite(zoom) ? ordered_json(double(zoom)) : ordered_json(nullptr)},
        {"selection", std::move(selection)},
        {"default_font", editor.default_family},
        {"page", doc.current_page()},
        {"pages", std::move(page_names)},
        {"artboards", std::move(artboards)},
    };
    return text_data(std::move(text), std::move(data));
}

// Walks each top layer twice to the same depth, once for the indented text and once for nested
// data, so both forms are cut at the same level.
ToolResult get_tree(const Editor& editor, const ordered_json& arguments) {
    const std::size_t depth = outline_depth(arguments);
    // The result has two layers: an error when the argument is bad, and an empty optional when no
    // layer was named.
    auto id = arg_id(editor, arguments, "node_id");
    if (!id) return design_core::err(std::move(id).error());

    // Without a named layer the outline covers every root of the document, in the document's
    // order.
    const std::vector<NodeId> tops = *id ? std::vector<NodeId>{**id} : editor.document.roots();
    std::string text;
    ordered_json nodes = ordered_json::array();
    for (NodeId top : tops) {
        tree(editor, top, 0, depth, text);
        nodes.push_back(tree_data(editor, top, depth));
    }
    if (text.empty()) text = "The canvas is empty. Use create_artboard, then write_html.";
    return text_data(std::move(text), ordered_json{{"nodes", std::move(nodes)}});
}

ToolResult get_selection(const Editor& editor) {
    ordered_json nodes = ordered_json::array();
    // The nodes array is present even when empty, so a caller can read it without checking for the
    // key.
    if (editor.selection.empty()) return text_data("Nothing is selected.", ordered_json{{"nodes", std::move(nodes)}});
    std::string text;
    for (std::size_t i = 0; i < editor.selection.size(); ++i) {
        const NodeId id = editor.selection[i];
        if (i > 0) text += '\n';
        text += summary(editor, id);
        // The selection is pruned to existing layers of the page after every change; a stale entry is
        // still listed by its id.
        nodes.push_back(editor.document.contains(id) ? node_summary(editor, id)
                                                     : tree_data(editor, id, 1));
    }
    return text_data(std::move(text), ordered_json{{"nodes", std::move(nodes)}});
}

// Unlike the outline tools this one insists on a node_id, and it describes that single layer in
// full, with its children given only as ids.
ToolResult get_node(const Editor& editor, const ordered_json& arguments) {
    auto read = arg_id(editor, arguments, "node_id");
    if (!read) return design_core::err(std::move(read).error());
    if (!*read) return design_core::err(std::string("node_id is required"));
    const NodeId id = **read;
    const design_core::Document& doc = editor.document;
    const design_core::Node* node = doc.get(id);
    if (node == nullptr) return design_core::err(std::string("missing"));

    const NodeId root = doc.root_of(id);
    const design_core::LayoutBox* box = editor.layout->get(id);
    // The artboard's corner is subtracted from the layer's canvas box: a layer at x 420 in an
    // artboard at x 400 gets 20. The artboard itself gets 0, 0. If the root has no box, the origin
    // stays at zero and both boxes come out equal.
    float origin_x = 0, origin_y = 0;
    if (const design_core::LayoutBox* root_box = editor.layout->get(root)) {
        origin_x = root_box->rect.x;
        origin_y = root_box->rect.y;
    }

    ordered_json children = ordered_json::array();
    // child_ids is null for content that cannot have children; the array then stays empty.
    if (const std::vector<NodeId>* ids = node->content.child_ids())
        for (NodeId child : *ids) children.push_back(child.to_string());
    ordered_json style = ordered_json::object();
    // Keys follow the order of the declarations; should a property occur twice, the later value
    // replaces the earlier one.
    for (const auto& [property, value] : node->style.declarations()) style[property] = value;
    // Attributes are written as [name, value] pairs instead of an object, which keeps their order
    // and any repeated name.
    ordered_json attributes = ordered_json::array();
    // A select's options are its content (get_html writes them), not an attribute of the layer.
    const bool select_options = node->tag == "select" && node->content.text_value();
    for (const auto& [name, value] : node->attributes) {
        if (select_options && name == design_core::import::OPTIONS_ATTRIBUTE) continue;
        attributes.push_back(ordered_json::array({name, value}));
    }

    ordered_json data{
        {"id", id.to_string()},
        {"revision", doc.version()},
        {"node_revision", node->version},
        {"tag", node->tag.empty() ? std::string("#text") : node->tag},
        {"name", node->display_name()},
        {"kind", kind_key(node->kind())},
        {"parent", node->parent ? ordered_json(node->parent->to_string()) : ordered_json(nullptr)},
        {"artboard", root.to_string()},
        {"children", std::move(children)},
        {"style", std::move(style)},
        {"attributes", std::move(attributes)},
        {"hidden", node->hidden},
        {"locked", node->locked},
    };
    // The text, the boxes and the line count are added only when the layer has them, so a missing
    // key means there is none.
    if (const std::string* text = node->content.text_value()) data["text"] = *text;
    if (box != nullptr) {
        const design_core::Rect& r = box->rect;
        data["box_in_artboard"] = box_object(r.x - origin_x, r.y - origin_y, r.w, r.h);
        data["box_on_canvas"] = box_object(r.x, r.y, r.w, r.h);
        if (box->text && box->text->layout) data["text_lines"] = box->text->layout->lines.size();
    }
    // The indented JSON is itself the answer's text here. Writing it can fail, and that failure is
    // passed on as the tool's error.
    auto written = pretty(data);
    if (!written) return design_core::err(std::move(written).error());
    return text(std::move(written).value());
}

ToolResult get_html(const Editor& editor, const ordered_json& arguments) {
    bool include_ids = true;
    // Only a real boolean counts: the string "false" leaves the ids in.
    if (arguments.is_object())
        if (const auto found = arguments.find("include_ids"); found != arguments.end() && found->is_boolean())
            include_ids = found->get<bool>();
    auto id = arg_id(editor, arguments, "node_id");
    if (!id) return design_core::err(std::move(id).error());

    // Hidden layers are written too, so the HTML covers layers that are not visible on the canvas.
    const design_core::html::HtmlFlags flags{.pretty = true, .ids = include_ids, .skip_hidden = false};
    std::string html;
    const std::vector<NodeId> tops = *id ? std::vector<NodeId>{**id} : editor.document.roots();
    // Each root is appended to the same string, one after another.
    for (NodeId top : tops) design_core::html::write_node(editor.document, top, flags, 0, nullptr, {}, html);
    // The object must copy the string before the next line moves it away; swapped, the data would
    // hold a moved-from string.
    ordered_json data{{"html", html}};
    return text_data(std::move(html), std::move(data));
}

}  // namespace olvik::mcp_host
