// The Appearance section under real input: opacity, the corner radius single or split per corner,
// and the blend popup; pictures of both radius forms.

#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include "app/inspector/field.h"
#include "app/inspector/inspector.h"
#include "app/inspector/rows.h"
#include "app/look/palette.h"
#include "panel_fixture.h"
#include "ui_test.h"

namespace olvik {
namespace {

using design_core::NodeId;
using inspector::Inspector;
using ui_test::click;
using ui_test::settle;
using panel_test::PanelFixture;

class AppearanceSection : public PanelFixture {};

// Picking Normal takes the declaration away instead of writing "normal"; declared() then gives
// "-".
TEST_F(AppearanceSection, BlendShowsTheFirstNodesExactModeAndNormalRemoves) {
    open(
        R"(<div><div data-probe="multiply" style="mix-blend-mode: multiply"></div><div data-probe="upper" style="mix-blend-mode: Multiply"></div>)"
        R"(<div data-probe="screen" style="mix-blend-mode: screen"></div><div data-probe="darken" style="mix-blend-mode: darken"></div></div>)");
    select({"multiply"});
    EXPECT_EQ(popup_label("blend"), "Multiply");
    pick(QStringLiteral("blend"), "Normal");
    EXPECT_EQ(declared("multiply", "mix-blend-mode"), "-");
    EXPECT_EQ(popup_label("blend"), "Normal");
    // The mode is matched by exact spelling, so "Multiply" with a capital reads as Normal. Picking
    // Normal must still remove the declaration, even though the popup already shows that label.
    select({"upper"});
    EXPECT_EQ(popup_label("blend"), "Normal");
    pick(QStringLiteral("blend"), "Normal");
    EXPECT_EQ(declared("upper", "mix-blend-mode"), "-");
    select({"screen", "darken"});
    EXPECT_EQ(popup_label("blend"), "Screen");
    // The two nodes start with different modes. One pick writes both, yet depth() may rise by one
    // only.
    const std::size_t steps = depth();
    pick(QStringLiteral("blend"), "Hue");
    EXPECT_EQ(declared("screen", "mix-blend-mode"), "hue");
    EXPECT_EQ(declared("darken", "mix-blend-mode"), "hue");
    EXPECT_EQ(depth(), steps + 1);
    auto* menu = qobject_cast<QMenu*>(inspector_->window()->findChild<QWidget*>("blend-menu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->actions().size(), 16);
}

TEST_F(AppearanceSection, OpacityInPercentAndTheRadiusSplitIntoCornersInOrder) {
    open(R"(<div><div data-probe="box" style="border-radius: 4px"></div></div>)");
    select({"box"});
    auto* opacity = qobject_cast<QLineEdit*>(shown("field-opacity"));
    ASSERT_NE(opacity, nullptr);
    // One click after the selection changed puts the keyboard focus in the input.
    click(opacity);
    // The focus is read only after the click's events have been handled.
    settle();
    ASSERT_TRUE(opacity->hasFocus());
    // Selects the text already in the field, so that the typed 50 replaces it instead of joining
    // it.
    ASSERT_TRUE(ui_test::key("secondary-a").ok());
    ui_test::type(QStringLiteral("50"));
    ASSERT_TRUE(ui_test::key("enter").ok());
    settle();
    // The field takes a percentage and stores a fraction: 50 becomes 0.5, and is shown again as
    // 50%.
    EXPECT_EQ(declared("box", "opacity"), "0.5");
    EXPECT_EQ(text_of("field-opacity"), "50%");
    EXPECT_EQ(text_of("field-radius"), "4");
    // The two inputs stand level.
    QWidget* opacity_row = shown("field-opacity");
    // Both positions are mapped into the inspector, so they compare correctly whatever parents the
    // two fields have.
    const int beside = opacity_row->mapTo(inspector_, QPoint(0, 0)).y();
    EXPECT_EQ(shown("field-radius")->mapTo(inspector_, QPoint(0, 0)).y(), beside);
    press(QStringLiteral("split-radius"));
    // shown() gives null for a field that is not on display, which is how the test sees the single
    // field go and return.
    EXPECT_EQ(shown("field-radius"), nullptr);
    const char* corners[] = {"field-border-top-left-radius", "field-border-top-right-radius",
                             "field-border-bottom-right-radius", "field-border-bottom-left-radius"};
    // Starts below zero so that a first corner at x = 0 passes. Each later corner must lie to the
    // right of the one before, and all four below the opacity row.
    int x = -1;
    for (const char* corner : corners) {
        QWidget* field = shown(corner);
        ASSERT_NE(field, nullptr) << corner;
        const QPoint at = field->mapTo(inspector_, QPoint(0, 0));
        EXPECT_GT(at.x(), x) << corner;
        EXPECT_GT(at.y(), beside) << corner;
        x = at.x();
    }
    // The single 4px holds for each corner after the split, though no corner was declared on its
    // own.
    EXPECT_EQ(text_of("field-border-top-right-radius"), "4");
    press(QStringLiteral("split-radius"));
    EXPECT_NE(shown("field-radius"), nullptr);
    EXPECT_EQ(shown(corners[0]), nullptr);
}

TEST_F(AppearanceSection, Pictures) {
    open(
        R"(<div><div data-probe="box" style="opacity: 0.8; border-radius: 4px 8px 12px 16px; mix-blend-mode: multiply"></div></div>)");
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string name = mode == kit::Mode::Dark ? "dark" : "light";
        select({"box"});
        // The light pass ends with the corners split, so the dark pass has to join them first.
        // Both modes then take the joined picture before the split one.
        if (inspector_->split("radius")) press(QStringLiteral("split-radius"));
        ui_test::shoot(&window(), "appearance-" + name);
        press(QStringLiteral("split-radius"));
        ui_test::shoot(&window(), "appearance-" + name + "-split");
    }
}

}  // namespace
}  // namespace olvik
