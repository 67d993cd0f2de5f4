// Tailwind CSS v4 classes of CSS values, declarations and style attributes.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "design-core/react/class_for.h"
#include "design-core/react/classes.h"
#include "design-core/react/values.h"

namespace design_core::react {
namespace {

using List = std::vector<std::string>;

// A value counts as a token only when, apart from outer and inner spaces, it is one var() holding
// one custom property name. Callers such as the scale classes can then drop the whole value for a
// short name without losing any part of it.
TEST(ReactValues, TokenNeedsABareReference) {
    EXPECT_EQ(token("var(--color-red-500)"), "--color-red-500");
    EXPECT_EQ(token("  var( --color-primary )"), "--color-primary");
    // The rejected forms are a fallback, trailing text, a single leading dash, an empty reference,
    // two references, and a bare name without var(). Accepting the first would drop the fallback
    // red from the result.
    for (const char* none : {"var(--a, red)", "var(--a)x", "var(-a)", "var()", "var(--a) var(--b)", "--a"}) {
        EXPECT_EQ(token(none), std::nullopt) << none;
    }
}

// A class attribute is split at white space, so a run of it inside the value becomes one
// underscore and the outer white space is dropped. Tailwind reads an underscore in brackets as a
// space, which is why a literal one needs a backslash. Double quotes turn into single ones, so the
// class can stand inside a double-quoted className.
TEST(ReactValues, ArbitraryForm) {
    EXPECT_EQ(arb("1px solid red"), "1px_solid_red");
    EXPECT_EQ(arb("a_b"), "a\\_b");
    EXPECT_EQ(arb("  a   b\t c  "), "a_b_c");
    EXPECT_EQ(arb("\"Inter Tight\", sans-serif"), "'Inter_Tight',_sans-serif");
    EXPECT_EQ(arb("a\u00a0b"), "a_b");  // U+00A0 is Unicode white space
    // With no utility for the property, the property name goes into the brackets along with the
    // value.
    EXPECT_EQ(property("cursor", "pointer"), "[cursor:pointer]");
}

// The multiplier comes back as the text that was written, not as a parsed number: 1e1 stays 1e1
// instead of becoming 10. The sign is part of that text, and the spaces around the asterisk are
// optional.
TEST(ReactValues, SpacingStep) {
    EXPECT_EQ(spacing_step("calc(var(--spacing) * 4)"), "4");
    EXPECT_EQ(spacing_step("calc(var(--spacing)*0.5)"), "0.5");
    EXPECT_EQ(spacing_step("calc(var(--spacing) * -2)"), "-2");
    EXPECT_EQ(spacing_step("calc(var(--spacing) * 1e1)"), "1e1");
    // The reference has to come first, and the multiplier has to be a complete number, so a lone
    // point and an exponent without digits both fail.
    for (const char* none : {"calc(4 * var(--spacing))", "calc(var(--spacing) * x)", "calc(var(--spacing))",
                             "calc(var(--spacing) * .)", "calc(var(--spacing) * 1e)", "16px"}) {
        EXPECT_EQ(spacing_step(none), std::nullopt) << none;
    }
}

// One row of a table that drives several converters. They share the signature of prefix and value,
// so a plain function pointer can select the one to call.
struct ValueCase {
    std::string (*fn)(std::string_view, std::string_view);
    const char* prefix;
    const char* value;
    const char* expected;
};

// The same value can give different classes under different prefixes, because a keyword is used
// only where that prefix has it: 100% is w-full for a width but mt-[100%] for a margin. What has
// no short form falls back to brackets.
TEST(ReactValues, PrefixedValueClasses) {
    // A negative margin carries its sign in front of the class, while a width keeps it inside the
    // brackets. A token shortens only when its namespace suits the prefix, so p takes --spacing-lg
    // but leaves --color-red as an arbitrary value. Colour keywords match by exact case, and
    // colours other than hex get the color: hint. A 1px border is the bare prefix, since that is
    // the width Tailwind gives it.
    const ValueCase cases[] = {
        {length_class, "w", "100%", "w-full"},
        {length_class, "mt", "100%", "mt-[100%]"},
        {length_class, "w", "auto", "w-auto"},
        {length_class, "max-w", "auto", "max-w-[auto]"},
        {length_class, "mt", "-8px", "-mt-[8px]"},
        {length_class, "w", "-8px", "w-[-8px]"},
        {length_class, "p", "var(--spacing-lg)", "p-lg"},
        {length_class, "max-w", "var(--container-md)", "max-w-md"},
        {length_class, "p", "var(--color-red)", "p-[var(--color-red)]"},
        {length_class, "p", "0px", "p-0"},
        {length_class, "w", "fit-content", "w-fit"},
        {length_class, "mt", "fit-content", "mt-[fit-content]"},
        {length_class, "basis", "max-content", "basis-max"},
        {length_class, "p", "calc(var(--spacing) * 4)", "p-4"},
        {color_class, "bg", "var(--color-primary)", "bg-primary"},
        {color_class, "bg", "#fff", "bg-[#fff]"},
        {color_class, "bg", "rgb(0 0 0 / 50%)", "bg-[color:rgb(0_0_0_/_50%)]"},
        {color_class, "bg", "Transparent", "bg-[color:Transparent]"},
        {color_class, "bg", "transparent", "bg-transparent"},
        {color_class, "text", "currentColor", "text-current"},
        {color_class, "text", "", "text-[color:]"},
        {border_width, "border-t", "1px", "border-t"},
        {border_width, "border-t", "2px", "border-t-[2px]"},
        {border_width, "border-t", "0", "border-t-0"},
        {radius, "rounded", "0", "rounded-none"},
        {radius, "rounded-tl", "var(--radius-lg)", "rounded-tl-lg"},
        {radius, "rounded", "9999px", "rounded-[9999px]"},
    };
    for (const ValueCase& c : cases) EXPECT_EQ(c.fn(c.prefix, c.value), c.expected) << c.prefix << " " << c.value;
    // The text prefix serves both font sizes and colours, so a reference outside the --text-
    // namespace needs the length: hint to be read as a size. A token inside the namespace loses
    // that part of its name and needs no hint.
    EXPECT_EQ(scale_class("text", "--text-", "length:", "var(--x)"), "text-[length:var(--x)]");
    EXPECT_EQ(scale_class("text", "--text-", "", "var(--text-lg)"), "text-lg");
}

// The expansion follows the CSS order of top, right, bottom, left. A missing bottom copies the top
// and a missing left copies the right.
TEST(ReactValues, FourAndSides) {
    using Four = std::array<std::string, 4>;
    EXPECT_EQ(four("1px 2px"), (Four{"1px", "2px", "1px", "2px"}));
    // Only spaces outside parentheses separate values, so the calc() stays in one piece and this
    // counts as two values.
    EXPECT_EQ(four("calc(1px + 2px) 3px"), (Four{"calc(1px + 2px)", "3px", "calc(1px + 2px)", "3px"}));
    // Three values leave out the left side, which takes the 2 from the right.
    EXPECT_EQ(four("1 2 3"), (Four{"1", "2", "3", "2"}));
    // Neither an empty value nor one with more than four parts can be assigned to sides, so the
    // caller has to handle the missing result.
    EXPECT_EQ(four(""), std::nullopt);
    EXPECT_EQ(four("a b c d e"), std::nullopt);
    EXPECT_EQ(sides("p", "padding", "8px"), (List{"p-[8px]"}));
    // Equal opposite sides shrink to one vertical and one horizontal class.
    EXPECT_EQ(sides("p", "padding", "1px 2px"), (List{"py-[1px]", "px-[2px]"}));
    // Here the left copies the right, but top and bottom differ, so four single classes come out.
    // The y and x forms are used only when both pairs match.
    EXPECT_EQ(sides("p", "padding", "1px 2px 3px"), (List{"pt-[1px]", "pr-[2px]", "pb-[3px]", "pl-[2px]"}));
    // When four() gives nothing, the whole value is kept as an arbitrary property, so no part of
    // it is lost.
    EXPECT_EQ(sides("p", "padding", "1px 2px 3px 4px 5px"), (List{"[padding:1px_2px_3px_4px_5px]"}));
}

// The expected list is compared in order, so a row fixes the sequence of the classes as well as
// their text. An empty list means the declaration yields no class.
struct DeclarationCase {
    const char* property;
    const char* value;
    List expected;
};

// Covers the dispatch from a property name to the converters tested above, together with the
// keyword tables of single properties.
TEST(ReactClassFor, Declarations) {
    // Keywords without a utility fall back to the arbitrary property form, as inline-table does.
    // Opacity becomes a whole percentage: 0.125 is 12.5 percent and rounds to opacity-13, while
    // 50% and inf stay in brackets. The border shorthand is split into width, style and colour
    // classes. A two-value gap names the row first, hence gap-y before gap-x. Corner radii run
    // clockwise from the top left, so 8px 8px 0 0 rounds the upper two.
    const DeclarationCase cases[] = {
        {"display", "none", {"hidden"}},
        {"display", "inline-table", {"[display:inline-table]"}},
        {"display", "flow-root", {"flow-root"}},
        {"overflow-x", "hidden", {"overflow-x-hidden"}},
        {"font-weight", "600", {"font-semibold"}},
        {"font-weight", "550", {"font-[number:550]"}},
        {"font-weight", "var(--font-weight-bold)", {"font-bold"}},
        {"font-weight", "Bold", {"font-[number:Bold]"}},
        {"flex-grow", "1", {"grow"}},
        {"flex-grow", "2", {"grow-[2]"}},
        {"flex-shrink", "0", {"shrink-0"}},
        {"justify-content", "space-between", {"justify-between"}},
        {"align-items", "flex-start", {"items-start"}},
        {"justify-content", "baseline", {"[justify-content:baseline]"}},
        {"text-align", "match-parent", {"[text-align:match-parent]"}},
        {"object-fit", "", {"[object-fit:]"}},
        {"grid-auto-flow", "column dense", {"grid-flow-col-dense"}},
        {"text-transform", "none", {"normal-case"}},
        {"padding", "4px 8px", {"py-[4px]", "px-[8px]"}},
        {"margin", "calc(var(--spacing) * 4)", {"m-4"}},
        {"margin-top", "-8px", {"-mt-[8px]"}},
        {"border", "1px solid var(--color-border)", {"border", "border-solid", "border-border"}},
        {"border", "", {}},
        {"border", "thin solid red", {"border-[thin]", "border-solid", "border-[color:red]"}},
        {"border", "medium dashed #000", {"border-[medium]", "border-dashed", "border-[#000]"}},
        {"border", "2px inset #767676", {"border-[2px]", "[border-style:inset]", "border-[#767676]"}},
        {"gap", "8px 16px", {"gap-y-[8px]", "gap-x-[16px]"}},
        {"gap", "8px", {"gap-[8px]"}},
        {"opacity", "0.5", {"opacity-50"}},
        {"opacity", "1", {"opacity-100"}},
        {"opacity", "0.333", {"opacity-33"}},
        {"opacity", "0.125", {"opacity-13"}},
        {"opacity", "50%", {"opacity-[50%]"}},
        {"opacity", "inf", {"opacity-[inf]"}},
        {"aspect-ratio", "16 / 9", {"aspect-[16/9]"}},
        {"color", "#ff0000", {"text-[#ff0000]"}},
        {"background-color", "var(--color-surface)", {"bg-surface"}},
        {"border-top-color", "transparent", {"border-t-transparent"}},
        {"border-left-width", "3px", {"border-l-[3px]"}},
        {"border-width", "1px", {"border"}},
        {"border-width", "1px 0", {"border-t", "border-r-0", "border-b", "border-l-0"}},
        {"border-radius", "var(--radius-md)", {"rounded-md"}},
        {"border-radius", "8px 8px 0 0", {"rounded-tl-[8px]", "rounded-tr-[8px]", "rounded-br-none", "rounded-bl-none"}},
        {"border-color", "red blue", {"border-t-[color:red]", "border-r-[color:blue]", "border-b-[color:red]", "border-l-[color:blue]"}},
        {"border-color", "red red red red", {"border-[color:red_red_red_red]"}},
        {"inset", "0", {"inset-0"}},
        {"inset", "0 auto", {"top-0", "right-auto", "bottom-0", "left-auto"}},
        {"box-shadow", "none", {"shadow-none"}},
        {"box-shadow", "var(--shadow-lg)", {"shadow-lg"}},
        {"line-height", "calc(var(--spacing) * 6)", {"leading-6"}},
        {"line-height", "1.5", {"leading-[1.5]"}},
        {"line-height", "var(--leading-tight)", {"leading-tight"}},
        {"font-size", "var(--text-lg)", {"text-lg"}},
        {"font-size", "14px", {"text-[14px]"}},
        {"font-size", "calc(1rem + 2px)", {"text-[length:calc(1rem_+_2px)]"}},
        {"font-family", "var(--font-sans)", {"font-sans"}},
        // Tailwind takes an untyped var() for a weight.
        {"font-family", "var(--font-weight-x)", {"font-[family-name:var(--font-weight-x)]"}},
        {"font-family", "var(--sans)", {"font-[family-name:var(--sans)]"}},
        {"font-family", "3Dumb, serif", {"font-[family-name:3Dumb,serif]"}},
        {"font-family", "Inter", {"font-[Inter]"}},
        // bg-[...] is a colour unless Tailwind sees an image.
        {"background-image", "none", {"bg-none"}},
        {"background-image", "var(--hero)", {"bg-[image:var(--hero)]"}},
        {"background-image", "linear-gradient(red, blue)", {"bg-[image:linear-gradient(red,_blue)]"}},
        {"border-width", "var(--w)", {"border-[length:var(--w)]"}},
        {"border-top-width", "thick", {"border-t-[thick]"}},

        {"font-family", "\"Inter Tight\", Arial, sans-serif", {"font-['Inter_Tight',Arial,sans-serif]"}},
        {"z-index", "10", {"z-[10]"}},
        {"grid-template-columns", "repeat(3, 1fr)", {"grid-cols-[repeat(3,_1fr)]"}},
        {"cursor", "pointer", {"[cursor:pointer]"}},
        {"cursor", "", {"[cursor:]"}},
    };
    for (const DeclarationCase& c : cases) {
        EXPECT_EQ(class_for(c.property, c.value), c.expected) << c.property << ": " << c.value;
    }
}

// Folding needs the four sides of a group to be present; with one missing, even an equal pair
// stays as it is. Four equal values give the short class, otherwise equal opposite sides give the
// y or x class.
TEST(ReactClasses, FoldsSideGroups) {
    struct Fold {
        List before;
        List after;
    };
    // A full fold stands where the first side stood and leaves unrelated classes in order, as with
    // flex and grow. Of a repeated side only the first is folded, so the later pt-4 survives
    // beside p-2. Corners have no pair form, so two equal upper corners remain separate.
    const Fold folds[] = {
        {{"pt-4", "pr-4", "pb-4", "pl-4"}, {"p-4"}},
        {{"flex", "mt-2", "mr-6", "mb-2", "ml-6"}, {"flex", "my-2", "mx-6"}},
        {{"pt-2", "pr-4", "pb-2", "pl-8"}, {"py-2", "pr-4", "pl-8"}},
        {{"pt-1", "pr-3", "pb-2", "pl-3"}, {"pt-1", "pb-2", "px-3"}},
        {{"pt-1", "pr-2", "pb-3"}, {"pt-1", "pr-2", "pb-3"}},
        {{"pt-1", "flex", "pr-1", "grow", "pb-1", "pl-1"}, {"p-1", "flex", "grow"}},
        {{"pt-2", "pr-2", "pt-4", "pb-2", "pl-2"}, {"p-2", "pt-4"}},
        {{"rounded-tl-lg", "rounded-tr-lg", "rounded-br-lg", "rounded-bl-lg"}, {"rounded-lg"}},
        {{"rounded-tl-lg", "rounded-tr-lg", "rounded-br-sm", "rounded-bl-sm"},
         {"rounded-tl-lg", "rounded-tr-lg", "rounded-br-sm", "rounded-bl-sm"}},
        {{"border-t", "border-r", "border-b", "border-l"}, {"border"}},
        {{"border-t-red-500", "border-r-red-500", "border-b-red-500", "border-l-red-500"}, {"border-red-500"}},
        {{"-mt-2", "-mr-2", "-mb-2", "-ml-2"}, {"-m-2"}},
        {{"mt-2", "mr-2", "mb-2", "-ml-2"}, {"mt-2", "mr-2", "mb-2", "-ml-2"}},
    };
    for (const Fold& f : folds) {
        // The merge edits its argument in place, so it works on a copy; the table is const and its
        // first class labels a failure.
        List classes = f.before;
        // The fields are top, right, bottom, left, then the names for the whole, the vertical pair
        // and the horizontal pair. Negative margins form a group of their own because the sign
        // belongs to the prefix, which is why three positive margins and one negative never fold.
        for (const SideGroup& group : {SideGroup{"pt", "pr", "pb", "pl", "p", "py", "px"},
                                       SideGroup{"mt", "mr", "mb", "ml", "m", "my", "mx"},
                                       SideGroup{"-mt", "-mr", "-mb", "-ml", "-m", "-my", "-mx"},
                                       SideGroup{"rounded-tl", "rounded-tr", "rounded-br", "rounded-bl", "rounded", "", ""},
                                       SideGroup{"border-t", "border-r", "border-b", "border-l", "border", "border-y", "border-x"}}) {
            merge_sides(classes, group);
        }
        EXPECT_EQ(classes, f.after) << f.before.front();
    }
}

// Runs the whole path from a style attribute to its class list: splitting into declarations,
// converting them and then folding sides and gaps.
TEST(ReactClasses, StyleAttributes) {
    struct Case {
        const char* style;
        List expected;
    };
    // Empty declarations and one without a name are skipped. Equal row and column gaps merge at
    // the place of the first, even with display between them. Once the four border widths are 0 or
    // 0px, the border style and colour classes go too, since there is no line left to paint, but
    // the radius stays because it also shapes the background. A single zero side, or a zero
    // written as 0.0, does not trigger this.
    const Case cases[] = {
        {"", {}},
        {";;  ; :x", {}},
        {"display: flex; gap: 12px 12px", {"flex", "gap-[12px]"}},
        {"row-gap: 3px; display: flex; column-gap: 3px", {"gap-[3px]", "flex"}},
        {"column-gap: 2px; row-gap: 4px", {"gap-x-[2px]", "gap-y-[4px]"}},
        {"padding-top: 8px; padding-right: 8px; padding-bottom: 8px; padding-left: 8px", {"p-[8px]"}},
        {"border-width: 0; border-style: solid; border-color: red; border-radius: 4px", {"rounded-[4px]"}},
        {"border-top-width: 0px; border-style: solid", {"border-t-0", "border-solid"}},
        {"border-top-width: 0; border-right-width: 0px; border-bottom-width: 0; border-left-width: 0; "
         "border-style: solid",
         {}},
        {"border-width: 0 0 0 0; border-color: red", {}},
        {"border-width: 0px 1px; border-color: red", {"border-y-0", "border-x", "border-[color:red]"}},
        {"border-width: 0.0; border-color: red", {"border-[0.0]", "border-[color:red]"}},
        {"border-width: ; border-color: red", {}},
        {"border-width: 0; border-width: 2px; color: red", {"text-[color:red]"}},
        {"border: 1px solid red; border-collapse: collapse",
         {"border", "border-solid", "border-[color:red]", "[border-collapse:collapse]"}},
        {"margin-top: -4px; margin-right: -4px; margin-bottom: -4px; margin-left: -4px", {"-m-[4px]"}},
    };
    for (const Case& c : cases) EXPECT_EQ(classes_for(c.style), c.expected) << c.style;
}

}  // namespace
}  // namespace design_core::react
