// Keeping the layout current and fed: the stores brought in line with the document's assets, the layout
// pass with the process's text system and the image store's natural sizes, the document's web fonts,
// the reset of every per-document cache, and the images an export needs.

#include <algorithm>
#include <chrono>
#include <optional>
#include <string_view>

#include "app/editor/editor.h"
#include "app/net/webfonts.h"
#include "design-core/css/length.h"
#include "images/svg_size.h"

namespace olvik {

using design_core::NodeId;

namespace {

// The natural sizes of replaced content for one layout pass.
class Replaced final : public design_core::ReplacedSizes {
  public:
    explicit Replaced(const images::ImageStore& store) : store_(store) {}

    std::optional<design_core::NaturalSize> natural_size(const design_core::Document& document, NodeId id) override {
        const design_core::Node* node = document.get(id);
        if (!node) return std::nullopt;
        if (const std::string* src = node->content.image_src()) {
            auto entry = store_.rasters.find(*src);
            if (entry == store_.rasters.end() || !entry->second.size) return std::nullopt;
            return design_core::NaturalSize{entry->second.size->width, entry->second.size->height};
        }
        if (node->kind() == design_core::NodeKind::Svg) {
            auto size = images::svg_natural_size(document, id);
            if (!size) return std::nullopt;
            return design_core::NaturalSize{size->width, size->height};
        }
        return std::nullopt;
    }

  private:
    const images::ImageStore& store_;
};

// Designs of up to this many layers are laid out whole in the frame that needs them.
constexpr std::size_t whole_layout_layers = 5000;

// A declared length in pixels, none for anything else.
std::optional<float> pixels(const design_core::Dim* dim) {
    if (dim == nullptr || !dim->is(design_core::Dim::Kind::Px)) return std::nullopt;
    return dim->number();
}

// Whether the canvas root `root` may meet `view` before it is laid out: it covers its position and its
// width and height where they are lengths in pixels, and reaches without end right or down where they are
// not. NOTE: what spills out of its box (overflow, shadows) shows with the slice that lays it out.
bool may_meet(const design_core::Document& document, NodeId root, design_core::Rect view) {
    const design_core::Node* node = document.get(root);
    if (!node) return false;
    const design_core::Point at = document.root_position(root);
    const std::optional<float> w = pixels(node->style.width()), h = pixels(node->style.height());
    return at.x <= view.x + view.w && at.y <= view.y + view.h && (!w || at.x + *w >= view.x) &&
           (!h || at.y + *h >= view.y);
}

}  // namespace

void Editor::prune_stores() {
    assets_seen = document.assets_revision();
    images.prune(document);
    effects.prune(document);
    request_images();
}

void Editor::run_layout(const std::function<void(design_core::TextShaper&, design_core::ReplacedSizes&)>& lay_out) {
    Update update(*this);
    // The stores follow the assets only when they moved.
    if (document.assets_revision() != assets_seen) prune_stores();
    // Text shaped by the toolkit's text system, pictures sized by the store.
    ToolkitShaper shaper(process_text_system(), shapes, fonts);
    Replaced replaced(images);
    const std::uint64_t passes = layout->generation();
    const auto t0 = std::chrono::steady_clock::now();
    lay_out(shaper, replaced);
    // Only a layout that ran tells its time and emits its event.
    if (layout->generation() == passes) return;
    const auto elapsed = std::chrono::steady_clock::now() - t0;
    layout_ms = elapsed.count() < 0 ? 0.0f
                                    : static_cast<float>(std::chrono::duration<double>(elapsed).count()) * 1000.0f;
    emit_event(EditorEvent::LayoutChanged);
}

void Editor::ensure_layout() {
    // The whole layout up to date.
    run_layout([&](design_core::TextShaper& shaper, design_core::ReplacedSizes& replaced) {
        layout->update(document, shaper, replaced);
    });
}

bool Editor::ensure_layout_for_view(design_core::Rect view, float budget_ms) {
    // A design laid out before keeps its layout current change by change; a small one, or one whose
    // camera waits to fit the whole content, is laid out whole.
    if ((!layout->waiting() && layout->has_boxes()) || pending_fit || document.nodes().size() <= whole_layout_layers) {
        ensure_layout();
        return false;
    }
    bool waiting = false;
    run_layout([&](design_core::TextShaper& shaper, design_core::ReplacedSizes& replaced) {
        const std::uint64_t passes = layout->generation();
        const auto t0 = std::chrono::steady_clock::now();
        // The roots in view first, however long they take: they are what the frame shows.
        waiting = layout->update_roots(document, shaper, replaced,
                                       [&](NodeId root) { return may_meet(document, root, view); });
        // A frame with none of those takes a slice of the others, in page order, sized from the last slice.
        if (waiting && layout->generation() == passes) {
            std::size_t taken = 0;
            const std::size_t slice = layout_slice_roots;
            waiting = layout->update_roots(document, shaper, replaced, [&](NodeId) { return taken++ < slice; });
            const double spent =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
            const double fitting = spent > 0 ? double(slice) * double(budget_ms) / spent : double(slice) * 2;
            layout_slice_roots = std::clamp<std::size_t>(std::size_t(fitting), 1, slice * 2);
        }
    });
    return waiting;
}

void Editor::add_web_fonts(std::vector<WebFont> fonts_in) {
    Update update(*this);
    // A font already here under the same family with data of the same length is the same font.
    std::erase_if(fonts_in, [&](const WebFont& font) {
        return std::any_of(web_fonts.begin(), web_fonts.end(), [&](const WebFont& have) {
            return have.family == font.family && have.data->size() == font.data->size();
        });
    });
    if (fonts_in.empty()) return;
    // The new fonts go to the text system, once per file; the installed names are read again.
    if (webfonts::register_fonts(fonts_in, process_text_system())) forget_process_font_names();
    fonts.set_installed(process_font_names());
    // The editor keeps them, and its font store knows them.
    web_fonts.insert(web_fonts.end(), std::make_move_iterator(fonts_in.begin()), std::make_move_iterator(fonts_in.end()));
    for (const WebFont& font : web_fonts) fonts.add_web_font(font);
    // Text shaped with the old fonts goes, and every root is laid out again.
    shapes = ShapeCache{};
    layout->invalidate();
    notify();
}

void Editor::reset_caches() {
    Update update(*this);
    // Jobs of the old document end; a result that still arrives is of an older generation.
    ++image_generation;
    image_tasks.clear();
    image_queue.clear();
    queued_images.clear();
    wanted_images.clear();
    images_walked_at.reset();
    images_walked_roots.clear();
    images_in_flight = 0;
    // 3 to 5. No shaped text, document fonts or web fonts stay.
    shapes = ShapeCache{};
    fonts.reset_document();
    web_fonts.clear();
    // The held pictures go, with their sources and shader fills.
    images.retire_all();
    images.sources.clear();
    images.shaders.reset();
    // The effect images and their requests go.
    effects.retire_all();
    effects.pending.clear();
    // The stores follow the assets at the next layout.
    assets_seen = UINT64_MAX;
    save_sources = {};
    ++reset_count;
}

std::pair<std::shared_ptr<int>, std::shared_ptr<int>> Editor::load_export_images() {
    Update update(*this);
    std::pair<std::shared_ptr<int>, std::shared_ptr<int>> holds{images.export_hold, images.shaders.hold()};
    if (document.assets_revision() != assets_seen) prune_stores();
    request_images();
    return holds;
}

}  // namespace olvik
