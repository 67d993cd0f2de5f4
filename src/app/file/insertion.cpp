#include "app/file/insertion.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "design-core/html/parse.h"
#include "design-core/ops/geometry.h"
#include "images/svg_size.h"

namespace olvik::file {
namespace {

using design_core::NodeId;
using design_core::Point;
using design_core::ops::InsertMode;

// The new top-level layers moved, together, to be centred on `centre`, or to start at the view's top-left
// when they are wider or taller than the view; in whole pixels.
void centre_roots(Editor& editor, const std::vector<NodeId>& roots, design_core::Point centre) {
    if (!editor.layout || roots.empty()) return;
    // The new layers laid out, by the road a frame takes: in a large design still being laid out in slices,
    // the layers that wait stay waiting (the new ones are where they were put, so they count as in view;
    // they always need a layout, so no slice of the others is taken and the budget is not read).
    design_core::Point low = editor.document.root_position(roots.front()), high = low;
    for (NodeId id : roots) {
        const design_core::Point at = editor.document.root_position(id);
        low = {std::min(low.x, at.x), std::min(low.y, at.y)};
        high = {std::max(high.x, at.x), std::max(high.y, at.y)};
    }
    editor.ensure_layout_for_view(design_core::Rect{low.x, low.y, high.x - low.x, high.y - low.y}, 0);
    const std::optional<design_core::Rect> bounds = editor.content_bounds(roots);
    if (!bounds) return;
    const Camera& camera = editor.camera;
    const float view_w = editor.viewport.width / camera.zoom, view_h = editor.viewport.height / camera.zoom;
    const bool larger = bounds->w > view_w || bounds->h > view_h;
    const design_core::Point to =
        larger ? design_core::Point{-camera.pan_x / camera.zoom, -camera.pan_y / camera.zoom}
               : design_core::Point{centre.x - bounds->w / 2, centre.y - bounds->h / 2};
    const float dx = std::round(to.x - bounds->x), dy = std::round(to.y - bounds->y);
    if (dx == 0 && dy == 0) return;
    for (NodeId id : roots) {
        const design_core::Point at = editor.document.root_position(id);
        editor.document.set_root_position(id, design_core::Point{at.x + dx, at.y + dy});
    }
}

// The padding corner of the box that absolute insets inside `frame` start from; (0, 0) when unlaid.
Point inset_origin(const Editor& editor, NodeId frame) {
    if (!editor.layout) return {};
    const NodeId block = design_core::ops::containing_block(editor.document, editor.layout->results(), frame);
    const design_core::LayoutBox* box = editor.layout->get(block);
    return box ? Point{box->rect.x + box->border[3], box->rect.y + box->border[0]} : Point{};
}

// The drawing gives its own size: a width, a height or a viewBox.
bool declares_size(const design_core::Node& node) {
    for (const auto& [name, value] : node.attributes)
        if (name == "width" || name == "height" || name == "viewBox") return true;
    return false;
}

// How far the next item starts after this one: its pixel width, else the drawing's own width, else 140.
// NOTE: the natural size of a drawing that declares none is the page default of 300 × 150; the cursor
// steps by 140 for it instead.
float step_after(const Editor& editor, const media::Media& item, NodeId id) {
    if (item.size) return float(item.size->width) + 40;
    const design_core::Node* node = editor.document.get(id);
    if (node && declares_size(*node)) {
        if (auto natural = images::svg_natural_size(editor.document, id)) return natural->width + 40;
    }
    return 140;
}

}  // namespace

PasteTarget paste_target(const Editor& editor, bool beside) {
    // The canvas point under the middle of the viewport.
    const Camera& camera = editor.camera;
    const design_core::Point centre{(editor.viewport.width * 0.5f - camera.pan_x) / camera.zoom,
                                    (editor.viewport.height * 0.5f - camera.pan_y) / camera.zoom};
    // Nothing selected.
    if (editor.selection.empty()) return PasteTarget{std::nullopt, InsertMode::Append, centre, true};
    // Into the first selected frame, after it, or right of everything.
    const NodeId first = editor.selection.front();
    const design_core::Node* node = editor.document.get(first);
    if (node && design_core::ops::is_container(*node) && !beside) {
        const auto* children = node->content.child_ids();
        if (!node->parent || (children && !children->empty()))
            return PasteTarget{first, InsertMode::Append, centre};
    }
    if (node && node->parent) return PasteTarget{first, InsertMode::After, centre};
    return PasteTarget{
        std::nullopt, InsertMode::Append,
        design_core::ops::next_free_position(editor.document.roots(), editor.layout->results())};
}

void insert_pasted(Editor& editor, design_core::ops::OpResult<PageImport> pasted,
                   const PasteTarget& target, const std::shared_ptr<WindowSide>& window) {
    if (!pasted.ok()) {
        if (window && window->alive()) window->notify(NoticeKind::Error, pasted.error().message);
        return;
    }
    PageImport page = std::move(pasted.value());
    Editor::Update update(editor);
    // The fonts stay even when the insertion fails.
    editor.add_web_fonts(std::move(page.fonts));
    // One step; a failure leaves the design as it was.
    editor.document.checkpoint();
    auto ids = design_core::ops::insert_themed(editor.document, target.anchor, target.mode, page.nodes,
                                               page.theme, target.position);
    if (!ids.ok()) {
        editor.document.revert_checkpoint();
        return;
    }
    if (target.centred && !target.anchor) centre_roots(editor, ids.value(), target.position);
    editor.changed();
    editor.select(ids.value());
    // What the filter kept out of the design, said once for the whole paste.
    if (!page.left_out.empty() && window && window->alive()) {
        std::string said;
        for (const std::string& sentence : page.left_out) said += (said.empty() ? "" : " ") + sentence;
        window->notify(NoticeKind::Warning, std::move(said));
    }
}

ParsedMedia parse_media(media::Media item) {
    std::vector<design_core::ParsedNode> nodes = design_core::html::parse_html(item.html);
    return ParsedMedia{std::move(item), std::move(nodes)};
}

void insert_media(Editor& editor, std::vector<media::Media> items, std::optional<DropPoint> at) {
    std::vector<ParsedMedia> parsed;
    parsed.reserve(items.size());
    for (media::Media& item : items) parsed.push_back(parse_media(std::move(item)));
    insert_parsed_media(editor, std::move(parsed), at);
}

void insert_parsed_media(Editor& editor, std::vector<ParsedMedia> items, std::optional<DropPoint> at) {
    // Nothing to insert.
    if (items.empty()) return;
    Editor::Update update(editor);
    design_core::Document& doc = editor.document;
    // The bytes first, so the first paint finds them.
    for (const ParsedMedia& parsed : items) {
        if (parsed.item.asset) editor.images.sources.insert_or_assign(parsed.item.asset->name, parsed.item.asset->bytes);
    }
    // Without a point: like a paste, beside off.
    if (!at) {
        PageImport page;
        for (ParsedMedia& parsed : items)
            page.nodes.insert(page.nodes.end(), std::make_move_iterator(parsed.nodes.begin()),
                              std::make_move_iterator(parsed.nodes.end()));
        insert_pasted(editor, std::move(page), paste_target(editor, false), nullptr);
        return;
    }
    // At the point: one step, left to right, into the frame when it is on this page.
    doc.checkpoint();
    std::optional<NodeId> frame = at->frame;
    if (frame && (!doc.get(*frame) || doc.page_of(*frame) != doc.current_page())) frame.reset();
    const Point origin = frame ? inset_origin(editor, *frame) : Point{};
    Point cursor = at->point;
    std::vector<NodeId> inserted;
    for (const ParsedMedia& parsed : items) {
        auto ids = design_core::ops::insert_nodes(doc, std::nullopt, design_core::ops::InsertMode::Append,
                                                  parsed.nodes, cursor);
        if (!ids.ok()) continue;
        for (NodeId id : ids.value()) {
            doc.detach(id);
            if (frame && doc.attach(id, *frame, std::nullopt, cursor)) {
                design_core::Style& style = doc.node_mut(id)->style;
                design_core::ops::put_absolute(style);
                design_core::ops::put_px(style, design_core::Longhand::Left,
                                         design_core::ops::round2(cursor.x - origin.x));
                design_core::ops::put_px(style, design_core::Longhand::Top,
                                         design_core::ops::round2(cursor.y - origin.y));
            } else {
                doc.attach(id, std::nullopt, std::nullopt, cursor);
            }
            inserted.push_back(id);
            cursor.x += step_after(editor, parsed.item, id);
        }
    }
    if (inserted.empty()) {
        doc.discard_checkpoint();
        return;
    }
    editor.changed();
    editor.select(inserted);
}

}  // namespace olvik::file
