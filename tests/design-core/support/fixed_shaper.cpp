/*
 * Produces predictable shaping results from plain arithmetic, so that layout tests can work out
 * expected positions by hand. Text is split into code points, each becomes one glyph, and a
 * running x adds up their advances. Offsets are bytes into the UTF-8 text throughout.
 */
#include "fixed_shaper.h"

namespace design_core::testing {

std::vector<CodePoint> code_points(std::string_view text) {
    std::vector<CodePoint> out;
    std::size_t i = 0;
    while (i < text.size()) {
        auto b = static_cast<unsigned char>(text[i]);
        // The lead byte gives the length; a stray continuation byte falls through to 1. For C3 A9
        // the length is 2, and (3 << 6) | 0x29 gives U+00E9.
        std::size_t len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        if (i + len > text.size()) len = 1;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        for (std::size_t k = 1; k < len; ++k) {
            auto c = static_cast<unsigned char>(text[i + k]);
            if ((c & 0xC0) != 0x80) {
                // A broken sequence yields its first byte alone, and decoding resumes at the very
                // next byte.
                len = 1;
                cp = b;
                break;
            }
            cp = (cp << 6) | (c & 0x3F);
        }
        out.push_back({i, cp});
        i += len;
    }
    return out;
}

Shared<ShapedParagraph> FixedShaper::shape(std::string_view text, const TextStyle& style) {
    ShapedParagraph p;
    float scale = scale_with_size ? style.font_size / 16.0f : 1.0f;
    float x = 0;
    for (const CodePoint& c : code_points(text)) {
        p.positions.push_back({c.offset, x});
        p.glyphs.push_back({c.offset, 0, static_cast<std::uint32_t>(c.value), x, 0, 0, false});
        auto it = advances.find(c.value);
        x += (it != advances.end() ? it->second : advance) * scale;
    }
    // The closing stop makes one more position than characters: "ab" at advance 10 gives x 0, 10
    // and 20.
    p.positions.push_back({text.size(), x});
    for (std::size_t offset : fallback_offsets) {
        // An offset equal to the text size is still accepted.
        if (offset > text.size()) continue;
        FallbackRun run = fallback_metrics;
        run.offset = offset;
        p.fallbacks.push_back(run);
    }
    return Shared<ShapedParagraph>::make(std::move(p));
}

FontMetrics FixedShaper::metrics(const TextStyle& style) {
    FontMetrics m = font_metrics;
    if (metrics_per_px) {
        m.ascent *= style.font_size;
        m.descent *= style.font_size;
        m.line_gap *= style.font_size;
        m.x_height *= style.font_size;
    }
    return m;
}

}  // namespace design_core::testing
