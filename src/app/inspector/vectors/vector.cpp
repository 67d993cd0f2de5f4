#include "app/inspector/vectors/vector.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QWidget>

#include "app/inspector/color_field.h"
#include "app/inspector/inspector.h"
#include "design-core/vector/vector_node.h"

namespace olvik::inspector::vectors {

using design_core::Node;

namespace {

// The row of a colour and whatever stands at its right.
QWidget* colour_row(Inspector& inspector, const char* id, std::string_view property, QWidget* right) {
    auto* row = new QWidget();
    row->setObjectName(QString::fromUtf8(id));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    QWidget* colour = color_field(inspector, property);
    colour->setParent(row);
    line->addWidget(colour, 1);
    line->addWidget(right);
    return row;
}

}  // namespace

std::string dash_of(const Node* node) {
    const std::optional<std::string_view> dash = node ? node->attr("data-dash") : std::nullopt;
    if (dash == "dashed" || dash == "dotted") return std::string(*dash);
    return "solid";
}

std::string arrow_of(const Node* node, std::string_view attribute) {
    return node != nullptr && node->attr(attribute) == "arrow" ? "arrow" : "none";
}

bool has_fill(const Node* node) {
    if (node == nullptr) return false;
    const std::optional<std::string_view> fill = node->attr("fill");
    return fill.has_value() && *fill != "none";
}

void set_paint(Inspector& inspector, std::string_view property, std::string_view value) {
    Editor& editor = *inspector.editor();
    // The ids as they stand at the pick: the write itself may change the selection's meaning.
    const std::vector<design_core::NodeId> ids = editor.selection;
    Editor::Update update(editor);
    editor.set_vector_paint(ids, property, value, std::nullopt);
}

Section* render_vector(Inspector& inspector) {
    Inspector* panel = &inspector;
    const auto first = [panel] { return panel->first_node(); };

    RowButton* add = inspector.remove_button(QStringLiteral("add-vector-fill"), QStringLiteral("Add Fill"),
                                             [panel] { set_paint(*panel, "fill", "#D9D9D9"); });
    add->set_icon_path(QStringLiteral("icons/plus.svg"));
    Section* section = inspector.section(QStringLiteral("Vector"), {add});
    section->set_shown([panel] {
        const Editor& editor = *panel->editor();
        return !editor.selection.empty() &&
               std::all_of(editor.selection.begin(), editor.selection.end(), [&](design_core::NodeId id) {
                   return design_core::vector_node::is_vector(editor.document, id);
               });
    });

    Field* weight = inspector.field("vector-stroke-width", QString());
    weight->set_unit(QStringLiteral("px"));
    weight->setFixedWidth(64);
    section->add_row(inspector.labeled(QStringLiteral("Stroke"),
                                       colour_row(inspector, "vector-stroke-row", "svg-stroke", weight)));
    section->add_row(
        inspector.labeled(QStringLiteral("Style"),
                          inspector.popup(
                              QStringLiteral("vector-dash"),
                              {{"solid", QStringLiteral("Solid")},
                               {"dashed", QStringLiteral("Dashed")},
                               {"dotted", QStringLiteral("Dotted")}},
                              [first]() -> std::optional<std::string> { return dash_of(first()); },
                              [panel](const std::string& value) { set_paint(*panel, "dash", value); })));
    const std::vector<PopupOption> arrows{{"none", QStringLiteral("None")},
                                          {"arrow", QStringLiteral("Arrow")}};
    section->add_row(inspector.pair(
        inspector.labeled(
            QStringLiteral("Start"),
            inspector.popup(
                QStringLiteral("vector-start"), arrows,
                [first]() -> std::optional<std::string> { return arrow_of(first(), "data-start"); },
                [panel](const std::string& value) { set_paint(*panel, "start", value); })),
        inspector.labeled(
            QStringLiteral("End"),
            inspector.popup(
                QStringLiteral("vector-end"), arrows,
                [first]() -> std::optional<std::string> { return arrow_of(first(), "data-end"); },
                [panel](const std::string& value) { set_paint(*panel, "end", value); }))));
    RowButton* remove =
        inspector.remove_button(QStringLiteral("remove-vector-fill"), QStringLiteral("Remove Fill"),
                                [panel] { set_paint(*panel, "fill", ""); });
    section->add_row(inspector.labeled(QStringLiteral("Fill"),
                                       colour_row(inspector, "vector-fill-row", "svg-fill", remove)),
                     [first] { return has_fill(first()); });
    section->on_refresh([add, first] { add->setVisible(!has_fill(first())); });
    return section;
}

}  // namespace olvik::inspector::vectors
