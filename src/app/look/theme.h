#pragma once
// The widget kit's theme: the light or dark mode, twenty-five named colours, two corner radii, the base
// text size, the accent blue and the status colours. Every view and control of the program reads its
// colours here at paint time; the palette (app/look/palette) writes it for the system's appearance. Stock Qt
// widgets follow it through the application's QPalette under the Fusion style.
//
// The window's views name some roles after what they are for:
//   hover tint      = `secondary_hover`        pressed tint    = `secondary_active`
//   highlight tint  = `secondary`              selection tint  = `sidebar_accent`
//   divider colour  = `sidebar_border`         panel tint      = `group_box`
//   raised surface  = `popover`                raised text     = `popover_foreground`
//   muted surface   = `muted`                  frame colour    = `title_bar`
//   content colour  = `sidebar`                accent colour   = `highlight`

#include <QColor>
#include <QString>

#include "app/paint/scene.h"

namespace olvik::kit {

using paint::Hsla;

enum class Mode : std::uint8_t { Light, Dark };

struct Theme {
    Mode mode = Mode::Light;

    // The twenty-five colour roles.
    Hsla accent;                     // accent background
    Hsla accent_foreground;          // accent text
    Hsla background;                 // window background
    Hsla foreground;                 // text
    Hsla border;
    Hsla input;                      // input border
    Hsla muted;                      // muted background
    Hsla muted_foreground;           // muted text
    Hsla popover;                    // popover background
    Hsla popover_foreground;         // popover text
    Hsla secondary;                  // secondary background
    Hsla secondary_hover;            // secondary background, hovered
    Hsla secondary_active;           // secondary background, pressed
    Hsla secondary_foreground;       // secondary text
    Hsla sidebar;                    // sidebar background
    Hsla sidebar_accent;             // sidebar accent background
    Hsla sidebar_accent_foreground;  // sidebar accent text
    Hsla sidebar_border;
    Hsla sidebar_foreground;         // sidebar text
    Hsla title_bar;                  // title-bar background
    Hsla title_bar_border;
    Hsla list_active;                // list background of the active row
    Hsla list_hover;                 // list background of a hovered row
    Hsla group_box;                  // group-box background
    Hsla group_box_foreground;       // group-box text

    // Not roles of the palette: the kit's own, in both modes.
    Hsla highlight;  // the one accent blue: fills, focus rings, selection
    Hsla success;
    Hsla warning;
    Hsla danger;
    float radius = 6;
    float radius_large = 10;
    float font_size = 15;  // the base text size; rem stays 16 px
    float rem = 16;
    QString mono_family;

    bool operator==(const Theme&) const = default;
};

// The kit's own values for `mode`: what a role holds before the palette writes it, and what the roles
// the palette leaves unchanged keep.
Theme kit_theme(Mode mode);

// The installed theme (the kit's light one before any install). Readable from the UI thread only.
const Theme& theme();

// Replaces the theme and brings the application's QPalette, style and font into line with it; every
// widget repaints. Needs a QApplication.
void install(Theme theme);

// Counts the installs: what was drawn under an older theme is stale.
std::uint32_t theme_generation();

// Every field as text, one a line ("foreground hsla(240, 2.2%, 9%, 1)"), for comparing two themes.
QString dump(const Theme& theme);

// The colour with its alpha multiplied by `factor`.
constexpr Hsla with_alpha(Hsla c, float factor) { return Hsla{c.h, c.s, c.l, c.a * factor}; }

// Black or white with alpha `a` (0..1).
constexpr Hsla black(float a) { return Hsla{0, 0, 0, a}; }
constexpr Hsla white(float a) { return Hsla{0, 0, 1, a}; }
// hsla(hue in degrees, saturation %, lightness %, alpha), as colours are written down.
constexpr Hsla hsla(float degrees, float saturation, float lightness, float alpha = 1) {
    return Hsla{degrees / 360, saturation / 100, lightness / 100, alpha};
}

// Gamma-encoded sRGB channels of an HSL colour, each clamped to 0..1.
struct Rgb {
    float r = 0, g = 0, b = 0;
};
Rgb to_rgb(Hsla c);
// The colour for QPainter.
QColor qcolor(Hsla c);
// Relative luminance of sRGB channels (the sRGB transfer function, then Rec. 709 weights).
float luminance(Rgb c);
// Whether the relative luminance is above `threshold`, exactly as `luminance` would say, without its three
// powers unless the answer is within a hair of the threshold: what paint-time colour choices ask.
bool luminance_above(Rgb c, float threshold);

}  // namespace olvik::kit
