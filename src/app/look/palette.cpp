/*
 * Derives the program's colours for one mode and answers colour questions during paint. `apply`
 * edits a copy of the kit's theme, installs it, then builds `AppPalette` partly from the installed
 * theme and keeps it both in the globals and in `installed`. When a document sets no colour,
 * `doc_canvas` and `canvas_label` fall back on what was installed. `installed` has no lock, so
 * applying and painting belong on the same thread.
 */
#include "app/look/palette.h"

#include <QCoreApplication>

#include "app/look/appearance.h"
#include "app/paint/painter.h"
#include "app/program/globals.h"
#include "design-core/document/document.h"

namespace olvik::palette {

using kit::black;
using kit::hsla;
using kit::Mode;
using kit::white;

namespace {

// The installed palette, also kept here: paint reads it without a look-up in the globals.
std::optional<AppPalette> installed;

// Lightness 7 % is 0.07 × 255 = 17.85, in effect the 18, 18, 18 that the kit's QPalette has for
// highlighted text.
const Hsla NEAR_BLACK = hsla(0, 0, 7);
const Hsla WHITE = hsla(0, 0, 100);

// Feeds both the theme's `sidebar` and `AppPalette::panel`, which keeps the two equal.
Hsla panel_grey(Mode mode) { return mode == Mode::Dark ? hsla(240, 4.4f, 11.8f) : hsla(240, 5.5f, 99); }
Hsla accent_grey(Mode mode) { return mode == Mode::Dark ? hsla(240, 2.2f, 40) : hsla(240, 1.76f, 52); }

// Step 3: one edit of the theme, starting from the kit's values for the mode, so that the roles left as
// they are hold the kit's value for this appearance and never one written for the other.
kit::Theme themed(Mode mode) {
    kit::Theme t = kit::kit_theme(mode);
    const bool dark = mode == Mode::Dark;
    const Hsla dark_text = hsla(240, 1.32f, 93);
    t.font_size = 15;
    t.radius = 6;
    t.radius_large = 10;
    t.accent = accent_grey(mode);
    t.accent_foreground = on(accent_grey(mode));
    t.background = dark ? hsla(240, 3.52f, 14.5f) : WHITE;
    t.foreground = dark ? dark_text : hsla(240, 2.2f, 9);
    t.border = dark ? hsla(240, 3.08f, 20) : hsla(240, 3.52f, 89);
    // The seven roles set only in the dark take their light value from `kit_theme`: here that is a
    // grey of 84 % lightness. To change one of those light values, edit it there; every other role
    // is overwritten here in both modes.
    if (dark) t.input = hsla(240, 3.08f, 25.5f);
    t.muted = dark ? hsla(240, 3.52f, 17) : hsla(240, 4.4f, 95.5f);
    t.muted_foreground = dark ? hsla(240, 2.2f, 64.5f) : hsla(240, 2.64f, 42);
    t.popover = dark ? hsla(240, 3.08f, 15.5f) : WHITE;
    if (dark) t.popover_foreground = dark_text;
    t.secondary = dark ? white(0.07f) : black(0.05f);
    t.secondary_hover = dark ? white(0.11f) : black(0.08f);
    t.secondary_active = dark ? white(0.15f) : black(0.12f);
    if (dark) t.secondary_foreground = dark_text;
    t.sidebar = panel_grey(mode);
    t.sidebar_accent = dark ? white(0.06f) : black(0.05f);
    if (dark) t.sidebar_accent_foreground = dark_text;
    t.sidebar_border = dark ? white(0.07f) : black(0.08f);
    if (dark) t.sidebar_foreground = dark_text;
    t.title_bar = dark ? hsla(240, 7.92f, 16) : hsla(240, 6.6f, 90);
    t.title_bar_border = dark ? white(0.06f) : black(0.08f);
    if (dark) t.list_active = white(0.15f);
    if (dark) t.list_hover = white(0.07f);
    t.group_box = dark ? white(0.05f) : black(0.035f);
    t.group_box_foreground = dark ? dark_text : hsla(240, 2.2f, 9);
    return t;
}

// Step 4: `raised` in the dark is the title bar moved a tenth of the way to white.
Hsla lifted(Hsla title_bar) {
    kit::Rgb rgb = kit::to_rgb(title_bar);
    // Works on each RGB channel, not on HSL lightness: the dark title bar's red of about 0.147
    // becomes 0.147 + 0.853 × 0.1, about 0.23.
    auto lift = [](float c) { return c + (1 - c) * 0.1f; };
    return paint::hsla(design_core::Color{lift(rgb.r), lift(rgb.g), lift(rgb.b), 1}, 1);
}

}  // namespace

void apply() { apply(kit::Appearance::of_app().mode()); }

void apply(Mode mode) {
    // Installed first, because `t` below reads the title bar back from the new theme. The repaints
    // that this requests run later from the event loop, when `installed` has been replaced too.
    kit::install(themed(mode));
    const kit::Theme& t = kit::theme();
    const bool dark = mode == Mode::Dark;
    installed = Globals::of_app().set(AppPalette{
        .canvas = dark ? hsla(240, 3.52f, 8.8f) : hsla(240, 3.96f, 90.5f),
        .title_bar = t.title_bar,
        .panel = panel_grey(mode),
        .raised = dark ? lifted(t.title_bar) : WHITE,
        .highlight = dark ? white(0.15f) : black(0.08f),
    });
}

const AppPalette* app_palette() { return installed ? &*installed : nullptr; }

// A 50 % grey has a luminance of about 0.21 and gets white text; a grey needs channels above
// roughly 0.67 to get the near-black.
Hsla on(Hsla fill) { return kit::luminance_above(kit::to_rgb(fill), 0.4f) ? NEAR_BLACK : WHITE; }

Hsla canvas_label(const std::optional<design_core::Color>& canvas_color) {
    if (!canvas_color) return kit::theme().muted_foreground;
    const auto& c = *canvas_color;
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    // The threshold is lower than in `on`: a canvas of 50 % grey, luminance about 0.21, already
    // counts as light and gets the black label. The canvas colour's alpha plays no part.
    return kit::luminance_above(kit::Rgb{unit(c.r), unit(c.g), unit(c.b)}, 0.18f) ? black(0.55f) : white(0.6f);
}

Hsla canvas_label(const design_core::Document& document) { return canvas_label(document.canvas_color()); }

Hsla doc_canvas(const std::optional<design_core::Color>& canvas_color) {
    if (canvas_color) return paint::hsla(*canvas_color, 1);
    if (installed) return installed->canvas;
    return kit::theme().muted;
}

Hsla doc_canvas(const design_core::Document& document) { return doc_canvas(document.canvas_color()); }

}  // namespace olvik::palette
