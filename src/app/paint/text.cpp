#include "app/paint/text.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string_view>
#include <tuple>

#include "app/paint/painter.h"
#include "design-core/base/check.h"
#include "design-core/text/prepare.h"

namespace olvik::paint {

using design_core::DecorationStyle;
using design_core::InlineBox;
using design_core::PlacedGlyph;
using design_core::TextBox;
using design_core::TextLayout;
using design_core::TextLine;
using design_core::TextSegment;
using design_core::TextStyle;

namespace {

// Device pixels per em under which text is shown as bars.
constexpr float kReadableSize = 3;
// A wavy line is cut into at most this many segments, however long it is.
constexpr int kMostWaveSegments = 20000;

const TextStyle& style_of(const design_core::Shared<TextStyle>& style, const TextStyle& base) { return style ? *style : base; }

// One drawing of a line's glyphs: a sharp shadow copy, offset and in one colour, or the text itself.
struct Pass {
    Point offset;
    std::optional<Color> color;  // none: the text pass
};

// css-text-decor-3 §4: the shadows are drawn under the text, the first on top. Blurred shadows are the
// effect pipeline's, and with one of them there all of them are. The passes are read off the style, one
// at a time, so that a text box makes no list of them.
struct Passes {
    const TextStyle& style;
    const std::vector<design_core::Shadow>& shadows;
    std::size_t count;

    explicit Passes(const TextStyle& style)
        : style(style), shadows(style.text_extras().text_shadows), count(1) {
        const bool blurred =
            std::any_of(shadows.begin(), shadows.end(), [](const design_core::Shadow& s) { return s.blur > 0; });
        if (!blurred) count += shadows.size();
    }
    // The i-th pass: the last shadow first, the text last.
    Pass operator[](std::size_t i) const {
        if (i + 1 == count) return {Point{0, 0}, std::nullopt};
        const design_core::Shadow& shadow = shadows[shadows.size() - 1 - i];
        return {Point{shadow.x, shadow.y}, shadow.color.value_or(style.color)};
    }
};

// A gradient running on across the fragments of one inline box.
struct InlineGradient {
    const InlineBox* box;
    images::GradientSampler sampler;
    Rect rect;
};

// A decoration's thickness before it is cut to whole pixels, which dots and dashes are stroked at: a length
// rounded, auto a tenth of the font size, at least 1.
float unrounded_thickness(float font_size, std::optional<float> thickness) {
    return thickness ? std::floor(*thickness + 0.5f) : std::max(1.0f, font_size / 10);
}

}  // namespace

float align_offset(const TextBox& text, const TextLine& line) {
    const float free = std::max(text.width - line.x - line.width, 0.0f);
    const bool rtl = text.style && text.style->text_extras().rtl;
    switch (text.style ? text.style->text_align.value : design_core::TextAlign::Start) {
        case design_core::TextAlign::Right:
            return free;
        case design_core::TextAlign::Center:
            return free / 2;
        case design_core::TextAlign::Start:
            return rtl ? free : 0;
        case design_core::TextAlign::End:
            return rtl ? 0 : free;
        case design_core::TextAlign::Left:
        case design_core::TextAlign::Justify:
            return 0;
    }
    return 0;
}

float snapped_size(float size) {
    if (!(size > 0) || !std::isfinite(size)) return size;
    const float step = std::log(1.06f);
    return std::pow(1.06f, std::round(std::log(size) / step));
}

std::optional<Rect> inline_fragment(const TextBox& text, std::size_t index, const InlineBox& fragment) {
    if (!text.layout || index >= text.layout->lines.size()) return std::nullopt;
    const TextLine& line = text.layout->lines[index];
    if (!(fragment.start < line.end && line.start < fragment.end)) return std::nullopt;
    const std::size_t s = std::max(fragment.start, line.start), e = std::min(fragment.end, line.end);
    const std::array<float, 4>& border = fragment.paint.border_widths;
    // The left edge: the caret before its first byte, past its left margin where it starts here.
    float left = text.line_x_of(index, s).x;
    if (fragment.start >= line.start) left += fragment.margin_left;
    // The right edge: the line's end where it goes on, else the caret after it less its right margin
    // (the caret there stands past its right padding, border and margin).
    float right = 0;
    if (line.end < fragment.end) {
        right = text.x + line.x + align_offset(text, line) + line.width;
    } else {
        right = text.line_x_of(index, e).x - fragment.margin_right;
    }
    // Top and bottom around the font's ascent and descent. The layout's ascent and baseline belong
    // together: at device scale 1 the baseline drops as far as the ascent grows, so the box stays.
    const float baseline = text.painted_top(index) + line.baseline + fragment.shift;
    const float top = baseline - fragment.above - fragment.padding[0] - border[0];
    const float bottom = baseline + fragment.below + fragment.padding[2] + border[2];
    return Rect{left, top, std::max(0.0f, right - left), bottom - top};
}

DecorationPlacement decoration_placement(float font_size, float ascent, std::optional<float> thickness,
                                         std::optional<float> underline_offset) {
    // NOTE: measured in Chromium at device scales 1 and 2 (DejaVu Sans, 10-35 px): every edge lands on a
    // whole CSS pixel, halves rounded up. An auto thickness is a tenth of the font size, at least 1, cut
    // down to whole pixels; a length is rounded first. Neither reads the font's own underline metrics.
    auto round = [](float v) { return std::floor(v + 0.5f); };
    const float raw = unrounded_thickness(font_size, thickness);
    DecorationPlacement placement;
    placement.thickness = std::max(1.0f, std::floor(raw));
    // css-text-decor-4 §2.6: an auto offset leaves half the thickness (at least a pixel) under the
    // baseline; a length is taken from the baseline.
    placement.underline = underline_offset ? round(*underline_offset) : std::max(1.0f, std::ceil(raw / 2));
    // The overline sits on the top of the font's ascent, the line-through a third of the ascent up,
    // centred there by its unrounded thickness.
    placement.overline = -ascent - placement.thickness;
    placement.line_through = round(-ascent / 3 - raw / 2);
    placement.underline_double = round(raw + 1);
    placement.overline_double = round(-(raw + 1));
    placement.line_through_double = placement.thickness + 1;
    return placement;
}

DecorationShape decoration_shape(DecorationStyle style, float x0, float x1, float y, float thickness,
                                 float double_offset, float visible_left, float visible_right) {
    DecorationShape shape;
    if (!(x0 < x1)) return shape;
    const float u = std::max(thickness, 0.5f);
    // Dots and dashes repeat every `period`; only those that can be seen are made.
    auto repeat = [&](float length, float period, float radius) {
        const float from = std::max(0.0f, std::floor((visible_left - x0) / period));
        for (float k = from;; k += 1) {
            const float start = x0 + k * period;
            if (!(start < x1) || start > visible_right) break;
            shape.bars.push_back({Rect{start, y, std::min(length, x1 - start), u}, radius});
        }
    };
    switch (style) {
        case DecorationStyle::Double:
            shape.bars.push_back({Rect{x0, y, x1 - x0, u}, 0});
            shape.bars.push_back({Rect{x0, y + double_offset, x1 - x0, u}, 0});
            break;
        // Dots and dashes as Chromium strokes them: `thickness` high, a whole pixel-rounded width w long,
        // dots w apart and dashes 3 w long about 2 w apart, the gap fitted so that the line ends on a dash.
        case DecorationStyle::Dotted:
        case DecorationStyle::Dashed: {
            const float w = std::max(1.0f, std::floor(u + 0.5f));
            const float dash = style == DecorationStyle::Dotted ? w : 3 * w;
            const float gap = style == DecorationStyle::Dotted ? w : 2 * w;
            const float length = x1 - x0;
            float fitted = gap;
            if (length > 2 * dash) {
                const float fewer = std::floor((length + gap) / (dash + gap));
                const float fewer_gap = fewer > 1 ? (length - fewer * dash) / (fewer - 1) : gap;
                const float more_gap = (length - (fewer + 1) * dash) / fewer;
                fitted = more_gap <= 0 || std::abs(fewer_gap - gap) < std::abs(more_gap - gap) ? fewer_gap : more_gap;
            }
            repeat(dash, dash + fitted, 0);
            break;
        }
        case DecorationStyle::Wavy: {
            const float wavelength = std::max(6 * u, 4.0f);
            const int n = int(std::clamp(std::ceil((x1 - x0) / wavelength * 12), 2.0f, float(kMostWaveSegments)));
            const float a = std::max(thickness, 1.0f);
            const float yc = y + a;
            const float k = 2 * std::numbers::pi_v<float> / wavelength;
            std::vector<Point> upper, lower;
            for (int i = 0; i <= n; ++i) {
                const float x = x0 + (x1 - x0) * float(i) / float(n);
                const float cy = yc - a * std::sin(k * (x - x0));
                // The normal of y(x): (slope, -1) turned to unit length, pointing up.
                const float slope = -a * k * std::cos(k * (x - x0));
                const float length = std::hypot(slope, 1.0f);
                const float nx = slope / length * (u / 2), ny = -1 / length * (u / 2);
                upper.push_back({x + nx, cy + ny});
                lower.push_back({x - nx, cy - ny});
            }
            for (int i = 0; i < n; ++i) {
                shape.triangles.insert(shape.triangles.end(), {upper[i], lower[i], upper[i + 1]});
                shape.triangles.insert(shape.triangles.end(), {lower[i], lower[i + 1], upper[i + 1]});
            }
            break;
        }
        case DecorationStyle::Solid:
            shape.bars.push_back({Rect{x0, y, x1 - x0, u}, 0});
            break;
    }
    return shape;
}

std::optional<TextFill> Painter::text_fill(NodeId id, const LayoutBox& box) const {
    const design_core::Node* node = node_of(id);
    const design_core::Computed* computed = computed_of(id);
    if (node == nullptr || computed == nullptr || !clips_to_text(node->style.extras)) return std::nullopt;
    if (computed->paint.background_images.empty()) return std::nullopt;
    const Rect padding = box.padding_box();
    auto sampler = images::GradientSampler::make(computed->paint.background_images.front(), padding.w, padding.h);
    if (!sampler) return std::nullopt;
    return TextFill{std::move(*sampler), padding};
}

void Painter::paint_glyphs(NodeId id, const LayoutBox& box) {
    if (!box.text || !box.text->layout) return;
    const design_core::TextBox& text = *box.text;
    std::optional<TextFill> fill = text_fill(id, box);
    std::optional<Rect> mask = clip_mask(box);
    const design_core::Computed* computed = layout.computed(id);
    std::optional<Rect> padding;
    if (computed != nullptr && computed->paint.clips) padding = to_window(box.padding_box());
    const Rect bounds = to_window(Rect{text.x, text.y, std::max(text.width, text.layout->width), text.layout->height});
    with_mask(scene, mask, [&] {
        with_mask(scene, padding, [&] { with_layer(scene, bounds, [&] { paint_text(text, fill, 1.0f); }); });
    });
}

void Painter::paint_text(const TextBox& text, const std::optional<TextFill>& fill, float opacity) {
    if (!text.layout || !text.style || !text.text) return;
    const TextLayout& layout_ = *text.layout;
    const TextStyle& base = *text.style;
    const std::string_view all = *text.text;
    const float vp_right = viewport.x + viewport.w, vp_bottom = viewport.y + viewport.h;

    // Text too small to read: a bar per line at 28 % of the text's alpha.
    if (base.font_size * px() < kReadableSize) {
        for (const TextLine& line : layout_.lines) {
            if (!(line.width > 0)) continue;
            const float left = line.x + text.x + align_offset(text, line);
            if (!(left <= vp_right && viewport.x <= left + line.width)) continue;
            const Rect bar{left, line.top + text.y + line.baseline - 0.6f * base.font_size, line.width,
                           0.55f * base.font_size};
            if (!(bar.y <= vp_bottom && viewport.y <= bar.y + bar.h)) continue;
            Quad quad;
            quad.bounds = to_window(bar);
            quad.background = hsla(base.color, opacity * 0.28f);
            scene.quad(quad);
        }
        return;
    }

    const Passes passes(base);
    const std::vector<InlineBox> no_boxes;
    const std::vector<InlineBox>& inline_boxes = text.inline_boxes ? *text.inline_boxes : no_boxes;
    const bool glyph_only = glyphs_only && effect_root && *glyphs_only == *effect_root;
    auto font_size = [&](float size) { return moving ? snapped_size(size * zoom) : size * zoom; };

    // The ascent decorations are placed by: the layout's own for the main style, scaled to another size, at
    // the scale the glyphs' baselines are painted at (at device scale 1 a font keeps the pixel it lends its
    // descent at 2).
    auto decoration_height = [&](const TextStyle& style) {
        const float ratio = base.font_size > 0 ? style.font_size / base.font_size : 1.0f;
        return design_core::font_height(layout_.metrics.ascent * ratio, layout_.metrics.descent * ratio,
                                        px() > 1 ? layout_.scale : 1.0f);
    };

    for (std::size_t k = 0; k < layout_.lines.size(); ++k) {
        const TextLine& line = layout_.lines[k];
        // Culling by the line's box.
        const float top = text.y + line.top;
        if (top > vp_bottom || top + line.height < viewport.y) continue;
        const float left = line.x + text.x + align_offset(text, line);
        if (left > vp_right || left + line.width < viewport.x) continue;
        OLVIK_CHECK(line.paragraph < layout_.paragraphs.size() && line.paragraph < layout_.shaped.size(),
                    "a text line names a paragraph its layout does not have");
        OLVIK_CHECK(line.start <= line.end && line.end <= all.size(), "a text line reaches past its text");
        const design_core::ShapedParagraph& shaped = *layout_.shaped[line.paragraph];
        const std::size_t p = layout_.paragraphs[line.paragraph].start;
        auto on_line = [&](const PlacedGlyph& g) {
            const std::size_t at = std::size_t(g.index) + p;
            return at >= line.start && at < line.end;
        };
        // Letter spacing, unless the glyph positions hold it already.
        std::vector<std::uint32_t> chars;
        const float letter_spacing = layout_.rich ? 0 : base.letter_spacing;
        if (letter_spacing != 0) chars = design_core::char_offsets(all.substr(line.start, line.end - line.start));
        auto spacing = [&](const PlacedGlyph& g) {
            if (chars.empty()) return 0.0f;
            const std::size_t at = std::size_t(g.index) + p - line.start;
            return letter_spacing * float(chars[std::min(at, chars.size() - 1)]);
        };
        // The line's origin in its paragraph: where the caret stands at its start, so that glyphs,
        // inline boxes and decorations agree; in right-to-left text the leftmost glyph.
        float origin = design_core::x_at(shaped.positions, line.start - p);
        if (shaped.rtl) {
            bool any = false;
            for (const PlacedGlyph& g : shaped.glyphs) {
                if (!on_line(g)) continue;
                origin = any ? std::min(origin, g.x + spacing(g)) : g.x + spacing(g);
                any = true;
            }
        }
        const float baseline = text.painted_baseline(k, px());

        // Inline boxes: gradients to fill their glyphs with, else their backgrounds and borders.
        std::vector<InlineGradient> gradients;
        for (const InlineBox& box : inline_boxes) {
            std::optional<Rect> fragment = inline_fragment(text, k, box);
            if (!fragment) continue;
            if (box.clip_text && !box.paint.background_images.empty()) {
                float total = 0, before = 0;
                for (std::size_t j = 0; j < layout_.lines.size(); ++j) {
                    std::optional<Rect> other = inline_fragment(text, j, box);
                    if (!other) continue;
                    total += other->w;
                    if (j < k) before += other->w;
                }
                auto sampler = images::GradientSampler::make(box.paint.background_images.front(),
                                                             std::max(total, fragment->w), fragment->h);
                if (sampler) {
                    gradients.push_back({&box, std::move(*sampler),
                                         Rect{fragment->x - before, fragment->y, fragment->w, fragment->h}});
                }
                continue;
            }
            if (glyph_only) continue;
            const float radius = std::min(box.radius, std::min(fragment->w, fragment->h) / 2) * zoom;
            const auto& widths = box.paint.border_widths;
            const bool bordered = widths[0] != 0 || widths[1] != 0 || widths[2] != 0 || widths[3] != 0;
            const bool filled = box.paint.background_color && box.paint.background_color->a > 0;
            if (!filled && !bordered) continue;
            Quad quad;
            quad.bounds = to_window(*fragment);
            quad.radii = {radius, radius, radius, radius};
            if (filled) quad.background = hsla(*box.paint.background_color, opacity);
            if (bordered) {
                quad.border_widths = {widths[0] * zoom, widths[1] * zoom, widths[2] * zoom, widths[3] * zoom};
                quad.border_color = hsla(box.paint.border_colors[0], opacity);
            }
            scene.quad(quad);
        }

        // The passes: shadow copies, last shadow first, then the text.
        for (std::size_t n = 0; n < passes.count; ++n) {
            const Pass pass = passes[n];
            for (const PlacedGlyph& g : shaped.glyphs) {
                if (!on_line(g)) continue;
                const TextSegment* segment = nullptr;
                if (layout_.rich && !layout_.segments.empty()) {
                    OLVIK_CHECK(g.segment < layout_.segments.size(), "a glyph names a span its layout does not have");
                    segment = &layout_.segments[g.segment];
                }
                const TextStyle& style = segment ? style_of(segment->style, base) : base;
                const float shift = segment ? segment->shift : 0;
                const float x = left + g.x - origin + spacing(g);
                Color color = pass.color.value_or(style.color);
                if (!pass.color) {
                    const std::size_t at = std::size_t(g.index) + p;
                    auto gradient = std::find_if(gradients.begin(), gradients.end(), [&](const InlineGradient& i) {
                        return at >= i.box->start && at < i.box->end;
                    });
                    if (gradient != gradients.end()) {
                        color = gradient->sampler.at(x + 0.3f * style.font_size - gradient->rect.x,
                                                     baseline - gradient->rect.y);
                    } else if (fill) {
                        color = fill->sampler.at(x + 0.3f * style.font_size - fill->rect.x,
                                                 baseline - 0.35f * style.font_size - fill->rect.y);
                    }
                }
                if (color.a <= 0 && !g.emoji) continue;
                const Point pen = to_window(Point{x + pass.offset.x, baseline + shift + g.y + pass.offset.y});
                const float size = font_size(style.font_size);
                if (g.emoji && !pass.color) {
                    scene.emoji(g.font, g.glyph, pen, size, opacity);
                } else {
                    scene.glyph(g.font, g.glyph, pen, size, hsla(color, opacity));
                }
            }
            for (const design_core::Ellipsis& ellipsis : layout_.ellipses) {
                if (ellipsis.line != k || !ellipsis.shaped) continue;
                const TextStyle& style = style_of(ellipsis.style, base);
                const Color color = pass.color.value_or(style.color);
                if (color.a <= 0) continue;
                for (const PlacedGlyph& g : ellipsis.shaped->glyphs) {
                    const Point pen = to_window(
                        Point{left + ellipsis.x + g.x + pass.offset.x, baseline + g.y + pass.offset.y});
                    scene.glyph(g.font, g.glyph, pen, font_size(style.font_size), hsla(color, opacity));
                }
            }
        }

        // Decorations over the text.
        auto decorate = [&](float x0, float x1, const TextStyle& style, float shift) {
            if (!(x0 < x1) || style.decoration_line.none()) return;
            const design_core::TextExtras& extras = style.text_extras();
            const design_core::FontHeight height = decoration_height(style);
            const DecorationPlacement at = decoration_placement(style.font_size, height.ascent,
                                                                extras.decoration_thickness, extras.underline_offset);
            const Color color = style.decoration_color.value_or(style.color);
            // Each line of the set: underline, overline, line-through.
            using Line = design_core::TextDecorationLine;
            for (auto [line_kind, top, second] : {std::tuple{Line::Underline, at.underline, at.underline_double},
                                                  std::tuple{Line::Overline, at.overline, at.overline_double},
                                                  std::tuple{Line::LineThrough, at.line_through,
                                                             at.line_through_double}}) {
                if (!style.decoration_line.has(line_kind)) continue;
                // Dots and dashes are stroked at the unrounded thickness, centred on the line's top, a
                // line-through's on a third of the ascent (measured at 16 px).
                const bool stroked = extras.decoration_style == DecorationStyle::Dotted ||
                                     extras.decoration_style == DecorationStyle::Dashed;
                const float raw = unrounded_thickness(style.font_size, extras.decoration_thickness);
                const float centre = line_kind == Line::LineThrough ? std::floor(0.5f - height.ascent / 3) : top;
                const float y = baseline + shift + (stroked ? centre - raw / 2 : top);
                DecorationShape shape = decoration_shape(extras.decoration_style, x0, x1, y,
                                                         stroked ? raw : at.thickness, second, viewport.x, vp_right);
                for (const DecorationShape::Bar& bar : shape.bars) {
                    const float radius = std::min(bar.radius, std::min(bar.rect.w, bar.rect.h) / 2) * zoom;
                    Quad quad;
                    quad.bounds = to_window(bar.rect);
                    quad.radii = {radius, radius, radius, radius};
                    quad.background = hsla(color, opacity);
                    scene.quad(quad);
                }
                if (!shape.triangles.empty()) paint_triangles(shape.triangles, color, opacity);
            }
        };
        if (layout_.segments.empty()) {
            if (line.width > 0) decorate(left, left + line.width, base, 0);
            continue;
        }
        for (const TextSegment& segment : layout_.segments) {
            if (segment.object || !(segment.start < line.end && line.start < segment.end)) continue;
            float x0 = text.line_x_of(k, std::max(segment.start, line.start)).x;
            if (segment.start >= line.start) x0 += segment.spacing_before;
            float x1 = text.line_x_of(k, std::min(segment.end, line.end)).x;
            if (segment.end <= line.end) x1 -= segment.spacing_after;
            decorate(x0, std::min(x1, left + line.width), style_of(segment.style, base), segment.shift);
        }
    }
}

}  // namespace olvik::paint
