// The Fill section under real input: angles and stop positions typed, kinds and sizes picked, layers and
// stops added and removed, stop colours dragged in their pickers, on one node and on selections whose
// layers are equal or differ; pictures of its rows.

#include <QApplication>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include "app/controls/color_picker.h"
#include "app/inspector/fills/rows.h"
#include "app/inspector/fills/section.h"
#include "app/inspector/inspector.h"
#include "app/look/palette.h"
#include "sections_fixture.h"
#include "ui_test.h"

namespace olvik {
namespace {

using design_core::NodeId;
using inspector::Inspector;
using ui_test::settle;

class FillSection : public sections_test::SectionsTest {
  protected:
    // The nodes of `html` (marked with data-probe), those named selected, and the Fill section alone in
    // a bare inspector.
    void open(std::string_view html, std::vector<std::string> selected, QSize size = {280, 760}) {
        // The nodes have to exist before the base class opens the panel on a selection that names
        // them.
        add_html(html);
        SectionsTest::open({[](Inspector& panel) { inspector::fills::render_fill(panel); }}, std::move(selected), size);
    }
    // Looked up anew on each call and dereferenced unchecked, so the section has to be on show
    // when this is called.
    inspector::fills::Fills& fills() { return *inspector_->findChild<inspector::fills::Fills*>("fills"); }
    void add(const char* label) { pick("add-fill", label); }
    // The popup of a stop's picker, opened.
    QWidget* open_picker(const QString& id) {
        // The result is the square inside the popup, the widget that tests click and drag in. It
        // is null when the id is not a colour picker or no popup opened, so callers assert on it
        // before use.
        auto* picker = qobject_cast<controls::ColorPicker*>(find(id.toStdString()));
        if (picker == nullptr) return nullptr;
        ui_test::click(picker);
        settle();
        return picker->popup() ? picker->popup()->findChild<QWidget*>("color-square") : nullptr;
    }
};

constexpr const char* STOPS = "#FF0000, #0000FF";

TEST_F(FillSection, AnglesTypedIntoALinearAndAConicGradient) {
    open(R"x(<div data-probe="a" style="background-image: linear-gradient(to right, #FF0000, #0000FF)"></div>)x"
         R"x(<div data-probe="c" style="background-image: conic-gradient(from 30deg, #FF0000, #0000FF)"></div>)x",
         {"a"});
    // In CSS `to right` is the same direction as 90deg, so the field can show a number for a
    // keyword.
    EXPECT_EQ(input("fill-angle-0")->text(), "90");
    // A stop colour changed leaves `to right`.
    QWidget* square = open_picker("fill-color-0-0");
    ASSERT_NE(square, nullptr);
    // A point inside the square, away from its edges, gives a colour other than the stop's
    // #FF0000.
    ui_test::click(square, 1, Qt::LeftButton, {}, QPoint(square->width() / 3, square->height() / 3));
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
    // rfind with position 0 can match at the start of the text alone, so this is a "starts with"
    // test. The picked colour itself is left open.
    EXPECT_EQ(style("a", "background-image").rfind("linear-gradient(to right, ", 0), 0u) << style("a", "background-image");
    EXPECT_EQ(steps(), 1u);
    // A typed angle, unlike the colour change, replaces the keyword: `to right` becomes 45deg.
    type_into("fill-angle-0", "45");
    EXPECT_EQ(style("a", "background-image").rfind("linear-gradient(45deg, ", 0), 0u) << style("a", "background-image");
    EXPECT_EQ(steps(), 2u);
    EXPECT_TRUE(inspector_->hasFocus()) << "Enter hands the focus to the panel";

    struct Case {
        const char* typed;
        const char* written;  // the start of the gradient's text; null: nothing written
    };
    // The cases build on each other, so their order matters: 45 becomes 120, stays 120 for two
    // texts, becomes 200, then stays 200. "120 deg" comes after 200 on purpose to be telling: were
    // it read as 120, the gradient would change. Two of the six add an undo step.
    for (const Case& c : {Case{"120°", "linear-gradient(120deg, "}, Case{"120deg", nullptr}, Case{" 120 ", nullptr},
                          Case{"200", "linear-gradient(200deg, "}, Case{"120 deg", nullptr}, Case{"abc", nullptr}}) {
        const std::string before = style("a", "background-image");
        const std::size_t depth = steps();
        type_into("fill-angle-0", QString::fromUtf8(c.typed));
        if (c.written == nullptr) {
            EXPECT_EQ(style("a", "background-image"), before) << c.typed;
            EXPECT_EQ(steps(), depth) << c.typed;
        } else {
            EXPECT_EQ(style("a", "background-image").rfind(c.written, 0), 0u) << c.typed << ": " << style("a", "background-image");
            EXPECT_EQ(steps(), depth + 1) << c.typed;
        }
    }
    // "120deg" and " 120 " gave 120 again after 120° (nothing to write); a refused text stays until a refresh.
    EXPECT_EQ(input("fill-angle-0")->text(), "abc");
    // Reloads the field from the design, where the last accepted angle is 200.
    inspector_->sync();
    settle();
    EXPECT_EQ(input("fill-angle-0")->text(), "200");

    select({"c"});
    EXPECT_EQ(input("fill-angle-0")->text(), "30");
    // The angle is written as typed, with its sign, and not turned into the equal 270deg.
    type_into("fill-angle-0", "-90");
    EXPECT_EQ(style("c", "background-image").rfind("conic-gradient(from -90deg, ", 0), 0u) << style("c", "background-image");
}

TEST_F(FillSection, StopPositionsTyped) {
    open(R"x(<div data-probe="a" style="background-image: linear-gradient(#FF0000 25%, #00FF00 12px, #0000FF)"></div>)x",
         {"a"});
    // A percentage is shown without its sign, a pixel position keeps its unit, and a stop with no
    // position shows an empty field with a placeholder.
    EXPECT_EQ(input("fill-stop-0-0")->text(), "25");
    EXPECT_EQ(input("fill-stop-0-1")->text(), "12px");
    EXPECT_EQ(input("fill-stop-0-2")->text(), "");
    EXPECT_EQ(input("fill-stop-0-2")->placeholderText(), "Auto");
    struct Case {
        const char* typed;
        const char* gives;  // the first stop as written
    };
    // The stop carries over from case to case. 150 and -5 are clamped to the ends of 0 to 100, and
    // a doubled percent sign is tolerated. "10px" is refused, so the 50% of the case before it
    // remains. An empty text removes the position, which the comma right after the colour shows.
    for (const Case& c : {Case{"150", "#FF0000 100%"}, Case{"-5", "#FF0000 0%"}, Case{"50%%", "#FF0000 50%"},
                          Case{"10px", "#FF0000 50%"}, Case{"", "#FF0000,"}}) {
        type_into("fill-stop-0-0", c.typed);
        EXPECT_NE(style("a", "background-image").find(c.gives), std::string::npos)
            << c.typed << ": " << style("a", "background-image");
        // The stop at 12px keeps it.
        EXPECT_NE(style("a", "background-image").find("#00FF00 12px"), std::string::npos) << c.typed;
    }
    EXPECT_EQ(input("fill-stop-0-0")->text(), "");
}

TEST_F(FillSection, EqualNodesShareAnEditAndAnAddedLayerTopsEachList) {
    const std::string three = "background-image: linear-gradient(#FF0000, #00FF00, #0000FF)";
    // n2 and n3 have equal layers, n4 a different one; n2 is selected first.
    open("<div data-probe=\"n2\" style=\"" + three + "\"></div><div data-probe=\"n3\" style=\"" + three +
             "\"></div><div data-probe=\"n4\" style=\"background-image: url(a.png)\"></div>",
         {"n2", "n3", "n4"});
    // The ids read layer, then stop, both from 0: this is the green middle stop. The edit reaches
    // n3, whose layers equal n2's, and passes over n4.
    ui_test::click(find("remove-stop-0-1"));
    settle();
    EXPECT_EQ(style("n2", "background-image"), "linear-gradient(#FF0000, #0000FF)");
    EXPECT_EQ(style("n3", "background-image"), "linear-gradient(#FF0000, #0000FF)");
    EXPECT_EQ(style("n4", "background-image"), "url(\"a.png\")");
    // Two nodes changed in one step, so a single undo restores both.
    EXPECT_EQ(steps(), 1u);
    add("Radial gradient");
    // Adding, unlike editing a stop, reaches the differing node too. The new layer goes in front
    // of each list, which moves the older layers one index up.
    const std::string radial = "radial-gradient(#000000 0%, #FFFFFF 100%), ";
    EXPECT_EQ(style("n2", "background-image"), radial + "linear-gradient(#FF0000, #0000FF)");
    EXPECT_EQ(style("n3", "background-image"), radial + "linear-gradient(#FF0000, #0000FF)");
    EXPECT_EQ(style("n4", "background-image"), radial + "url(\"a.png\")");
    EXPECT_EQ(steps(), 2u);
    // The radial's row has no angle; the linear one below it has.
    EXPECT_EQ(shown("fill-angle-0"), nullptr);
    EXPECT_NE(shown("fill-angle-1"), nullptr);
    // Removing the first node's layer 0 reaches the nodes equal to it only.
    ui_test::click(find("remove-layer-1"));
    settle();
    EXPECT_EQ(style("n2", "background-image"), "radial-gradient(#000000 0%, #FFFFFF 100%)");
    EXPECT_EQ(style("n4", "background-image"), radial + "url(\"a.png\")");
}

TEST_F(FillSection, SolidColourStopsAndImageRows) {
    open(R"x(<div data-probe="a"></div><div data-probe="b" style="background-color: #00FF00"></div>)x"
         R"x(<div data-probe="p" style="background-image: url(https://example.test/pictures/photo.jpg?v=3)"></div>)x",
         {"a", "b"});
    // A colour on b alone does not bring up the remove button while a has none.
    EXPECT_EQ(shown("remove-fill"), nullptr);
    add("Solid color");
    EXPECT_EQ(style("a", "background-color"), "#FFFFFF");
    EXPECT_EQ(style("b", "background-color"), "#FFFFFF");
    ASSERT_NE(shown("remove-fill"), nullptr);
    // "Solid color" is disabled now.
    ui_test::click(find("add-fill"));
    // An open QMenu is a popup window of its own, so it is fetched from the application and not
    // from the panel.
    settle();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    std::vector<std::pair<std::string, bool>> entries;
    // Separators have no text of their own to compare, so they are recorded as "-".
    for (QAction* action : menu->actions())
        entries.push_back({action->isSeparator() ? "-" : action->text().toStdString(), action->isEnabled()});
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, bool>>{
                           {"Solid color", false}, {"-", true}, {"Linear gradient", true}, {"Radial gradient", true}, {"Conic gradient", true}}));
    // The menu has to be closed first, or the next click would go to it and not to the button.
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
    ui_test::click(find("remove-fill"));
    settle();
    EXPECT_EQ(style("a", "background-color"), "");
    EXPECT_EQ(style("b", "background-color"), "");

    // A linear gradient: two stops and no remove buttons; a third stop in the last one's colour at 100%.
    add("Linear gradient");
    EXPECT_EQ(style("a", "background-image"), "linear-gradient(#000000 0%, #FFFFFF 100%)");
    // Two is the fewest stops a gradient can have here, so neither can be removed; with a third,
    // all three get the button.
    EXPECT_EQ(shown("remove-stop-0-0"), nullptr);
    // The counter is read just before the click, so that the difference covers this one change.
    const std::uint64_t built = fills().rows_built();
    ui_test::click(find("add-stop-0"));
    settle();
    EXPECT_EQ(style("a", "background-image"), "linear-gradient(#000000 0%, #FFFFFF 100%, #FFFFFF 100%)");
    EXPECT_EQ(fills().rows_built(), built + 1) << "the shape changed: its rows are new";
    for (const char* id : {"remove-stop-0-0", "remove-stop-0-1", "remove-stop-0-2"}) EXPECT_NE(shown(id), nullptr) << id;
    EXPECT_EQ(inspector_->findChild<inspector::Popup*>("fill-type-0")->label(), "Linear gradient");
    // Changing the kind keeps the stops and their positions, including the doubled 100%.
    pick("fill-type-0", "Conic gradient");
    EXPECT_EQ(style("a", "background-image"), "conic-gradient(#000000 0%, #FFFFFF 100%, #FFFFFF 100%)");

    // An image row: its file name, its size; Stretch reaches every selected node.
    select({"p", "a"});
    QWidget* name = shown("fill-name-0");
    ASSERT_NE(name, nullptr);
    // The row's name is the last part of the path without the query: photo.jpg?v=3 gives
    // photo.jpg.
    EXPECT_EQ(name->accessibleName().toStdString(), "photo.jpg");
    EXPECT_EQ(inspector_->findChild<inspector::Popup*>("bg-size-0")->label(), "Original size");
    // The size is written to a as well, although its layers differ from p's.
    pick("bg-size-0", "Stretch");
    EXPECT_EQ(style("p", "background-size"), "100% 100%");
    EXPECT_EQ(style("a", "background-size"), "100% 100%");
    EXPECT_EQ(inspector_->findChild<inspector::Popup*>("bg-size-0")->label(), "Stretch");
}

TEST_F(FillSection, ADragOfThirtyColourChangesIsOneStepAndBuildsNoRow) {
    open(R"x(<div data-probe="a" style="background-image: linear-gradient(#FF0000, #0000FF), linear-gradient(90deg, #000000, #FFFFFF)"></div>)x"
         R"x(<div data-probe="b" style="background-image: linear-gradient(#FF0000, #0000FF), linear-gradient(90deg, #000000, #FFFFFF)"></div>)x",
         {"a", "b"});
    // Read before the typed position and the drag, so the check at the end covers both: neither
    // changes the number of layers or stops, and no row may be built.
    const std::uint64_t built = fills().rows_built();
    // A position typed in the second layer's row and not committed.
    type_into("fill-stop-1-1", "40", false);
    QWidget* square = open_picker("fill-color-0-0");
    ASSERT_NE(square, nullptr);
    // Opening the popup took the focus from the input, which wrote its text.
    const std::size_t depth = steps();
    EXPECT_NE(style("a", "background-image").find("#FFFFFF 40%"), std::string::npos) << style("a", "background-image");
    const QPoint start(2, square->height() / 2);
    ui_test::press(square, Qt::LeftButton, start);
    for (int i = 1; i <= 30; ++i) {
        // The clock is moved by hand, 33 ms for each move, so the drag spans 990 ms of the
        // editor's time however fast the test runs.
        clock_->set(Instant{} + std::chrono::hours(1) + std::chrono::milliseconds(33 * i));
        // Runs right across the square and up one pixel a move. With a width of 184 the first move
        // is 6 pixels from the start and the last 180.
        ui_test::hover(square, start + QPoint(i * (square->width() - 4) / 30, -i));
    }
    // The same point as the last move, so the release brings no further colour.
    ui_test::release(square, Qt::LeftButton, start + QPoint(square->width() - 4, -30));
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
    EXPECT_EQ(steps(), depth + 1);
    ASSERT_TRUE(editor_->last_edit.has_value());
    EXPECT_EQ(editor_->last_edit->key, "color:fills");
    EXPECT_EQ(fills().rows_built(), built);
    // The nodes began equal, and the drag has to keep them so.
    EXPECT_EQ(style("a", "background-image"), style("b", "background-image"));
    EXPECT_EQ(style("a", "background-image").find("#FF0000, #0000FF"), std::string::npos) << style("a", "background-image");
    EXPECT_NE(style("a", "background-image").find("#FFFFFF 40%"), std::string::npos) << style("a", "background-image");
    // One undo takes the whole drag back.
    ASSERT_TRUE(editor_->undo());
    settle();
    // The first layer is back at its old colours while the typed 40% stays, because that was an
    // earlier step of its own.
    EXPECT_EQ(style("a", "background-image"), "linear-gradient(#FF0000, #0000FF), linear-gradient(90deg, #000000, #FFFFFF 40%)");
}

TEST_F(FillSection, PerLayerSizesFollowALayerAddedOrRemoved) {
    open(R"x(<div data-probe="a" style="background-image: url(a.png), url(b.png); background-size: cover, contain"></div>)x"
         R"x(<div data-probe="one" style="background-image: url(a.png); background-size: cover"></div>)x",
         {"a"});
    add("Linear gradient");
    // The sizes are matched to layers by position. The new layer in front therefore gets an `auto`
    // in front, or `cover` would slide from a.png to the gradient.
    EXPECT_EQ(style("a", "background-size"), "auto, cover, contain");
    ui_test::click(find("remove-layer-0"));
    settle();
    EXPECT_EQ(style("a", "background-size"), "cover, contain");
    ui_test::click(find("remove-layer-0"));
    settle();
    // Removing a.png takes its `cover` with it, and b.png keeps `contain`.
    EXPECT_EQ(style("a", "background-size"), "contain");
    EXPECT_EQ(style("a", "background-image"), "url(\"b.png\")");
    select({"one"});
    add("Linear gradient");
    // A single size is no per-layer list: CSS repeats it for all layers, so it needs no entry for
    // the new one.
    EXPECT_EQ(style("one", "background-size"), "cover");
}

TEST_F(FillSection, Pictures) {
    // Covers a solid colour, two kinds of gradient, a translucent stop and a file name too long
    // for the 280 pixel panel. Nothing is compared here; the test takes pictures.
    open(R"x(<div data-probe="a" style="background-color: #3366FF; background-image: )x"
         R"x(linear-gradient(45deg, #FF0000, #FFCC00 40%, #0000FF), radial-gradient(circle, #FFFFFF, #00000080), )x"
         R"x(url(https://example.test/pictures/a-very-long-photograph-name-of-the-summer.jpg?v=3); background-size: cover"></div>)x",
         {"a"}, QSize(280, 620));
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        settle();
        const std::string name = mode == kit::Mode::Dark ? "dark" : "light";
        ui_test::shoot(&window(), name + "-layers");
        ui_test::click(input("fill-angle-0"));
        settle();
        ui_test::shoot(&window(), name + "-angle-focused");
        // Takes the focus off the angle field, so that the menu's picture does not show it
        // focused.
        inspector_->setFocus();
        ui_test::click(find("add-fill"));
        settle();
        ui_test::shoot(&window(), name + "-add-menu");
        // Closes the menu before the next mode is drawn and photographed.
        ASSERT_TRUE(ui_test::key("escape").ok());
        settle();
    }
}

}  // namespace
}  // namespace olvik
