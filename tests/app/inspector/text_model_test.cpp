// The Text section without widgets: vertical alignment shown and written for each kind of box, the
// truncate line count and its writes, direction under an rtl parent, family names as CSS, the family
// items and the nearest named weight.

#include <gtest/gtest.h>

#include "../editor/editor_fixture.h"
#include "app/inspector/typography/fonts.h"
#include "app/inspector/typography/model.h"

namespace olvik {
namespace {

using design_core::Align;
using design_core::Computed;
using design_core::Display;
using design_core::FlexDirection;
using design_core::NodeId;
using inspector::Pairs;
using inspector::typography::TextVAlign;

// Lets the tables hold the expected choice as a word, which a failure then prints. Whatever is
// neither Top nor Middle reads as Bottom, so a new enum value needs its own branch here.
const char* name_of(TextVAlign valign) {
    return valign == TextVAlign::Top ? "Top" : valign == TextVAlign::Middle ? "Middle" : "Bottom";
}

// Sets only the display and direction; the alignment fields keep the defaults of Computed until
// with() fills them.
Computed box(Display display, FlexDirection direction = FlexDirection::Row) {
    Computed computed;
    computed.display = display;
    computed.flex_direction = direction;
    return computed;
}

struct Shown {
    const char* what;
    Computed computed;
    const char* shows;
};

// Takes the box by value, so the shared bases such as col and row stay unchanged from one table
// row to the next. The flag centre marks a box that centres its content without an align-content
// of its own, as a button does.
Computed with(Computed computed, Align justify, Align items, Align content, bool centre = false) {
    computed.justify_content = justify;
    computed.align_items = items;
    computed.align_content = content;
    computed.centre_content = centre;
    return computed;
}

TEST(TextValign, ShownFromEachKindOfBox) {
    using A = Align;
    const Computed col = box(Display::Flex, FlexDirection::Column);
    const Computed col_rev = box(Display::InlineFlex, FlexDirection::ColumnReverse);
    const Computed row = box(Display::Flex, FlexDirection::Row);
    const Computed row_rev = box(Display::Flex, FlexDirection::RowReverse);
    const Computed grid = box(Display::Grid);
    const Computed block = box(Display::Block);
    // The property that decides depends on the box: justify-content for a flex column, align-items
    // for a flex row or a grid, align-content for a block. Several rows put a conflicting value in
    // a property that must be ignored: column with justify center and align-items flex-end has to
    // give Middle, where reading the wrong property would give Bottom. Space-between counts as
    // Top, but space-around and space-evenly as Middle, which is where CSS puts a single item. The
    // centring flag matters only while align-content is normal; an explicit start or space-between
    // wins over it.
    const std::vector<Shown> cases{
        {"column, justify flex-end", with(col, A::FlexEnd, A::Center, A::Normal), "Bottom"},
        {"column, justify center", with(col, A::Center, A::FlexEnd, A::Normal), "Middle"},
        {"column, justify normal, align-items end", with(col, A::Normal, A::End, A::End), "Top"},
        {"column-reverse, justify end", with(col_rev, A::End, A::Normal, A::Normal), "Bottom"},
        {"column, space-between", with(col, A::SpaceBetween, A::Normal, A::Normal), "Top"},
        {"column, space-evenly", with(col, A::SpaceEvenly, A::Normal, A::Normal), "Middle"},
        {"row, align-items center", with(row, A::FlexEnd, A::Center, A::Normal), "Middle"},
        {"row, align-items self-end", with(row, A::Normal, A::SelfEnd, A::Normal), "Bottom"},
        {"row-reverse, align-items stretch", with(row_rev, A::Center, A::Stretch, A::Center), "Top"},
        {"row, align-items baseline", with(row, A::Normal, A::Baseline, A::Normal), "Top"},
        {"grid, start", with(grid, A::Normal, A::Start, A::End), "Top"},
        {"grid, center", with(grid, A::Normal, A::Center, A::Normal), "Middle"},
        {"grid, end", with(grid, A::Normal, A::End, A::Normal), "Bottom"},
        {"block, align-content end", with(block, A::Normal, A::Normal, A::End), "Bottom"},
        {"block, align-content right", with(block, A::Normal, A::Normal, A::Right), "Bottom"},
        {"block, align-content space-around", with(block, A::Normal, A::Normal, A::SpaceAround), "Middle"},
        {"block, normal", with(block, A::Normal, A::Center, A::Normal), "Top"},
        {"block, normal with the centring flag", with(block, A::Normal, A::Normal, A::Normal, true), "Middle"},
        {"block, space-between with the centring flag", with(block, A::Normal, A::Normal, A::SpaceBetween, true), "Top"},
        {"block, start with the centring flag", with(block, A::Normal, A::Normal, A::Start, true), "Top"},
        {"inline-block, center", with(box(Display::InlineBlock), A::Normal, A::Normal, A::Center), "Middle"},
    };
    for (const Shown& c : cases)
        EXPECT_STREQ(name_of(inspector::typography::text_valign_shown(&c.computed)), c.shows) << c.what;
    // A node without computed style falls back to Top rather than failing.
    EXPECT_STREQ(name_of(inspector::typography::text_valign_shown(nullptr)), "Top") << "no computed style";
}

// A style from "a: b; c: d".
design_core::Style style_of(std::string_view css) {
    design_core::Style style;
    std::size_t at = 0;
    while (at < css.size()) {
        // The last declaration may have no semicolon; find then returns npos and min cuts it to
        // the end of the text. For "a: b; c: d" the pieces end at 4 and 10.
        const std::size_t end = std::min(css.find(';', at), css.size());
        const std::string_view declaration = css.substr(at, end - at);
        // Only the first colon splits, so a value may hold more of them, and a piece without a
        // colon is skipped. Spaces are passed on as they are: after a semicolon the name arrives
        // as " text-overflow", and the truncate test relies on that space not counting.
        if (const std::size_t colon = declaration.find(':'); colon != std::string_view::npos)
            style.set(declaration.substr(0, colon), declaration.substr(colon + 1));
        // Steps over the semicolon. After the last piece this lands one past the size, which ends
        // the loop.
        at = end + 1;
    }
    return style;
}

// One choice for one box and the single declaration it should produce. An empty value stands for
// removing the property.
struct Written {
    const char* what;
    Computed computed;
    TextVAlign valign;
    const char* property;
    const char* value;
};

TEST(TextValign, WritesTheBoxsOwnAlignmentProperty) {
    const Computed col = box(Display::Flex, FlexDirection::Column);
    const Computed row = box(Display::InlineFlex, FlexDirection::RowReverse);
    const Computed grid = box(Display::InlineGrid);
    const Computed block = box(Display::Block);
    // Same block, but centring its content by itself, so that Top can't be reached by merely
    // removing align-content.
    Computed centred = block;
    centred.centre_content = true;
    // Flex boxes get flex-start and flex-end, grids and blocks get start and end. Top on a plain
    // block removes align-content, since normal already shows as Top; on the centred block the
    // same removal would fall back to Middle, so start is written out.
    const std::vector<Written> cases{
        {"column Top", col, TextVAlign::Top, "justify-content", "flex-start"},
        {"column Middle", col, TextVAlign::Middle, "justify-content", "center"},
        {"column Bottom", col, TextVAlign::Bottom, "justify-content", "flex-end"},
        {"row Top", row, TextVAlign::Top, "align-items", "flex-start"},
        {"row Middle", row, TextVAlign::Middle, "align-items", "center"},
        {"row Bottom", row, TextVAlign::Bottom, "align-items", "flex-end"},
        {"grid Top", grid, TextVAlign::Top, "align-items", "start"},
        {"grid Middle", grid, TextVAlign::Middle, "align-items", "center"},
        {"grid Bottom", grid, TextVAlign::Bottom, "align-items", "end"},
        {"block Top removes", block, TextVAlign::Top, "align-content", ""},
        {"block Middle", block, TextVAlign::Middle, "align-content", "center"},
        {"block Bottom", block, TextVAlign::Bottom, "align-content", "end"},
        {"centred block Top", centred, TextVAlign::Top, "align-content", "start"},
        {"centred block Bottom", centred, TextVAlign::Bottom, "align-content", "end"},
    };
    for (const Written& c : cases) {
        auto pair = inspector::typography::text_valign_writes(&c.computed, c.valign);
        // Stops the test here, because the next lines dereference the optional.
        ASSERT_TRUE(pair) << c.what;
        EXPECT_EQ(pair->first, c.property) << c.what;
        EXPECT_EQ(pair->second, c.value) << c.what;
    }
    // Without a computed style the kind of box is unknown, so there is no property to choose and
    // no write.
    EXPECT_FALSE(inspector::typography::text_valign_writes(nullptr, TextVAlign::Bottom)) << "no computed style";
}

class TextModel : public testing::EditorTest {
  protected:
    // Lays out at once, because the section's reads go by computed styles. Call it before probe()
    // or select(), which look for nodes already in the document.
    void open(std::string_view html) {
        add(html);
        editor->ensure_layout();
    }
    // Finds a node by its data-probe attribute and returns the first match. An unknown name
    // records a failure but doesn't stop the test; the caller goes on with a default NodeId.
    NodeId probe(std::string_view name) const {
        for (NodeId id : editor->document.nodes().keys())
            if (const design_core::Node* node = editor->document.get(id); node && node->attr("data-probe") == name) return id;
        ADD_FAILURE() << "no probe " << name;
        return NodeId{};
    }
    // Keeps the order of the names, which the valign test then expects to find in the changes.
    void select(std::vector<std::string_view> names) {
        std::vector<NodeId> ids;
        for (std::string_view name : names) ids.push_back(probe(name));
        editor->select(ids);
    }
    // The "(absent)" pair tells a node that has no entry from one whose entry is an empty list, so
    // comparing with an empty Pairs can't pass by accident.
    Pairs pairs_of(const inspector::EachPairs& each, std::string_view name) const {
        for (const auto& [id, pairs] : each)
            if (id == probe(name)) return pairs;
        return {{"(absent)", ""}};
    }
};

TEST_F(TextModel, ValignOfThreeDisplaysEachItsOwnProperty) {
    open(R"(<div><p data-probe="block">One</p><div data-probe="col" style="display: flex; flex-direction: column">Two</div>)"
         R"(<div data-probe="grid" style="display: grid">Three</div><input data-probe="button" type="button" value="Go"></div>)");
    select({"block", "col", "grid", "button"});
    const inspector::EachPairs bottom = inspector::typography::text_valign_changes(*editor, TextVAlign::Bottom);
    // Checked with ASSERT since bottom[0] is read next.
    ASSERT_EQ(bottom.size(), 4u);
    EXPECT_EQ(bottom[0].first, probe("block")) << "selection order";
    EXPECT_EQ(pairs_of(bottom, "block"), (Pairs{{"align-content", "end"}}));
    EXPECT_EQ(pairs_of(bottom, "col"), (Pairs{{"justify-content", "flex-end"}}));
    EXPECT_EQ(pairs_of(bottom, "grid"), (Pairs{{"align-items", "end"}}));
    // The same choice means a removal for the paragraph but a written start for the button, as in
    // the table for single boxes.
    const inspector::EachPairs top = inspector::typography::text_valign_changes(*editor, TextVAlign::Top);
    EXPECT_EQ(pairs_of(top, "block"), (Pairs{{"align-content", ""}}));
    EXPECT_EQ(pairs_of(top, "button"), (Pairs{{"align-content", "start"}})) << "a button centres its content";
    // Its centring shows as Middle.
    EXPECT_EQ(inspector::typography::read_text_state(*editor, probe("button")).valign, TextVAlign::Middle);
    // Counted before the write, so that changing four nodes with different properties must add
    // exactly one undo step.
    const std::size_t steps = editor->document.undo_steps().size();
    editor->set_styles_each(bottom, std::nullopt);
    EXPECT_EQ(editor->document.undo_steps().size(), steps + 1) << "one step";
}

TEST_F(TextModel, TruncateCountFromTheDeclarations) {
    // A positive whole number in -webkit-line-clamp is the count, with a plus sign or outer spaces
    // allowed. With the clamp at none, text-overflow: ellipsis means one line. Negative,
    // fractional and var() clamps give 0, and so does line-clamp without its prefix, which isn't
    // read here.
    const std::vector<std::pair<const char*, std::uint32_t>> cases{
        {"-webkit-line-clamp: 3", 3},
        {"-webkit-line-clamp: +2", 2},
        {"-webkit-line-clamp: 7", 7},
        {"-webkit-line-clamp:  4 ", 4},
        {"text-overflow: ellipsis", 1},
        {"text-overflow: clip", 0},
        {"-webkit-line-clamp: none; text-overflow: ellipsis", 1},
        {"-webkit-line-clamp: -1", 0},
        {"-webkit-line-clamp: 2.5", 0},
        {"-webkit-line-clamp: var(--lines)", 0},
        {"line-clamp: 3", 0},
        {"", 0},
    };
    for (const auto& [css, count] : cases) {
        const design_core::Style style = style_of(css);
        EXPECT_EQ(inspector::typography::truncate_count(style), count) << css;
    }
}

TEST_F(TextModel, TruncateWrites) {
    using inspector::typography::truncate_writes;
    // Zero clears what either form of truncation may have left. White-space isn't in the list,
    // because whether to remove it depends on what the node declares; truncate_changes decides
    // that for each node.
    EXPECT_EQ(truncate_writes(0), (Pairs{{"text-overflow", ""}, {"-webkit-line-clamp", ""}, {"line-clamp", ""},
                                          {"-webkit-box-orient", ""}, {"overflow", ""}}));
    // A single line works by nowrap, hidden overflow and an ellipsis, so any clamp has to go. A
    // count of 3 works the other way round: it sets the clamp and its vertical box and drops
    // text-overflow.
    EXPECT_EQ(truncate_writes(1), (Pairs{{"-webkit-line-clamp", ""}, {"line-clamp", ""}, {"white-space", "nowrap"},
                                          {"overflow", "hidden"}, {"text-overflow", "ellipsis"}}));
    EXPECT_EQ(truncate_writes(3), (Pairs{{"text-overflow", ""}, {"-webkit-line-clamp", "3"},
                                          {"-webkit-box-orient", "vertical"}, {"overflow", "hidden"}}));
    // One line's nowrap does not outlive it: Never and a clamp take it from the nodes that declare it.
    open(R"(<div><p data-probe="one" style="white-space: nowrap; text-overflow: ellipsis">A</p>)"
         R"(<p data-probe="pre" style="white-space: pre-wrap">B</p><p data-probe="plain">C</p></div>)");
    select({"one", "pre", "plain"});
    const inspector::EachPairs never = inspector::typography::truncate_changes(*editor, 0);
    Pairs with_nowrap = truncate_writes(0);
    // The removal goes last because the pairs are compared in order.
    with_nowrap.push_back({"white-space", ""});
    EXPECT_EQ(pairs_of(never, "one"), with_nowrap);
    EXPECT_EQ(pairs_of(never, "pre"), truncate_writes(0)) << "another white-space stays";
    EXPECT_EQ(pairs_of(never, "plain"), truncate_writes(0));
    const inspector::EachPairs two = inspector::typography::truncate_changes(*editor, 2);
    EXPECT_EQ(pairs_of(two, "one").back(), (std::pair<std::string, std::string>{"white-space", ""}));
    // With one line the nowrap is still needed, so no removal follows the plain writes.
    EXPECT_EQ(pairs_of(inspector::typography::truncate_changes(*editor, 1), "one"), truncate_writes(1));
    // Applying the changes shows that an empty value really drops the declaration, while the
    // pre-wrap of the other node survives.
    editor->set_styles_each(never, std::nullopt);
    EXPECT_FALSE(editor->document.get(probe("one"))->style.get("white-space"));
    EXPECT_EQ(editor->document.get(probe("pre"))->style.get("white-space"), std::optional<std::string>("pre-wrap"));
}

TEST_F(TextModel, LeftToRightUnderAnRtlParentWritesLtr) {
    open(R"(<div><div style="direction: rtl"><p data-probe="inner" style="direction: rtl">A</p></div>)"
         R"(<p data-probe="outer" style="direction: rtl">B</p></div>)");
    select({"inner", "outer"});
    // Removing the declaration is enough for outer, whose parent is left to right. Under the rtl
    // parent inner would inherit rtl again, so it needs an explicit ltr.
    const inspector::EachPairs ltr = inspector::typography::direction_changes(*editor, false);
    EXPECT_EQ(pairs_of(ltr, "inner"), (Pairs{{"direction", "ltr"}}));
    EXPECT_EQ(pairs_of(ltr, "outer"), (Pairs{{"direction", ""}}));
    EXPECT_EQ(pairs_of(inspector::typography::direction_changes(*editor, true), "inner"), (Pairs{{"direction", "rtl"}}));
    editor->set_styles_each(ltr, std::nullopt);
    // The computed values below are stale until the layout has run again after the write.
    editor->ensure_layout();
    EXPECT_FALSE(editor->layout->computed(probe("inner"))->text.text_extras().rtl);
    EXPECT_FALSE(editor->layout->computed(probe("outer"))->text.text_extras().rtl);
}

TEST(TextFonts, FamilyNamesAsCss) {
    using inspector::typography::css_family;
    // A name that is a valid CSS identifier stays bare and others are quoted; 8bit and -9x can't
    // start an identifier. Inherit and default are quoted in either case, or CSS would take them
    // as keywords, while system-ui must stay bare to keep its generic meaning. Quotes and
    // backslashes become hex escapes closed by a space: without it, \22 followed by b would read
    // as the single code \22b.
    const std::vector<std::pair<const char*, const char*>> cases{
        {"Inter", "Inter"},
        {"system-ui", "system-ui"},
        {"Open Sans", "\"Open Sans\""},
        {"8bit", "\"8bit\""},
        {"a\"b\\c", "\"a\\22 b\\5c c\""},
        {"Foo, Bar", "\"Foo, Bar\""},
        {"-9x", "\"-9x\""},
        {"-x", "-x"},
        {"_private", "_private"},
        {"Noto_Sans-2", "Noto_Sans-2"},
        {"inherit", "\"inherit\""},
        {"Default", "\"Default\""},
        {"Ünïcode", "Ünïcode"},
        {"a;b", "\"a;b\""},
    };
    for (const auto& [name, css] : cases) EXPECT_EQ(css_family(name), css) << name;
    // A token's item in the list maps back to its theme variable, while another name goes through
    // the quoting above.
    EXPECT_EQ(inspector::typography::family_value("heading \u00B7 token"), "var(--font-heading)");
    EXPECT_EQ(inspector::typography::family_value("Open Sans"), "\"Open Sans\"");
}

TEST(TextFonts, NearestWeightTiesToTheLighter) {
    using inspector::typography::nearest_weight;
    // Rounds to the nearest hundred with a tie going down: 150 gives 100 but 151 gives 200. The
    // result stays within 100 to 900, so 1 becomes 100 and 1000 becomes 900.
    const std::vector<std::pair<int, int>> cases{{450, 400}, {550, 500}, {700, 700}, {1, 100}, {149, 100},
                                                 {150, 100}, {151, 200}, {950, 900}, {1000, 900}, {650, 600}};
    for (const auto& [weight, nearest] : cases) EXPECT_EQ(nearest_weight(weight), nearest) << weight;
}

class TextFontItems : public testing::QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        // A fixed list of installed families keeps the results independent of the machine's fonts.
        // The name with a leading dot is there to be left out of the items.
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans", ".Hidden UI", "Open Sans", "DejaVu Sans Mono"}});
    }
    // Appends the fragment with no parent given, lays it out and returns its first node. A second
    // call adds to the same document, so the theme set earlier still applies.
    NodeId open(std::string_view html) {
        auto parsed = design_core::testing::read_html_fragment(html);
        EXPECT_TRUE(parsed.ok());
        auto ids = design_core::ops::insert_nodes(editor->document, std::nullopt, design_core::ops::InsertMode::Append,
                                                  parsed.value(), {0, 0});
        editor->ensure_layout();
        return ids.value().front();
    }
    EditorHandle editor;
};

TEST_F(TextFontItems, TokensTheMissingFamilySystemUiThenInstalled) {
    design_core::Theme theme;
    // Of these three only the font family variable may become an item; the weight and the colour
    // share the theme but must not be listed.
    theme.set("--font-heading", "\"Open Sans\", sans-serif");
    theme.set("--font-weight-bold", "700");
    theme.set("--color-primary", "#336699");
    editor->document.set_theme(std::move(theme));
    const NodeId id = open(R"(<p style="font-family: 'Brand Grotesk', serif; font-weight: bold">Hi</p>)");
    const std::vector<std::string> items = inspector::typography::family_items(*editor, id);
    // Installed families keep the order they were given in, which is why Open Sans stands before
    // DejaVu Sans Mono.
    EXPECT_EQ(items, (std::vector<std::string>{"heading \u00B7 token", "Brand Grotesk", "system-ui", "DejaVu Sans",
                                               "Open Sans", "DejaVu Sans Mono"}));
    EXPECT_EQ(inspector::typography::shown_family(*editor, id), "Brand Grotesk");
    EXPECT_EQ(inspector::typography::node_weight(*editor, id), 700);
    // An installed family (in any case) is not added again.
    const NodeId installed = open(R"(<p style="font-family: 'open sans'">Hi</p>)");
    // Five is the list above without Brand Grotesk: one token, system-ui and three installed
    // families.
    EXPECT_EQ(inspector::typography::family_items(*editor, installed).size(), 5u);
}
}  // namespace
}  // namespace olvik
