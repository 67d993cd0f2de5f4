// The interface palette: its colour rules at their thresholds, the theme and `AppPalette` it installs per
// mode, and that switching modes back and forth always ends in the same state.

#include <QColor>

#include <cmath>
#include <random>

#include <gtest/gtest.h>

#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/program/globals.h"
#include "qt_loop.h"

namespace olvik {
namespace {

using kit::Hsla;
using kit::Mode;
using testing::QtTest;

// Checks the rules that pick text and label colours from a background's luminance, then the theme
// and `AppPalette` that `palette::apply` installs. The colour rules are tried just either side of
// their thresholds and against a separate luminance calculation. Installed state is shared by the
// whole process, so the tests that read it apply a mode first, and those that compare modes keep
// copies.
design_core::Color hex(std::uint32_t rgb, float a = 1) {
    return design_core::Color{((rgb >> 16) & 0xff) / 255.0f, ((rgb >> 8) & 0xff) / 255.0f, (rgb & 0xff) / 255.0f, a};
}

// Goes through `doc_canvas`, so the cases built with it also depend on that conversion being
// right.
Hsla hsl_of(std::uint32_t rgb) { return palette::doc_canvas(hex(rgb)); }

// The buffer fits exactly "#", six digits and the terminating zero, which assumes channels between
// 0 and 1. Alpha is left out, so callers check it separately.
std::string hex_of(Hsla c) {
    const kit::Rgb rgb = kit::to_rgb(c);
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", static_cast<int>(std::lround(rgb.r * 255)),
                  static_cast<int>(std::lround(rgb.g * 255)), static_cast<int>(std::lround(rgb.b * 255)));
    return text;
}

// Hue is compared as a plain number: 0 and 1 are the same hue but would fail here.
void expect_near(Hsla got, Hsla want, const char* what) {
    EXPECT_NEAR(got.h, want.h, 1e-5) << what;
    EXPECT_NEAR(got.s, want.s, 1e-5) << what;
    EXPECT_NEAR(got.l, want.l, 1e-5) << what;
    EXPECT_NEAR(got.a, want.a, 1e-5) << what;
}

class Palette : public QtTest {};

TEST(PaletteColours, TextOnAFillAtTheLuminanceThreshold) {
    // These are the two text colours `on` chooses between. The switch lies at a luminance of 0.4,
    // so #A9A9A9 (0.397) still takes white and #AAAAAA (0.402) takes near black.
    const Hsla near_black = kit::hsla(0, 0, 7), white = kit::hsla(0, 0, 100);
    struct Case {
        const char* name;
        Hsla fill;
        Hsla text;
    } cases[] = {
        {"light accent grey (Y about 0.226)", kit::hsla(240, 1.76f, 52), white},
        {"dark accent grey (Y about 0.128)", kit::hsla(240, 2.2f, 40), white},
        {"white", white, near_black},
        {"#A9A9A9 (Y about 0.397)", hsl_of(0xA9A9A9), white},
        {"#AAAAAA (Y about 0.402)", hsl_of(0xAAAAAA), near_black},
        {"a transparent white still counts as white", kit::white(0), near_black},
        {"pure red (Y 0.2126)", kit::hsla(0, 100, 50), white},
        {"pure green (Y 0.7152)", kit::hsla(120, 100, 50), near_black},
        {"hue 360 is hue 0", Hsla{1, 1, 0.5f, 1}, white},
    };
    for (const Case& c : cases) expect_near(palette::on(c.fill), c.text, c.name);
}

TEST(PaletteColours, TextColourFollowsLuminanceAcrossTenThousandColours) {
    // The fixed seed makes a failure repeat with the same colours.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> unit(0, 1);
    int checked = 0;
    for (int i = 0; i < 10000; ++i) {
        // Alpha is random too but plays no part in the expected luminance, so `on` has to ignore
        // it.
        const Hsla fill{unit(random), unit(random), unit(random), unit(random)};
        // An independent road to the luminance: Qt's conversion to RGB, in double precision.
        const QColor rgb = QColor::fromHslF(fill.h, fill.s, fill.l);
        auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        const double y = 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
        // This close to the threshold, rounding alone could put the two calculations on different
        // sides.
        if (std::fabs(y - 0.4) < 1e-3) continue;  // Qt keeps 16 bits a channel
        ++checked;
        EXPECT_EQ(palette::on(fill).l, y > 0.4 ? 0.07f : 1.0f) << fill.h << " " << fill.s << " " << fill.l;
    }
    // Guards the skip above: if it swallowed 100 or more colours, the test would be proving too
    // little.
    EXPECT_GT(checked, 9900);
}

// Each test runs in a process of its own under ctest; run together, an earlier test has applied already.
TEST_F(Palette, BeforeTheFirstApplyTheCanvasIsTheMutedSurface) {
    if (palette::app_palette() != nullptr) GTEST_SKIP() << "a palette was applied earlier in this process";
    // Installs a theme without going through `palette::apply`, so there is no `AppPalette` yet and
    // the canvas has to come from the theme's muted colour.
    kit::install(kit::kit_theme(Mode::Dark));
    expect_near(palette::doc_canvas(std::nullopt), kit::kit_theme(Mode::Dark).muted, "muted surface before apply");
    palette::apply(Mode::Light);
    EXPECT_NE(palette::app_palette(), nullptr);
    EXPECT_NE(Globals::of_app().get<palette::AppPalette>(), nullptr);
}

TEST_F(Palette, CanvasLabelsAndBackgroundsFollowTheDocumentsColour) {

    for (Mode mode : {Mode::Light, Mode::Dark}) {
        palette::apply(mode);
        const bool dark = mode == Mode::Dark;
        // The label switches between #757575 and #767676, one 8-bit step apart, and in the same
        // place in both modes. The mode matters only when the document has no colour.
        expect_near(palette::canvas_label(hex(0x767676)), kit::black(0.55f), "#767676, Y about 0.181");
        expect_near(palette::canvas_label(hex(0x757575)), kit::white(0.6f), "#757575, Y about 0.178");
        expect_near(palette::canvas_label(std::nullopt),
                    dark ? kit::hsla(240, 2.2f, 64.5f) : kit::hsla(240, 2.64f, 42), "muted text without colour");
        expect_near(palette::doc_canvas(std::nullopt), palette::app_palette()->canvas, "AppPalette's canvas");
        const Hsla half = palette::doc_canvas(hex(0x3366CC, 0.5f));
        EXPECT_FLOAT_EQ(half.a, 0.5f);
        EXPECT_EQ(hex_of(half), "#3366CC");
        const Hsla grey = palette::doc_canvas(hex(0x808080));
        // Equal channels have no hue, so hue and saturation must be exactly 0 and not a leftover
        // of the conversion.
        EXPECT_EQ(grey.s, 0);
        EXPECT_EQ(grey.h, 0);
    }
}

TEST_F(Palette, AppPaletteAndFrameColoursPerMode) {
    struct Case {
        Mode mode;
        const char* canvas;
        const char* title_bar;
        const char* panel;
        const char* raised;
        Hsla highlight;
    } cases[] = {
        {Mode::Light, "#E6E6E8", "#E4E4E7", "#FCFCFD", "#FFFFFF", kit::black(0.08f)},
        {Mode::Dark, "#161617", "#26262C", "#1D1D1F", "#3B3B41", kit::white(0.15f)},
    };
    for (const Case& c : cases) {
        palette::apply(c.mode);
        const palette::AppPalette& p = *palette::app_palette();
        EXPECT_EQ(hex_of(p.canvas), c.canvas);
        EXPECT_EQ(hex_of(p.title_bar), c.title_bar);
        EXPECT_EQ(hex_of(p.panel), c.panel);
        EXPECT_EQ(hex_of(p.raised), c.raised);
        EXPECT_EQ(p.raised.a, 1);
        expect_near(p.highlight, c.highlight, "highlight");
        expect_near(p.title_bar, kit::theme().title_bar, "title bar as the theme holds it");
    }
    // The dark raised surface is about hsla(240, 4.7%, 24.4%).
    palette::apply(Mode::Dark);
    // The 8-bit #3B3B41 would read back with a saturation of 6 / 124, about 0.0484, which is
    // outside this limit. The palette therefore has to hold the unrounded colour.
    EXPECT_NEAR(palette::app_palette()->raised.s, 0.047, 0.001);
    EXPECT_NEAR(palette::app_palette()->raised.l, 0.244, 0.001);
}

TEST_F(Palette, SwitchingModesEndsInTheSameStateEveryTime) {
    palette::apply(Mode::Dark);
    const QString dark = kit::dump(kit::theme());
    // Copied by value, because the later calls to `apply` change what `app_palette()` shows.
    const palette::AppPalette dark_palette = *palette::app_palette();
    palette::apply(Mode::Light);
    const kit::Theme light = kit::theme();
    palette::apply(Mode::Dark);
    EXPECT_EQ(kit::dump(kit::theme()), dark);
    EXPECT_EQ(*palette::app_palette(), dark_palette);
    // The roles the palette leaves alone in the light show the kit's light values, not the dark ones.
    const kit::Theme kit_light = kit::kit_theme(Mode::Light);
    // These roles would keep their dark values if `apply` only wrote its own colours over the
    // theme already installed, so light has to start from the kit's light theme.
    for (auto role : {&kit::Theme::input, &kit::Theme::popover_foreground, &kit::Theme::secondary_foreground,
                      &kit::Theme::sidebar_accent_foreground, &kit::Theme::sidebar_foreground,
                      &kit::Theme::list_active, &kit::Theme::list_hover}) {
        EXPECT_EQ(light.*role, kit_light.*role);
    }
    EXPECT_EQ(light.highlight, kit::theme().highlight);  // one blue in both modes
    EXPECT_EQ(light.font_size, 15);
    EXPECT_EQ(light.radius, 6);
    EXPECT_EQ(light.radius_large, 10);
}

}  // namespace
}  // namespace olvik
