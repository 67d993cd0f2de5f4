// design-core-text-oracle [--random N --seed S] [--rich N --seed S] [FILE...]: paragraph layout and rich
// text leaves against Chromium.
//
// Each FILE describes one paragraph in "key: value" lines: font (a family), size (px), width (px), text,
// and optionally line-height ("normal", the default, or pixels such as "20px"), letter-spacing (px) and
// white-space (a keyword, default normal). In the text, "\n", "\t" and "\\" stand for a line feed, a tab
// and a backslash. Lines starting with "#" are skipped. --random N --seed S adds N generated paragraphs
// of words, hyphenated words and spaces in DejaVu Sans, Liberation Sans and Liberation Serif at several
// sizes, letter spacings, white-space modes, line heights and widths.
//
// Every paragraph is prepared and laid out with the font-file shaper at pixel scale 2, and laid out by
// headless Chromium at device scale 2 in a div of the same width and font (chromium_text_lines.mjs).
// Compared:
//   - the line starts (the first character other than white space of each line): exactly, except that a
//     paragraph whose line, or line plus its next word, is within 1/64 px (Chromium's layout unit) of
//     the width is listed as near the limit and not counted;
//   - the height: exactly.
// A FILE ending in ".html" is a rich fragment: its first element is a text with spans, its style giving
// the width in px. --rich N --seed S adds N generated ones: words in the oracle's fonts with spans of
// other sizes, weights, letter and word spacing, inline padding, borders and margins, vertical-align
// sub, super and px, inline-blocks, under text-indent and text-align left, center and right. Each is
// built into a text leaf (fragment_text.h) and laid out at its width; Chromium lays out the same HTML
// under the stored form's base sheet. Compared:
//   - the line starts, as above;
//   - with px line heights, the text's height, within 1/64 px once the difference that Chromium's
//     truncated shifts make to the same line boxes is added (below);
//   - the caret x (`TextBox::line_x_of`) of every character other than white space against the left
//     of Chromium's character rect, within 0.05 px plus 1/64 px per inline item of the line (below);
//   - `TextBox::index_at` at random points against document.caretRangeFromPoint, except within 0.05 px
//     of the midpoint between two caret stops.
// Deliberate differences, and the rules that cause them:
//   - Vertical-align shifts (css-inline-3, line box height). Chromium truncates the shifts (sub P/5 + 1,
//     super P/3 + 1) to its 1/64 px layout unit, this layout keeps them exact. The oracle recomputes every
//     line box of our layout with truncated shifts from the leaf's segments and adds the difference to our
//     height; a point is hit-tested on the line that Chromium's line boxes put it on.
//   - Shaping across span edges (css-text-3, Shaping Across Element Boundaries). This layout shapes adjacent
//     segments in one run whenever family, size, weight, italic and features agree, so kerning and ligatures
//     cross the edges of padded, bordered, margined, shifted, letter- or word-spaced spans and inline-blocks;
//     Chromium breaks shaping there. Where the two characters across such an edge kern or ligate (asked of
//     the font shaper), the caret x and hit positions after it on its line, and all of its line under center
//     and right alignment, are not compared; the program counts them.
//   - Advances. Chromium rounds the advance of every inline item up to its layout unit,
//     this layout keeps float advances: the tolerance grows by 1/64 px per segment on the line.
//   - The first character of a span with inline-start padding, border or margin: the caret stop before
//     it stands before that space, Chromium's character rect after it.
//   - A point right of a wrapped line: the caret goes after its trailing space (the next line's start),
//     Chromium's before it.
//   - Points over the inline-start or inline-end space of a span, where Chromium answers the span's
//     edge, and the stop after a span's last character stands after its inline-end space here.
//   - Characters inside a ligature, and points over one: its cluster has one caret stop, Chromium
//     divides the ligature.
//   - An inline-block is a block container of its own, so Chromium indents its first line by the
//     inherited text-indent too (css-text-3 §8.1), this layout only the text's: generated inline-blocks
//     under text-indent set text-indent: 0.
//
// It ends "N paragraphs, K differ from Chromium" and exits 1 when K > 0 (2 when an input, a font or
// Chromium could not be read).

#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../oracle_run.h"
#include "design-core/text/paragraph.h"
#include "design-core/text/prepare.h"
#include "design-core/text/text_box.h"
#include "font_shaper.h"
#include "fragment_text.h"
#include "html_fragment.h"

using namespace design_core;
using nlohmann::json;

namespace {

constexpr float kScale = 2;
constexpr float kLayoutUnit = 1.0f / 64;

struct Case {
    std::string where;  // the file, or "random #i"
    std::string family;
    float size = 16;
    float width = 100;
    std::optional<float> line_height_px;  // none: normal
    float letter_spacing = 0;
    WhiteSpace white_space = WhiteSpace::Normal;
    std::string text;
};

template <typename T>
std::optional<T> number(std::string_view text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> finite(std::string_view text) {
    auto n = number<float>(text);
    if (!n || !std::isfinite(*n)) return std::nullopt;
    return n;
}

std::string unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[i + 1];
            if (c == 'n' || c == 't' || c == '\\') {
                out.push_back(c == 'n' ? '\n' : c == 't' ? '\t' : '\\');
                ++i;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// One fixture file, or a message saying what is wrong with it.
std::optional<Case> read_fixture(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    Case c;
    c.where = path;
    std::set<std::string> seen;
    std::string raw;
    for (int number_of_line = 1; std::getline(in, raw); ++number_of_line) {
        std::string where = path + ":" + std::to_string(number_of_line);
        std::string_view line = trim(raw);
        if (line.empty() || line.front() == '#') continue;
        std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            error = where + ": expected \"key: value\"";
            return std::nullopt;
        }
        std::string key(trim(line.substr(0, colon)));
        std::string_view value = trim(line.substr(colon + 1));
        if (!seen.insert(key).second) {
            error = where + ": " + key + " given twice";
            return std::nullopt;
        }
        bool ok = true;
        if (key == "font") {
            c.family = std::string(value);
            ok = !c.family.empty();
        } else if (key == "size") {
            auto n = finite(value);
            ok = n && *n > 0 && *n <= 1000;
            if (ok) c.size = *n;
        } else if (key == "width") {
            auto n = finite(value);
            ok = n && *n >= 0 && *n <= 100000;
            if (ok) c.width = *n;
        } else if (key == "line-height") {
            if (value != "normal") {
                auto n = value.ends_with("px") ? finite(value.substr(0, value.size() - 2)) : std::nullopt;
                ok = n && *n >= 0 && *n <= 10000;
                if (ok) c.line_height_px = *n;
            }
        } else if (key == "letter-spacing") {
            auto n = finite(value);
            ok = n && std::fabs(*n) <= 100;
            if (ok) c.letter_spacing = *n;
        } else if (key == "white-space") {
            auto parsed = WhiteSpace::parse_css(value);
            ok = static_cast<bool>(parsed);
            if (ok) c.white_space = parsed.value();
        } else if (key == "text") {
            c.text = unescape(value);
        } else {
            error = where + ": unknown key " + key;
            return std::nullopt;
        }
        if (!ok) {
            error = where + ": bad value for " + key;
            return std::nullopt;
        }
    }
    for (const char* required : {"font", "size", "width", "text"}) {
        if (!seen.count(required)) {
            error = path + ": " + required + " missing";
            return std::nullopt;
        }
    }
    return c;
}

// Paragraphs of words, hyphenated words and runs of spaces, in the oracle's fonts and settings.
std::vector<Case> random_cases(std::size_t count, std::uint32_t seed) {
    static const char* const words[] = {
        "a",      "an",     "the",     "of",       "layout", "paragraph", "line",   "break",  "width",
        "glyph",  "font",   "kerning", "Wavy",     "AVATAR", "office",    "fiji",   "typography",
        "quick",  "brown",  "fox",     "jumps",    "over",   "lazy",      "dog",    "Mississippi",
        "illicit", "WWW",   "ellipsis", "columns", "balance", "measure",  "x",      "incomprehensibilities",
    };
    static const char* const families[] = {"DejaVu Sans", "Liberation Sans", "Liberation Serif"};
    static const float sizes[] = {11, 12, 13, 14, 15, 16, 18, 20, 24, 32};
    static const float spacings[] = {0, 0, 0, 0.5f, 1, -0.5f, 2.25f};
    static const WhiteSpace modes[] = {WhiteSpace::Normal, WhiteSpace::Normal, WhiteSpace::PreWrap,
                                       WhiteSpace::PreLine, WhiteSpace::NoWrap, WhiteSpace::Pre};
    std::mt19937 random(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<Case> out;
    for (std::size_t i = 0; i < count; ++i) {
        Case c;
        c.where = "random #" + std::to_string(i);
        c.family = families[pick(std::size(families))];
        c.size = sizes[pick(std::size(sizes))];
        c.letter_spacing = spacings[pick(std::size(spacings))];
        c.white_space = modes[pick(std::size(modes))];
        if (pick(2) == 0) c.line_height_px = static_cast<float>(12 + pick(40)) * 0.5f + c.size * 0.5f;
        c.width = static_cast<float>(30 + pick(400)) + static_cast<float>(pick(4)) * 0.25f;
        std::size_t n = 3 + pick(40);
        for (std::size_t w = 0; w < n; ++w) {
            if (w > 0) c.text.append(pick(5) == 0 ? 1 + pick(3) : 1, ' ');
            c.text += words[pick(std::size(words))];
            if (pick(6) == 0) c.text += std::string("-") + words[pick(std::size(words))];
        }
        out.push_back(std::move(c));
    }
    return out;
}

// The line starts of our layout: the first character other than white space of each line that has one.
std::vector<std::size_t> our_starts(const std::string& text, const TextLayout& layout) {
    std::vector<std::size_t> starts;
    for (const TextLine& line : layout.lines) {
        for (std::size_t i = line.start; i < line.end; ++i) {
            if (text[i] != ' ' && text[i] != '\t') {
                starts.push_back(i);
                break;
            }
        }
    }
    return starts;
}

// Is some line, or some line with the next word added, within a layout unit of the width?
bool near_limit(const std::string& text, const TextLayout& layout, const TextStyle& style, float width) {
    for (std::size_t p = 0; p < layout.paragraphs.size(); ++p) {
        const TextRange range = layout.paragraphs[p];
        std::string_view para = std::string_view(text).substr(range.start, range.end - range.start);
        if (para.empty()) continue;
        ParagraphMeasure m{char_offsets(para), para, layout.shaped[p], style.letter_spacing};
        std::vector<std::size_t> candidates = break_opportunities(para);
        candidates.push_back(para.size());
        for (const TextLine& line : layout.lines) {
            if (line.paragraph != p) continue;
            std::size_t start = line.start - range.start;
            std::size_t end = line.end - range.start;
            if (std::fabs(m.width(start, end) - width) <= kLayoutUnit) return true;
            auto next = std::upper_bound(candidates.begin(), candidates.end(), end);
            if (next != candidates.end() && std::fabs(m.width(start, *next) - width) <= kLayoutUnit) return true;
        }
    }
    return false;
}

std::string join(const std::vector<std::size_t>& v) {
    std::string out;
    for (std::size_t x : v) out += (out.empty() ? "" : " ") + std::to_string(x);
    return out;
}


// ---- Rich fragments ----

struct RichCase {
    std::string where;
    std::string html;
    bool px_line_height = true;
};

std::optional<RichCase> read_rich_fixture(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot be read";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    RichCase c{path, text.str()};
    c.px_line_height = c.html.find("line-height: normal") == std::string::npos;
    return c;
}

std::vector<RichCase> random_rich_cases(std::size_t count, std::uint32_t seed) {
    static const char* const words[] = {"a", "the", "layout", "line", "break", "width", "glyph", "kerning",
                                        "Wavy", "AVATAR", "office", "quick", "brown", "fox", "jumps", "over",
                                        "lazy", "dog", "typography", "x", "measure", "columns"};
    static const char* const families[] = {"DejaVu Sans", "Liberation Sans", "Liberation Serif"};
    static const char* const span_styles[] = {
        "font-weight: 700", "font-size: 20px", "font-size: 12px", "letter-spacing: 1px",
        "word-spacing: 4px", "padding: 0 4px; background-color: #fe0",
        "border-left: 2px solid red; border-right: 3px solid red", "margin: 0 5px", "vertical-align: sub",
        "vertical-align: super", "vertical-align: 3px", "display: inline-block; padding: 2px",
        "font-style: italic", "color: #c00"};
    static const char* const aligns[] = {"left", "center", "right"};
    std::mt19937 random(seed);
    auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
    std::vector<RichCase> out;
    for (std::size_t i = 0; i < count; ++i) {
        const int size = 14 + 2 * static_cast<int>(pick(3));
        const int line_height = 22 + static_cast<int>(pick(12));
        const int width = 150 + static_cast<int>(pick(270));
        std::string style = "width: " + std::to_string(width) + "px; font-family: '" +
                            families[pick(std::size(families))] + "'; font-size: " + std::to_string(size) +
                            "px; line-height: " + std::to_string(line_height) + "px; text-align: " +
                            aligns[pick(std::size(aligns))];
        const bool indented = pick(4) == 0;
        if (indented) style += "; text-indent: 12px";
        std::string body;
        const std::size_t n = 6 + pick(30);
        for (std::size_t w = 0; w < n;) {
            if (w > 0) body += " ";
            const std::size_t take = std::min<std::size_t>(1 + pick(3), n - w);
            std::string run;
            for (std::size_t k = 0; k < take; ++k) run += std::string(k ? " " : "") + words[pick(std::size(words))];
            if (pick(3) == 0) {
                std::string span = span_styles[pick(std::size(span_styles))];
                // An inline-block inherits the indent for its own first line in Chromium (see above).
                if (indented && span.starts_with("display: inline-block")) span += "; text-indent: 0";
                body += "<span style=\"" + span + "\">" + run + "</span>";
            } else {
                body += run;
            }
            w += take;
        }
        out.push_back({"rich random #" + std::to_string(i), "<p style=\"" + style + "\">" + body + "</p>", true});
    }
    return out;
}

struct RichOurs {
    std::string source;
    std::vector<std::size_t> map;  // source bytes to prepared offsets
    TextBox box;
    TextLeaf leaf;
    std::vector<std::array<float, 2>> points;
};

// Builds our side of a rich case, or says why it cannot be built.
std::optional<RichOurs> rich_ours(const RichCase& c, testing::CheckedFontShaper& shaper, std::mt19937& random,
                                  std::string& error) {
    auto nodes = testing::read_html_fragment(c.html);
    if (!nodes) {
        error = c.where + ": " + nodes.error();
        return std::nullopt;
    }
    std::vector<testing::FragmentText> texts = testing::fragment_texts(*nodes, shaper);
    if (texts.empty() || !texts[0].node->style.width() || !texts[0].node->style.width()->is(Dim::Kind::Px)) {
        error = c.where + ": the first element must be a text with a width in px";
        return std::nullopt;
    }
    testing::FragmentText& t = texts[0];
    const float width = t.node->style.width()->number();
    RichOurs o;
    o.source = std::get<ParsedContent::Text>(t.node->content.payload).text;
    o.map = prepare_text_with_map(o.source, t.computed.text.white_space, t.computed.text.text_transform).map;
    Shared<TextLayout> layout = t.leaf.layout(width, shaper);
    o.box = TextBox{t.leaf.text, t.leaf.style, layout, t.leaf.inline_boxes, 0, 0, width};
    o.leaf = std::move(t.leaf);
    std::uniform_real_distribution<float> xs(0, width);
    std::uniform_real_distribution<float> ys(0, layout->height);
    // Chromium hit-tests whole pixels.
    for (int i = 0; i < 12; ++i) o.points.push_back({std::floor(xs(random)), std::floor(ys(random))});
    return o;
}

// The line that holds prepared offset k, if any.
std::optional<std::size_t> line_of(const TextLayout& layout, std::size_t k) {
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (layout.lines[i].start <= k && k < layout.lines[i].end) return i;
    }
    return std::nullopt;
}

// Is prepared offset k the first character of a segment with inline-start space?
bool after_start_space(const TextLeaf& leaf, std::size_t k) {
    for (const TextSegment& s : leaf.segment_list()) {
        if (s.start == k && s.spacing_before != 0) return true;
    }
    return false;
}

// The line that `TextBox::index_at` takes for a y in the text.
std::size_t line_at(const TextLayout& layout, float y) {
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (layout.lines[i].top + layout.lines[i].height > y) return i;
    }
    return layout.lines.size() - 1;
}

// Is prepared offset k a caret stop of line `line`'s paragraph (not inside a ligature's cluster)?
bool at_stop(const TextLayout& layout, std::size_t line, std::size_t k) {
    const std::size_t p = layout.lines[line].paragraph;
    const std::size_t o = layout.paragraphs[p].start;
    const auto& stops = layout.shaped[p]->positions;
    return std::binary_search(stops.begin(), stops.end(), CaretStop{k - o, 0},
                              [](const CaretStop& a, const CaretStop& b) { return a.offset < b.offset; });
}

// Is prepared offset k inside an inline-block span?
bool in_atomic(const TextLeaf& leaf, std::size_t k) {
    for (const TextRange& r : leaf.atomic_range_list()) {
        if (r.start <= k && k < r.end) return true;
    }
    return false;
}

// Is x within 0.05 px of the midpoint between the two candidates nearest to it on the line index_at picks?
bool near_midpoint(const TextBox& box, float x, float y) {
    const TextLayout& layout = *box.layout;
    const std::size_t index = line_at(layout, y);
    const TextLine& line = layout.lines[index];
    std::vector<float> d;
    for (std::size_t k = line.start; k <= line.end; ++k) d.push_back(std::fabs(box.line_x_of(index, k).x - x));
    std::sort(d.begin(), d.end());
    for (std::size_t i = 0; i + 1 < d.size(); ++i) {
        if (d[i + 1] != d[i]) return d[i + 1] - d[i] < 0.1f;
    }
    return false;
}

// Is prepared offset k the end of a segment with inline-end space?
bool before_end_space(const TextLeaf& leaf, std::size_t k) {
    for (const TextSegment& s : leaf.segment_list()) {
        if (s.end == k && s.spacing_after != 0) return true;
    }
    return false;
}

bool in_same_atomic(const TextLeaf& leaf, std::size_t a, std::size_t b) {
    for (const TextRange& r : leaf.atomic_range_list()) {
        if (r.start <= a && a < r.end) return r.start <= b && b < r.end;
    }
    return !in_atomic(leaf, b);
}

// Where css-text-3 (Shaping Across Element Boundaries; and Chromium, which also shapes each letter and word
// spacing apart) breaks shaping between two segments that this layout shapes in one run, and the two
// characters across the edge kern or ligate: the prepared offsets of such edges, ascending.
std::vector<std::size_t> kerned_breaks(const TextLeaf& leaf, const std::string& text, TextShaper& shaper) {
    std::vector<std::size_t> out;
    const auto segments = leaf.segment_list();
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const TextSegment& a = segments[i - 1];
        const TextSegment& b = segments[i];
        if (a.object || b.object || !a.style || !b.style || a.end != b.start) continue;
        const TextStyle& sa = *a.style;
        const TextStyle& sb = *b.style;
        const bool alike = sa.families().size() == sb.families().size() &&
                           std::equal(sa.families().begin(), sa.families().end(), sb.families().begin()) &&
                           sa.font_size == sb.font_size && sa.font_weight == sb.font_weight &&
                           sa.italic() == sb.italic() &&
                           std::ranges::equal(sa.text_extras().feature_list(), sb.text_extras().feature_list());
        if (!alike) continue;  // shaped apart here too
        const bool breaks = a.spacing_after != 0 || b.spacing_before != 0 || a.shift != b.shift ||
                            sa.letter_spacing != sb.letter_spacing ||
                            sa.text_extras().word_spacing != sb.text_extras().word_spacing ||
                            !in_same_atomic(leaf, a.start, b.start);
        if (!breaks) continue;
        std::size_t before = b.start - 1;
        while (before > a.start && (static_cast<unsigned char>(text[before]) & 0xC0) == 0x80) --before;
        std::size_t after = b.start + 1;
        while (after < b.end && (static_cast<unsigned char>(text[after]) & 0xC0) == 0x80) ++after;
        const std::string_view left = std::string_view(text).substr(before, b.start - before);
        const std::string_view right = std::string_view(text).substr(b.start, after - b.start);
        const float together = shaper.shape(std::string(left) + std::string(right), sa)->advance();
        const float apart = shaper.shape(left, sa)->advance() + shaper.shape(right, sa)->advance();
        if (std::fabs(together - apart) > 0.001f) out.push_back(b.start);
    }
    return out;
}

// The line box heights of `layout` with its inline boxes' shifts exact (this layout's) and truncated to
// the 1/64 px layout unit (Chromium's) (css-inline-3, px line heights). Answers the sum of their
// differences over the lines up to and including each line.
std::vector<double> shift_gaps(const TextLeaf& leaf, const TextLayout& layout, TextShaper& shaper) {
    auto split = [&](const TextStyle& st) { return line_metrics(st, shaper.metrics(st), kScale); };
    auto unit = [](double v) { return std::trunc(v * 64) / 64; };
    std::vector<double> gaps;
    double sum = 0;
    const LineMetrics root = split(*leaf.style);
    for (const TextLine& line : layout.lines) {
        double pa = root.baseline, pb = root.line_height - root.baseline;
        double wa = pa, wb = pb;
        const std::size_t reach = std::max(line.end, line.start + 1);
        for (const TextSegment& s : leaf.segment_list()) {
            if (!(s.start < reach && line.start < s.end) || s.object) continue;
            const LineMetrics sp = split(s.style ? *s.style : *leaf.style);
            const double above = sp.baseline, below = sp.line_height - sp.baseline;
            const double top = s.top, bottom = s.bottom, exact = s.shift, shift = unit(s.shift);
            pa = std::max({pa, above - exact, top - exact});
            pb = std::max({pb, below + exact, exact + bottom});
            wa = std::max({wa, above - shift, top - shift});
            wb = std::max({wb, below + shift, shift + bottom});
        }
        sum += (wa + wb) - (pa + pb);
        gaps.push_back(sum);
    }
    return gaps;
}

// What the rich comparison compared and what it left out, over all cases.
struct {
    std::size_t carets = 0, carets_after_kerned = 0, points = 0, points_after_kerned = 0, kerned_edges = 0;
    double largest_shift_gap = 0;
} rich_stats;

// Compares one rich case; prints what differs and answers whether anything did.
bool rich_differs(const RichCase& c, const RichOurs& o, const json& theirs, TextShaper& shaper) {
    const TextLayout& layout = *o.box.layout;
    const std::string& text = *o.box.text;
    auto prepared = [&](std::size_t b) { return b < o.map.size() ? o.map[b] : text.size(); };
    std::vector<std::string> problems;

    // Line starts: a character whose middle lies more than 10 px below that of its line's first character
    // starts a line (shifted and resized spans move less than that; every line height here is above 20).
    std::vector<std::size_t> their_starts;
    double line_mid = -1e9;
    for (const json& ch : theirs["chars"]) {
        std::size_t b = ch[0].get<std::size_t>();
        if (b >= o.source.size() || std::isspace(static_cast<unsigned char>(o.source[b]))) continue;
        double mid = (ch[2].get<double>() + ch[4].get<double>()) / 2;
        if (mid > line_mid + 10) {
            their_starts.push_back(prepared(b));
            line_mid = mid;
        }
    }
    std::vector<std::size_t> our = our_starts(text, layout);
    const bool breaks_agree = our == their_starts;
    if (!breaks_agree) problems.push_back("line starts: ours " + join(our) + ", Chromium " + join(their_starts));

    // Heights: ours plus the difference that Chromium's truncated shifts make to the same line boxes.
    const double height = theirs["height"].get<double>();
    const std::vector<double> gaps = breaks_agree ? shift_gaps(o.leaf, layout, shaper) : std::vector<double>();
    const double gap = gaps.empty() ? 0 : gaps.back();
    rich_stats.largest_shift_gap = std::max(rich_stats.largest_shift_gap, std::fabs(gap));
    if (c.px_line_height && std::fabs(height - (layout.height + gap)) > kLayoutUnit) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "height: ours %g (%g with truncated shifts), Chromium %g", layout.height,
                      layout.height + gap, height);
        problems.push_back(buf);
    }
    if (breaks_agree) {
        const TextAlign align = o.leaf.style->text_align;
        const bool left = align == TextAlign::Left || align == TextAlign::Start || align == TextAlign::Justify;
        const std::vector<std::size_t> kerned = kerned_breaks(o.leaf, text, shaper);
        // The first edge on line `li` that Chromium shapes apart while this layout kerns across it: caret
        // positions after it, and every one of the line when it is centred or right-aligned, are not compared.
        auto kerned_from = [&](std::size_t li) -> std::size_t {
            const TextLine& l = layout.lines[li];
            for (std::size_t k : kerned) {
                if (l.start < k && k < l.end) return left ? k : l.start;
            }
            return SIZE_MAX;
        };
        // Chromium rounds the advance of every inline item up to its layout unit: one per segment on the
        // line, and the alignment share of the line's own.
        auto tolerance = [&](std::size_t li) {
            const TextLine& l = layout.lines[li];
            std::size_t items = 1;
            for (const TextSegment& s : o.leaf.segment_list()) items += s.start < l.end && l.start < s.end;
            return 0.05f + static_cast<float>(items) * kLayoutUnit;
        };
        std::size_t shown = 0;
        rich_stats.kerned_edges += kerned.size();
        for (const json& ch : theirs["chars"]) {
            std::size_t b = ch[0].get<std::size_t>();
            if (b >= o.source.size() || std::isspace(static_cast<unsigned char>(o.source[b]))) continue;
            const std::size_t k = prepared(b);
            std::optional<std::size_t> line = line_of(layout, k);
            if (!line || after_start_space(o.leaf, k) || !at_stop(layout, *line, k)) continue;
            if (k >= kerned_from(*line)) {
                ++rich_stats.carets_after_kerned;
                continue;
            }
            ++rich_stats.carets;
            const float ours = o.box.line_x_of(*line, k).x;
            const double left_edge = ch[1].get<double>();
            if (std::fabs(ours - left_edge) > tolerance(*line) && shown++ < 3) {
                problems.push_back("caret x at " + std::to_string(k) + ": ours " + std::to_string(ours) +
                                   ", Chromium " + std::to_string(left_edge));
            }
        }
        const json& carets = theirs["carets"];
        for (std::size_t i = 0; i < o.points.size() && i < carets.size(); ++i) {
            const long long their = carets[i].get<long long>();
            if (their < 0) continue;
            auto [x, y] = o.points[i];
            // The line Chromium's point falls on, with its line boxes; the point is moved to
            // the middle of that line here when this layout's line boxes put it on another.
            std::size_t li = layout.lines.size() - 1;
            for (std::size_t n = 0; n < layout.lines.size(); ++n) {
                if (layout.lines[n].top + layout.lines[n].height + gaps[n] > y) {
                    li = n;
                    break;
                }
            }
            if (line_at(layout, y) != li) y = layout.lines[li].top + layout.lines[li].height / 2;
            const std::size_t hit = o.box.index_at(x, y);
            const std::size_t expected = prepared(static_cast<std::size_t>(their));
            ++rich_stats.points;
            if (hit == expected || near_midpoint(o.box, x, y)) continue;
            // A point right of a wrapped line, or over a span's inline-start or inline-end space.
            const TextLine& l = layout.lines[li];
            if (hit == l.end && expected + 1 == hit && text[expected] == ' ') continue;
            if (after_start_space(o.leaf, hit) || after_start_space(o.leaf, expected)) continue;
            if (before_end_space(o.leaf, hit) || before_end_space(o.leaf, expected)) continue;
            if (std::max(hit, expected) >= kerned_from(li)) {
                ++rich_stats.points_after_kerned;
                continue;
            }
            // A point over a ligature, which Chromium divides.
            if (!at_stop(layout, li, expected)) continue;
            problems.push_back("index_at(" + std::to_string(x) + ", " + std::to_string(y) + "): ours " +
                               std::to_string(hit) + " (caret x " + std::to_string(o.box.line_x_of(li, hit).x) +
                               "), Chromium " + std::to_string(expected) + " (caret x " +
                               std::to_string(o.box.line_x_of(li, expected).x) + ")");
        }
    }
    if (problems.empty()) return false;
    std::printf("%s: %s\n", c.where.c_str(), c.html.c_str());
    for (const std::string& p : problems) std::printf("  %s\n", p.c_str());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<Case> cases;
    std::vector<RichCase> rich_cases;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a == "--rich" && i + 3 < argc && std::string_view(argv[i + 2]) == "--seed") {
            auto n = number<std::size_t>(argv[i + 1]);
            auto seed = number<std::uint32_t>(argv[i + 3]);
            if (!n || *n > 100000 || !seed) {
                std::cerr << "usage: design-core-text-oracle [--random N --seed S] [--rich N --seed S] [FILE...]\n";
                return 2;
            }
            for (RichCase& c : random_rich_cases(*n, *seed)) rich_cases.push_back(std::move(c));
            i += 3;
            continue;
        }
        if (a.ends_with(".html")) {
            std::string error;
            std::optional<RichCase> c = read_rich_fixture(std::string(a), error);
            if (!c) {
                std::cerr << error << "\n";
                return 2;
            }
            rich_cases.push_back(std::move(*c));
            continue;
        }
        if (a == "--random" && i + 2 < argc && std::string_view(argv[i + 2]) == "--seed") {
            auto n = number<std::size_t>(argv[i + 1]);
            if (!n || *n > 100000 || i + 3 >= argc) {
                std::cerr << "usage: design-core-text-oracle [--random N --seed S] [FILE...]\n";
                return 2;
            }
            auto seed = number<std::uint32_t>(argv[i + 3]);
            if (!seed) {
                std::cerr << "design-core-text-oracle: the seed must be a number\n";
                return 2;
            }
            for (Case& c : random_cases(*n, *seed)) cases.push_back(std::move(c));
            i += 3;
            continue;
        }
        std::string error;
        std::optional<Case> c = read_fixture(std::string(a), error);
        if (!c) {
            std::cerr << error << "\n";
            return 2;
        }
        cases.push_back(std::move(*c));
    }
    if (cases.empty() && rich_cases.empty()) {
        std::cerr << "usage: design-core-text-oracle [--random N --seed S] [--rich N --seed S] [FILE...]\n";
        return 2;
    }

    testing::FontShaper shaper;
    struct Ours {
        std::string prepared;
        std::vector<std::size_t> map;
        TextLayout layout;
        TextStyle style;
    };
    std::vector<Ours> ours;
    json input = json::array();
    for (const Case& c : cases) {
        if (auto found = shaper.find(c.family, 400, false); !found) {
            std::cerr << c.where << ": " << found.error() << "\n";
            return 2;
        }
        TextStyle style = testing::font_style(c.family, c.size, 400, false);
        style.letter_spacing = c.letter_spacing;
        style.white_space = c.white_space;
        style.line_height = c.line_height_px ? TextLineHeight::px(*c.line_height_px) : TextLineHeight::normal();
        PreparedText prepared = prepare_text_with_map(c.text, c.white_space, TextTransform::None);
        TextLayout layout = layout_text(prepared.text, style, true, shaper, c.width, kScale);
        ours.push_back({std::move(prepared.text), std::move(prepared.map), std::move(layout), style});
        input.push_back({{"family", c.family},
                         {"size", c.size},
                         {"letterSpacing", c.letter_spacing},
                         {"whiteSpace", c.white_space.keyword()},
                         {"lineHeight", c.line_height_px ? std::to_string(*c.line_height_px) + "px" : "normal"},
                         {"width", c.width},
                         {"text", c.text}});
    }

    testing::FontShaper rich_fonts;
    testing::CheckedFontShaper rich_shaper(rich_fonts);
    std::mt19937 points(7);
    std::vector<RichOurs> rich_ours_list;
    json rich_input = json::array();
    for (const RichCase& c : rich_cases) {
        std::string error;
        std::optional<RichOurs> o = rich_ours(c, rich_shaper, points, error);
        if (!o) {
            std::cerr << error << "\n";
            return 2;
        }
        if (rich_shaper.error()) {
            std::cerr << c.where << ": " << *rich_shaper.error() << "\n";
            return 2;
        }
        json pts = json::array();
        for (const auto& [x, y] : o->points) pts.push_back({x, y});
        rich_input.push_back({{"html", c.html}, {"points", pts}});
        rich_ours_list.push_back(std::move(*o));
    }

    std::string output =
        oracle::run_node(OLVIK_TEXT_ORACLE_SCRIPT, json{{"paragraphs", input}, {"rich", rich_input}}.dump());
    json all = json::parse(output, nullptr, false);
    const json results = all.is_object() && all.contains("paragraphs") ? all["paragraphs"] : json();
    const json rich_results = all.is_object() && all.contains("rich") ? all["rich"] : json();
    if (!results.is_array() || results.size() != cases.size() || !rich_results.is_array() ||
        rich_results.size() != rich_cases.size()) {
        std::cerr << "Chromium gave no lines (node, playwright-core and /usr/bin/chromium are needed)\n";
        return 2;
    }

    std::size_t differ = 0;
    std::vector<std::string> near;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const Ours& o = ours[i];
        std::vector<std::size_t> theirs;
        for (const json& s : results[i]["starts"]) {
            std::size_t raw = s.get<std::size_t>();
            theirs.push_back(raw < o.map.size() ? o.map[raw] : o.prepared.size());
        }
        std::vector<std::size_t> mine = our_starts(o.prepared, o.layout);
        const double their_height = results[i]["height"].get<double>();
        bool heights_differ = static_cast<double>(o.layout.height) != their_height;
        bool breaks_differ = mine != theirs;
        if (breaks_differ && near_limit(o.prepared, o.layout, o.style, c.width)) {
            near.push_back(c.where);  // the heights follow the breaks
            continue;
        }
        if (!breaks_differ && !heights_differ) continue;
        ++differ;
        std::printf("%s: %s %gpx, width %g, letter-spacing %g, white-space %s, line-height %s: \"%s\"\n",
                    c.where.c_str(), c.family.c_str(), c.size, c.width, c.letter_spacing,
                    std::string(c.white_space.keyword()).c_str(),
                    c.line_height_px ? (std::to_string(*c.line_height_px) + "px").c_str() : "normal", c.text.c_str());
        if (breaks_differ) std::printf("  line starts: ours %s, Chromium %s\n", join(mine).c_str(), join(theirs).c_str());
        if (heights_differ) std::printf("  height: ours %g, Chromium %g\n", o.layout.height, their_height);
    }

    for (const std::string& where : near) std::printf("near the limit (within 1/64 px), not counted: %s\n", where.c_str());
    for (std::size_t i = 0; i < rich_cases.size(); ++i) {
        if (rich_differs(rich_cases[i], rich_ours_list[i], rich_results[i], rich_shaper)) ++differ;
    }
    if (!rich_cases.empty()) {
        std::printf("rich: caret x compared at %zu characters, %zu left out after %zu kerned edges that Chromium "
                    "shapes apart; index_at at %zu points, %zu of them left out so; largest difference "
                    "that truncated shifts make to a text's height %g px\n",
                    rich_stats.carets, rich_stats.carets_after_kerned, rich_stats.kerned_edges, rich_stats.points,
                    rich_stats.points_after_kerned, rich_stats.largest_shift_gap);
    }
    std::printf("%zu paragraphs, %zu differ from Chromium\n", cases.size() + rich_cases.size(), differ);
    return differ > 0 ? 1 : 0;
}
