#include "app/inspector/layout/layout_section.h"

#include <QVBoxLayout>

#include "app/controls/check_box.h"
#include "app/inspector/inspector.h"
#include "app/inspector/layout/children.h"
#include "app/inspector/layout/sizing.h"

namespace olvik::inspector::layout {

using design_core::Node;
using design_core::NodeKind;

namespace {

// The overflow option of the first node's `overflow-x`: "Scroll" stands for `auto` and `scroll`.
std::string overflow_option(const Node* node) {
    if (node == nullptr) return "visible";
    const std::optional<std::string> x = node->style.get("overflow-x");
    if (!x) return "visible";
    if (*x == "hidden" || *x == "clip") return *x;
    if (*x == "auto" || *x == "scroll") return "auto";
    return "visible";
}

bool clips_content(const Inspector& inspector) {
    const std::optional<design_core::NodeId> first = inspector.first_id();
    if (!first || inspector.first_node() == nullptr) return false;
    const Editor& editor = *inspector.editor();
    const design_core::Computed* computed = editor.layout ? editor.layout->computed(*first) : nullptr;
    return computed != nullptr && computed->paint.clips;
}

}  // namespace

Section* render_layout(Inspector& inspector) {
    Section& section = *inspector.section(QStringLiteral("Layout"), {inspector.more_button("layout")});
    const auto expanded = [&inspector] { return inspector.expanded("layout"); };

    // 1, 2: the size and how it is got.
    section.add_row(inspector.pair(inspector.field("w", QStringLiteral("W")), inspector.field("h", QStringLiteral("H"))));
    section.add_row(inspector.pair(sizing_group(inspector, Axis::Width), sizing_group(inspector, Axis::Height)));
    // 3 to 5: limits, aspect ratio and overflow.
    section.add_row(inspector.pair(inspector.field("min-width", QStringLiteral("Min W")),
                                   inspector.field("max-width", QStringLiteral("Max W"))),
                    expanded);
    section.add_row(inspector.pair(inspector.field("min-height", QStringLiteral("Min H")),
                                   inspector.field("max-height", QStringLiteral("Max H"))),
                    expanded);
    Popup* overflow = inspector.popup(
        QStringLiteral("overflow"),
        {{"visible", QStringLiteral("Visible")},
         {"hidden", QStringLiteral("Hidden")},
         {"clip", QStringLiteral("Clip")},
         {"auto", QStringLiteral("Scroll")}},
        [&inspector]() -> std::optional<std::string> { return overflow_option(inspector.first_node()); },
        [&inspector](const std::string& value) { inspector.set({{"overflow", value}}); });
    section.add_row(inspector.pair(inspector.labeled(QStringLiteral("Aspect ratio"), inspector.field("aspect-ratio", QString())),
                                   inspector.labeled(QStringLiteral("Overflow"), overflow)),
                    expanded);
    // 6: a container's children.
    render_children(inspector, section);
    // 7: padding, by its two axes or, split, by its four sides.
    auto* padding = new QWidget();
    auto* both = new QVBoxLayout(padding);
    both->setContentsMargins(0, 0, 0, 0);
    both->setSpacing(0);
    QWidget* sides = inspector.quad({"padding-top", "padding-right", "padding-bottom", "padding-left"},
                                    {QStringLiteral("Top"), QStringLiteral("Right"), QStringLiteral("Bottom"), QStringLiteral("Left")});
    QWidget* axes = inspector.pair(inspector.field("pad-x", QStringLiteral("↔")), inspector.field("pad-y", QStringLiteral("↕")));
    sides->setParent(padding);
    axes->setParent(padding);
    both->addWidget(sides);
    both->addWidget(axes);
    section.add_row(inspector.labeled_with(QStringLiteral("Padding"), inspector.split_button("padding", SplitForm::Sides), padding));
    // 8: margin.
    section.add_row(inspector.labeled(QStringLiteral("Margin"),
                                      inspector.quad({"margin-top", "margin-right", "margin-bottom", "margin-left"},
                                                     {QStringLiteral("Top"), QStringLiteral("Right"), QStringLiteral("Bottom"),
                                                      QStringLiteral("Left")})),
                    expanded);
    // 9: clipping, as the layout computed it.
    auto* clip = new controls::CheckBox(QStringLiteral("clip"), QStringLiteral("Clip content"), false);
    clip->on_change([&inspector](bool checked) {
        if (inspector.syncing()) return;
        inspector.set({{"overflow", checked ? "hidden" : "visible"}});
    });
    section.add_row(clip);

    section.on_refresh([&inspector, sides, axes, clip] {
        const bool split = inspector.split("padding");
        if (sides->isVisibleTo(sides->parentWidget()) != split) sides->setVisible(split);
        if (axes->isVisibleTo(axes->parentWidget()) == split) axes->setVisible(!split);
        const bool clips = clips_content(inspector);
        if (clip->checked() != clips) clip->set_checked(clips);
    });
    return &section;
}

}  // namespace olvik::inspector::layout
