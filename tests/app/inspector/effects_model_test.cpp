// The Effects section's model: filter function lists split and joined, the amounts shown and written,
// kinds and labels, and the declarations an edited model writes.

#include <gtest/gtest.h>

#include "../editor/editor_fixture.h"
#include "app/inspector/effects/model.h"

namespace olvik {
namespace {

using namespace inspector::effects;
using design_core::NodeId;

TEST(EffectsModel, SplitsAndJoins) {
    struct Case {
        const char* text;
        Functions gives;
    };
    const Case cases[] = {
        {"blur(4px) brightness(1.2)", {{"blur", "4px"}, {"brightness", "1.2"}}},
        {"BLUR(2PX)", {{"blur", "2PX"}}},
        {"none", {}},
        {"NONE", {}},
        {"", {}},
        {"foo", {}},
        {"blur(4px", {{"blur", "4px"}}},
        {"blur(2px) word", {{"blur", "2px"}}},
        {"url(#f) blur(2px)", {{"url", "#f"}, {"blur", "2px"}}},
        {"drop-shadow(0 0 2px rgb(0 0 0)) blur( 3px )", {{"drop-shadow", "0 0 2px rgb(0 0 0)"}, {"blur", "3px"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_functions(c.text), c.gives) << c.text;
    for (const char* text : {"blur(4px) brightness(1.2)", "drop-shadow(0 0 2px rgb(0 0 0)) blur(3px)", ""})
        EXPECT_EQ(join_functions(split_functions(text)), text);
}

TEST(EffectsModel, AmountsShownAndWritten) {
    struct Shown {
        Function function;
        const char* shows;
    };
    for (const Shown& c : {Shown{{"blur", "4px"}, "4"}, Shown{{"blur", "1em"}, "1em"}, Shown{{"blur", "2PX"}, "2PX"},
                           Shown{{"hue-rotate", "90deg"}, "90"}, Shown{{"hue-rotate", "0.5turn"}, "0.5turn"},
                           Shown{{"brightness", "120%"}, "120"}, Shown{{"brightness", "1.2"}, "120"},
                           Shown{{"opacity", "0.555"}, "55.5"}, Shown{{"opacity", "50%"}, "50"},
                           Shown{{"opacity", "0.5"}, "50"}, Shown{{"contrast", ""}, ""}, Shown{{"sepia", "abc"}, "abc"},
                           Shown{{"drop-shadow", "0 0 2px red"}, "drop-shadow(0 0 2px red)"}})
        EXPECT_EQ(amount_text(c.function), c.shows) << c.function.first << "(" << c.function.second << ")";
    struct Written {
        const char* name;
        const char* typed;
        const char* gives;
    };
    for (const Written& c : {Written{"blur", "4", "4px"}, Written{"blur", "4 px", "4px"}, Written{"blur", "4%", "4px"},
                             Written{"hue-rotate", "90\u00B0", "90deg"}, Written{"brightness", " 120 ", "120%"},
                             Written{"brightness", "1.2", "1.2%"}, Written{"brightness", "1.50", "1.50%"},
                             Written{"contrast", "abc", "abc"}, Written{"hue-rotate", "0.5turn", "0.5turn"},
                             Written{"blur", " calc(1px + 2px) ", "calc(1px + 2px)"}})
        EXPECT_EQ(write_amount(c.name, c.typed), c.gives) << c.name << " " << c.typed;
    EXPECT_EQ(default_amount("blur"), "4px");
    EXPECT_EQ(default_amount("drop-shadow"), "100%");
    EXPECT_EQ(unit_of("hue-rotate"), "\u00B0");
    EXPECT_EQ(unit_of("url"), "");
}

class EffectsModelOf : public testing::EditorTest {};

TEST_F(EffectsModelOf, KindsLabelsAndDeclarations) {
    const std::vector<NodeId> ids = add(
        R"x(<div style="box-shadow: 0 4px 12px rgba(0, 0, 0, 0.12), inset 1px 1px 0 red; filter: url(#f) blur(2px); )x"
        R"x(-webkit-backdrop-filter: blur(10px)"></div><p style="text-shadow: inset 1px 2px 3px red; box-shadow: 0 1px 2px red">Hi</p>)x");
    const Model box = effects_of(editor->document, ids[0]);
    std::vector<std::string> labels;
    for (const Kind& kind : box.kinds()) labels.push_back(kind.label());
    EXPECT_EQ(labels, (std::vector<std::string>{"Drop shadow", "Inner shadow", "Filter", "Layer blur", "Background blur"}));
    EXPECT_EQ(box.backdrop, (Functions{{"blur", "10px"}}));
    EXPECT_TRUE(box.declarations(box).empty());

    // Only the changed part; the backdrop with the prefixed one emptied.
    Model edited = box;
    edited.filters[1].second = "3px";
    EXPECT_EQ(edited.declarations(box), (std::vector<std::pair<std::string, std::string>>{{"filter", "url(#f) blur(3px)"}}));
    edited = box;
    edited.backdrop[0].second = "12px";
    EXPECT_EQ(edited.declarations(box), (std::vector<std::pair<std::string, std::string>>{
                                             {"backdrop-filter", "blur(12px)"}, {"-webkit-backdrop-filter", ""}}));
    edited = box;
    edited.filters.clear();
    edited.shadows.clear();
    EXPECT_EQ(edited.declarations(box),
              (std::vector<std::pair<std::string, std::string>>{{"box-shadow", ""}, {"filter", ""}}));

    // A text node: its text-shadow (inset read), not its box-shadow.
    const Model words = effects_of(editor->document, ids[1]);
    EXPECT_TRUE(words.is_text);
    {
        ASSERT_EQ(words.shadows.size(), 1u);
        EXPECT_TRUE(words.shadows[0].inset);
        Model cleared = words;
        cleared.shadows.clear();
        EXPECT_EQ(cleared.declarations(words), (std::vector<std::pair<std::string, std::string>>{{"text-shadow", ""}}));
    }
    EXPECT_EQ(effects_of(editor->document, NodeId{999'999}), Model{});
}

}  // namespace
}  // namespace olvik
