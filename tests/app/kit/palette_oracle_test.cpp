// The palette's theme roles and `AppPalette` against colorjs.io's reading of their HSLA texts (the
// corpus written by oracle/palette_colors.mjs, given by OLVIK_PALETTE_CORPUS).

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "app/look/palette.h"
#include "app/look/theme.h"
#include "qt_loop.h"

namespace olvik {
namespace {

using kit::Hsla;
using kit::Mode;


// Reads a text corpus line by line, applies the palette for the line's mode and compares one
// colour with the expected red, green, blue and alpha. Plain role names go through a table of
// pointers to `kit::Theme` members, so a lookup reads whichever theme is installed at that moment.
// Names that start with "app." are fields of the current `AppPalette`. The number of rows is
// checked at the end, so a shortened corpus cannot pass.
const std::map<std::string, Hsla kit::Theme::*>& roles() {
    static const std::map<std::string, Hsla kit::Theme::*> table = {
        {"accent", &kit::Theme::accent},
        {"accent_foreground", &kit::Theme::accent_foreground},
        {"background", &kit::Theme::background},
        {"foreground", &kit::Theme::foreground},
        {"border", &kit::Theme::border},
        {"input", &kit::Theme::input},
        {"muted", &kit::Theme::muted},
        {"muted_foreground", &kit::Theme::muted_foreground},
        {"popover", &kit::Theme::popover},
        {"popover_foreground", &kit::Theme::popover_foreground},
        {"secondary", &kit::Theme::secondary},
        {"secondary_hover", &kit::Theme::secondary_hover},
        {"secondary_active", &kit::Theme::secondary_active},
        {"secondary_foreground", &kit::Theme::secondary_foreground},
        {"sidebar", &kit::Theme::sidebar},
        {"sidebar_accent", &kit::Theme::sidebar_accent},
        {"sidebar_accent_foreground", &kit::Theme::sidebar_accent_foreground},
        {"sidebar_border", &kit::Theme::sidebar_border},
        {"sidebar_foreground", &kit::Theme::sidebar_foreground},
        {"title_bar", &kit::Theme::title_bar},
        {"title_bar_border", &kit::Theme::title_bar_border},
        {"list_active", &kit::Theme::list_active},
        {"list_hover", &kit::Theme::list_hover},
        {"group_box", &kit::Theme::group_box},
        {"group_box_foreground", &kit::Theme::group_box_foreground},
    };
    return table;
}

// An unknown name records a failure and returns a default colour, so the remaining rows are still
// checked.
Hsla app_colour(const palette::AppPalette& p, const std::string& field) {
    if (field == "canvas") return p.canvas;
    if (field == "title_bar") return p.title_bar;
    if (field == "panel") return p.panel;
    if (field == "raised") return p.raised;
    if (field == "highlight") return p.highlight;
    ADD_FAILURE() << "no AppPalette field " << field;
    return {};
}

class PaletteOracle : public testing::QtTest {};

TEST_F(PaletteOracle, RolesAgreeWithColorjs) {
    // No corpus named means a skip, but a named file that cannot be opened is a failure.
    const char* corpus = std::getenv("OLVIK_PALETTE_CORPUS");
    if (corpus == nullptr) GTEST_SKIP() << "OLVIK_PALETTE_CORPUS names the colorjs.io corpus";
    std::ifstream in(corpus);
    ASSERT_TRUE(in) << corpus;
    std::string line;
    int rows = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string mode, role;
        float r, g, b, a;
        fields >> mode >> role >> r >> g >> b >> a;
        // A missing or malformed field puts the stream in a failed state, which stops the test
        // with the offending line.
        ASSERT_TRUE(fields) << line;
        // This must come before any colour is read, since both `kit::theme()` and `app_palette()`
        // reflect the last mode applied. Any word other than "dark" counts as light.
        palette::apply(mode == "dark" ? Mode::Dark : Mode::Light);
        Hsla ours;
        if (role.starts_with("app.")) {
            // Drops the four characters of the prefix: "app.canvas" becomes "canvas".
            ours = app_colour(*palette::app_palette(), role.substr(4));
        } else {
            auto found = roles().find(role);
            ASSERT_NE(found, roles().end()) << role;
            ours = kit::theme().*(found->second);
        }
        const kit::Rgb rgb = kit::to_rgb(ours);
        // Half a step of 8 bits: the dark raised surface is given to the nearest 8-bit value.
        const float tolerance = 0.5f / 255;
        EXPECT_NEAR(rgb.r, r, tolerance) << line;
        EXPECT_NEAR(rgb.g, g, tolerance) << line;
        EXPECT_NEAR(rgb.b, b, tolerance) << line;
        // Alpha is compared directly and much more tightly, since it does not go through the
        // conversion to RGB.
        EXPECT_NEAR(ours.a, a, 1e-6) << line;
        ++rows;
    }
    // 25 roles in two modes less 7, plus 5 `AppPalette` fields in two modes, makes 53 rows. Adding
    // a role to the table and the corpus changes this sum.
    EXPECT_EQ(rows, 2 * 25 - 7 + 2 * 5);
}

}  // namespace
}  // namespace olvik
