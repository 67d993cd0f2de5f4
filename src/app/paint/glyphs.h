#pragma once
// The scene's own glyph rasteriser: FreeType over the very face bytes that shaped the text, with one
// library of its own set up as Chromium on Linux renders text: no stem darkening of CFF outlines, glyphs
// placed at their fractional x and on whole-pixel baselines, light (vertical-only) hinting at one device
// pixel per CSS pixel and none above (past a device scale of 1 Chromium positions glyphs by fractions of
// a pixel and turns hinting off with it, whatever fontconfig asks for). Qt's
// raw fonts are not used: they darken CFF stems and ignore FREETYPE_PROPERTIES, which gives Inter about a
// third more ink than a browser. Bitmaps are kept per (face, glyph, size, x phase); colour glyphs (emoji
// strikes) are kept as premultiplied pictures, scaled down to the font size as Chromium's Skia scales them
// (a mip level, then bilinear samples at the pen's phase), or scaled up when drawn.

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>

#include "app/text/text_system.h"

namespace olvik::paint {

// Fractional pen positions are rendered in steps of 1/kGlyphPhases device pixel: quarters, as a browser
// places them (finer steps matched its pictures no better).
inline constexpr int kGlyphPhases = 4;

// How outlines are fitted to the pixel grid: light hinting snaps their horizontal edges (x-height, cap
// height, baseline) to whole pixels; unhinted outlines keep their exact shape.
enum class GlyphHinting : std::uint8_t { Light, None };

// Chromium's choice on Linux for a device scale (device pixels per CSS pixel): hinted at 1 or less,
// unhinted above.
inline GlyphHinting hinting_for_scale(float device_scale) {
    return device_scale > 1 ? GlyphHinting::None : GlyphHinting::Light;
}

// One rendered glyph. `left` and `top` place the bitmap's top-left corner from the pen position, in the
// bitmap's own pixels (y up, as FreeType gives them).
struct GlyphBitmap {
    QImage image;  // Alpha8 coverage, or premultiplied ARGB32 for a colour glyph
    int left = 0;
    int top = 0;
    float scale = 1;  // device pixels per bitmap pixel: a colour strike's size against the font size
    bool color = false;
};

class GlyphRasteriser {
public:
    GlyphRasteriser();
    ~GlyphRasteriser();
    GlyphRasteriser(const GlyphRasteriser&) = delete;
    GlyphRasteriser& operator=(const GlyphRasteriser&) = delete;

    // The process's rasteriser; its calls may come from any thread, one at a time.
    static GlyphRasteriser& shared();

    // The glyph of the face at `device_size` pixels per em, its pen `phase` steps of 1/kGlyphPhases
    // pixel right of a whole pixel, fitted by `hinting`. Nothing for a face FreeType refuses, a glyph it
    // cannot load or an empty one. The picture is shared with the cache, never copied.
    std::optional<GlyphBitmap> glyph(const text::FaceSource& face, std::uint32_t glyph, float device_size, int phase,
                                     GlyphHinting hinting);

    std::size_t cached_bytes() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace olvik::paint
