// The Fill section's data: layer kinds and their conversions, the default layer and the appended stop,
// the shown and typed numbers of the rows, and the per-node writes of an edit.

#include <gtest/gtest.h>

#include "../editor/editor_fixture.h"
#include "app/inspector/fills/kinds.h"
#include "app/inspector/fills/layer_row.h"
#include "app/inspector/fills/rows.h"
#include "app/inspector/fills/write.h"

namespace olvik {
namespace {

using design_core::BgImage;
using design_core::BgImages;
using design_core::Dim;
using design_core::NodeId;
using namespace inspector::fills;

BgImage layer(std::string_view css) {
    auto parsed = design_core::parse_bg_image(css);
    EXPECT_TRUE(parsed.has_value()) << css;
    return parsed.value_or(BgImage{});
}

std::string css(const BgImage& image) { return image.to_css(); }

TEST(FillsKinds, AnglesOfEveryDirection) {
    struct Case {
        const char* css;
        std::optional<float> angle;
    };
    const Case cases[] = {
        {"linear-gradient(33deg, red, blue)", 33},
        {"linear-gradient(to top, red, blue)", 0},
        {"linear-gradient(to right, red, blue)", 90},
        {"linear-gradient(to bottom, red, blue)", 180},
        {"linear-gradient(to left, red, blue)", 270},
        {"linear-gradient(to top right, red, blue)", 45},
        {"linear-gradient(to right bottom, red, blue)", 135},
        {"linear-gradient(to bottom left, red, blue)", 225},
        {"linear-gradient(to left top, red, blue)", 315},
        {"linear-gradient(red, blue)", 180},
        {"conic-gradient(from 30deg, red, blue)", 30},
        {"radial-gradient(red, blue)", std::nullopt},
        {"url(a.png)", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(layer_angle(layer(c.css)), c.angle) << c.css;
}

TEST(FillsKinds, ConversionsKeepTheStopsAndResetEverythingElse) {
    struct Case {
        const char* from;
        Kind to;
        const char* gives;
    };
    const Case cases[] = {
        // Sides to angles.
        {"linear-gradient(to top right, red, blue)", Kind::Linear, "linear-gradient(45deg, red, blue)"},
        {"linear-gradient(to left, red, blue)", Kind::Linear, "linear-gradient(270deg, red, blue)"},
        {"linear-gradient(to bottom, red, blue)", Kind::Linear, "linear-gradient(red, blue)"},
        // A conic at 30 degrees.
        {"conic-gradient(from 30deg, red, blue)", Kind::Linear, "linear-gradient(30deg, red, blue)"},
        {"conic-gradient(from 30deg at 10% 20%, red, blue)", Kind::Conic, "conic-gradient(red, blue)"},
        // A radial circle at 20% 80% with three stops.
        {"radial-gradient(circle at 20% 80%, red, lime 40%, blue)", Kind::Radial, "radial-gradient(red, lime 40%, blue)"},
        {"radial-gradient(circle at 20% 80%, red, lime 40%, blue)", Kind::Linear, "linear-gradient(red, lime 40%, blue)"},
        // Repeating and interpolation go.
        {"repeating-linear-gradient(90deg, red, blue 20px)", Kind::Linear, "linear-gradient(90deg, red, blue 20px)"},
        {"linear-gradient(in oklch, red, blue)", Kind::Radial, "radial-gradient(red, blue)"},
        {"repeating-conic-gradient(red, blue 10%)", Kind::Conic, "conic-gradient(red, blue 10%)"},
    };
    for (const Case& c : cases) {
        const BgImage source = layer(c.from);
        const BgImage before = source;
        const BgImage made = convert(source, c.to);
        EXPECT_EQ(made, layer(c.gives)) << c.from << " gives " << css(made);
        EXPECT_EQ(source, before) << "the source is left alone";
    }
    // An image: to a gradient without stops at 180 degrees; to an image, itself.
    const BgImage url = layer("url(photo.jpg)");
    const BgImage linear = convert(url, Kind::Linear);
    ASSERT_EQ(kind_of(linear), Kind::Linear);
    EXPECT_TRUE(stops_of(linear)->empty());
    EXPECT_EQ(layer_angle(linear), 180);
    EXPECT_EQ(convert(url, Kind::Image), url);
    EXPECT_EQ(convert(layer("radial-gradient(circle, red, blue)"), Kind::Image), layer("radial-gradient(circle, red, blue)"));
}

TEST(FillsKinds, TheDefaultLayerEachWayAndTheAppendedStop) {
    EXPECT_EQ(css(default_layer()), "linear-gradient(#000000 0%, #FFFFFF 100%)");
    EXPECT_EQ(convert(default_layer(), Kind::Linear), default_layer());
    EXPECT_EQ(convert(default_layer(), Kind::Radial), layer("radial-gradient(#000 0%, #fff 100%)"));
    EXPECT_EQ(convert(default_layer(), Kind::Conic), layer("conic-gradient(from 0deg at 50% 50%, black 0%, white 100%)"));

    const design_core::ColorStop red = appended_stop(layer("linear-gradient(blue, red 60%)"));
    EXPECT_EQ(red.color, (design_core::Color{1, 0, 0, 1}));
    EXPECT_EQ(red.pos, Dim::pct(100));
    const design_core::ColorStop white = appended_stop(convert(layer("url(a.png)"), Kind::Linear));
    EXPECT_EQ(white.color, (design_core::Color{1, 1, 1, 1}));
    EXPECT_EQ(white.pos, Dim::pct(100));
}

TEST(FillsRows, ShownAndTypedNumbers) {
    EXPECT_EQ(shown_number(90), "90");
    EXPECT_EQ(shown_number(33.333f), "33.33");
    EXPECT_EQ(shown_number(-12.5f), "-12.5");
    EXPECT_EQ(shown_number(0.125f), "0.13");
    EXPECT_EQ(shown_number(-0.125f), "-0.13");
    EXPECT_EQ(position_text(std::nullopt), "");
    EXPECT_EQ(position_text(Dim::pct(25)), "25");
    EXPECT_EQ(position_text(Dim::pct(100.0f / 3)), "33.33");
    EXPECT_EQ(position_text(Dim::px(12)), "12px");

    struct Angle {
        const char* text;
        std::optional<float> gives;
    };
    for (const Angle& c : {Angle{"120", 120}, Angle{"120\u00B0", 120}, Angle{"120deg", 120}, Angle{" 120 ", 120},
                           Angle{"-12.5", -12.5f}, Angle{"400", 400}, Angle{"120\u00B0\u00B0", 120},
                           Angle{"120 deg", std::nullopt}, Angle{"", std::nullopt}, Angle{"abc", std::nullopt},
                           Angle{"1e2", std::nullopt}, Angle{"inf", std::nullopt}, Angle{"12,5", std::nullopt}})
        EXPECT_EQ(typed_angle(c.text), c.gives) << c.text;

    struct Position {
        const char* text;
        std::optional<std::optional<Dim>> gives;
    };
    const std::optional<Dim> automatic;
    for (const Position& c : {Position{"150", Dim::pct(100)}, Position{"-5", Dim::pct(0)}, Position{"50%", Dim::pct(50)},
                              Position{"50%%", Dim::pct(50)}, Position{" 25 ", Dim::pct(25)}, Position{"", automatic},
                              Position{"  %", automatic}, Position{"10px", std::nullopt}, Position{"x", std::nullopt}}) {
        EXPECT_EQ(typed_position(c.text), c.gives) << c.text;
    }
}

TEST(FillsRows, ImageNamesAndSizeChoices) {
    EXPECT_EQ(image_name("https://example.test/a/b/photo.jpg?v=3"), "photo.jpg");
    EXPECT_EQ(image_name("photo.jpg"), "photo.jpg");
    EXPECT_EQ(image_name("a?b/c.png?x"), "c.png");
    EXPECT_EQ(size_choice(std::string("cover")), "cover");
    EXPECT_EQ(size_choice(std::string("100% 100%")), "100% 100%");
    EXPECT_EQ(size_choice(std::string("cover, contain")), "auto");
    EXPECT_EQ(size_choice(std::nullopt), "auto");
}

class FillsWrite : public testing::EditorTest {
  protected:
    std::vector<NodeId> nodes(const std::vector<std::string>& styles) {
        std::string html;
        for (const std::string& style : styles) html += "<div style=\"" + style + "\"></div>";
        std::vector<NodeId> ids = add(html);
        editor->select(ids);
        return ids;
    }
    std::string style(NodeId id, const char* property) const {
        return editor->document.get(id)->style.get(property).value_or("");
    }
    // The pairs of each node, "property: value" joined by "; ", by node.
    std::vector<std::string> written(const Layers& now, bool all_nodes, const Change& change) const {
        std::vector<std::string> out;
        for (const auto& [id, pairs] : fill_writes(*editor, fill_layers(*editor), now, all_nodes, change)) {
            std::string text = std::to_string(std::find(editor->selection.begin(), editor->selection.end(), id) -
                                              editor->selection.begin()) + ":";
            for (const auto& [name, value] : pairs) text += " " + name + ": " + value + ";";
            out.push_back(text);
        }
        return out;
    }
};

TEST_F(FillsWrite, EqualNodesShareTheEditDifferentOnesOnlyTheAddedLayer) {
    const char* three = "background-image: linear-gradient(red, lime, blue)";
    nodes({three, three, "background-image: url(a.png)", ""});
    // A stop removed: the two equal nodes.
    Change remove_stop;
    remove_stop.apply = [](Layers& layers) { stops_of(layers[0])->erase(stops_of(layers[0])->begin() + 1); };
    Layers now = fill_layers(*editor);
    remove_stop.apply(now);
    EXPECT_EQ(written(now, false, remove_stop),
              (std::vector<std::string>{"0: background-image: linear-gradient(#FF0000, #0000FF);",
                                        "1: background-image: linear-gradient(#FF0000, #0000FF);"}));
    // A radial added: on top of each node's own list.
    Change add;
    add.apply = [](Layers& layers) { layers.insert(layers.begin(), convert(default_layer(), Kind::Radial)); };
    add.move = Change::Move::Insert;
    now = fill_layers(*editor);
    add.apply(now);
    const std::string radial = "radial-gradient(#000000 0%, #FFFFFF 100%)";
    EXPECT_EQ(written(now, true, add),
              (std::vector<std::string>{"0: background-image: " + radial + ", linear-gradient(#FF0000, #00FF00, #0000FF);",
                                        "1: background-image: " + radial + ", linear-gradient(#FF0000, #00FF00, #0000FF);",
                                        "2: background-image: " + radial + ", url(\"a.png\");",
                                        "3: background-image: " + radial + ";"}));
}

TEST_F(FillsWrite, TheLastLayerRemovedEmptiesTheListAndNothingSelectedWritesNothing) {
    const std::vector<NodeId> ids = nodes({"background-image: url(a.png)"});
    Change remove;
    remove.apply = [](Layers& layers) { layers.erase(layers.begin()); };
    remove.move = Change::Move::Remove;
    Layers now = fill_layers(*editor);
    remove.apply(now);
    EXPECT_EQ(written(now, false, remove), (std::vector<std::string>{"0: background-image: ;"}));
    // An unchanged list writes nothing.
    EXPECT_TRUE(written(fill_layers(*editor), false, Change::none()).empty());
    editor->select({});
    EXPECT_TRUE(fill_layers(*editor).empty());
    EXPECT_TRUE(fill_writes(*editor, {}, {}, true, remove).empty());
    (void)ids;
}

// The per-layer lists follow a layer added at 0 or removed at i; one value applies to every layer.
TEST_F(FillsWrite, PerLayerListsFollowInsertedAndRemovedLayers) {
    nodes({"background-image: url(a.png), url(b.png); background-size: cover, contain; "
           "background-position: center, 10px 20px; background-repeat: no-repeat, repeat-x",
           "background-image: url(c.png), url(d.png); background-size: cover"});
    Change add;
    add.apply = [](Layers& layers) { layers.insert(layers.begin(), default_layer()); };
    add.move = Change::Move::Insert;
    Layers now = fill_layers(*editor);
    add.apply(now);
    const std::vector<std::string> added = written(now, true, add);
    ASSERT_EQ(added.size(), 2u);
    EXPECT_NE(added[0].find("background-size: auto, cover, contain;"), std::string::npos) << added[0];
    EXPECT_NE(added[0].find("background-position: 0% 0%, center, 10px 20px;"), std::string::npos) << added[0];
    EXPECT_NE(added[0].find("background-repeat: repeat, no-repeat, repeat-x;"), std::string::npos) << added[0];
    EXPECT_EQ(added[1].find("background-size"), std::string::npos) << "one value is left alone: " << added[1];

    Change remove;
    remove.apply = [](Layers& layers) { layers.erase(layers.begin()); };
    remove.move = Change::Move::Remove;
    now = fill_layers(*editor);
    remove.apply(now);
    const std::vector<std::string> removed = written(now, false, remove);
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_NE(removed[0].find("background-size: contain;"), std::string::npos) << removed[0];
    EXPECT_NE(removed[0].find("background-repeat: repeat-x;"), std::string::npos) << removed[0];

    EXPECT_EQ(moved_layer_list("background-size", "cover", true, 0), "cover");
    EXPECT_EQ(moved_layer_list("background-size", "cover, contain", false, 5), "cover, contain");
    EXPECT_EQ(moved_layer_list("background-position", "calc(10px + 5%) 0, right", false, 1), "calc(10px + 5%) 0");
}

}  // namespace
}  // namespace olvik
