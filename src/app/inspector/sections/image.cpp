/*
 * Builds the panel block that sets how an image fills its box and which side of it stays in view.
 * Both popups read the first selected node on each render and write the picked value through
 * `inspector.set`. Declared positions are first reduced by `focus_option` to one of five words,
 * which must equal the values of the focus popup's options.
 */
#include "app/inspector/sections/image.h"

#include "app/inspector/inspector.h"

namespace olvik::inspector::sections {

using design_core::Node;

namespace {

// `substr` clamps the length, so a text shorter than the word simply compares unequal.
bool starts_with(std::string_view text, std::string_view word) {
    return text.substr(0, word.size()) == word;
}
// The size test must come first: the subtraction is unsigned and would wrap for a shorter text,
// making `substr` throw.
bool ends_with(std::string_view text, std::string_view word) {
    return text.size() >= word.size() && text.substr(text.size() - word.size()) == word;
}

}  // namespace

// Vertical words are tested first and at both ends, so they win over horizontal ones: "left top"
// gives "top", "right bottom" gives "bottom", "left center" gives "left". Percentages such as "50%
// 50%" give "center". The results are literals and don't depend on the argument's lifetime.
std::string_view focus_option(const std::optional<std::string>& declared) {
    if (!declared) return "center";
    const std::string_view d = *declared;
    if (starts_with(d, "top") || ends_with(d, "top")) return "top";
    if (starts_with(d, "bottom") || ends_with(d, "bottom")) return "bottom";
    if (starts_with(d, "left")) return "left";
    if (starts_with(d, "right")) return "right";
    return "center";
}

Section* render_image(Inspector& inspector) {
    Section& section = *inspector.section(QStringLiteral("Image"));
    section.set_shown([&inspector] {
        const Node* first = inspector.first_node();
        return first != nullptr && first->kind() == design_core::NodeKind::Image;
    });
    Popup* fit = inspector.popup(
        QStringLiteral("object-fit"),
        {{"fill", QStringLiteral("Stretch")},
         {"contain", QStringLiteral("Fit")},
         {"cover", QStringLiteral("Crop")},
         {"scale-down", QStringLiteral("Shrink to fit")},
         {"none", QStringLiteral("Original size")}},
        [&inspector]() -> std::optional<std::string> {
            const Node* first = inspector.first_node();
            // With no node or no fit set, shows "Stretch", in line with the CSS initial value
            // `fill`.
            if (first == nullptr || first->style.object_fit() == nullptr) return "fill";
            return first->style.get("object-fit");
        },
        [&inspector](const std::string& value) {
            inspector.set({{"object-fit", value}});
        });
    Popup* focus = inspector.popup(
        QStringLiteral("object-position"),
        {{"center", QStringLiteral("Center")},
         {"top", QStringLiteral("Top")},
         {"bottom", QStringLiteral("Bottom")},
         {"left", QStringLiteral("Left")},
         {"right", QStringLiteral("Right")}},
        [&inspector]() -> std::optional<std::string> {
            const Node* first = inspector.first_node();
            return std::string(
                focus_option(first != nullptr ? first->style.get("object-position") : std::nullopt));
        },
        [&inspector](const std::string& value) {
            // "center" is sent as an empty value, and a missing position reads back as "center".
            inspector.set({{"object-position", value == "center" ? std::string() : value}});
        });
    section.add_row(inspector.pair(inspector.labeled(QStringLiteral("Fit"), fit),
                                   inspector.labeled(QStringLiteral("Focus"), focus)));
    return &section;
}

}  // namespace olvik::inspector::sections
