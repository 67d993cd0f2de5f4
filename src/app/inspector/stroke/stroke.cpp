/*
 * Reads the border and outline of the first selected node, decides what the stroke rows show, and
 * turns picks into lists of CSS property writes. The reading functions take a node and the writing
 * ones return pairs, so neither group touches the panel; `render_stroke` joins them through
 * lambdas. Those lambdas fetch the first node anew each time they run, so no node pointer is kept
 * between refreshes. Side data is passed around as arrays in the order top, right, bottom, left,
 * and that order must agree in every place. Besides the node, one piece of state matters: the
 * inspector's "border" entry in `split_fields`, which keeps the four side widths in view.
 */
#include "app/inspector/stroke/stroke.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QWidget>

#include "app/inspector/color_field.h"
#include "app/inspector/inspector.h"
#include "design-core/vector/vector_node.h"

namespace olvik::inspector::stroke {

using design_core::BorderStyle;
using design_core::Dim;
using design_core::Node;

namespace {

// `sides_choice` uses a flag's position as an index here, so the order must stay that of
// `side_widths` and `side_styles`. The names also serve as popup values and as parts of property
// names.
constexpr std::array<const char*, 4> SIDES{"top", "right", "bottom", "left"};

// The styles both style popups offer, in menu order; `none` and `hidden` are not among them.
const std::vector<PopupOption>& style_options() {
    static const std::vector<PopupOption> options{
        {"solid", QStringLiteral("Solid")},   {"dashed", QStringLiteral("Dashed")},
        {"dotted", QStringLiteral("Dotted")}, {"double", QStringLiteral("Double")},
        {"groove", QStringLiteral("Groove")}, {"ridge", QStringLiteral("Ridge")},
        {"inset", QStringLiteral("Inset")},   {"outset", QStringLiteral("Outset")}};
    return options;
}

const std::vector<PopupOption>& sides_options() {
    static const std::vector<PopupOption> options{
        {"all", QStringLiteral("All sides")}, {"top", QStringLiteral("Top")},
        {"right", QStringLiteral("Right")},   {"bottom", QStringLiteral("Bottom")},
        {"left", QStringLiteral("Left")},     {"custom", QStringLiteral("Custom")}};
    return options;
}

// Ties the current style to the popups' list: a style that isn't offered is reported as no choice,
// so a popup is not asked to show a value it lacks.
bool offered(std::string_view style) {
    const auto& options = style_options();
    return std::any_of(options.begin(), options.end(),
                       [&](const PopupOption& o) { return o.value == style; });
}

// An entry is null where the node sets no width for that side, so callers must test before
// reading.
std::array<const Dim*, 4> side_widths(const Node& node) {
    const design_core::Style& s = node.style;
    return {s.border_top_width(), s.border_right_width(), s.border_bottom_width(), s.border_left_width()};
}

std::array<const BorderStyle*, 4> side_styles(const Node& node) {
    const design_core::Style& s = node.style;
    return {s.border_top_style(), s.border_right_style(), s.border_bottom_style(), s.border_left_style()};
}

// A row of a colour, an optional width Field in a 64 px column and a remove button.
QWidget* colour_row(Inspector& inspector, const char* id, std::string_view property, Field* width,
                    RowButton* remove) {
    auto* row = new QWidget();
    row->setObjectName(QString::fromUtf8(id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    QWidget* colour = color_field(inspector, property);
    colour->setParent(row);
    // The stretch gives the colour field the space left over by the fixed-width number field and
    // the button.
    line->addWidget(colour, 1);
    width->set_unit(QStringLiteral("px"));
    width->setFixedWidth(64);
    line->addWidget(width);
    line->addWidget(remove);
    return row;
}

}  // namespace

// Width and style are judged separately for each side. A width of 2px with no style set counts as
// bordered, 2px with `hidden` does not, and neither does 0px or a side without a width. A null
// node gives four false flags.
SideFlags bordered_sides(const Node* node) {
    SideFlags flags{};
    if (node == nullptr) return flags;
    const auto widths = side_widths(*node);
    const auto styles = side_styles(*node);
    for (std::size_t i = 0; i < 4; ++i) {
        const Dim* width = widths[i];
        const BorderStyle* style = styles[i];
        const bool wide = width != nullptr && width->is(Dim::Kind::Px) && width->number() > 0;
        const bool drawn = style == nullptr || (*style != BorderStyle::None && *style != BorderStyle::Hidden);
        flags[i] = wide && drawn;
    }
    return flags;
}

bool has_border(const Node* node) {
    const SideFlags sides = bordered_sides(node);
    return std::any_of(sides.begin(), sides.end(), [](bool b) { return b; });
}

// Needs a style before it looks at the width. With `solid`, a missing width or a keyword such as
// `medium` counts as an outline, since neither is a zero; "0px" does not.
bool has_outline(const Node* node) {
    if (node == nullptr) return false;
    const std::optional<std::string> style = node->style.get("outline-style");
    if (!style || *style == "none") return false;
    const std::optional<std::string> width = node->style.get("outline-width");
    if (!width) return true;
    const auto number = leading_number(*width);
    return !number || number->first != 0;
}

// Counts the flags first, then looks for the position only when exactly one is set. Right alone
// gives "right"; top and bottom together give "custom".
std::string sides_choice(const SideFlags& sides) {
    const auto count = std::count(sides.begin(), sides.end(), true);
    if (count == 4) return "all";
    if (count == 1)
        for (std::size_t i = 0; i < 4; ++i)
            if (sides[i]) return SIDES[i];
    return "custom";
}

std::optional<std::string> current_border_style(const Node* node) {
    if (node == nullptr) return std::nullopt;
    for (const BorderStyle* style : side_styles(*node)) {
        if (style == nullptr) continue;
        const std::string keyword = style->to_css();
        if (offered(keyword)) return keyword;
        // The first side with a style settles the answer. If its style isn't offered the search
        // ends, even when a later side has one that is.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<std::string> current_outline_style(const Node* node) {
    if (node == nullptr) return std::nullopt;
    const std::optional<std::string> style = node->style.get("outline-style");
    if (style && offered(*style)) return style;
    return std::nullopt;
}

// Builds four writes, one per side, so sides bordered earlier are zeroed in the same step. With a
// top width of 3px, picking "left" gives left 3px and the other three 0px, while "all" gives 3px
// four times. The width is carried as text, so its unit is kept.
Pairs sides_writes(const Node* first, std::string_view value) {
    if (value == "custom") return {};
    // The width carried over: the top's, else the left's, else 1px; a zero would draw nothing.
    std::string width = "1px";
    if (first != nullptr) {
        if (auto top = first->style.get("border-top-width")) {
            width = *top;
        } else if (auto left = first->style.get("border-left-width")) {
            width = *left;
        }
    }
    // Text without a leading number passes through as it is; only a number equal to zero is
    // replaced.
    if (auto number = leading_number(width); number && number->first == 0) width = "1px";
    Pairs pairs;
    for (const char* side : SIDES)
        pairs.emplace_back(std::string("border-") + side + "-width",
                           value == "all" || value == side ? width : "0px");
    return pairs;
}

// Width and style are written together, which is what `bordered_sides` looks for when it decides
// whether the border rows appear.
Pairs border_defaults() {
    return {{"border-width", "1px"}, {"border-style", "solid"}, {"border-color", "#D4D4D8"}};
}

// The explicit style is needed because `has_outline` reports nothing without one, whatever the
// width is.
Pairs outline_defaults() {
    return {{"outline", ""},
            {"outline-width", "2px"},
            {"outline-style", "solid"},
            {"outline-color", "#0A84FF"},
            {"outline-offset", "2px"}};
}

// The width is written as an explicit zero and not cleared like the other two, and a zero width is
// read as no border.
Pairs border_removal() {
    return {{"border-width", "0px"}, {"border-style", ""}, {"border-color", ""}};
}

// With `outline-style` gone, `has_outline` turns false, so the outline rows hide and the menu's
// flag for "Outline" becomes true again.
Pairs outline_removal() {
    return {{"outline", ""},
            {"outline-width", ""},
            {"outline-style", ""},
            {"outline-color", ""},
            {"outline-offset", ""}};
}

Section* render_stroke(Inspector& inspector) {
    Inspector* panel = &inspector;
    // Looks the node up at each call, so the lambdas built on it follow the selection. They
    // capture the inspector by pointer, which means it must outlive the section.
    const auto first = [panel] { return panel->first_node(); };
    const auto custom = [first] { return sides_choice(bordered_sides(first())) == "custom"; };

    RowButton* add = inspector.add_menu(
        QStringLiteral("add-stroke"), QStringLiteral("Add Stroke"),
        [first] {
            return std::vector<MenuEntry>{{QStringLiteral("Border"), !has_border(first())},
                                          {QStringLiteral("Outline"), !has_outline(first())}};
        },
        [panel](const QString& label) {
            // The entry is recognised by its label, so these texts must stay equal to the ones in
            // the list above.
            if (label == QStringLiteral("Border")) panel->set(border_defaults());
            if (label == QStringLiteral("Outline")) panel->set(outline_defaults());
        });
    Section* section = inspector.section(QStringLiteral("Stroke"), {add});
    // With an empty selection `any_of` is false, so the section is hidden then too.
    section->set_shown([panel] {
        const Editor& editor = *panel->editor();
        return std::any_of(editor.selection.begin(), editor.selection.end(), [&](design_core::NodeId id) {
            return !design_core::vector_node::is_vector(editor.document, id);
        });
    });
    const auto bordered = [first] { return has_border(first()); };
    const auto outlined = [first] { return has_outline(first()); };

    // The border: colour, width (unless the sides are custom) and removal; style and sides; each side.
    Field* width = inspector.field("border-width", QString());
    section->add_row(
        colour_row(inspector, "stroke-border", "border-color", width,
                   inspector.remove_button(QStringLiteral("remove-border"), QStringLiteral("Remove Border"),
                                           [panel] { panel->set(border_removal()); })),
        bordered);
    Popup* style = inspector.popup(
        QStringLiteral("border-style"), style_options(), [first] { return current_border_style(first()); },
        [panel](const std::string& value) {
            panel->set({{"border-style", value}});
        });
    // The read callback derives the choice from the node's widths and styles, so a pick shows up
    // in the popup only through what it wrote.
    Popup* sides = inspector.popup(
        QStringLiteral("border-sides"), sides_options(),
        [first]() -> std::optional<std::string> { return sides_choice(bordered_sides(first())); },
        [panel](const std::string& value) {
            if (value == "custom") {
                // Custom only shows the sides; it writes nothing and stays until the inspector goes.
                panel->split_fields.insert("border");
                // Nothing in the document changed, so the render is requested here; it
                // re-evaluates the visibility of the row with the four side widths.
                panel->render();
                return;
            }
            // The four widths go out in a single `set` call, which keeps the pick one step.
            panel->set(sides_writes(panel->first_node(), value));
        });
    section->add_row(inspector.pair(style, sides), bordered);
    // Shown when the node's sides already differ, or when "Custom" was picked and the sides are
    // still equal. Without a border neither reason is enough.
    section->add_row(
        inspector.quad({"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"},
                       {QStringLiteral("Top"), QStringLiteral("Right"), QStringLiteral("Bottom"),
                        QStringLiteral("Left")}),
        [bordered, custom, panel] { return bordered() && (custom() || panel->split("border")); });

    // The outline: colour, width and removal; style and offset.
    section->add_row(
        colour_row(inspector, "stroke-outline", "outline-color", inspector.field("outline-width", QString()),
                   inspector.remove_button(QStringLiteral("remove-outline"), QStringLiteral("Remove Outline"),
                                           [panel] { panel->set(outline_removal()); })),
        outlined);
    Popup* outline_style = inspector.popup(
        QStringLiteral("outline-style"), style_options(), [first] { return current_outline_style(first()); },
        [panel](const std::string& value) {
            panel->set({{"outline-style", value}});
        });
    Field* offset = inspector.field("outline-offset", QString());
    offset->set_unit(QStringLiteral("px"));
    section->add_row(inspector.pair(inspector.labeled(QStringLiteral("Outline style"), outline_style),
                                    inspector.labeled(QStringLiteral("Offset"), offset)),
                     outlined);

    // A single width can't stand for sides that differ, so the field hides. The test reads the
    // node alone: after a pick of "Custom" on four bordered sides the field stays beside the four
    // side widths.
    section->on_refresh([width, custom] { width->setVisible(!custom()); });
    return section;
}

}  // namespace olvik::inspector::stroke
