#include "design-core/layout/calc_view.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "box-layout/resolve.h"
#include "design-core/css/math.h"
#include "design-core/layout/table.h"
#include "design-core/text/leaf.h"

namespace design_core {

using box_layout::AvailableSpace;
using box_layout::LayoutInput;
using box_layout::LayoutOutput;
using PlatformNode = box_layout::NodeId;

namespace {

// The larger of two values, the other where one is not a number.
float max_or_other(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}
float min_or_other(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::min(a, b);
}

TextLeaf* text_leaf_of(box_layout::Tree& tree, PlatformNode node) {
    Leaf* leaf = leaf_of(tree, node);
    return leaf ? leaf->text_leaf() : nullptr;
}

WidthKey width_key(AvailableSpace::Kind kind, float width) {
    switch (kind) {
        case AvailableSpace::Kind::MaxContent:
            return std::nullopt;
        case AvailableSpace::Kind::MinContent:
            return 0.0f;
        case AvailableSpace::Kind::Definite:
            break;
    }
    return std::isnan(width) ? 0.0f : std::max(width, 0.0f);
}

void keep_placed_sizes_first(TextLeaf& leaf, WidthKey key) {
    const auto found = std::find_if(leaf.measured.begin(), leaf.measured.end(),
                                    [&](const auto& e) { return same_key(e.first, key); });
    if (found != leaf.measured.end()) std::rotate(leaf.measured.begin(), found, found + 1);
}

}  // namespace

float resolve_calc(const CalcMap& calcs, box_layout::CalcHandle handle, float basis) {
    if (calcs.empty()) return 0;
    const auto it = calcs.find(handle);
    if (it == calcs.end()) return 0;
    const LayoutCalc& calc = *it->second;
    if (!calc.op) {
        float sum = -0.0f;
        for (const CalcTerm& t : calc.terms) sum += t.value(basis);
        return sum;
    }
    std::vector<float> args;
    args.reserve(calc.terms.size());
    for (const CalcTerm& t : calc.terms) args.push_back(t.value(basis));
    return apply_math_op(*calc.op, args);
}

float CalcView::resolve_calc(box_layout::CalcHandle handle, float basis) {
    return design_core::resolve_calc(calcs_, handle, basis);
}

// A hidden subtree's texts forget the sizes of their objects, as texts that were never measured: they are
// placed at a width of 0, which a min-content measurement made before they were hidden also has.
void CalcView::forget_object_sizes(PlatformNode node) {
    std::vector<PlatformNode> stack{node};
    while (!stack.empty()) {
        const PlatformNode at = stack.back();
        stack.pop_back();
        if (TextLeaf* leaf = text_leaf_of(tree(), at); leaf && !leaf->objects.empty() && !leaf->measured.empty()) {
            leaf->measured.clear();
            leaf->line_layouts.clear();
        }
        for (PlatformNode child : tree().children(at)) stack.push_back(child);
    }
}

LayoutOutput CalcView::layout_child(PlatformNode node, const LayoutInput& input, box_layout::BlockContext* block_context) {
    if (input.run_mode == box_layout::RunMode::PerformHiddenLayout) forget_object_sizes(node);
    auto measure_leaf = [this, node](box_layout::OptSize known, box_layout::Size<AvailableSpace> available) {
        return measure(node, known, available);
    };
    return box_layout::layout_through_cache(*this, node, input, block_context, measure_leaf);
}

std::optional<box_layout::StaticPosition> CalcView::static_position_from_flow(PlatformNode node) {
    std::optional<box_layout::StaticPosition> position = stand_ins_.in_containing_block(tree(), node);
    if (position) stand_ins_.used[platform_key(node)] = *position;
    return position;
}

box_layout::Dimension CalcView::table_min_width(PlatformNode table) const {
    const auto it = tables_.find(platform_key(table));
    return it == tables_.end() ? box_layout::Dimension{} : it->second;
}

void CalcView::before_dispatch(PlatformNode node, const LayoutInput& input) {
    if (!measured_.empty()) measured_.erase(platform_key(node));
    const box_layout::BoxStyle& style = tree().style(node);
    // A hidden box lays its subtree out without asking for it, as a hidden layout does.
    if (style.display == box_layout::Display::None) {
        forget_object_sizes(node);
        return;
    }
    if (style.display == box_layout::Display::Grid && tree().child_count(node) > 0 &&
        tables_.contains(platform_key(node)))
        size_table_columns(*this, node, input);
}

// The objects are measured for the width the text's lines are laid out in: its content box when known,
// else the space available to it. Measuring under any other width would record sizes under one key and
// reuse lines laid out with the old sizes under another.
void CalcView::measure_inline_objects(TextLeaf& leaf, AvailableSpace available) {
    const AvailableSpace::Kind kind = available.kind;
    const float width = available.value;
    // The objects' requests may reach this leaf's tree storage; the object list is copied first.
    const std::vector<InlineObject> objects = leaf.objects;
    std::vector<ObjectMetrics> metrics;
    metrics.reserve(objects.size());
    for (const InlineObject& o : objects) metrics.push_back(object_metrics(o.node, kind, width));
    leaf.measured_objects(width_key(kind, width), std::move(metrics));
}

void CalcView::after_dispatch(PlatformNode node, const LayoutInput& input, LayoutOutput& output) {
    if (tree().child_count(node) > 0) return;
    TextLeaf* leaf = text_leaf_of(tree(), node);
    if (!leaf) return;
    const box_layout::BoxStyle& style = tree().style(node);
    const std::optional<float> basis = input.parent_size.width;
    // The text is placed in its content box's width, which the leaf layout does not measure its objects
    // for when both of its sizes were known: they are measured for it here, so that the placed lines never
    // use sizes measured for another width in an earlier layout.
    if (!leaf->objects.empty() && input.run_mode == box_layout::RunMode::PerformLayout) {
        const box_layout::Rect<float> padding = box_layout::resolve_or_zero(style.padding, basis, *this);
        const float inner = std::max(0.0f, output.size.width - style.border.left - style.border.right);
        const float content = std::max(0.0f, inner - padding.left - padding.right);
        measure_inline_objects(*leaf, AvailableSpace::definite(content));
        leaf = text_leaf_of(tree(), node);
        // The sizes for the width the text is placed in go first, where no later measurement for another
        // width pushes them out: a later layout that keeps this one places the text here again unmeasured.
        if (!measuring()) keep_placed_sizes_first(*leaf, width_key(AvailableSpace::Kind::Definite, content));
    }
    // The baseline is the first line's: of the layout just measured, or, when the leaf layout measured
    // nothing (both sizes known), of the layout for the width the text is placed in, never one left from
    // an earlier request.
    Shared<TextLayout> layout = leaf->last_layout;
    if (!measured_.erase(platform_key(node))) {
        const box_layout::Rect<float> padding = box_layout::resolve_or_zero(style.padding, basis, *this);
        const float inner = std::max(0.0f, output.size.width - style.border.left - style.border.right);
        layout = leaf->layout(WidthKey(std::max(0.0f, inner - padding.left - padding.right)), shaper_);
    }
    if (!layout || layout->lines.empty()) return;
    const float padding_top = box_layout::resolve_or_zero(style.padding.top, basis, *this);
    const TextLine& first = layout->lines.front();
    output.first_baselines.y = padding_top + style.border.top + first.top + first.baseline;
}

box_layout::Size<float> CalcView::measure(PlatformNode node, box_layout::OptSize known,
                                          box_layout::Size<AvailableSpace> available) {
    Leaf* leaf = leaf_of(tree(), node);
    if (!leaf) return {0, 0};
    if (leaf->is_replaced()) {
        const auto& natural = leaf->natural_size();
        if (!natural) return {known.width.value_or(0), known.height.value_or(0)};
        const float nw = natural->width;
        const float nh = natural->height;
        if (known.width && known.height) return {*known.width, *known.height};
        if (known.width) return {*known.width, nw > 0 ? *known.width * nh / nw : 0.0f};
        if (known.height) return {nh > 0 ? *known.height * nw / nh : 0.0f, *known.height};
        return {nw, nh};
    }
    TextLeaf& text = *leaf->text_leaf();
    measured_.insert(platform_key(node));
    const AvailableSpace w = available.width;
    if (!text.objects.empty()) measure_inline_objects(text, w);
    const WidthKey key = width_key(w.kind, w.value);
    const Shared<TextLayout> layout = text.layout(key, shaper_);
    if (w.kind != AvailableSpace::Kind::Definite) return {layout->width, layout->height};
    const bool wrapped = layout->lines.size() > layout->paragraphs.size();
    return {w.value > 0 && wrapped ? std::max(w.value, layout->width) : layout->width, layout->height};
}

ObjectMetrics CalcView::object_metrics(PlatformNode node, AvailableSpace::Kind kind, float width) {
    const bool definite = kind == AvailableSpace::Kind::Definite;
    const std::optional<float> basis = definite ? std::optional<float>(width) : std::nullopt;
    const box_layout::Rect<float> margin = box_layout::resolve_or_zero(tree().style(node).margin, basis, *this);

    LayoutInput request;
    request.run_mode = box_layout::RunMode::ComputeSize;
    request.sizing_mode = box_layout::SizingMode::InherentSize;
    request.axis = box_layout::RequestedAxis::Both;
    request.parent_size = {basis, std::nullopt};
    request.available_space = {AvailableSpace::max_content(), AvailableSpace::max_content()};
    const float max_content = layout_child(node, request, nullptr).size.width;
    request.available_space.width = AvailableSpace::min_content();
    const float min_content = layout_child(node, request, nullptr).size.width;

    float used = max_content;
    if (definite)
        used = min_or_other(max_content, max_or_other(min_content, width - margin.left - margin.right));
    else if (kind == AvailableSpace::Kind::MinContent)
        used = min_content;

    request.run_mode = box_layout::RunMode::PerformLayout;
    request.known_dimensions = {used, std::nullopt};
    request.available_space = {AvailableSpace{kind, width}, AvailableSpace::max_content()};
    // The object's boxes are its parent's to lay out (it hangs there, out of flow); this layout only
    // measures it, at whatever width the text is measured for.
    const LayoutOutput laid = layout_child_measuring(node, request);
    const float height = laid.size.height;

    // css2 §10.8.1: an inline-block stands on the baseline of its last line box; one of text alone has its
    // own lines.
    std::optional<float> baseline = laid.first_baselines.y;
    if (TextLeaf* text = text_leaf_of(tree(), node); text && baseline) {
        const box_layout::BoxStyle& style = tree().style(node);
        const box_layout::Rect<float> padding = box_layout::resolve_or_zero(style.padding, basis, *this);
        const float content = std::max(0.0f, used - style.border.left - style.border.right - padding.left - padding.right);
        const Shared<TextLayout> lines = text->layout(WidthKey(content), shaper_);
        if (lines && !lines->lines.empty()) {
            const TextLine& last = lines->lines.back();
            baseline = padding.top + style.border.top + last.top + last.baseline;
        }
    }
    ObjectMetrics m;
    m.lead = margin.left + used;
    m.trail = margin.right;
    if (const std::optional<float> b = baseline) {
        m.above = *b + margin.top;
        m.below = height - *b + margin.bottom;
    } else {
        m.above = margin.top + height + margin.bottom;
        m.below = 0;
    }
    return m;
}

}  // namespace design_core
