/*
 * Exercises a style record that holds three kinds of state side by side: typed longhands, raw text
 * extras and links to tokens. Text goes in through `set`, which parses it into typed values or
 * keeps it as an extra, and comes back through `get`, which can answer from either place. The
 * narrower `set_longhand` and `get_longhand` touch typed values alone and report why a write
 * failed. Tests build their own records, mostly with the `with` helper, and compare whole records
 * to catch side effects. Order matters where one write must displace the result of an earlier one.
 */
#include <gtest/gtest.h>

#include "design-core/style/style.h"

using namespace design_core;

namespace {

using Decls = Declarations;

// Applies (name, value) writes in order to a new record.
Style with(std::initializer_list<std::pair<const char*, const char*>> writes) {
    Style s;
    // Results are dropped on purpose: callers also pass values such as "oops" that `set` answers
    // with false, to build records holding extras. Each write sees what the earlier ones left, so
    // repeating a name replaces its value.
    for (const auto& [n, v] : writes) (void)s.set(n, v);
    return s;
}

TEST(StyleRecord, TableHasEightyOneLonghandsInOrder) {
    EXPECT_EQ(longhand_name(Longhand::Display), "display");
    EXPECT_EQ(longhand_name(Longhand::ZIndex), "z-index");
    EXPECT_EQ(longhand_name(Longhand::BackgroundImage), "background-image");
    EXPECT_EQ(longhand_name(Longhand::TextOverflow), "text-overflow");
    // The count is tied to the last enumerator, so a longhand added after `TextOverflow` fails
    // here until this line is moved on.
    EXPECT_EQ(static_cast<std::size_t>(Longhand::TextOverflow) + 1, LONGHAND_COUNT);
    // Name and index must map back to each other over the whole range. Two longhands sharing a
    // name would fail, since the lookup can return just one of them.
    for (std::size_t i = 0; i < LONGHAND_COUNT; ++i) {
        auto l = static_cast<Longhand>(i);
        EXPECT_EQ(longhand_of(longhand_name(l)), l) << longhand_name(l);
    }
    // The lookup is exact: it neither folds case nor accepts a shorthand. Respelling such as
    // zIndex to z-index works through `set`, as the next test shows.
    EXPECT_EQ(longhand_of("Width"), std::nullopt);
    EXPECT_EQ(longhand_of("padding"), std::nullopt);
    EXPECT_EQ(RENDERED_EXTRAS.front(), "filter");
    EXPECT_EQ(RENDERED_EXTRAS.back(), "column-width");
}

// Reading back a set longhand gives its type's canonical text.
TEST(StyleRecord, SetGetLonghands) {
    // A null `got` leaves the exact text unchecked and relies on the round trip below. The other
    // rows pin the normal form: "small" becomes 13px, 50% opacity becomes 0.5, a letter spacing of
    // 0px reads as "normal", and repeated "!important" markers are all stripped.
    struct Case {
        const char* name;
        const char* value;
        const char* got;
    } cases[] = {
        {"display", "FLEX", "flex"},
        {"width", "10px", "10px"},
        {"width", "  10px  ", "10px"},
        {"width", "10px !important", "10px"},
        {"width", "10px!important", "10px"},
        {"width", "10px !important !important", "10px"},
        {"zIndex", "3", "3"},
        {"background-color", "rgb(255 0 0)", "#FF0000"},
        {"color", "rgba(0,0,0,0.5)", "rgba(0, 0, 0, 0.5)"},
        {"letter-spacing", "0px", "normal"},
        {"letter-spacing", "normal", "normal"},
        {"font-size", "small", "13px"},
        {"line-height", "1.5", "1.5"},
        {"opacity", "50%", "0.5"},
        {"font_weight", "bold", "700"},
        {"box-sizing", "Border-Box", "border-box"},
        {"text-overflow", "ellipsis", "ellipsis"},
        {"grid-template-columns", "repeat(2, 1fr)", nullptr},
        {"font-family", "Inter, sans-serif", nullptr},
    };
    for (const auto& c : cases) {
        Style s;
        EXPECT_TRUE(s.set(c.name, c.value)) << c.name << ": " << c.value;
        auto got = s.get(c.name);
        // Guards the dereferences below. A failed ASSERT leaves the whole test, so later cases do
        // not run.
        ASSERT_TRUE(got) << c.name;
        if (c.got) {
            EXPECT_EQ(*got, c.got) << c.name << ": " << c.value;
        }
        // Tells a typed store from a fallback: `get` would also return text kept as an extra, so a
        // readable value alone proves nothing about parsing.
        EXPECT_TRUE(s.extras.empty()) << c.name;
        // The canonical text reads back to the same value.
        Style again;
        (void)again.set(c.name, *got);
        // Compares records instead of text, so a canonical form that loses precision or changes
        // the type fails even when it looks right.
        EXPECT_EQ(again, s) << c.name << ": " << *got;
    }
}

// Every longhand of the table takes a value of its type and gives it back in table order.
TEST(StyleRecord, EveryLonghandStoresItsType) {
    // Samples are matched to longhands by position, so a longhand inserted in the table needs its
    // sample at the same index. Too many entries do not compile, but too few do: the remaining
    // pointers are null, and the loop below would hand them on as text.
    const char* samples[LONGHAND_COUNT] = {"grid",
                                           "sticky",
                                           "1px",
                                           "2%",
                                           "3em",
                                           "4rem",
                                           "-5",
                                           "content-box",
                                           "10vw",
                                           "20vh",
                                           "0px",
                                           "1px",
                                           "none",
                                           "fit-content",
                                           "16 / 9",
                                           "column",
                                           "wrap-reverse",
                                           "space-around",
                                           "baseline",
                                           "stretch",
                                           "self-end",
                                           "1px",
                                           "2px",
                                           "1fr 2fr",
                                           "auto",
                                           "min-content",
                                           "100px",
                                           "column dense",
                                           "2",
                                           "0.5",
                                           "calc(10% + 4px)",
                                           "flex-start",
                                           "center",
                                           "-1",
                                           "span 2",
                                           "1 / 3",
                                           "1px",
                                           "2px",
                                           "3px",
                                           "4px",
                                           "auto",
                                           "6px",
                                           "7px",
                                           "8px",
                                           "scroll",
                                           "clip",
                                           "#123456",
                                           "url(\"a.png\")",
                                           "1px",
                                           "2px",
                                           "3px",
                                           "4px",
                                           "dotted",
                                           "double",
                                           "groove",
                                           "ridge",
                                           "#FF0000",
                                           "#00FF00",
                                           "#0000FF",
                                           "transparent",
                                           "1px",
                                           "2px",
                                           "3px",
                                           "4px",
                                           "0px 1px 2px #000000",
                                           "0.25",
                                           "collapse",
                                           "cover",
                                           "#FFFFFF",
                                           "Inter, sans-serif",
                                           "14px",
                                           "700",
                                           "italic",
                                           "1.5",
                                           "0.1em",
                                           "justify",
                                           "uppercase",
                                           "underline",
                                           "#ABCDEF",
                                           "pre-line",
                                           "ellipsis"};
    Style s;
    Declarations expected;
    for (std::size_t i = 0; i < LONGHAND_COUNT; ++i) {
        std::string_view name = longhand_name(static_cast<Longhand>(i));
        // `value_or` turns a parse error into `NotLonghand`, so one comparison with `Stored`
        // catches both an unknown name and a rejected sample. Stopping here avoids a run of
        // follow-on failures from the lists compared below.
        ASSERT_EQ(s.set_longhand(name, samples[i]).value_or(LonghandWrite::NotLonghand),
                  LonghandWrite::Stored)
            << name << ": " << samples[i];
        // Takes the record's own text, not the sample, because a sample need not be spelled
        // canonically. The list comparison that follows therefore checks order and completeness;
        // the loop after it checks that each text parses and prints unchanged.
        expected.emplace_back(std::string(name), s.get_longhand(name).text);
    }
    EXPECT_EQ(s.longhand_declarations(), expected);
    for (const auto& [name, text] : expected) {
        Style one;
        (void)one.set_longhand(name, text);
        EXPECT_EQ(one.get_longhand(name).text, text) << name;
    }
    // Clearing them in reverse order leaves nothing behind.
    for (std::size_t i = LONGHAND_COUNT; i-- > 0;) s.clear(static_cast<Longhand>(i));
    // Both checks are needed. `is_empty` can be true for a record that still differs from a new
    // one, as a lone link shows in `EmptinessAndEquality`, whereas equality with `Style{}` also
    // rules out such leftovers.
    EXPECT_TRUE(s.is_empty());
    EXPECT_EQ(s, Style{});
}

// Empty values, the global keywords and a bare "!important" remove the property and count as drawn.
TEST(StyleRecord, RemovingValues) {
    for (const char* v : {"", "   ", "inherit", "initial", "unset", "revert", "inherit !important",
                          "!important", "  !important "}) {
        // The filter extra is a bystander: removing width must not disturb it.
        Style s = with({{"width", "10px"}, {"filter", "blur(2px)"}});
        (void)s.set("width", "oops");  // leaves an extra named width
        (void)s.set("width", "10px");
        EXPECT_TRUE(s.set("width", v)) << '"' << v << '"';
        // `get` falls back to extras, so an empty answer means that neither a typed width nor raw
        // text under that name remains.
        EXPECT_EQ(s.get("width"), std::nullopt) << '"' << v << '"';
        EXPECT_EQ(s.extra_value("filter"), "blur(2px)");
    }
    // Keywords are matched exactly: another case is an ordinary (unparsable) value.
    Style s;
    // "INHERIT" is not taken as a removal, so it goes to the length parser, fails there and is
    // kept as raw text. The false result means "not drawn", not "not stored".
    EXPECT_FALSE(s.set("width", "INHERIT"));
    EXPECT_EQ(s.extra_value("width"), "INHERIT");
}

TEST(StyleRecord, UnparsableLonghandBecomesExtraAndBack) {
    Style s = with({{"width", "10px"}});
    // The marker is stripped only when "!" and "important" touch. With a space between them the
    // whole text reaches the length parser and fails, which also removes the typed 10px.
    EXPECT_FALSE(s.set("width", "10px ! important"));
    EXPECT_EQ(s.width(), nullptr);
    // The two readers differ here: `get` returns the raw text kept as an extra, while
    // `get_longhand` looks at typed values only and reports `Unset`.
    EXPECT_EQ(s.get("width"), "10px ! important");
    EXPECT_EQ(s.get_longhand("width").state, LonghandRead::State::Unset);
    EXPECT_TRUE(s.set("width", "12px"));
    // A successful write must drop the extra of the same name, or the record would carry two
    // values for width.
    EXPECT_TRUE(s.extras.empty());
    ASSERT_NE(s.width(), nullptr);
    EXPECT_EQ(*s.width(), Dim::px(12));
}

// The drawn flag: typed values and removals are drawn, extras only when layout or painting reads them.
TEST(StyleRecord, DrawnFlagFollowsRenderedExtras) {
    // `drawn` is what `set` returns, and false covers two different ends: a plain extra that
    // nothing renders, such as cursor, and a longhand or shorthand whose value did not parse.
    // "WebkitBackdropFilter" shows that camel case names are converted before the rendered list is
    // consulted.
    struct Case {
        const char* name;
        const char* value;
        bool drawn;
    } cases[] = {
        {"filter", "blur(4px)", true},
        {"transform", "rotate(10deg)", true},
        {"WebkitBackdropFilter", "blur(2px)", true},
        {"text-shadow", "0 1px red", true},
        {"cursor", "pointer", false},
        {"--brand", "#fff", false},
        {"transition", "all 1s", false},
        {"width", "wide", false},
        {"margin", "1px 2px 3px 4px 5px", false},
        {"margin", "1px 2px", true},
        {"column-gap", "8px", true},
        {"column-gap", "wide", false},
    };
    for (const auto& c : cases) {
        Style s;
        EXPECT_EQ(s.set(c.name, c.value), c.drawn) << c.name << ": " << c.value;
    }
    for (std::string_view name : RENDERED_EXTRAS) {
        // A name that is also a longhand goes through its typed parser first, so "x" need not end
        // up among the extras.
        if (longhand_of(name)) continue;
        Style s;
        EXPECT_TRUE(s.set(name, "x")) << name;
        EXPECT_EQ(s.extra_value(name), "x") << name;
    }
}

TEST(StyleRecord, ShorthandGetComposes) {
    // Writes are applied in order to an empty record, then `name` is composed from its longhands.
    // A missing part gives no value, so row-gap alone yields no gap. Repeated values collapse for
    // gap (8px) but not for grid-gap (8px 8px) or place-items. For the corners 60px 24px, 0, 0, 0
    // the horizontal radii are 60 0 0 0: the fourth equals the second and is dropped, but the
    // third differs from the first and stays, giving "60px 0px 0px". The vertical radii reduce
    // likewise to "24px 0px 0px".
    struct Case {
        std::vector<std::pair<const char*, const char*>> writes;
        const char* name;
        std::optional<std::string> got;
    } cases[] = {
        {{{"row-gap", "8px"}, {"column-gap", "8px"}}, "gap", "8px"},
        {{{"row-gap", "8px"}, {"column-gap", "4px"}}, "gap", "8px 4px"},
        {{{"row-gap", "8px"}}, "gap", std::nullopt},
        {{{"row-gap", "8px"}, {"column-gap", "8px"}}, "grid-gap", "8px 8px"},
        {{{"padding", "4px"}}, "padding", "4px"},
        {{{"padding", "1px 2px 3px"}}, "padding", "1px 2px 3px"},
        {{{"padding", "1px 2px"}, {"padding-left", ""}}, "padding", std::nullopt},
        {{{"overflow", "hidden"}}, "overflow", "hidden"},
        {{{"overflow", "hidden auto"}}, "overflow", "hidden auto"},
        {{{"border-radius", "10px 20px / 5px"}}, "border-radius", "10px 20px / 5px"},
        {{{"border-radius", "10px / 10px"}}, "border-radius", "10px"},
        {{{"border-top-left-radius", "60px 24px"}, {"border-top-right-radius", "0"}, {"border-bottom-right-radius", "0"},
          {"border-bottom-left-radius", "0"}},
         "border-radius",
         "60px 0px 0px / 24px 0px 0px"},
        {{{"flex", "1"}}, "flex", "1 1 0%"},
        {{{"place-items", "center"}}, "place-items", "center center"},
        {{{"inset", "0"}}, "inset", "0px"},
        {{{"margin", "oops"}}, "margin", "oops"},
        {{}, "transition", std::nullopt},
        {{}, "grid-row-start", std::nullopt},
    };
    for (const auto& c : cases) {
        Style s;
        for (const auto& [n, v] : c.writes) (void)s.set(n, v);
        // Comparing optionals covers both outcomes at once, a missing value as well as the exact
        // text. The "oops" margin comes from the extra stored under the shorthand's own name.
        EXPECT_EQ(s.get(c.name), c.got) << c.name;
    }
}

TEST(StyleRecord, FailedShorthandClearsItsLonghands) {
    Style s = with({{"margin", "1px 2px 3px 4px"}});
    // The first part, 1px, is valid, yet nothing of the value is applied. `set` clears all four
    // margins and keeps the text under "margin", unlike `set_shorthand`, which leaves the record
    // alone when it refuses.
    EXPECT_FALSE(s.set("margin", "1px oops"));
    EXPECT_EQ(s.margin_top(), nullptr);
    EXPECT_EQ(s.margin_left(), nullptr);
    EXPECT_EQ(s.get("margin"), "1px oops");
    // The raw text belongs to the shorthand only and is not spread over its sides.
    EXPECT_EQ(s.get("margin-top"), std::nullopt);
    EXPECT_TRUE(s.set("margin", "5px"));
    // The good value replaces the raw one, so the "margin" extra has to go as the four sides are
    // filled.
    EXPECT_TRUE(s.extras.empty());
    EXPECT_EQ(s.get("margin"), "5px");
}

TEST(StyleRecord, RemoveShorthandAndLonghands) {
    Style s = with({{"padding", "1px 2px"}, {"padding-left", "oops"}, {"width", "3px"}});
    // Makes sure the set-up produced the mixed state: three typed paddings and one raw text under
    // a longhand name.
    ASSERT_EQ(s.extra_value("padding-left"), "oops");
    s.remove("padding");
    // Removing the shorthand takes the typed sides and also the extra of "padding-left", leaving
    // just the unrelated width.
    EXPECT_EQ(s.to_css(), "width: 3px");
    // Names without a table entry clear nothing of another longhand.
    Style g = with({{"grid-column", "1 / 3"}});
    // Start and end share the single `grid_column` value, so "grid-column-start" has no entry of
    // its own to clear. Removing it must not take the end line along.
    g.remove("grid-column-start");
    EXPECT_NE(g.grid_column(), nullptr);
}

TEST(StyleRecord, ExtrasKeepTheirPlace) {
    Style s;
    s.set_extra("cursor", "pointer");
    s.set_extra("filter", "blur(1px)");
    s.set_extra("cursor", "move");
    // The second write to cursor replaces the text in place; appending it instead would put filter
    // first.
    EXPECT_EQ(s.extras, (Decls{{"cursor", "move"}, {"filter", "blur(1px)"}}));
    // Extras are looked up by exact name here, with no case folding.
    EXPECT_EQ(s.extra_value("Cursor"), std::nullopt);
    s.remove_extra("cursor");
    EXPECT_EQ(s.extras, (Decls{{"filter", "blur(1px)"}}));
}

TEST(StyleRecord, EmptinessAndEquality) {
    Style linked;
    linked.link("color", "var(--fg)");
    // Emptiness ignores links but equality counts them, so an empty record is not necessarily
    // equal to a new one. Use equality when links matter.
    EXPECT_TRUE(linked.is_empty());
    EXPECT_NE(linked, Style{});

    Style a, b;
    a.set_extra("cursor", "move");
    a.set_extra("filter", "none");
    b.set_extra("filter", "none");
    b.set_extra("cursor", "move");
    // Extras compare as an ordered list: the same two entries in the other order make a different
    // record.
    EXPECT_NE(a, b);

    // Equality does not depend on the order in which longhands were set.
    EXPECT_EQ(with({{"width", "1px"}, {"display", "flex"}}), with({{"display", "flex"}, {"width", "1px"}}));
    // Lengths compare by their exact value, without rounding to a pixel.
    EXPECT_NE(with({{"width", "1px"}}), with({{"width", "1.001px"}}));
}

TEST(StyleRecord, MergeCopiesOverAndCanLeaveBoth) {
    Style target = with({{"width", "oops"}, {"height", "2px"}});
    target.link("color", "var(--fg)");
    Style source = with({{"width", "5px"}, {"cursor", "move"}, {"color", "red"}});
    target.merge(source);
    // `merge` is not a series of `set` calls: the typed 5px arrives while the target's raw "oops"
    // stays beside it. `get` then prefers the typed value, so the old text shows up only through
    // `extra_value`.
    EXPECT_EQ(target.get("width"), "5px");
    EXPECT_EQ(target.extra_value("width"), "oops");
    EXPECT_EQ(target.get("height"), "2px");
    EXPECT_EQ(target.extra_value("cursor"), "move");
    // A colour copied from the source ends the target's link for that property; otherwise the
    // token would compete with the new red.
    EXPECT_EQ(target.token("color"), std::nullopt);
    EXPECT_EQ(target.get("color"), "#FF0000");
}

TEST(StyleRecord, TypedAccessorsReadAndWrite) {
    Style s;
    s.set_padding_left(Dim::px(4));
    s.set_display(Display::Grid);
    s.set_flex_grow(Number{2});
    EXPECT_EQ(s.get("padding-left"), "4px");
    EXPECT_EQ(s.get("display"), "grid");
    // The setters ran as padding, display, flex-grow, but declarations come out in table order.
    EXPECT_EQ(s.longhand_declarations(),
              (Decls{{"display", "grid"}, {"flex-grow", "2"}, {"padding-left", "4px"}}));
    s.clear(Longhand::Display);
    EXPECT_FALSE(s.has(Longhand::Display));
    // Accessors return a null pointer for an unset longhand, so callers must check before
    // dereferencing, as the assertion on flex-grow does.
    EXPECT_EQ(s.display(), nullptr);
    ASSERT_NE(s.flex_grow(), nullptr);
    EXPECT_EQ(s.flex_grow()->value, 2);
}

TEST(StyleRecord, LonghandOutcomes) {
    Style s;
    EXPECT_EQ(s.get_longhand("width").state, LonghandRead::State::Unset);
    EXPECT_EQ(s.get_longhand("Width").state, LonghandRead::State::NotLonghand);
    EXPECT_EQ(s.get_longhand("cursor").state, LonghandRead::State::NotLonghand);
    // An unknown name is a successful result with the value `NotLonghand`, not an error. Errors
    // are kept for known longhands whose text does not parse, so callers have to check both.
    EXPECT_EQ(s.set_longhand("cursor", "move").value(), LonghandWrite::NotLonghand);
    auto failed = s.set_longhand("width", "wide");
    ASSERT_FALSE(failed.ok());
    // `kind` names the type that was expected, not the property.
    EXPECT_STREQ(failed.error().kind, "length");
    EXPECT_EQ(s.set_longhand("width", "5px").value(), LonghandWrite::Stored);
    EXPECT_EQ(s.get_longhand("width"), (LonghandRead{LonghandRead::State::Set, "5px"}));
    EXPECT_FALSE(s.set_longhand("width", "wide").ok());
    // A failed `set_longhand` keeps the previous 5px, whereas `set` would remove it and store
    // "wide" as an extra.
    EXPECT_EQ(s.get("width"), "5px");
}

// A value that would end its declaration, block or attribute when written is never stored: the
// property stays as it was, links included, and the write reports "not drawn".
TEST(StyleRecord, RefusesValuesThatEscapeTheirDeclaration) {
    // Covers separators at the top level, brackets left open or closed by the wrong kind,
    // unterminated strings and comments, a raw line break in a string and a trailing backslash. In
    // 'it\'s the escaped quote does not close the string. A semicolon is refused even inside a
    // comment.
    const char* hostile[] = {
        "red; width: 0", "red }",          "{ x }", "url(a.png",      "a)",  "\"unclosed", "'it\\'s",
        "calc(1px))",    "blur(1px) /* x", "a\\",   "url(a.png) ] b", "(a]", "\"a\nb\"",   "x {",
        "'a' /* ; */",   "a\\!important",
    };
    for (const char* v : hostile) {
        Style s = with({{"background-color", "#fff"}});
        s.link("background-color", "var(--bg)");
        // The copy is taken after linking, so the comparison below covers the link as well as the
        // typed colour.
        Style before = s;
        EXPECT_FALSE(s.set("background-color", v)) << v;
        // The same text is tried on a property without a typed parser, which shows that the check
        // does not depend on a failed parse: a merely unparsable value would have been kept as an
        // extra.
        EXPECT_FALSE(s.set("cursor", v)) << v;
        EXPECT_EQ(s, before) << v;
    }
    // Separators inside strings and brackets are part of the value.
    for (const char* v : {"\"a;b}\"", "url(a;b.png)", "attr(x, \"{\")", "a /* (x) */", "[a] (b [c])"}) {
        Style s;
        (void)s.set("content", v);
        // The text must come back unchanged, brackets and comment included, since an extra has no
        // canonical form.
        EXPECT_EQ(s.extra_value("content"), v) << v;
    }
}

TEST(StyleRecord, RefusesNamesThatAreNoPropertyNames) {
    for (const char* name : {"color: red; x", "a b", "a{", "\"a\"", "x/y", "a:b", ""}) {
        Style s;
        EXPECT_FALSE(s.set(name, "1px")) << name;
        // `set` also returns false for an undrawn extra, so only the empty record proves that the
        // name was refused.
        EXPECT_TRUE(s.is_empty()) << name;
    }
    Style s;
    // Custom properties keep their case and underscore, unlike ordinary names, where "font_weight"
    // is read as "font-weight". False here just means that nothing draws the value.
    EXPECT_FALSE(s.set("--Brand_Color-2", "#fff"));
    EXPECT_EQ(s.extra_value("--Brand_Color-2"), "#fff");
    EXPECT_FALSE(s.set("-webkit-user-select", "none"));
    EXPECT_EQ(s.extra_value("-webkit-user-select"), "none");
}

}  // namespace
