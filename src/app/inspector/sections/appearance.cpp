/*
 * Builds the panel block for opacity, corner radius and blend mode. The widgets are made once, and
 * the closures they keep hold the inspector by reference, so the inspector must outlive them. On
 * each render they read the first selected node's style and the radius split flag anew, and a
 * picked blend mode goes back through `inspector.set`. The refresh callback is what moves the
 * radius control when that flag changes.
 */
#include "app/inspector/sections/appearance.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include "app/inspector/inspector.h"

namespace olvik::inspector::sections {

namespace {
// The height of the core's split button.
constexpr int SPLIT_BUTTON_HEIGHT = 20;
}  // namespace

// The views point at string literals, so a value taken from this table stays valid for the whole
// run.
const std::array<BlendMode, 16> BLEND_MODES{{
    {"normal", "Normal"},
    {"multiply", "Multiply"},
    {"screen", "Screen"},
    {"overlay", "Overlay"},
    {"darken", "Darken"},
    {"lighten", "Lighten"},
    {"color-dodge", "Color dodge"},
    {"color-burn", "Color burn"},
    {"hard-light", "Hard light"},
    {"soft-light", "Soft light"},
    {"difference", "Difference"},
    {"exclusion", "Exclusion"},
    {"hue", "Hue"},
    {"saturation", "Saturation"},
    {"color", "Color"},
    {"luminosity", "Luminosity"},
}};

// Returns a view into the table or a literal, never into `declared`, so callers may pass a
// temporary. The match is exact: "multiply" gives "multiply", while "Multiply" gives "normal".
std::string_view blend_shown(const std::optional<std::string>& declared) {
    if (declared)
        for (const BlendMode& mode : BLEND_MODES)
            if (*declared == mode.value) return mode.value;
    return "normal";
}

Section* render_appearance(Inspector& inspector) {
    Section& section = *inspector.section(QStringLiteral("Appearance"));
    section.set_shown([&inspector] { return !inspector.editor()->selection.empty(); });

    // Opacity beside the radius; once split, the four corners take a row of their own below it.
    auto* top = new QWidget();
    auto* grid = new QGridLayout(top);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    // As tall a caption line as the radius's beside it, whose split button is higher than a caption,
    // so that the two inputs stand level.
    auto* level = new QWidget();
    // Zero width: it only lends its height to the caption line.
    level->setFixedSize(0, SPLIT_BUTTON_HEIGHT);
    QWidget* opacity =
        inspector.labeled_with(QStringLiteral("Opacity"), level, inspector.field("opacity", QString()));
    auto* control = new QWidget();
    auto* both = new QVBoxLayout(control);
    both->setContentsMargins(0, 0, 0, 0);
    both->setSpacing(0);
    Field* single = inspector.field("radius", QString());
    // Both lists run clockwise from the top left and must keep the same order, since arrow and
    // property are matched by position.
    QWidget* corners =
        inspector.quad({"border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius",
                        "border-bottom-left-radius"},
                       {QStringLiteral("↖"), QStringLiteral("↗"), QStringLiteral("↘"), QStringLiteral("↙")});
    single->setParent(control);
    corners->setParent(control);
    both->addWidget(single);
    both->addWidget(corners);
    // Starts in the unsplit layout, which the refresh callback below takes as its starting state.
    corners->setVisible(false);
    QWidget* radius = inspector.labeled_with(QStringLiteral("Corner radius"),
                                             inspector.split_button("radius", SplitForm::Corners), control);
    opacity->setParent(top);
    radius->setParent(top);
    grid->addWidget(opacity, 0, 0);
    grid->addWidget(radius, 0, 1);
    section.add_row(top);

    std::vector<PopupOption> modes;
    for (const BlendMode& mode : BLEND_MODES)
        modes.push_back({std::string(mode.value),
                         QString::fromUtf8(mode.label.data(), static_cast<int>(mode.label.size()))});
    Popup* blend = inspector.popup(
        QStringLiteral("blend"), std::move(modes),
        [&inspector]() -> std::optional<std::string> {
            // Always yields a value, so this popup never shows "Mixed"; with no node it falls to
            // "normal".
            const design_core::Node* first = inspector.first_node();
            return std::string(
                blend_shown(first != nullptr ? first->style.get("mix-blend-mode") : std::nullopt));
        },
        [&inspector](const std::string& value) {
            // "normal" is sent as an empty value; a style without the property reads back as
            // "normal" too.
            inspector.set({{"mix-blend-mode", value == "normal" ? std::string() : value}});
        });
    section.add_row(inspector.labeled(QStringLiteral("Blend"), blend));

    section.on_refresh([&inspector, grid, radius, single, corners] {
        const bool split = inspector.split("radius");
        // `isVisibleTo` tells whether the corners would show if their parent did, so the test also
        // holds while the section is hidden. Nothing is laid out again unless the split flag has
        // changed.
        if (corners->isVisibleTo(corners->parentWidget()) == split) return;
        corners->setVisible(split);
        single->setVisible(!split);
        // Takes the control out of the grid only; it stays a child of `top` and can be placed
        // again. Split, it spans both columns of row 1; otherwise it returns to row 0, column 1.
        grid->removeWidget(radius);
        if (split)
            grid->addWidget(radius, 1, 0, 1, 2);
        else
            grid->addWidget(radius, 0, 1);
    });
    return &section;
}

}  // namespace olvik::inspector::sections
