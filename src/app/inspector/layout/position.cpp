#include "app/inspector/layout/position.h"

#include <charconv>
#include <cmath>

#include <QHBoxLayout>
#include <QLabel>

#include "app/inspector/inspector.h"
#include "app/look/icons.h"
#include "app/look/theme.h"
#include "design-core/compute/computed.h"
#include "design-core/css/value.h"
#include "design-core/ops/geometry.h"

namespace olvik::inspector::layout {

using design_core::Dim;
using design_core::Document;
using design_core::Longhand;
using design_core::Node;
using design_core::NodeId;
using design_core::Position;

namespace {

constexpr std::array<Longhand, 4> INSETS{Longhand::Top, Longhand::Right, Longhand::Bottom, Longhand::Left};

struct ModeOption {
    Mode mode;
    const char* value;
    const char* label;
};
constexpr std::array<ModeOption, 5> MODES{{
    {Mode::InFlow, "in-flow", "In flow"},
    {Mode::Relative, "relative", "Relative"},
    {Mode::Absolute, "absolute", "Absolute"},
    {Mode::Fixed, "fixed", "Fixed"},
    {Mode::Sticky, "sticky", "Sticky"},
}};

void clear_insets(design_core::Style& style) {
    for (Longhand inset : INSETS) style.clear(inset);
}

void put_position(design_core::Style& style, Position position) {
    style.put(Longhand::Position, design_core::LonghandValue(position));
}

// The style `mode` gives a node that is not made absolute.
design_core::Style moved_style(const Node& node, Mode mode) {
    design_core::Style style = node.style;
    const Mode before = mode_of(node);
    const bool was_out_of_flow = before == Mode::Absolute || before == Mode::Fixed;
    switch (mode) {
        case Mode::InFlow:
            style.clear(Longhand::Position);
            clear_insets(style);
            break;
        case Mode::Relative:
        case Mode::Fixed:
            // A fixed node picked Fixed again keeps its insets, and so its place.
            if (before == mode) break;
            put_position(style, mode == Mode::Relative ? Position::Relative : Position::Fixed);
            if (was_out_of_flow) clear_insets(style);
            break;
        case Mode::Sticky:
            put_position(style, Position::Sticky);
            if (was_out_of_flow) {
                clear_insets(style);
                style.put(Longhand::Top, design_core::LonghandValue(Dim::px(0)));
            } else if (node.style.top() == nullptr) {
                style.put(Longhand::Top, design_core::LonghandValue(Dim::px(0)));
            }
            break;
        case Mode::Absolute:
            break;
    }
    return style;
}

// A whole number or a decimal, optionally in px; none for anything else.
std::optional<float> typed_number(std::string_view text) {
    std::string_view t = design_core::trim_ws(text);
    if (t.size() > 2 && t.substr(t.size() - 2) == "px") t = design_core::trim_ws(t.substr(0, t.size() - 2));
    if (!t.empty() && t.front() == '+') t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    float value = 0;
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != t.data() + t.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

// A piece of the `scale` text as a number, when the whole piece is one.
std::optional<float> scale_factor(std::string_view piece) {
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    return value;
}

float along(design_core::Point point, Coordinate axis) {
    return axis == Coordinate::X ? point.x : point.y;
}

// What `make_absolute` leaves out of keeping a node where and as large as it was laid out: an absolute
// box's margins come after its insets, so a left or top margin would move it by as much; and a text, or
// a content-box node, whose width followed its container would shrink to its content or grow by its
// padding and border. The insets and that width are measured again from the layout before the switch
// (`before`: the node's style then).
void keep_in_place(Editor& editor, NodeId id, const design_core::Style& before) {
    const design_core::LayoutBox* box = editor.layout->get(id);
    const Node* node = editor.document.get(id);
    if (box == nullptr || node == nullptr || !node->parent) return;
    design_core::Style& style = editor.document.node_mut(id)->style;
    // An auto margin of an absolute box with its insets and size set comes out as 0.
    const float left_margin = before.get("margin-left") == "auto" ? 0 : box->margin[3];
    const float top_margin = before.get("margin-top") == "auto" ? 0 : box->margin[0];
    if (left_margin != 0 || top_margin != 0) {
        const design_core::ops::LayoutResults& results = editor.layout->results();
        const std::optional<design_core::ops::LaidOutBox> block =
            results.get(design_core::ops::containing_block(editor.document, results, *node->parent));
        const design_core::Point origin = block ? block->padding_origin() : design_core::Point{};
        design_core::ops::put_px(style, Longhand::Left,
                                 design_core::ops::round2(box->rect.x - origin.x - left_margin));
        design_core::ops::put_px(style, Longhand::Top,
                                 design_core::ops::round2(box->rect.y - origin.y - top_margin));
    }
    const design_core::Computed* computed = editor.layout->computed(id);
    const bool content_box =
        computed != nullptr && computed->layout.box_sizing == box_layout::BoxSizing::ContentBox;
    if (design_core::ops::width_follows_container(before)) {
        const float sides =
            content_box ? box->padding[1] + box->padding[3] + box->border[1] + box->border[3] : 0;
        design_core::ops::put_px(style, Longhand::Width,
                                 design_core::ops::round2(std::max(0.0f, box->rect.w - sides)));
    }
    const Dim* height = before.height();
    if (height != nullptr && height->is(Dim::Kind::Pct)) {
        const float sides =
            content_box ? box->padding[0] + box->padding[2] + box->border[0] + box->border[2] : 0;
        design_core::ops::put_px(style, Longhand::Height,
                                 design_core::ops::round2(std::max(0.0f, box->rect.h - sides)));
    }
}

}  // namespace

Mode mode_of(const Node& node) {
    const Position* position = node.style.position();
    if (position == nullptr) return Mode::InFlow;
    switch (position->value) {
        case Position::Relative:
            return Mode::Relative;
        case Position::Absolute:
            return Mode::Absolute;
        case Position::Fixed:
            return Mode::Fixed;
        case Position::Sticky:
            return Mode::Sticky;
        case Position::Static:
            break;
    }
    return Mode::InFlow;
}

std::optional<Mode> common_mode(const Document& document, const std::vector<NodeId>& ids) {
    std::optional<Mode> common;
    for (NodeId id : ids) {
        const Node* node = document.get(id);
        if (node == nullptr) continue;
        const Mode mode = mode_of(*node);
        if (common && *common != mode) return std::nullopt;
        common = mode;
    }
    return common;
}

void set_position_mode(Editor& editor, const std::vector<NodeId>& ids, Mode mode) {
    // Absolute keeps each node where it is laid out now.
    if (!editor.updating()) editor.ensure_layout();
    Editor::Update update(editor);
    Document& document = editor.document;
    const bool took = editor.begin_edit(std::nullopt);
    for (NodeId id : ids) {
        const Node* node = document.get(id);
        if (node == nullptr) continue;
        if (mode == Mode::Absolute) {
            // A canvas root or a node without layout stays as it was.
            const design_core::Style before = node->style;
            if (editor.layout && design_core::ops::make_absolute(document, editor.layout->results(), id).ok())
                keep_in_place(editor, id, before);
            continue;
        }
        design_core::Style style = moved_style(*node, mode);
        if (style == node->style) continue;
        if (Node* changing = document.node_mut(id)) changing->style = std::move(style);
    }
    if (took && !document.history_suspended() && document.unchanged_since_checkpoint()) {
        document.discard_checkpoint();
        editor.last_edit.reset();
        return;
    }
    editor.changed();
}

Flips flips_of(const std::optional<std::string>& scale) {
    std::vector<float> factors;
    if (scale) {
        std::string_view rest = *scale;
        while (!rest.empty()) {
            const std::size_t start = rest.find_first_not_of(" \t\n\r\f");
            if (start == std::string_view::npos) break;
            rest.remove_prefix(start);
            const std::size_t end = std::min(rest.find_first_of(" \t\n\r\f"), rest.size());
            if (const std::optional<float> factor = scale_factor(rest.substr(0, end)))
                factors.push_back(*factor);
            rest.remove_prefix(end);
        }
    }
    if (factors.empty()) return {};
    if (factors.size() == 1) return {factors[0] < 0, factors[0] < 0};
    return {factors[0] < 0, factors[1] < 0};
}

std::string flipped_scale(Flips flips, bool horizontal) {
    if (horizontal)
        flips.horizontal = !flips.horizontal;
    else
        flips.vertical = !flips.vertical;
    if (!flips.horizontal && !flips.vertical) return {};
    return std::string(flips.horizontal ? "-1" : "1") + " " + (flips.vertical ? "-1" : "1");
}

std::string read_coordinate(const Editor& editor, Coordinate axis) {
    if (editor.selection.empty()) return {};
    const NodeId id = editor.selection.front();
    const Node* node = editor.document.get(id);
    if (node == nullptr) return {};
    if (!node->parent)
        return design_core::fmt_num(design_core::ops::round2(along(editor.document.root_position(id), axis)));
    if (!editor.layout) return {};
    const design_core::LayoutBox* box = editor.layout->get(id);
    const design_core::LayoutBox* parent = editor.layout->get(*node->parent);
    if (box == nullptr || parent == nullptr) return {};
    const float offset = axis == Coordinate::X ? box->rect.x - parent->rect.x : box->rect.y - parent->rect.y;
    return design_core::fmt_num(design_core::ops::round2(offset));
}

std::optional<std::string> commit_coordinate(Editor& editor, Coordinate axis, std::string_view text,
                                             const std::optional<std::string>& merge_key) {
    const std::optional<float> typed = typed_number(text);
    if (!typed) return std::string("Type a number of pixels");
    const std::vector<NodeId> ids = editor.selection;
    if (ids.empty()) return std::nullopt;
    if (!editor.updating()) editor.ensure_layout();
    Editor::Update update(editor);
    Document& document = editor.document;
    const bool took = editor.begin_edit(merge_key);
    const bool x = axis == Coordinate::X;
    for (NodeId id : ids) {
        const Node* node = document.get(id);
        if (node == nullptr) continue;
        if (!node->parent) {
            design_core::Point at = document.root_position(id);
            (x ? at.x : at.y) = *typed;
            if (at.x != document.root_position(id).x || at.y != document.root_position(id).y)
                document.set_root_position(id, at);
            continue;
        }
        if (!design_core::ops::is_out_of_flow(node->style) || !editor.layout) continue;
        const design_core::LayoutBox* box = editor.layout->get(id);
        const design_core::LayoutBox* parent = editor.layout->get(*node->parent);
        const design_core::ops::LayoutResults& results = editor.layout->results();
        const std::optional<design_core::ops::LaidOutBox> block =
            results.get(design_core::ops::containing_block(document, results, *node->parent));
        if (box == nullptr || parent == nullptr || !block) continue;
        // `left` places the margin box from the containing block's padding box; X is the border box
        // from the parent's border box.
        const design_core::Point origin = block->padding_origin();
        const float inset = x ? *typed + parent->rect.x - origin.x - box->margin[3]
                              : *typed + parent->rect.y - origin.y - box->margin[0];
        design_core::Style style = node->style;
        design_core::ops::put_px(style, x ? Longhand::Left : Longhand::Top, design_core::ops::round2(inset));
        style.clear(x ? Longhand::Right : Longhand::Bottom);
        if (style == node->style) continue;
        if (Node* changing = document.node_mut(id)) changing->style = std::move(style);
    }
    if (took && !document.history_suspended() && document.unchanged_since_checkpoint()) {
        document.discard_checkpoint();
        editor.last_edit.reset();
        return std::nullopt;
    }
    editor.changed();
    return std::nullopt;
}

Section* render_position(Inspector& inspector) {
    Editor& editor = *inspector.editor();
    const auto root = [&inspector] {
        const Node* first = inspector.first_node();
        return first != nullptr && !first->parent;
    };
    const auto common = [&inspector] {
        return common_mode(inspector.editor()->document, inspector.editor()->selection);
    };

    std::vector<PopupOption> options;
    for (const ModeOption& option : MODES) options.push_back({option.value, QString::fromUtf8(option.label)});
    Popup* mode_popup = inspector.popup(
        QStringLiteral("position-mode"), std::move(options),
        [common]() -> std::optional<std::string> {
            const std::optional<Mode> mode = common();
            if (!mode) return std::nullopt;
            return MODES[static_cast<std::size_t>(*mode)].value;
        },
        [&inspector](const std::string& value) {
            for (const ModeOption& option : MODES)
                if (value == option.value) {
                    const std::vector<NodeId> ids = inspector.editor()->selection;
                    set_position_mode(*inspector.editor(), ids, option.mode);
                }
        });
    Section& section = *inspector.section(QStringLiteral("Position"), {mode_popup});
    section.set_shown([&inspector] { return !inspector.editor()->selection.empty(); });

    for (Coordinate axis : {Coordinate::X, Coordinate::Y})
        inspector.set_key_path(axis == Coordinate::X ? "x" : "y",
                               KeyPath{[&editor, axis] { return read_coordinate(editor, axis); },
                                       [&inspector, axis](const std::string& text) {
                                           return commit_coordinate(*inspector.editor(), axis, text,
                                                                    inspector.merge_key);
                                       }});

    // 1: where it stands.
    Field* x = inspector.field("x", QStringLiteral("X"));
    Field* y = inspector.field("y", QStringLiteral("Y"));
    section.add_row(inspector.pair(x, y));

    // 2: the rotation (a rotate icon in its caption's place), the stacking order and the flips.
    auto* turn = new QWidget();
    auto* row = new QHBoxLayout(turn);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    Field* rotate = inspector.field("rotate", QString());
    auto* icon = new QLabel();
    icon->setObjectName("rotate-icon");
    icon->setFixedSize(12, 12);
    if (auto* frame_row = qobject_cast<QHBoxLayout*>(rotate->caption()->parentWidget()->layout()))
        frame_row->insertWidget(frame_row->indexOf(rotate->caption()), icon);
    rotate->setParent(turn);
    row->addWidget(rotate, 1);
    Field* z = inspector.field("z-index", QStringLiteral("Z"));
    z->setParent(turn);
    row->addWidget(z, 1);
    const auto flips = [&inspector] {
        const Node* first = inspector.first_node();
        return flips_of(first != nullptr ? first->style.get("scale") : std::nullopt);
    };
    // The icon set's "flip-vertical" draws the mirror across an upright axis (a flip left to right),
    // its "flip-horizontal" the mirror across a level one.
    Toggles* flip =
        inspector.toggles(QStringLiteral("flip"),
                          {{QStringLiteral("icons/flip-vertical-2.svg"),
                            [flips] { return flips().horizontal; }, QStringLiteral("Flip Horizontally")},
                           {QStringLiteral("icons/flip-horizontal-2.svg"),
                            [flips] { return flips().vertical; }, QStringLiteral("Flip Vertically")}},
                          [&inspector, flips](std::size_t index, bool) {
                              inspector.set({{"scale", flipped_scale(flips(), index == 0)}});
                          });
    flip->setParent(turn);
    row->addWidget(flip);
    section.add_row(turn);

    // 3: the insets of a positioned selection.
    section.add_row(inspector.quad({"top", "right", "bottom", "left"},
                                   {QStringLiteral("Top"), QStringLiteral("Right"), QStringLiteral("Bottom"),
                                    QStringLiteral("Left")}),
                    [root, common] {
                        const std::optional<Mode> mode = common();
                        return !root() && mode && *mode != Mode::InFlow;
                    });

    section.on_refresh([&inspector, root, common, mode_popup, x, y, icon] {
        const bool is_root = root();
        if (mode_popup->isVisibleTo(mode_popup->parentWidget()) == is_root) mode_popup->setVisible(!is_root);
        const std::optional<Mode> mode = common();
        const bool placed = is_root || (mode && (*mode == Mode::Absolute || *mode == Mode::Fixed));
        if (x->disabled() == placed) x->set_disabled(!placed);
        if (y->disabled() == placed) y->set_disabled(!placed);
        const QPixmap picture = kit::icon(
            "icons/rotate-cw.svg", 12, kit::qcolor(kit::theme().muted_foreground), icon->devicePixelRatioF());
        if (icon->pixmap().cacheKey() != picture.cacheKey()) icon->setPixmap(picture);
        (void)inspector;
    });
    return &section;
}

}  // namespace olvik::inspector::layout
