/*
 * Builds the controls for a node that its parent lays out as a flex or grid item. `item_of`
 * decides from the first selected node which kind applies, if any, and each section compares that
 * answer with its own kind on every render, so a flex and a grid section never show together. The
 * alignment popups share one builder, which maps declared values through `alignment_option` on
 * reading.
 */
#include "app/inspector/sections/item.h"

#include "app/inspector/inspector.h"
#include "design-core/compute/computed.h"
#include "design-core/ops/geometry.h"

namespace olvik::inspector::sections {

using design_core::Display;
using design_core::Node;

namespace {

// The values here must cover what `alignment_option` returns; otherwise the popup finds no option
// for the current value and shows an empty label.
std::vector<PopupOption> alignment_options() {
    return {{"auto", QStringLiteral("Auto")},       {"flex-start", QStringLiteral("Start")},
            {"center", QStringLiteral("Center")},   {"flex-end", QStringLiteral("End")},
            {"stretch", QStringLiteral("Stretch")}, {"baseline", QStringLiteral("Baseline")}};
}

Popup* alignment_popup(Inspector& inspector, const char* property) {
    // An owned copy, which both handlers capture by value because they run long after this call
    // has returned.
    const std::string name(property);
    return inspector.popup(
        QString::fromUtf8(property), alignment_options(),
        [&inspector, name]() -> std::optional<std::string> {
            const Node* first = inspector.first_node();
            return std::string(alignment_option(first != nullptr ? first->style.get(name) : std::nullopt));
        },
        [&inspector, name](const std::string& value) {
            // "auto" is sent as an empty value, and a missing property reads back as "auto".
            inspector.set({{name, value == "auto" ? std::string() : value}});
        });
}

}  // namespace

// Gives nothing for an empty selection, a node without a parent, one out of flow (which takes no
// part in the parent's flex or grid layout), or when no layout is present yet.
std::optional<Item> item_of(const Editor& editor) {
    if (editor.selection.empty()) return std::nullopt;
    const Node* first = editor.document.get(editor.selection.front());
    if (first == nullptr || !first->parent || design_core::ops::is_out_of_flow(first->style) ||
        !editor.layout)
        return std::nullopt;
    // Asks the parent's computed display rather than its declared style; inline variants count
    // like their block forms.
    const design_core::Computed* parent = editor.layout->computed(*first->parent);
    if (parent == nullptr) return std::nullopt;
    if (parent->display == Display::Flex || parent->display == Display::InlineFlex) return Item::Flex;
    if (parent->display == Display::Grid || parent->display == Display::InlineGrid) return Item::Grid;
    return std::nullopt;
}

// Folds the synonyms into one option: "start" and "self-start" both give "flex-start", "end" and
// "self-end" give "flex-end". A value outside the list, such as "last baseline", shows as "auto".
// The results are literals, so a temporary argument is fine.
std::string_view alignment_option(const std::optional<std::string>& declared) {
    if (!declared) return "auto";
    const std::string& d = *declared;
    if (d == "start" || d == "flex-start" || d == "self-start") return "flex-start";
    if (d == "end" || d == "flex-end" || d == "self-end") return "flex-end";
    for (std::string_view same : {"center", "stretch", "baseline"})
        if (d == same) return same;
    return "auto";
}

Section* render_item(Inspector& inspector, Item item) {
    const bool flex = item == Item::Flex;
    Section& section = *inspector.section(flex ? QStringLiteral("Flex child") : QStringLiteral("Grid child"));
    // An empty optional never equals `item`, so the section hides when the node is neither kind.
    // `item` is captured by value since it is a parameter.
    section.set_shown([&inspector, item] { return item_of(*inspector.editor()) == item; });
    if (flex) {
        section.add_row(inspector.pair(
            inspector.labeled(QStringLiteral("Align self"), alignment_popup(inspector, "align-self")),
            inspector.labeled(QStringLiteral("Order"), inspector.field("order", QString()))));
        section.add_row(inspector.pair(
            inspector.labeled(QStringLiteral("Grow"), inspector.field("flex-grow", QString())),
            inspector.labeled(QStringLiteral("Shrink"), inspector.field("flex-shrink", QString()))));
    } else {
        section.add_row(inspector.pair(
            inspector.labeled(QStringLiteral("Column"), inspector.field("grid-column", QString())),
            inspector.labeled(QStringLiteral("Row"), inspector.field("grid-row", QString()))));
        section.add_row(inspector.pair(
            inspector.labeled(QStringLiteral("Align self"), alignment_popup(inspector, "align-self")),
            inspector.labeled(QStringLiteral("Justify self"), alignment_popup(inspector, "justify-self"))));
    }
    return &section;
}

}  // namespace olvik::inspector::sections
