// The field table's read and write paths, key by key: what a Field shows for the selection and what a
// typed text writes, as tables of cases.
#include <gtest/gtest.h>

#include "app/inspector/fields.h"
#include "app/editor/editor_fixture.h"

namespace olvik::inspector {

namespace {

using design_core::NodeId;

class FieldsTest : public testing::EditorTest {
  protected:
    // Top-level frames of the given inline styles, all selected, laid out.
    std::vector<NodeId> select(const std::vector<std::string>& styles) {
        std::string html;
        for (const std::string& style : styles) html += "<div style=\"" + style + "\"></div>";
        std::vector<NodeId> ids = add(html);
        editor->select(ids);
        editor->ensure_layout();
        return ids;
    }
};

TEST_F(FieldsTest, TheTableHasEveryKeyOnce) {
    EXPECT_EQ(FIELD_SPECS.size(), 61u);
    for (const FieldSpec& spec : FIELD_SPECS) EXPECT_EQ(find_spec(spec.key), &spec) << spec.key;
    EXPECT_EQ(find_spec("nope"), nullptr);
    EXPECT_EQ(spec_of("opacity").placeholder, "100%");
    EXPECT_EQ(spec_of("rotate").placeholder, "0°");
    EXPECT_EQ(spec_of("flex-shrink").placeholder, "1");
    EXPECT_EQ(spec_of("max-height").placeholder, "None");
    EXPECT_EQ(spec_of("grid-row").placeholder, "Auto");
}

TEST(FieldsDeathTest, AKeyOutsideTheTableStops) {
    EXPECT_DEATH((void)spec_of("nope"), "no entry found for key");
}

TEST_F(FieldsTest, WhatAKeyShows) {
    struct Case {
        std::vector<std::string> styles;
        std::string key;
        std::string shown;
    };
    const std::vector<Case> cases = {
        {{"padding-top: 0", "padding-top: 0px"}, "padding-top", "0"},
        {{"padding-top: 1px", "padding-top: 2px"}, "padding-top", "Mixed"},
        {{"padding-top: 1px", ""}, "padding-top", "Mixed"},
        {{"", ""}, "padding-top", ""},
        {{"padding-top: 1.5em"}, "padding-top", "1.5em"},
        {{"padding: 4px 8px"}, "pad-x", "8"},
        {{"padding: 4px 8px"}, "pad-y", "4"},
        {{"padding: 4px 8px 4px 9px"}, "pad-x", "Mixed"},
        {{"border-radius: 6px"}, "radius", "6"},
        {{"border-top-left-radius: 6px"}, "radius", "Mixed"},
        {{"border-bottom: 2px solid red"}, "border-width", "Mixed"},
        {{"border-width: 2px"}, "border-width", "2"},
        {{"opacity: 0.5"}, "opacity", "50%"},
        {{"rotate: 45deg"}, "rotate", "45°"},
        {{"gap: 8px 16px"}, "gap", "8 16"},
        {{"row-gap: 8px"}, "gap", ""},
        {{"line-height: 1.5"}, "line-height", "1.5"},
        {{"background-color: #FF0000"}, "fill", "#FF0000"},
        {{"border-color: #00FF00"}, "stroke", "#00FF00"},
        {{"width: 120px; padding: 0 10px"}, "w", "120"},
        {{"width: 120px; padding: 0 10px; box-sizing: content-box"}, "w", "140"},
        {{"width: 10px", "width: 20px"}, "w", "Mixed"},
    };
    for (const Case& c : cases) {
        editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        select(c.styles);
        EXPECT_EQ(read_selection(*editor, c.key), c.shown) << c.key << " over " << c.styles.front();
    }
}

TEST_F(FieldsTest, WhatATypedTextWrites) {
    struct Case {
        std::string style;  // the one selected node's
        std::string key;
        std::string typed;
        std::vector<std::pair<std::string, std::string>> pairs;
    };
    const std::vector<Case> cases = {
        {"", "padding-top", "12", {{"padding-top", "12px"}}},
        {"", "padding-top", "1.5em", {{"padding-top", "1.5em"}}},
        {"", "gap", "8 16", {{"gap", "8px 16px"}}},
        {"", "line-height", "1.5", {{"line-height", "1.5"}}},
        {"", "z-index", "3", {{"z-index", "3"}}},
        {"", "opacity", "50", {{"opacity", "0.5"}}},
        {"", "opacity", "150%", {{"opacity", "1"}}},
        {"", "rotate", "45", {{"rotate", "45deg"}}},
        {"", "rotate", "45°", {{"rotate", "45deg"}}},
        {"", "pad-x", "8", {{"padding-left", "8px"}, {"padding-right", "8px"}}},
        {"", "pad-y", "", {{"padding-top", ""}, {"padding-bottom", ""}}},
        {"", "radius", "4", {{"border-radius", "4px"}}},
        {"", "border-width", "2", {{"border-width", "2px"}, {"border-style", "solid"}}},
        {"border-style: dashed", "border-width", "2", {{"border-width", "2px"}}},
        {"", "border-left-width", "1", {{"border-left-width", "1px"}, {"border-style", "solid"}}},
        {"", "stroke", "red", {{"border-color", "#FF0000"}}},
        {"", "fill", "#00ff00", {{"background-color", "#00FF00"}}},
        {"", "text-color", "transparent", {{"color", "transparent"}}},
        {"", "w", "120", {{"width", "120px"}}},
        {"box-sizing: content-box; padding: 0 10px; border: 2px solid black", "w", "120", {{"width", "96px"}}},
        {"box-sizing: content-box; padding: 0 10px", "w", "50%", {{"width", "50%"}}},
        {"box-sizing: content-box; padding: 0 10px", "w", "4", {{"width", "0px"}}},
    };
    for (const Case& c : cases) {
        editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        const std::vector<NodeId> ids = select({c.style});
        auto writes = writes_of(*editor, c.key, c.typed);
        ASSERT_TRUE(writes.ok()) << c.key << " " << c.typed << ": " << writes.error();
        ASSERT_EQ(writes.value().each.size(), 1u) << c.key << " " << c.typed;
        EXPECT_EQ(writes.value().each[0].first, ids[0]);
        EXPECT_EQ(writes.value().each[0].second, c.pairs) << c.key << " " << c.typed;
    }
}

TEST_F(FieldsTest, ARefusedTextWritesNothingAndSaysWhy) {
    select({""});
    for (const auto& [key, typed] : std::vector<std::pair<std::string, std::string>>{
             {"w", "12pz"}, {"padding-top", "wide"}, {"fill", "not-a-colour"}, {"opacity", "half"},
             {"gap", "8 wide"}, {"min-width", "1px; color: red"}}) {
        auto writes = writes_of(*editor, key, typed);
        ASSERT_FALSE(writes.ok()) << key << " " << typed;
        EXPECT_FALSE(writes.error().empty());
    }
    EXPECT_EQ(refusal("width", ""), std::nullopt);
    EXPECT_EQ(refusal("width", "var(--size)"), std::nullopt);
    EXPECT_EQ(refusal("rotate", "45deg"), std::nullopt);
}

// The texts CSS refuses, typed into a field of each kind: refused (the field rings, nothing is written)
// or written as CSS takes them. Non-negative properties refuse a negative, while a math function that
// comes out negative is kept as written.
TEST_F(FieldsTest, TextsOutsideTheGrammarAreRefusedPerKind) {
    const std::string digits41(41, '7');
    const std::vector<std::string> inputs = {"-5",   "-5px", "calc(-5px)", digits41, "1e9px",
                                             "abc",  "12,5", "NaN",        "12px + 4"};
    struct Row {
        std::string key;
        std::string property;
        // The value written for each input in order; empty when the text is refused.
        std::vector<std::string> written;
    };
    const std::vector<Row> rows = {
        {"margin-top", "margin-top", {"-5px", "-5px", "calc(-5px)", "", "1e9px", "", "", "", ""}},
        {"padding-top", "padding-top", {"", "", "calc(-5px)", "", "1e9px", "", "", "", ""}},
        {"w", "width", {"", "", "calc(-5px)", "", "1e9px", "", "", "", ""}},
        {"flex-grow", "flex-grow", {"", "", "", "", "", "", "", "", ""}},
        {"line-height", "line-height", {"", "", "calc(-5px)", "", "1e9px", "", "", "", ""}},
        {"opacity", "opacity", {"0", "", "", "", "", "", "", "", ""}},
        {"rotate", "rotate", {"-5deg", "", "", "", "", "", "", "", ""}},
        {"fill", "background-color", {"", "", "", "", "", "", "", "", ""}},
        {"grid-template-columns", "grid-template-columns", {"", "", "calc(-5px)", "", "1e9px", "", "", "", ""}},
    };
    select({""});
    for (const Row& row : rows) {
        ASSERT_EQ(row.written.size(), inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            SCOPED_TRACE(row.key + " <- " + inputs[i]);
            auto writes = writes_of(*editor, row.key, inputs[i]);
            if (row.written[i].empty()) {
                EXPECT_FALSE(writes.ok()) << writes.value().each[0].second.front().second;
                continue;
            }
            ASSERT_TRUE(writes.ok()) << writes.error();
            ASSERT_EQ(writes.value().each.size(), 1u);
            EXPECT_EQ(writes.value().each[0].second.front(), (std::pair{row.property, row.written[i]}));
        }
    }
}

// A whole number of columns or rows is that many equal tracks; any other text is a track list.
TEST_F(FieldsTest, ATrackCountWritesEqualTracks) {
    select({""});
    const std::pair<std::string, std::string> cases[] = {
        {"3", "repeat(3, 1fr)"}, {"1", "repeat(1, 1fr)"}, {"1fr 2fr", "1fr 2fr"}, {"100px", "100px"}};
    for (const auto& [typed, value] : cases) {
        for (std::string key : {"grid-template-columns", "grid-template-rows"}) {
            auto writes = writes_of(*editor, key, typed);
            ASSERT_TRUE(writes.ok()) << key << " " << typed << ": " << writes.error();
            EXPECT_EQ(writes.value().each[0].second.front(), (std::pair{key, value})) << typed;
        }
    }
    // No count below 1: "0" is the one track of 0px that CSS reads it as.
    auto zero = writes_of(*editor, "grid-template-columns", "0");
    ASSERT_TRUE(zero.ok());
    EXPECT_EQ(zero.value().each[0].second.front().second, "0");
}

TEST_F(FieldsTest, LeadingNumbersAndSteps) {
    EXPECT_EQ(leading_number(" 12px "), (std::pair<float, std::string>{12, "px"}));
    EXPECT_EQ(leading_number("+1.5 em"), (std::pair<float, std::string>{1.5f, "em"}));
    EXPECT_EQ(leading_number("-.5"), (std::pair<float, std::string>{-0.5f, ""}));
    EXPECT_EQ(leading_number("Mixed"), std::nullopt);
    EXPECT_EQ(leading_number("."), std::nullopt);
    // Past the float range is no number, not the 0 the conversion leaves behind.
    EXPECT_EQ(leading_number(std::string(41, '7') + "px"), std::nullopt);
    EXPECT_EQ(step_of(spec_of("line-height"), ""), 0.1f);
    EXPECT_EQ(step_of(spec_of("padding-top"), ""), 1.0f);
    EXPECT_EQ(step_of(spec_of("padding-top"), "rem"), 0.1f);
    EXPECT_EQ(moved_text(spec_of("padding-top"), "3", -10), "0");
    EXPECT_EQ(moved_text(spec_of("margin-top"), "3", -10), "-7");
    EXPECT_EQ(moved_text(spec_of("opacity"), "95%", 10), "100%");
    EXPECT_EQ(moved_text(spec_of("line-height"), "1.2", 0.1f), "1.3");
    EXPECT_EQ(moved_text(spec_of("font-size"), "1.2em", 0.1f), "1.3em");
    EXPECT_EQ(moved_text(spec_of("w"), "auto", 1), std::nullopt);
}

}  // namespace

}  // namespace olvik::inspector
