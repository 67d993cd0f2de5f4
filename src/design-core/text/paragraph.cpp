#include "design-core/text/paragraph.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "design-core/text/prepare.h"

namespace design_core {

namespace {

// A comparison with NaN fails, so maxima ignore a NaN operand.
float max_of(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

// `x_at` for offsets asked in ascending order: walks forward from the previous answer (an earlier offset
// is looked up by the binary search again). Line breaking asks about line starts and candidate ends,
// both ascending, so a paragraph's caret stops are walked about once per layout.
class StopCursor {
  public:
    explicit StopCursor(std::span<const CaretStop> stops) : stops_(stops) {}

    float x_at(std::size_t offset) {
        if (offset < last_) {
            next_ = static_cast<std::size_t>(
                std::upper_bound(stops_.begin(), stops_.end(), offset,
                                 [](std::size_t o, const CaretStop& stop) { return o < stop.offset; }) -
                stops_.begin());
        } else {
            while (next_ < stops_.size() && stops_[next_].offset <= offset) ++next_;
        }
        last_ = offset;
        return next_ == 0 ? 0.0f : stops_[next_ - 1].x;
    }

  private:
    std::span<const CaretStop> stops_;
    std::size_t next_ = 0;  // the stops at or before `last_`
    std::size_t last_ = 0;
};

// `ParagraphMeasure::width` with the line start's edge kept and both edges found by cursors.
class LineMeasure {
  public:
    explicit LineMeasure(const ParagraphMeasure& m) : m_(m), starts_(m.shaped->positions), ends_(m.shaped->positions) {}

    float width(std::size_t start, std::size_t end) {
        while (end > start && m_.text[end - 1] == ' ') --end;
        if (start != start_ || !left_) {
            start_ = start;
            left_ = starts_.x_at(start) + m_.letter_spacing * static_cast<float>(m_.offsets[start]);
        }
        float right = ends_.x_at(end) + m_.letter_spacing * static_cast<float>(m_.offsets[end]);
        float w = right - *left_;
        if (std::isnan(w)) return 0;
        return std::max(0.0f, w);
    }

  private:
    const ParagraphMeasure& m_;
    StopCursor starts_;
    StopCursor ends_;
    std::size_t start_ = 0;
    std::optional<float> left_;
};

// The characters in [from, to) of the paragraph that `offsets` describes.
float characters(const std::vector<std::uint32_t>& offsets, std::size_t from, std::size_t to) {
    return static_cast<float>(offsets[to] - offsets[from]);
}

}  // namespace

FontHeight font_height(float ascent, float descent, float scale) {
    // NOTE: Blink rounds each with SkScalarRoundToScalar, halves up.
    FontHeight height{std::floor(ascent + 0.5f), std::floor(descent + 0.5f)};
    // AD-HOC: Blink on Linux positions glyphs at subpixels above device scale 1, and there moves a pixel from
    // the ascent to a descent that rounded down, so that the glyphs' lower edges stay inside the line.
    if (scale > 1 && height.descent < descent && height.ascent >= 1) {
        height.ascent -= 1;
        height.descent += 1;
    }
    return height;
}

FontHeight font_height(const FontMetrics& metrics, float scale) {
    FontHeight height = font_height(metrics.ascent, metrics.descent, scale);
    if (metrics.extra_ascent == true) height.ascent += std::floor((height.ascent + height.descent) * 0.15f + 0.5f);
    return height;
}

LineMetrics line_metrics(const TextStyle& style, const FontMetrics& metrics, float scale) {
    const auto [ascent, descent] = font_height(metrics, scale);
    float line_height = 0;
    switch (style.line_height.kind) {
        // NOTE: Blink keeps the line height in 1/64 px (LayoutUnit): a length rounded to it, a number's
        // product with the font size truncated (line-height 1.2 at 16 px is 19.1875, not 19.2).
        case TextLineHeight::Kind::Px:
            line_height = float(std::round(double(style.line_height.value) * 64) / 64);
            break;
        case TextLineHeight::Kind::Multiple:
            line_height = float(std::floor(double(style.line_height.value) * style.font_size * 64 + 1e-3) / 64);
            break;
        case TextLineHeight::Kind::Normal:
            line_height = std::round(metrics.line_gap) + descent + ascent;
            break;
    }
    // css-inline-3 §4.4: half the leading goes above the ascent.
    // NOTE: Blink floors that half to a whole pixel and gives the rest to the descent.
    float baseline = std::floor((line_height - (ascent + descent)) * 0.5f) + ascent;
    return {line_height, baseline};
}

bool line_fits(float width, float room) {
    // NOTE: Blink lays lines out on its 1/64 px LayoutUnit: a text's width rounded up, the available width
    // rounded down and one unit added. The small allowance keeps a length already on the grid from
    // moving to the next step by float error.
    constexpr double grid = 64;
    constexpr double error = 0.01;
    return std::ceil(double(width) * grid - error) <= std::floor(double(room) * grid + error) + 1;
}

// css-text-3 §5: greedy line breaking; a word that fits no line stands alone.
std::vector<TextRange> break_lines(const ParagraphMeasure& measure, std::span<const std::size_t> breaks,
                                   std::size_t length, const std::function<float(std::size_t, std::size_t)>& limit,
                                   std::span<const std::size_t> forced,
                                   const std::function<bool(std::size_t)>& lower) {
    std::vector<TextRange> lines;
    std::size_t start = 0;
    std::optional<std::size_t> fit;
    LineMeasure line(measure);
    // The line being filled is line number lines.size() of the paragraph.
    auto fits = [&](std::size_t from, std::size_t to) {
        return line_fits(line.width(from, to), limit(lines.size(), from));
    };
    // css2 §9.5: a line too short for its first piece moves down until the piece fits or no float
    // shortens it.
    auto first_fits = [&](std::size_t from, std::size_t to) {
        while (!fits(from, to))
            if (!lower || !lower(lines.size())) return false;
        return true;
    };
    auto take = [&](std::size_t b) {
        const bool first = !fit || *fit <= start;
        if (first ? first_fits(start, b) : fits(start, b)) {
            fit = b;
        } else if (!first) {
            lines.push_back({start, *fit});
            start = *fit;
            if (!first_fits(start, b) && b < length) {
                lines.push_back({start, b});
                start = b;
                fit.reset();
            } else {
                fit = b;
            }
        } else if (b < length) {
            lines.push_back({start, b});
            start = b;
            fit.reset();
        } else {
            fit = b;
        }
    };
    auto next_forced = forced.begin();
    for (std::size_t b : breaks) {
        take(b);
        while (next_forced != forced.end() && *next_forced < b) ++next_forced;
        if (next_forced != forced.end() && *next_forced == b && start < b && b < length) {
            lines.push_back({start, b});
            start = b;
            fit.reset();
        }
    }
    take(length);
    lines.push_back({start, length});
    return lines;
}

float ParagraphMeasure::width(std::size_t start, std::size_t end) const {
    while (end > start && text[end - 1] == ' ') --end;
    std::span<const CaretStop> stops = shaped->positions;
    float right = x_at(stops, end) + letter_spacing * static_cast<float>(offsets[end]);
    float left = x_at(stops, start) + letter_spacing * static_cast<float>(offsets[start]);
    float w = right - left;
    if (std::isnan(w)) return 0;
    return std::max(0.0f, w);
}

TextLayout layout_text(std::string_view text, const TextStyle& style, bool wrap, TextShaper& shaper,
                       float max_width, float scale) {
    TextLayout layout;
    layout.metrics = shaper.metrics(style);
    layout.scale = scale;
    const LineMetrics lm = line_metrics(style, layout.metrics, scale);
    const LineMetrics lm_1 = line_metrics(style, layout.metrics, 1);

    const bool wrapping =
        wrap && style.white_space != WhiteSpace::NoWrap && style.white_space != WhiteSpace::Pre;
    const float limit = max_width;
    const bool spaced = style.letter_spacing != 0;  // a NaN counts as spacing

    // Paragraphs at the line feeds, each shaped once and broken into lines.
    std::size_t offset = 0;
    for (std::size_t p = 0;; ++p) {
        std::size_t feed = text.find('\n', offset);
        std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        std::string_view paragraph = text.substr(offset, end - offset);
        layout.paragraphs.push_back({offset, end});
        if (paragraph.empty()) {
            layout.shaped.push_back(Shared<ShapedParagraph>::make());
            layout.lines.push_back({offset, offset, p});
        } else {
            ParagraphMeasure measure{spaced ? char_offsets(paragraph)
                                            : std::vector<std::uint32_t>(paragraph.size() + 1, 0),
                                     paragraph, shaper.shape(paragraph, style), style.letter_spacing};
            layout.shaped.push_back(measure.shaped);
            std::vector<TextRange> lines = wrapping ? break_lines(measure, break_opportunities(paragraph),
                                                                  paragraph.size(),
                                                                  [limit](std::size_t, std::size_t) { return limit; })
                                                    : std::vector<TextRange>{{0, paragraph.size()}};
            append_lines(layout, measure, lines, offset, p);
        }
        if (feed == std::string_view::npos) break;
        offset = feed + 1;
    }

    // Stack the line boxes.
    float y = 0;
    const bool normal = style.line_height.kind == TextLineHeight::Kind::Normal;
    for (TextLine& line : layout.lines) {
        const LineExtent nominal = nominal_line_extent(layout, line, lm, normal, scale);
        float above = nominal.above;
        float below = nominal.below;
        line.top = y;
        line.height = above + below;
        line.baseline = above;
        line.scale_1_drop = nominal_line_extent(layout, line, lm_1, normal, 1).above - above;
        y += line.height;
        layout.width = max_of(layout.width, line.x + line.width);
    }
    layout.height = y;
    layout.line_height = lm.line_height;
    return layout;
}

void append_lines(TextLayout& layout, const ParagraphMeasure& measure, std::span<const TextRange> ranges,
                  std::size_t offset, std::size_t paragraph) {
    for (const TextRange& r : ranges) {
        TextLine line{r.start + offset, r.end + offset, paragraph};
        line.width = measure.width(r.start, r.end);
        layout.lines.push_back(line);
    }
}

LineExtent nominal_line_extent(const TextLayout& layout, const TextLine& line, const LineMetrics& metrics,
                               bool normal, float scale) {
    LineExtent extent{metrics.baseline, metrics.line_height - metrics.baseline};
    if (normal) {
        if (std::optional<LineExtent> fallback = fallback_extent(layout, line, scale)) {
            extent.above = max_of(extent.above, fallback->above);
            extent.below = max_of(extent.below, fallback->below);
        }
    }
    return extent;
}

std::optional<LineExtent> fallback_extent(const TextLayout& layout, const TextLine& line, float scale) {
    if (line.paragraph >= layout.shaped.size() || line.paragraph >= layout.paragraphs.size()) return std::nullopt;
    const std::size_t base = layout.paragraphs[line.paragraph].start;
    if (line.start < base || line.end < line.start) return std::nullopt;
    std::optional<LineExtent> extent;
    for (const FallbackRun& run : layout.shaped[line.paragraph]->fallbacks) {
        if (run.offset < line.start - base || run.offset >= line.end - base) continue;
        const FontHeight height = font_height(run.ascent, run.descent, scale);
        const float gap = std::round(run.line_gap);
        const float half = std::floor(gap * 0.5f);
        LineExtent e{half + height.ascent, (gap - half) + height.descent};
        extent = extent ? LineExtent{max_of(extent->above, e.above), max_of(extent->below, e.below)} : e;
    }
    return extent;
}

void add_ellipsis(TextLayout& layout, std::string_view text, std::size_t i, const TextStyle& style,
                  TextShaper& shaper, float available) {
    if (i >= layout.lines.size()) return;
    TextLine& line = layout.lines[i];
    if (line.paragraph >= layout.shaped.size() || line.paragraph >= layout.paragraphs.size()) return;
    const TextRange para = layout.paragraphs[line.paragraph];
    const std::size_t ls = line.start;
    const std::size_t le = line.end;
    if (!(para.start <= ls && ls <= le && le <= para.end && para.end <= text.size())) return;
    const ShapedParagraph& shaped = *layout.shaped[line.paragraph];

    Shared<TextStyle> ellipsis_style;
    if (!layout.segments.empty()) {
        std::size_t last = le == 0 ? 0 : le - 1;
        for (const TextSegment& s : layout.segments) {
            if (s.style && s.start <= last && last < s.end) {
                ellipsis_style = s.style;
                break;
            }
        }
    }
    if (!ellipsis_style) ellipsis_style = Shared<TextStyle>::make(style);

    Shared<ShapedParagraph> mark = shaper.shape("\u2026", *ellipsis_style);
    const float w = mark->advance();
    const std::size_t p = para.start;
    const float v = x_at(shaped.positions, ls - p);
    const float k = layout.rich ? 0.0f : style.letter_spacing;
    const std::vector<std::uint32_t> chars = char_offsets(text.substr(p, para.end - p));

    std::size_t cut = ls;
    for (const CaretStop& stop : shaped.positions) {
        if (stop.offset > le - p) continue;
        std::size_t d = stop.offset + p;
        if (d < ls) continue;
        if (available + 0.01f >= (stop.x - v) + k * characters(chars, ls - p, d - p) + w) cut = d;
    }
    while (cut > ls && text[cut - 1] == ' ') --cut;

    const float visible = (x_at(shaped.positions, cut - p) - v) + k * characters(chars, ls - p, cut - p);
    line.end = cut;
    line.width = w + visible;
    layout.ellipses.push_back({std::move(mark), std::move(ellipsis_style), i, visible});
}

void into_columns(TextLayout& layout, std::size_t count, float column_width, float gap) {
    const std::size_t n = std::max<std::size_t>(count, 1);
    layout.width = gap * static_cast<float>(n - 1) + column_width * static_cast<float>(n);
    if (layout.lines.empty()) {
        layout.height = 0;
        return;
    }

    // css-multicol-1 §3.4 balances columns. The smallest column height in steps of 1 px from
    // max(T / n, H) at which greedy filling needs at most n columns.
    // AD-HOC: the steps t0 + j are searched by bisection in f64 rather than walked one by one in f32,
    // where t + 1 == t from 2^24 on and the rounds grow with the tallest line; the greedy column count
    // never grows with the capacity, so bisection finds the same first step.
    double total = 0;   // T
    double tallest = std::nan("");  // H, NaN heights skipped
    double bound = 0;   // every line fits one column at this height: the sum of finite positive heights
    for (const TextLine& line : layout.lines) {
        double h = line.height;
        total += h;
        if (!std::isnan(h)) tallest = std::isnan(tallest) ? h : std::max(tallest, h);
        if (std::isfinite(h) && h > 0) bound += h;
    }
    const double share = total / static_cast<double>(n);
    const double t0 = std::isnan(share) ? tallest : std::isnan(tallest) ? share : std::max(share, tallest);

    auto columns_needed = [&](double capacity) {
        std::size_t k = 1;
        double fill = 0;
        for (const TextLine& line : layout.lines) {
            if (fill + line.height > capacity) {
                ++k;
                fill = line.height;
            } else {
                fill += line.height;
            }
        }
        return k;
    };
    auto settles = [&](double j) { return total <= t0 + j || columns_needed(t0 + j + 0.01) <= n; };

    double step = 0;
    if (!settles(0)) {
        double lo = 0;
        double hi = std::max(1.0, std::ceil(bound - t0) + 1);
        if (!std::isfinite(hi)) hi = 1;
        while (hi - lo > 1) {
            double mid = std::floor(lo + (hi - lo) / 2);
            if (mid <= lo || mid >= hi) break;
            (settles(mid) ? hi : lo) = mid;
        }
        step = hi;
    }
    const double capacity = t0 + step + 0.01;

    std::size_t column = 0;
    double fill = 0;
    float height = 0;
    for (TextLine& line : layout.lines) {
        if (fill + line.height > capacity && column + 1 < n) {
            ++column;
            fill = 0;
        }
        line.top = static_cast<float>(fill);
        line.x += static_cast<float>(column) * (column_width + gap);
        fill += line.height;
        height = max_of(height, line.top + line.height);
    }
    layout.height = height;
}

}  // namespace design_core
