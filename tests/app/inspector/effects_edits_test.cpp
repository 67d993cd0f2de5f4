// The Effects section's edits without widgets: the entries the add menu appends, kinds picked in a row's
// popup, entries removed, the popup's options, and the shown and typed numbers of a shadow's inputs.

#include <gtest/gtest.h>

#include "app/inspector/effects/rows.h"
#include "app/inspector/effects/section.h"

namespace olvik {
namespace {

using namespace inspector::effects;
using inspector::MenuEntry;
using inspector::PopupOption;
using Decl = std::vector<std::pair<std::string, std::string>>;
using V = Kind::Variant;

// Its rows are numbered across the three lists in turn: 0 is the shadow, 1 brightness, 2 the url
// filter, 3 the backdrop blur. Index 4 is the first past the end, and the tests below count on
// this order.
Model sample() {
    Model model;
    design_core::Shadow shadow;
    shadow.color = design_core::Color{1, 0, 0, 1};
    shadow.x = 2;
    shadow.y = 3;
    shadow.blur = 4;
    shadow.spread = 5;
    model.shadows.push_back(shadow);
    model.filters = {{"brightness", "150%"}, {"url", "#f"}};
    model.backdrop = {{"blur", "10px"}};
    return model;
}

// Applies the change to a copy and returns the declarations that lead from the old model to the
// new one. An empty change, or one that alters nothing, gives an empty list.
Decl changed(const Model& from, const Change& change) {
    Model to = from;
    if (change) change(to);
    return to.declarations(from);
}

TEST(EffectsEdits, EntriesAdded) {
    struct Case {
        const char* label;
        bool is_text;
        Decl gives;
    };
    // The same "Drop shadow" writes box-shadow on a box and text-shadow on text. Background blur
    // also gives the -webkit- property an empty value, which removes it, so that an older prefixed
    // value cannot linger beside the new one.
    const Case cases[] = {
        {"Drop shadow", false, {{"box-shadow", "0px 4px 12px rgba(0, 0, 0, 0.12)"}}},
        {"Inner shadow", false, {{"box-shadow", "inset 0px 1px 2px rgba(0, 0, 0, 0.12)"}}},
        {"Drop shadow", true, {{"text-shadow", "0px 4px 12px rgba(0, 0, 0, 0.12)"}}},
        {"Layer blur", false, {{"filter", "blur(4px)"}}},
        {"Background blur", false, {{"backdrop-filter", "blur(12px)"}, {"-webkit-backdrop-filter", ""}}},
        {"Brightness", false, {{"filter", "brightness(110%)"}}},
        {"Contrast", false, {{"filter", "contrast(110%)"}}},
        {"Saturation", false, {{"filter", "saturate(120%)"}}},
        {"Grayscale", false, {{"filter", "grayscale(100%)"}}},
        {"Hue rotate", false, {{"filter", "hue-rotate(90deg)"}}},
        {"Invert", false, {{"filter", "invert(100%)"}}},
        {"Sepia", false, {{"filter", "sepia(100%)"}}},
        {"Opacity", false, {{"filter", "opacity(50%)"}}},
    };
    for (const Case& c : cases) {
        Model empty;
        empty.is_text = c.is_text;
        const std::optional<Kind> kind = added_kind(c.label);
        ASSERT_TRUE(kind.has_value()) << c.label;
        EXPECT_EQ(changed(empty, add_effect(*kind)), c.gives) << c.label;
    }
    // Appended at the end of its own list.
    EXPECT_EQ(changed(sample(), add_effect(*added_kind("Hue rotate"))),
              (Decl{{"filter", "brightness(150%) url(#f) hue-rotate(90deg)"}}));
    // Labels match exactly, including case, so "Drop Shadow" finds nothing. "Filter" is the label
    // of the Other kind, which the menu cannot add.
    for (const char* label : {"", "Filter", "Drop Shadow"}) EXPECT_FALSE(added_kind(label).has_value()) << label;
    // An Other kind has no default entry to append, so the returned function is empty, and changed
    // tests for that before calling it.
    EXPECT_FALSE(add_effect(Kind{V::Other, {}}));

    const std::vector<MenuEntry> entries = add_menu_entries(true);
    ASSERT_EQ(entries.size(), 13u);
    // For text the inner shadow stays in the menu but is disabled, as CSS text-shadow has no inset
    // form.
    for (const MenuEntry& entry : entries) EXPECT_EQ(entry.enabled, entry.label != "Inner shadow") << entry.label.toStdString();
    for (const MenuEntry& entry : add_menu_entries(false)) EXPECT_TRUE(entry.enabled) << entry.label.toStdString();
}

TEST(EffectsEdits, KindsPickedAndEntriesRemoved) {
    struct Case {
        const char* what;
        Change change;
        Decl gives;
    };
    // A shadow turned from drop to inner keeps its offsets, blur, spread and colour. A filter
    // takes the new kind's default amount instead of keeping its own: brightness(150%) becomes
    // contrast(110%), and picking brightness again resets it to 110%. A kind from another family,
    // an Other row or an index past the end changes nothing. Removing the last entry of a list
    // gives its property an empty value, while removing one of several rewrites the rest.
    const Case cases[] = {
        {"drop to inner", set_kind(0, {V::InnerShadow, {}}), {{"box-shadow", "inset 2px 3px 4px 5px #FF0000"}}},
        {"drop to drop", set_kind(0, {V::DropShadow, {}}), {}},
        {"a shadow given a filter kind", set_kind(0, {V::Filter, "blur"}), {}},
        {"brightness to contrast", set_kind(1, {V::Filter, "contrast"}), {{"filter", "contrast(110%) url(#f)"}}},
        {"brightness to itself", set_kind(1, {V::Filter, "brightness"}), {{"filter", "brightness(110%) url(#f)"}}},
        {"an Other row", set_kind(2, {V::Filter, "blur"}), {}},
        {"a backdrop row", set_kind(3, {V::Backdrop, "blur"}), {}},
        {"past the end", set_kind(9, {V::Filter, "blur"}), {}},
        {"remove the shadow", remove_effect(0), {{"box-shadow", ""}}},
        {"remove a filter", remove_effect(2), {{"filter", "brightness(150%)"}}},
        {"remove the backdrop", remove_effect(3), {{"backdrop-filter", ""}, {"-webkit-backdrop-filter", ""}}},
        {"remove past the end", remove_effect(4), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(changed(sample(), c.change), c.gives) << c.what;
}

TEST(EffectsEdits, KindPopupOptions) {
    const auto labels = [](const Kind& kind, bool is_text) {
        std::vector<std::string> out;
        for (const PopupOption& option : kind_options(kind, is_text)) {
            out.push_back(option.label.toStdString());
            // An option's value must read back as a kind with the label shown, or picking it would
            // set something other than what the popup says.
            EXPECT_EQ(kind_of_value(option.value).value_or(Kind{V::Other, "none"}).label(), out.back());
        }
        return out;
    };
    using L = std::vector<std::string>;
    EXPECT_EQ(labels({V::DropShadow, {}}, false), (L{"Drop shadow", "Inner shadow"}));
    EXPECT_EQ(labels({V::DropShadow, {}}, true), (L{"Drop shadow"}));
    EXPECT_EQ(labels({V::InnerShadow, {}}, true), (L{"Drop shadow", "Inner shadow"})) << "its own kind stays";
    EXPECT_EQ(labels({V::Filter, "sepia"}, false), (L{"Layer blur", "Brightness", "Contrast", "Saturation", "Grayscale",
                                                     "Hue rotate", "Invert", "Sepia", "Opacity"}));
    EXPECT_EQ(labels({V::Backdrop, "blur"}, false), (L{"Background blur"}));
    // A backdrop kind that the add menu does not offer still gets an option for itself, under the
    // general label "Background filter", so the popup can show the row's present state.
    EXPECT_EQ(labels({V::Backdrop, "opacity"}, false), (L{"Background blur", "Background filter"}));
    EXPECT_EQ(labels({V::Other, {}}, false), (L{"Filter"}));
    EXPECT_FALSE(kind_of_value("shadow").has_value());
}

TEST(EffectsEdits, ShadowNumbersShownAndTyped) {
    struct Shown {
        float value;
        const char* shows;
    };
    // Numbers are rounded to two decimals and lose trailing zeros. 0.125 is exact in binary and
    // rounds away from zero to 0.13, and -0.001 shows as "0" without a minus sign.
    for (const Shown& c : {Shown{4, "4"}, Shown{0.125f, "0.13"}, Shown{-2.5f, "-2.5"}, Shown{-0.001f, "0"}, Shown{12.3456f, "12.35"}})
        EXPECT_EQ(shown_number(c.value), c.shows) << c.value;
    struct Typed {
        const char* text;
        std::optional<float> gives;
    };
    // Spaces around the text and any number of "px" directly after the digits are dropped, so
    // "8pxpx" gives 8. A space before the unit, another unit, an exponent or a decimal comma makes
    // the whole text invalid, and no leading part of it is used.
    for (const Typed& c : {Typed{"8", 8.0f}, Typed{"8px", 8.0f}, Typed{" 8 ", 8.0f}, Typed{"8pxpx", 8.0f}, Typed{"-3", -3.0f},
                           Typed{"+2.5", 2.5f}, Typed{"8 px", std::nullopt}, Typed{"8em", std::nullopt}, Typed{"", std::nullopt},
                           Typed{"px", std::nullopt}, Typed{"1e3", std::nullopt}, Typed{"8,5", std::nullopt}})
        EXPECT_EQ(typed_number(c.text), c.gives) << "'" << c.text << "'";
    Model model = sample();
    // A shadow gives four texts in the order x, y, blur, spread. A filter with a known amount
    // gives the bare number without its unit, an Other row gives its whole function as one text,
    // and an index past the end gives none.
    EXPECT_EQ(entry_texts(model, 0), (std::vector<std::string>{"2", "3", "4", "5"}));
    EXPECT_EQ(entry_texts(model, 1), (std::vector<std::string>{"150"}));
    EXPECT_EQ(entry_texts(model, 2), (std::vector<std::string>{"url(#f)"}));
    EXPECT_EQ(entry_texts(model, 3), (std::vector<std::string>{"10"}));
    EXPECT_TRUE(entry_texts(model, 4).empty());
}

}  // namespace
}  // namespace olvik
