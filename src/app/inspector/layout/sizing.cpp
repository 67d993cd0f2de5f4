#include "app/inspector/layout/sizing.h"

#include <cmath>

#include "app/inspector/inspector.h"
#include "design-core/compute/computed.h"

namespace olvik::inspector::layout {

using design_core::Align;
using design_core::Dim;
using design_core::Display;
using design_core::FlexDirection;
using design_core::Longhand;
using design_core::Node;
using design_core::NodeId;
using design_core::Number;
using design_core::Position;

namespace {

// Where a node sits on one axis: in a flex parent's main or cross axis, or under any other parent.
enum class Place : std::uint8_t { Main, Cross, Other };

const design_core::Computed* computed_of(const Editor& editor, NodeId id) {
    return editor.layout ? editor.layout->computed(id) : nullptr;
}

Place place_of(const Editor& editor, const Node& node, Axis axis) {
    if (!node.parent) return Place::Other;
    const design_core::Computed* parent = computed_of(editor, *node.parent);
    if (parent == nullptr || (parent->display != Display::Flex && parent->display != Display::InlineFlex))
        return Place::Other;
    const bool row = parent->flex_direction == FlexDirection::Row || parent->flex_direction == FlexDirection::RowReverse;
    return (row == (axis == Axis::Width)) ? Place::Main : Place::Cross;
}

bool out_of_flow(const Node& node) {
    if (!node.parent) return true;
    const Position* position = node.style.position();
    return position != nullptr && (*position == Position::Absolute || *position == Position::Fixed);
}

Longhand axis_longhand(Axis axis) { return axis == Axis::Width ? Longhand::Width : Longhand::Height; }

const Dim* axis_value(const Node& node, Axis axis) {
    return axis == Axis::Width ? node.style.width() : node.style.height();
}

// The parent's answer on the cross axis, once the node's own `align-self` has had its say: `stretch`
// fills, another keyword but `auto` and `normal` hugs.
Sizing cross_sizing(const Editor& editor, const Node& node) {
    if (out_of_flow(node)) return Sizing::Hug;
    if (const Align* self = node.style.align_self()) {
        if (*self == Align::Stretch) return Sizing::Fill;
        if (*self != Align::Auto && *self != Align::Normal) return Sizing::Hug;
    }
    const design_core::Computed* parent = computed_of(editor, *node.parent);
    const bool stretched = parent != nullptr && (parent->align_items == Align::Normal || parent->align_items == Align::Stretch);
    return stretched ? Sizing::Fill : Sizing::Hug;
}

// The laid-out size on the axis as a whole px length; a content-box node's own padding and border are
// taken off, so that its border box stays as it is laid out.
Dim fixed_length(const Editor& editor, NodeId id, Axis axis) {
    const design_core::LayoutBox* box = editor.layout ? editor.layout->get(id) : nullptr;
    if (box == nullptr) return Dim::px(0);
    float size = axis == Axis::Width ? box->rect.w : box->rect.h;
    const design_core::Computed* computed = computed_of(editor, id);
    if (computed != nullptr && computed->layout.box_sizing == box_layout::BoxSizing::ContentBox) {
        size -= axis == Axis::Width ? box->padding[1] + box->padding[3] + box->border[1] + box->border[3]
                                    : box->padding[0] + box->padding[2] + box->border[0] + box->border[2];
    }
    return Dim::px(std::max(0.0f, std::round(size)));
}

}  // namespace

std::optional<Sizing> sizing_of(const Editor& editor, NodeId id, Axis axis) {
    const Node* node = editor.document.get(id);
    if (node == nullptr) return std::nullopt;
    if (const Dim* value = axis_value(*node, axis); value != nullptr && !value->is_auto()) {
        switch (value->kind()) {
            case Dim::Kind::Pct:
                return value->number() >= 99.9f ? Sizing::Fill : Sizing::Fixed;
            case Dim::Kind::FitContent:
            case Dim::Kind::MinContent:
            case Dim::Kind::MaxContent:
                return Sizing::Hug;
            default:
                return Sizing::Fixed;
        }
    }
    switch (place_of(editor, *node, axis)) {
        case Place::Main: {
            const Number* grow = node->style.flex_grow();
            return grow != nullptr && grow->value > 0 ? Sizing::Fill : Sizing::Hug;
        }
        case Place::Cross:
            return cross_sizing(editor, *node);
        case Place::Other:
            break;
    }
    if (out_of_flow(*node)) return Sizing::Hug;
    return axis == Axis::Width ? Sizing::Fill : Sizing::Hug;
}

std::vector<SizingWrite> sizing_writes(const Editor& editor, NodeId id, Axis axis, Sizing choice) {
    const Node* node = editor.document.get(id);
    if (node == nullptr) return {};
    const Place place = place_of(editor, *node, axis);
    const Longhand own = axis_longhand(axis);
    std::vector<SizingWrite> writes;
    const auto flex_cleanup = [&] {
        writes.push_back({Longhand::FlexGrow, std::nullopt});
        writes.push_back({Longhand::FlexBasis, std::nullopt});
    };
    switch (choice) {
        case Sizing::Fixed:
            writes.push_back({own, fixed_length(editor, id, axis)});
            if (place == Place::Main) flex_cleanup();
            break;
        case Sizing::Hug:
            writes.push_back({own, Dim::fit_content()});
            if (place == Place::Main) flex_cleanup();
            if (place == Place::Cross && node->style.align_self() != nullptr && *node->style.align_self() == Align::Stretch)
                writes.push_back({Longhand::AlignSelf, std::nullopt});
            break;
        case Sizing::Fill:
            if (place == Place::Main) {
                writes.push_back({own, std::nullopt});
                writes.push_back({Longhand::FlexGrow, Number{1}});
                writes.push_back({Longhand::FlexShrink, Number{1}});
                writes.push_back({Longhand::FlexBasis, Dim::px(0)});
                if (axis == Axis::Width) writes.push_back({Longhand::MinWidth, Dim::px(0)});
            } else if (place == Place::Cross) {
                writes.push_back({own, std::nullopt});
                writes.push_back({Longhand::AlignSelf, Align(Align::Stretch)});
            } else {
                writes.push_back({own, Dim::pct(100)});
            }
            break;
    }
    return writes;
}

void apply(design_core::Style& style, const std::vector<SizingWrite>& writes) {
    for (const SizingWrite& write : writes) {
        if (write.value)
            style.put(write.longhand, *write.value);
        else
            style.clear(write.longhand);
    }
}

Segmented* sizing_group(Inspector& inspector, Axis axis) {
    const bool width = axis == Axis::Width;
    std::vector<SegOption> options{
        {"fixed", Seg::of_text(QStringLiteral("Fixed")), width ? QStringLiteral("Fixed width") : QStringLiteral("Fixed height")},
        {"hug", Seg::of_text(QStringLiteral("Hug")), QStringLiteral("Hug contents")},
        {"fill", Seg::of_text(QStringLiteral("Fill")), QStringLiteral("Fill container")},
    };
    static constexpr const char* names[] = {"fixed", "hug", "fill"};
    Segmented* group = inspector.segmented(
        width ? QStringLiteral("sizing-w") : QStringLiteral("sizing-h"), std::move(options),
        [&inspector, axis]() -> std::optional<std::string> {
            const std::optional<NodeId> first = inspector.first_id();
            if (!first) return std::nullopt;
            const std::optional<Sizing> sizing = sizing_of(*inspector.editor(), *first, axis);
            if (!sizing) return std::nullopt;
            return names[static_cast<int>(*sizing)];
        },
        [&inspector, axis](const std::string& value) {
            const Sizing choice = value == "fixed" ? Sizing::Fixed : value == "hug" ? Sizing::Hug : Sizing::Fill;
            set_sizing(*inspector.editor(), axis, choice);
        });
    // A canvas root has no container to fill.
    QObject::connect(&inspector, &Inspector::rendering, group, [&inspector, group] {
        const Node* first = inspector.first_node();
        const bool fill = first == nullptr || first->parent.has_value();
        if (group->segment(2)->isVisibleTo(group) != fill) group->segment(2)->setVisible(fill);
    });
    return group;
}

void set_sizing(Editor& editor, Axis axis, Sizing choice) {
    const std::vector<NodeId> ids = editor.selection;
    Editor::Update update(editor);
    design_core::Document& document = editor.document;
    const bool took = editor.begin_edit(std::nullopt);
    for (NodeId id : ids) {
        const Node* node = document.get(id);
        if (node == nullptr) continue;
        const std::vector<SizingWrite> writes = sizing_writes(editor, id, axis, choice);
        design_core::Style style = node->style;
        apply(style, writes);
        // A node that would come out as it is stays untouched, so a repeated choice leaves no step.
        if (style == node->style) continue;
        if (Node* changing = document.node_mut(id)) apply(changing->style, writes);
    }
    if (took && !document.history_suspended() && document.unchanged_since_checkpoint()) {
        document.discard_checkpoint();
        editor.last_edit.reset();
        return;
    }
    editor.changed();
}

}  // namespace olvik::inspector::layout
