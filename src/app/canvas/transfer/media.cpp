#include "app/canvas/transfer/media.h"

#include <string>
#include <utility>

#include "app/async/executor.h"
#include "app/async/task.h"
#include "app/canvas/canvas_view.h"
#include "app/canvas/transfer/paste.h"
#include "app/documents/list.h"
#include "app/images/media_file.h"
#include "app/kit/window_root.h"
#include "design-core/html/parse.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "images/svg_size.h"

namespace olvik::canvas {
namespace {

using design_core::NodeId;
using design_core::Point;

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

// The files read in the background; the readable ones inserted, the failures one notice.
async::Task<async::Done> read_and_insert(EditorHandle editor, std::vector<std::string> paths,
                                         std::optional<DropPoint> at, std::shared_ptr<WindowSide> window) {
    // NOTE: awaited as a named local: GCC 12 destroys the captures of an awaited temporary twice.
    auto reading = async::background([paths = std::move(paths)] {
        std::vector<design_core::Result<media::Media, std::string>> results;
        for (const std::string& path : paths) results.push_back(media::read_file(path));
        return results;
    });
    auto read = co_await reading;
    std::vector<media::Media> items;
    std::string failures;
    for (auto& result : read) {
        if (result.ok()) {
            items.push_back(std::move(result.value()));
        } else {
            if (!failures.empty()) failures += '\n';
            failures += result.error();
        }
    }
    {
        Editor::Update update(*editor);
        insert_media(*editor, std::move(items), at);
    }
    if (!failures.empty() && window && window->alive())
        window->notify(NoticeKind::Error, std::move(failures));
    co_return async::Done{};
}

}  // namespace

void insert_media(Editor& editor, std::vector<media::Media> items, std::optional<DropPoint> at) {
    // Nothing to insert.
    if (items.empty()) return;
    Editor::Update update(editor);
    design_core::Document& doc = editor.document;
    // The bytes first, so the first paint finds them.
    for (const media::Media& item : items) {
        if (item.asset) editor.images.sources.insert_or_assign(item.asset->name, item.asset->bytes);
    }
    // Without a point: like a paste, beside off.
    if (!at) {
        std::string html;
        for (const media::Media& item : items) html += item.html;
        file::PageImport page{design_core::html::parse_html(html), {}, {}};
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
    for (const media::Media& item : items) {
        const auto parsed = design_core::html::parse_html(item.html);
        auto ids = design_core::ops::insert_nodes(doc, std::nullopt, design_core::ops::InsertMode::Append,
                                                  parsed, cursor);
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
            cursor.x += step_after(editor, item, id);
        }
    }
    if (inserted.empty()) {
        doc.discard_checkpoint();
        return;
    }
    editor.changed();
    editor.select(inserted);
}

void CanvasView::insert_media_files(std::vector<std::string> paths, std::optional<DropPoint> at) {
    read_and_insert(editor_, std::move(paths), at, documents::window_side(kit::root_of(this))).detach();
}

}  // namespace olvik::canvas
