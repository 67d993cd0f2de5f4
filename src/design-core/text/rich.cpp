#include "design-core/text/rich.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <optional>
#include <vector>

#include "design-core/text/prepare.h"

namespace design_core {

namespace {

// Maxima ignore a NaN operand.
float max_of(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

const TextStyle& style_of(const TextSegment& segment, const TextStyle& fallback) {
    return segment.style ? *segment.style : fallback;
}

bool same_families(const TextStyle& a, const TextStyle& b) {
    if (a.font_family.same(b.font_family)) return true;
    auto fa = a.families();
    auto fb = b.families();
    return std::equal(fa.begin(), fa.end(), fb.begin(), fb.end());
}

bool same_features(const TextStyle& a, const TextStyle& b) {
    const TextExtras& ea = a.text_extras();
    const TextExtras& eb = b.text_extras();
    if (ea.features.same(eb.features)) return true;
    auto fa = ea.feature_list();
    auto fb = eb.feature_list();
    return std::equal(fa.begin(), fa.end(), fb.begin(), fb.end());
}

// Two styles that the shaper treats alike (text/shaper.h: family list, size, weight, italic flag,
// features), so that their text is shaped in one call and keeps kerning across the edge.
bool shapes_alike(const TextStyle& a, const TextStyle& b) {
    return same_families(a, b) && std::bit_cast<std::uint32_t>(a.font_size) == std::bit_cast<std::uint32_t>(b.font_size) &&
           a.font_weight == b.font_weight && a.italic() == b.italic() && same_features(a, b);
}

// A segment clipped to one paragraph, in paragraph offsets.
struct Piece {
    std::size_t segment;
    std::size_t start;
    std::size_t end;
};

// The horizontal space accumulated before the character at `offset`: where its glyph is drawn and where
// the caret stops before it.
struct ShiftRecord {
    std::size_t offset;
    float glyph;
    float caret;
};

std::size_t next_char(std::string_view text, std::size_t i) {
    ++i;
    while (i < text.size() && !is_char_boundary(text, i)) ++i;
    return i;
}

// The paragraph's segments, clipped.
std::vector<Piece> pieces_of(std::span<const TextSegment> segments, std::size_t o, std::size_t length) {
    std::vector<Piece> pieces;
    // Segments are in text order: skip those that end before the paragraph.
    auto first = std::partition_point(segments.begin(), segments.end(),
                                      [o](const TextSegment& s) { return s.end <= o; });
    for (auto it = first; it != segments.end(); ++it) {
        const TextSegment& s = *it;
        if (s.start >= o + length) break;
        if (!(s.start < o + length && o < s.end)) continue;
        std::size_t start = s.start > o ? s.start - o : 0;
        std::size_t end = std::min(s.end - o, length);
        if (start < end) pieces.push_back({static_cast<std::size_t>(it - segments.begin()), start, end});
    }
    return pieces;
}

// Shapes the pieces of one paragraph, a run of pieces with alike styles per call, into one shaped
// paragraph without spacing.
ShapedParagraph shape_rich(std::string_view paragraph, const std::vector<Piece>& pieces,
                           std::span<const TextSegment> segments, const TextStyle& style, TextShaper& shaper) {
    ShapedParagraph out;
    float r = 0;
    for (std::size_t i = 0; i < pieces.size();) {
        const Piece& first = pieces[i];
        if (segments[first.segment].object) {
            // The object's width arrives with its spacing.
            for (std::size_t k = first.start; k < first.end; k = next_char(paragraph, k)) out.positions.push_back({k, r});
            ++i;
            continue;
        }
        const TextStyle& run_style = style_of(segments[first.segment], style);
        std::size_t last = i;
        while (last + 1 < pieces.size() && !segments[pieces[last + 1].segment].object &&
               shapes_alike(style_of(segments[pieces[last + 1].segment], style), run_style)) {
            ++last;
        }
        const std::size_t run_start = first.start;
        const std::size_t run_end = pieces[last].end;
        Shared<ShapedParagraph> shaped = shaper.shape(paragraph.substr(run_start, run_end - run_start), run_style);
        const auto run_pieces = std::span<const Piece>(pieces).subspan(i, last - i + 1);
        for (std::size_t p = 0; p + 1 < shaped->positions.size(); ++p) {
            out.positions.push_back({shaped->positions[p].offset + run_start, shaped->positions[p].x + r});
        }
        for (PlacedGlyph g : shaped->glyphs) {
            g.index += run_start;
            g.x += r;
            auto at = std::upper_bound(run_pieces.begin(), run_pieces.end(), g.index,
                                       [](std::uint64_t index, const Piece& piece) { return index < piece.start; });
            const Piece& owner = at != run_pieces.begin() && g.index < std::prev(at)->end ? *std::prev(at) : first;
            g.segment = static_cast<std::uint16_t>(owner.segment);
            out.glyphs.push_back(g);
        }
        for (FallbackRun f : shaped->fallbacks) {
            f.offset += run_start;
            out.fallbacks.push_back(f);
        }
        r += shaped->advance();
        i = last + 1;
    }
    out.positions.push_back({paragraph.size(), r});
    return out;
}

// The shift records of one paragraph at offset o: inline-box spacing where a segment begins or ends in
// this paragraph, letter spacing after every character of text, word spacing after spaces.
std::vector<ShiftRecord> shift_records(std::string_view paragraph, std::size_t o, const std::vector<Piece>& pieces,
                                       std::span<const TextSegment> segments, const TextStyle& style) {
    std::vector<ShiftRecord> records;
    const std::size_t length = paragraph.size();
    float a = 0;
    for (const Piece& piece : pieces) {
        const TextSegment& s = segments[piece.segment];
        float c = a;
        if (s.start >= o) c += s.spacing_before;
        const TextStyle& st = style_of(s, style);
        const float word = st.text_extras().word_spacing;
        for (std::size_t k = piece.start; k < piece.end; k = next_char(paragraph, k)) {
            records.push_back({k, c, k == piece.start ? a : c});
            if (s.object) continue;
            c += st.letter_spacing;
            // css-text-3 §8.3: word-separator characters.
            bool space = paragraph[k] == ' ' ||
                         (paragraph.substr(k, 2) == "\xC2\xA0");
            if (space) c += word;
        }
        a = c;
        if (s.end <= o + length) a += s.spacing_after;
    }
    records.push_back({length, a, a});
    return records;
}

// Adds the shifts to the caret stops and the glyphs.
void apply_shifts(ShapedParagraph& shaped, const std::vector<ShiftRecord>& records) {
    auto shift_at = [&](std::size_t k, bool caret) {
        auto it = std::lower_bound(records.begin(), records.end(), k,
                                   [](const ShiftRecord& r, std::size_t offset) { return r.offset < offset; });
        if (it != records.end() && it->offset == k) return caret ? it->caret : it->glyph;
        if (it == records.begin()) return 0.0f;
        return std::prev(it)->glyph;
    };
    for (CaretStop& stop : shaped.positions) stop.x += shift_at(stop.offset, true);
    for (PlacedGlyph& g : shaped.glyphs) g.x += shift_at(static_cast<std::size_t>(g.index), false);
}

// An inline-block wider than its paragraph's lines (paragraph offsets). Sized by shrink-to-fit
// (css-sizing-3 §5) against the line's whole width, it takes that width: it stands on lines of its own
// and breaks inside, its continuation lines indented by the margin, border and padding before it.
struct OpenRange {
    std::size_t start;
    std::size_t end;
    float before;  // margin, border and padding at the start edge
    float after;   // and at the end edge
};

// The atomic ranges of one paragraph at offset o that do not fit in `limit`.
std::vector<OpenRange> open_ranges(const ParagraphMeasure& measure, std::size_t o,
                                   std::span<const TextRange> atomic_ranges, std::span<const TextSegment> segments,
                                   float limit) {
    const std::size_t length = measure.text.size();
    std::vector<OpenRange> out;
    for (const TextRange& r : atomic_ranges) {
        if (r.start < o || r.end > o + length || r.start >= r.end) continue;
        const std::size_t start = r.start - o;
        const std::size_t end = r.end - o;
        if (line_fits(measure.width(start, end), limit)) continue;
        OpenRange open{start, end, 0, 0};
        for (const TextSegment& seg : segments) {
            if (seg.object || seg.start < r.start || seg.end > r.end) continue;
            if (seg.start == r.start) open.before += seg.spacing_before;
            if (seg.end == r.end) open.after += seg.spacing_after;
        }
        out.push_back(open);
    }
    return out;
}

// The edges of the open ranges, where lines always end: the end edge after the spaces that follow it.
std::vector<std::size_t> forced_breaks(std::string_view paragraph, const std::vector<OpenRange>& open) {
    std::vector<std::size_t> out;
    for (const OpenRange& r : open) {
        if (r.start > 0) out.push_back(r.start);
        std::size_t end = r.end;
        while (end < paragraph.size() && paragraph[end] == ' ') ++end;
        if (end < paragraph.size()) out.push_back(end);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The break candidates of one paragraph: its break opportunities outside the atomic ranges that are not
// open, the edges of all atomic ranges, the forced breaks, then the paragraph's end.
std::vector<std::size_t> break_candidates(std::string_view paragraph, std::size_t o,
                                          std::span<const TextRange> atomic_ranges,
                                          const std::vector<OpenRange>& open, std::span<const std::size_t> forced) {
    const std::size_t length = paragraph.size();
    std::vector<TextRange> clipped;
    std::vector<TextRange> closed;
    for (const TextRange& r : atomic_ranges) {
        if (r.start < o + length && o < r.end) {
            const TextRange c{r.start > o ? r.start - o : 0, std::min(r.end - o, length)};
            clipped.push_back(c);
            const bool opened = std::any_of(open.begin(), open.end(), [&](const OpenRange& x) {
                return x.start == c.start && x.end == c.end;
            });
            if (!opened) closed.push_back(c);
        }
    }
    std::vector<std::size_t> out;
    std::vector<std::size_t> breaks = break_opportunities(paragraph);
    if (clipped.empty()) return breaks;
    std::vector<TextRange> sorted = closed;
    std::sort(sorted.begin(), sorted.end(), [](const TextRange& a, const TextRange& b) { return a.start < b.start; });
    // The largest end among the ranges that start before each break decides whether it lies inside one.
    std::size_t next = 0;
    std::size_t reach = 0;
    bool any = false;
    for (std::size_t b : breaks) {
        while (next < sorted.size() && sorted[next].start < b) {
            reach = any ? std::max(reach, sorted[next].end) : sorted[next].end;
            any = true;
            ++next;
        }
        if (!(any && b < reach)) out.push_back(b);
    }
    for (const TextRange& r : clipped) {
        if (r.start > 0 && r.start < length) out.push_back(r.start);
        if (r.end > 0 && r.end < length) out.push_back(r.end);
    }
    out.insert(out.end(), forced.begin(), forced.end());
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// The largest left and right that the exclusions take from the band of a line whose top is `top`.
std::pair<float, float> excluded(std::span<const Exclusion> exclusions, float top, float line_height) {
    const float bottom = top + line_height;
    float left = 0;
    float right = 0;
    for (const Exclusion& e : exclusions) {
        if (e.top < bottom && top < e.bottom) {
            left = max_of(left, e.left);
            right = max_of(right, e.right);
        }
    }
    return {left, right};
}

// The nearest bottom below `top` of an exclusion that narrows the band of a line whose top is `top`.
std::optional<float> next_band(std::span<const Exclusion> exclusions, float top, float line_height) {
    std::optional<float> out;
    for (const Exclusion& e : exclusions) {
        if (e.top < top + line_height && top < e.bottom && (e.left > 0 || e.right > 0))
            out = out ? std::min(*out, e.bottom) : e.bottom;
    }
    return out;
}

// Where the bands of the lines start: line n's band top is n line heights down, plus the drops of the
// lines up to n that moved below floats too narrow for them.
class Bands {
  public:
    explicit Bands(float line_height) : line_height_(line_height) {}

    float top(std::size_t n) const { return static_cast<float>(n) * line_height_ + drop(n); }
    // How far line n and those after it lie below their nominal band.
    float drop(std::size_t n) const {
        float out = 0;
        for (const auto& [line, total] : drops_)
            if (line <= n) out = total;
        return out;
    }
    void lower(std::size_t n, float to) {
        const float total = to - static_cast<float>(n) * line_height_;
        if (!drops_.empty() && drops_.back().first == n) drops_.back().second = total;
        else drops_.emplace_back(n, total);
    }

  private:
    float line_height_;
    std::vector<std::pair<std::size_t, float>> drops_;  // (line, total drop from it on), ascending
};

}  // namespace

TextLayout layout_rich_around(std::string_view text, const TextStyle& style, std::span<const TextSegment> segments,
                              std::span<const TextRange> atomic_ranges, bool wrap,
                              std::span<const Exclusion> exclusions, TextShaper& shaper, float max_width,
                              float scale) {
    // Metrics, wrapping, the limit and the indent.
    TextLayout layout;
    layout.metrics = shaper.metrics(style);
    layout.scale = scale;
    const LineMetrics lm = line_metrics(style, layout.metrics, scale);
    const LineMetrics lm_1 = line_metrics(style, layout.metrics, 1);
    const bool wrapping =
        wrap && style.white_space != WhiteSpace::NoWrap && style.white_space != WhiteSpace::Pre;
    const float limit = max_width;
    const float indent = style.text_extras().text_indent;
    layout.segments.assign(segments.begin(), segments.end());

    // Paragraphs at the line feeds.
    std::size_t offset = 0;
    std::vector<float> indents;  // per line, inside open ranges
    Bands bands(lm.line_height);
    for (std::size_t p = 0;; ++p) {
        std::size_t feed = text.find('\n', offset);
        std::size_t end = feed == std::string_view::npos ? text.size() : feed;
        const std::string_view paragraph = text.substr(offset, end - offset);
        const std::size_t o = offset;
        layout.paragraphs.push_back({o, end});
        if (paragraph.empty()) {
            layout.shaped.push_back(Shared<ShapedParagraph>::make());
            layout.lines.push_back({o, o, p});
        } else {
            // Pieces, shaping per run, spacing, direction.
            const std::vector<Piece> pieces = pieces_of(segments, o, paragraph.size());
            ShapedParagraph shaped = shape_rich(paragraph, pieces, segments, style, shaper);
            apply_shifts(shaped, shift_records(paragraph, o, pieces, segments, style));
            shaped.rtl = glyphs_rtl(shaped.glyphs);
            // The spacing is already in the caret stops.
            ParagraphMeasure measure{std::vector<std::uint32_t>(paragraph.size() + 1, 0), paragraph,
                                     Shared<ShapedParagraph>::make(std::move(shaped)), 0};
            layout.shaped.push_back(measure.shaped);
            // Lines, each limited by the exclusions of its band and the first by the indent.
            std::vector<TextRange> lines{{0, paragraph.size()}};
            std::vector<OpenRange> open;
            if (wrapping) {
                open = open_ranges(measure, o, atomic_ranges, segments, limit);
                const std::vector<std::size_t> forced = forced_breaks(paragraph, open);
                const std::size_t before = layout.lines.size();
                auto line_limit = [&](std::size_t i, std::size_t start) {
                    auto [left, right] = excluded(exclusions, bands.top(before + i), lm.line_height);
                    float w = limit - left - right;
                    if (p == 0 && i == 0) w -= indent;
                    for (const OpenRange& r : open) {
                        if (start < r.start || start >= r.end) continue;
                        w -= r.after;
                        if (start > r.start) w -= r.before;
                    }
                    return w;
                };
                auto lower = [&](std::size_t i) {
                    const float top = bands.top(before + i);
                    // A band no narrower than the line (its room is never below 0) keeps the line.
                    const auto [left, right] = excluded(exclusions, top, lm.line_height);
                    if (!(std::max(0.0f, max_width - left - right) < max_width)) return false;
                    const std::optional<float> below = next_band(exclusions, top, lm.line_height);
                    if (!below || !(*below > top)) return false;
                    bands.lower(before + i, *below);
                    return true;
                };
                lines = break_lines(measure, break_candidates(paragraph, o, atomic_ranges, open, forced),
                                    paragraph.size(), line_limit, forced, lower);
            }
            append_lines(layout, measure, lines, o, p);
            // Continuation lines inside open ranges start after the ranges' start edges.
            indents.resize(layout.lines.size(), 0);
            for (std::size_t i = 0; i < lines.size(); ++i) {
                float x = 0;
                for (const OpenRange& r : open) {
                    if (lines[i].start > r.start && lines[i].start < r.end) x += r.before;
                }
                indents[indents.size() - lines.size() + i] = x;
            }
        }
        if (feed == std::string_view::npos) break;
        offset = feed + 1;
    }

    // Line boxes that grow with every segment on the line (css-inline-3 §4.1).
    float y = 0;
    const bool normal = style.line_height.kind == TextLineHeight::Kind::Normal;
    for (std::size_t n = 0; n < layout.lines.size(); ++n) {
        TextLine& line = layout.lines[n];
        // A line moved below floats starts that much further down.
        y += bands.drop(n) - (n == 0 ? 0.0f : bands.drop(n - 1));
        const LineExtent nominal = nominal_line_extent(layout, line, lm, normal, scale);
        float above = nominal.above;
        float below = nominal.below;
        // The baseline at device scale 1: the same extents with every font's height at that scale.
        float above_1 = nominal_line_extent(layout, line, lm_1, normal, 1).above;
        // An empty line takes the segments at its position.
        const std::size_t reach = std::max(line.end, line.start + 1);
        auto first = std::partition_point(segments.begin(), segments.end(),
                                          [&](const TextSegment& s) { return s.end <= line.start; });
        bool edge_aligned = false;
        for (auto it = first; it != segments.end() && it->start < reach; ++it) {
            const TextSegment& s = *it;
            if (!(line.start < s.end)) continue;
            if (s.object && s.line_edge != LineEdge::None) {
                edge_aligned = true;
                continue;
            }
            if (s.object) {
                above = max_of(above, s.top - s.shift);
                above_1 = max_of(above_1, s.top - s.shift);
                below = max_of(below, s.shift + s.bottom);
                continue;
            }
            const TextStyle& st = style_of(s, style);
            const FontMetrics metrics = shaper.metrics(st);
            const LineMetrics sm = line_metrics(st, metrics, scale);
            const LineMetrics sm_1 = line_metrics(st, metrics, 1);
            // An inline-block broken inside has its top edge on its first line, its bottom on its last.
            const bool starts = s.start >= line.start;
            const float top = starts ? s.top : sm.baseline;
            const float bottom = s.end <= reach ? s.bottom : sm.line_height - sm.baseline;
            above = max_of(above, max_of(sm.baseline - s.shift, top - s.shift));
            above_1 =
                max_of(above_1, max_of(sm_1.baseline - s.shift, (starts ? s.top : sm_1.baseline) - s.shift));
            below = max_of(below, max_of((sm.line_height - sm.baseline) + s.shift, s.shift + bottom));
        }
        // css2 §10.8.1: boxes aligned to the line box's top or bottom come after the others; one taller
        // than the line so far grows it away from the edge it sits on, then takes that edge.
        if (edge_aligned) {
            for (auto it = first; it != segments.end() && it->start < reach; ++it) {
                const TextSegment& s = *it;
                if (!(line.start < s.end) || !s.object || s.line_edge == LineEdge::None) continue;
                const float height = s.top + s.bottom;
                if (s.line_edge == LineEdge::Top) {
                    below = max_of(below, height - above);
                } else {
                    const float grown = max_of(above, height - below);
                    above_1 += grown - above;
                    above = grown;
                }
            }
            for (auto it = first; it != segments.end() && it->start < reach; ++it) {
                const TextSegment& s = *it;
                if (!(line.start < s.end) || !s.object || s.line_edge == LineEdge::None) continue;
                TextSegment& placed = layout.segments[static_cast<std::size_t>(it - segments.begin())];
                placed.shift = s.line_edge == LineEdge::Top ? s.top - above : below - s.bottom;
            }
        }
        line.top = y;
        line.height = above + below;
        line.baseline = above;
        line.scale_1_drop = above_1 - above;
        y += line.height;
    }

    // The indent and the exclusions move the lines' starts; the bands keep the nominal line height.
    indents.resize(layout.lines.size(), 0);
    for (std::size_t n = 0; n < layout.lines.size(); ++n) layout.lines[n].x = indents[n];
    if (!layout.lines.empty()) layout.lines.front().x += indent;
    if (!exclusions.empty()) {
        for (std::size_t n = 0; n < layout.lines.size(); ++n) {
            layout.lines[n].x += excluded(exclusions, bands.top(n), lm.line_height).first;
        }
    }

    // Sizes.
    for (const TextLine& line : layout.lines) layout.width = max_of(layout.width, line.x + line.width);
    layout.height = y;
    layout.line_height = lm.line_height;
    layout.rich = true;
    return layout;
}

}  // namespace design_core
