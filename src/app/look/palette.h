#pragma once
// The look of the program's own interface in the light and the dark appearance: `apply` writes the kit's
// theme (base size, radii, twenty-five colours) and installs `AppPalette`, the five colours the canvas,
// shell, Home page and side panels read directly; `on`, `canvas_label` and `doc_canvas` pick colours
// during paint. A near-neutral grey scale with a faint blue cast (hue 240°); hover, pressed and selected
// states are translucent black or white, so they work on any surface.

#include <optional>

#include "app/look/theme.h"
#include "design-core/color/color.h"

namespace design_core {
class Document;
}

namespace olvik::palette {

using kit::Hsla;

// An application global, replaced whole by every `apply`.
struct AppPalette {
    Hsla canvas;     // the canvas behind artboards when the document sets no colour
    Hsla title_bar;  // the theme's title-bar background
    Hsla panel;      // side panels
    Hsla raised;     // surfaces that stand out from the title bar (the active tab)
    Hsla highlight;  // translucent highlight of a row or item
    bool operator==(const AppPalette&) const = default;
};

// Rewrites the theme and `AppPalette` for the appearance the kit reports now, then repaints every window.
void apply();
// The same for a given mode.
void apply(kit::Mode mode);

// The installed palette; null before the first `apply`.
const AppPalette* app_palette();

// Near-black on a light fill (relative luminance above 0.4), white otherwise; the fill's alpha is ignored.
Hsla on(Hsla fill);

// Frame-name labels on the canvas: black 55 % over a light document canvas colour, white 60 % over a
// dark one, the theme's muted text without one.
Hsla canvas_label(const std::optional<design_core::Color>& canvas_color);
Hsla canvas_label(const design_core::Document& document);

// The canvas behind the artboards: the document's colour, else `AppPalette`'s, else the muted surface.
Hsla doc_canvas(const std::optional<design_core::Color>& canvas_color);
Hsla doc_canvas(const design_core::Document& document);

}  // namespace olvik::palette
