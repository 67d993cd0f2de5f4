#include "design-core/text/leaf.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <set>

#include "design-core/css/length.h"
#include "design-core/css/value.h"
#include "design-core/text/prepare.h"
#include "design-core/text/rich.h"

namespace design_core {

namespace {

constexpr std::string_view kObject = "\xEF\xBF\xBC";  // U+FFFC, the placeholder of an inline object

float max_of(float a, float b) {
    if (std::isnan(a)) return b;
    if (std::isnan(b)) return a;
    return std::max(a, b);
}

// A span's own box length: px as declared, em against the run's font size, rem against the root's,
// anything else 0.
float own_length(const Dim* d, float em, float rem) {
    if (!d) return 0;
    switch (d->kind()) {
        case Dim::Kind::Px:
            return d->number();
        case Dim::Kind::Em:
            return d->number() * em;
        case Dim::Kind::Rem:
            return d->number() * rem;
        default:
            return 0;
    }
}

std::optional<std::string_view> declaration(const Style& style, std::string_view name) {
    for (const auto& [n, v] : style.extras) {
        if (n == name) return trim_ws(v);
    }
    return std::nullopt;
}

bool contains(const Span& outer, const Span& inner) { return outer.start <= inner.start && outer.end >= inner.end; }

// For every span: the last earlier span whose range contains it (its parent for inheritance) and the
// last span of all whose range strictly contains it (the basis of its font-relative shifts).
struct Containers {
    std::vector<std::optional<std::size_t>> parent;
    std::vector<std::optional<std::size_t>> strict;
};

Containers containers_of(std::span<const Span> spans) {
    const std::size_t n = spans.size();
    Containers out{std::vector<std::optional<std::size_t>>(n), std::vector<std::optional<std::size_t>>(n)};
    bool ordered = true;  // starts ascending, ends descending among equal starts: outer spans first
    for (std::size_t i = 1; i < n && ordered; ++i) {
        const Span& a = spans[i - 1];
        const Span& b = spans[i];
        ordered = a.start < b.start || (a.start == b.start && a.end >= b.end);
    }
    if (!ordered) {
        // NOTE: spans written out of document order are rare; they are searched one by one.
        for (std::size_t i = 0; i < n; ++i) {
            for (std::size_t j = i; j-- > 0;) {
                if (contains(spans[j], spans[i])) {
                    out.parent[i] = j;
                    break;
                }
            }
            for (std::size_t j = n; j-- > 0;) {
                bool same = spans[j].start == spans[i].start && spans[j].end == spans[i].end;
                if (!same && contains(spans[j], spans[i])) {
                    out.strict[i] = j;
                    break;
                }
            }
        }
        return out;
    }
    // In document order no later span strictly contains an earlier one, and an earlier span that ends
    // before a later one (or has its range) is outdone by it for every span after both: a stack of the
    // open spans, ends descending upwards, answers both questions by a binary search.
    std::vector<std::size_t> open;
    for (std::size_t i = 0; i < n; ++i) {
        const Span& s = spans[i];
        std::size_t reach = static_cast<std::size_t>(
            std::partition_point(open.begin(), open.end(), [&](std::size_t j) { return spans[j].end >= s.end; }) -
            open.begin());
        if (reach > 0) {
            std::size_t top = open[reach - 1];
            out.parent[i] = top;
            bool same = spans[top].start == s.start && spans[top].end == s.end;
            if (!same) {
                out.strict[i] = top;
            } else if (reach > 1) {
                out.strict[i] = open[reach - 2];
            }
        }
        while (!open.empty() && (spans[open.back()].end < s.end ||
                                 (spans[open.back()].end == s.end && spans[open.back()].start == s.start))) {
            open.pop_back();
        }
        open.push_back(i);
    }
    return out;
}

// A span's contribution to the segments it covers, in prepared offsets.
struct RunRecord {
    std::size_t start;
    std::size_t end;
    float left;
    float right;
    float shift;
    float top;
    float bottom;
};

// css-text-3 §2.1: a span's own text-transform, applied only when it keeps the byte length so that the
// offsets of every span stay valid.
std::string transform_spans(std::string_view source, std::span<const Span> spans) {
    std::string text(source);
    for (const Span& span : spans) {
        const TextTransform* t = span.style.text_transform();
        if (!t || *t == TextTransform::None) continue;
        if (span.end > text.size() || span.end < span.start || !is_char_boundary(text, span.start) ||
            !is_char_boundary(text, span.end)) {
            continue;
        }
        std::string piece = prepare_text(std::string_view(text).substr(span.start, span.end - span.start),
                                         WhiteSpace::Pre, *t);
        if (piece.size() == span.end - span.start) text.replace(span.start, piece.size(), piece);
    }
    return text;
}

bool is_object_at(std::string_view text, std::size_t offset) { return text.substr(offset, 3) == kObject; }

// The segments between consecutive boundaries, each with the style of the last run covering it and the
// edges, shifts and extents of the runs that start, end at or cover it.
std::vector<TextSegment> cut_segments(std::string_view text, const std::vector<RunRecord>& records,
                                      const std::vector<Shared<TextStyle>>& run_styles,
                                      const Shared<TextStyle>& own) {
    std::vector<std::size_t> bounds{0, text.size()};
    for (const RunRecord& r : records) {
        bounds.push_back(r.start);
        bounds.push_back(r.end);
    }
    for (std::size_t p = text.find(kObject); p != std::string_view::npos; p = text.find(kObject, p + 3)) {
        bounds.push_back(p);
        bounds.push_back(p + 3);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());

    // The non-empty records by where they start and where they end, each in span order.
    std::vector<std::size_t> by_start;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (records[i].start < records[i].end) by_start.push_back(i);
    }
    std::vector<std::size_t> by_end = by_start;
    std::stable_sort(by_start.begin(), by_start.end(),
                     [&](std::size_t a, std::size_t b) { return records[a].start < records[b].start; });
    std::stable_sort(by_end.begin(), by_end.end(),
                     [&](std::size_t a, std::size_t b) { return records[a].end < records[b].end; });

    std::vector<TextSegment> segments;
    std::set<std::size_t> covering;  // the records that contain the current segment, in span order
    std::size_t next_start = 0;
    std::size_t next_end = 0;
    for (std::size_t b = 0; b + 1 < bounds.size(); ++b) {
        const std::size_t lv = bounds[b];
        const std::size_t lw = bounds[b + 1];
        while (next_end < by_end.size() && records[by_end[next_end]].end <= lv) covering.erase(by_end[next_end++]);
        TextSegment s;
        s.start = lv;
        s.end = lw;
        while (next_start < by_start.size() && records[by_start[next_start]].start == lv) {
            s.spacing_before += records[by_start[next_start]].left;
            covering.insert(by_start[next_start++]);
        }
        for (std::size_t e = next_end; e < by_end.size() && records[by_end[e]].end == lw; ++e) {
            s.spacing_after += records[by_end[e]].right;
        }
        bool first = true;
        for (std::size_t i : covering) {
            s.shift = first ? records[i].shift : s.shift + records[i].shift;  // a lone -0 stays -0
            first = false;
            s.top = max_of(s.top, records[i].top);
            s.bottom = max_of(s.bottom, records[i].bottom);
        }
        s.style = covering.empty() ? own : run_styles[*covering.rbegin()];
        if (lw == lv + 3 && is_object_at(text, lv)) {
            s.spacing_before = s.spacing_after = s.shift = s.top = s.bottom = 0;
            s.object = true;
        }
        segments.push_back(std::move(s));
    }
    return segments;
}

}  // namespace

bool same_key(WidthKey a, WidthKey b) {
    if (!a || !b) return !a && !b;
    return std::bit_cast<std::uint32_t>(*a) == std::bit_cast<std::uint32_t>(*b);
}

std::span<const TextSegment> TextLeaf::segment_list() const {
    if (!segments) return {};
    return *segments;
}

std::span<const TextRange> TextLeaf::atomic_range_list() const {
    if (!atomic_ranges) return {};
    return *atomic_ranges;
}

void TextLeaf::measured_objects(WidthKey key, std::vector<ObjectMetrics> metrics) {
    auto found = std::find_if(measured.begin(), measured.end(), [&](const auto& e) { return same_key(e.first, key); });
    if (found != measured.end()) {
        if (found->second == metrics) return;
        found->second = std::move(metrics);
    } else {
        // The first entry stays: it holds the sizes for the width the text was last placed in (the layout
        // moves them first), which a kept final layout places the text in again without measuring it.
        if (measured.size() >= MEASURED_ENTRIES) measured.erase(measured.begin() + 1);
        measured.emplace_back(key, std::move(metrics));
    }
    std::erase_if(line_layouts, [&](const auto& e) { return same_key(e.first, key); });
}

void TextLeaf::apply_object_metrics(WidthKey key) {
    if (objects.empty() || !segments || segments->empty()) return;
    auto found = std::find_if(measured.begin(), measured.end(), [&](const auto& e) { return same_key(e.first, key); });
    std::vector<TextSegment>& list = segments.make_mut();
    // Objects never measured for this width take no room, as in a leaf that was never measured: sizes
    // measured for another width, or before the text was hidden, would make the layout depend on what was
    // asked before.
    if (found == measured.end()) {
        for (const InlineObject& object : objects) {
            if (object.segment >= list.size()) continue;
            TextSegment& s = list[object.segment];
            s.spacing_before = s.spacing_after = s.shift = s.top = s.bottom = 0;
        }
        return;
    }
    const std::vector<ObjectMetrics>& metrics = found->second;
    const std::size_t pairs = std::min(objects.size(), metrics.size());
    for (std::size_t i = 0; i < pairs; ++i) {
        const InlineObject& object = objects[i];
        if (object.segment >= list.size()) continue;
        const ObjectMetrics& m = metrics[i];
        TextSegment& s = list[object.segment];
        s.spacing_before = m.lead;
        s.spacing_after = m.trail;
        s.top = m.above;
        s.bottom = m.below;
        // css-inline-3 §4.2: positive shifts move the object down.
        const float v = object.value;
        s.line_edge = LineEdge::None;
        switch (object.align) {
            case ObjectAlign::Baseline:
                s.shift = 0;
                break;
            case ObjectAlign::Shift:
                s.shift = v;
                break;
            case ObjectAlign::Middle:
                s.shift = (m.above - m.below) / 2 - v / 2;
                break;
            case ObjectAlign::Top:
                s.shift = m.above - v;
                break;
            case ObjectAlign::Bottom:
                s.shift = v - m.below;
                break;
            case ObjectAlign::LineTop:
            case ObjectAlign::LineBottom:
                // The layout places it once the line box is known.
                s.shift = 0;
                s.line_edge = object.align == ObjectAlign::LineTop ? LineEdge::Top : LineEdge::Bottom;
                break;
        }
    }
}

TextLayout TextLeaf::lay_out(WidthKey key, TextShaper& shaper) const {
    const std::string_view source = text ? std::string_view(*text) : std::string_view();
    const TextStyle& own = style ? *style : TextStyle{};
    auto run = [&](bool wrap, float max_width) {
        if (segment_list().empty() && exclusions.empty()) {
            return layout_text(source, own, wrap, shaper, max_width, scale);
        }
        std::span<const TextSegment> list = segment_list();
        std::vector<TextSegment> whole;
        if (list.empty()) {
            whole.push_back(TextSegment{style ? style : Shared<TextStyle>::make(own), 0, source.size()});
            list = whole;
        }
        return layout_rich_around(source, own, list, atomic_range_list(), wrap, exclusions, shaper, max_width,
                                  scale);
    };
    // css-multicol-1 §3: lines are broken at the column width and balanced into the columns.
    const std::optional<TextColumns>& columns = own.text_extras().columns;
    if (key && columns && *key > 0) {
        const float n = static_cast<float>(columns->count);
        const float c = std::max((*key - (n - 1) * columns->gap) / n, 1.0f);
        TextLayout layout = run(true, c);
        into_columns(layout, columns->count, c, columns->gap);
        return layout;
    }
    return run(key.has_value(), key.value_or(std::numeric_limits<float>::infinity()));
}

Shared<TextLayout> TextLeaf::layout(WidthKey key, TextShaper& shaper) {
    // The measured objects become their segments' spacing, extents and shifts.
    apply_object_metrics(key);
    // A layout for this key is kept.
    for (const auto& [k, kept] : line_layouts) {
        if (same_key(k, key)) {
            last_layout = kept;
            return kept;
        }
    }
    // Lay out.
    TextLayout layout = lay_out(key, shaper);
    // Css-overflow-4 §5.2 line-clamp: the first k lines, the last of them ending in an ellipsis.
    const TextStyle& own = style ? *style : TextStyle{};
    const std::optional<std::uint32_t>& clamp = own.text_extras().line_clamp;
    if (clamp && *clamp > 0 && *clamp < layout.lines.size()) {
        const std::size_t k = *clamp;
        layout.lines.resize(k);
        const float a = key.value_or(std::numeric_limits<float>::infinity());
        const float sum = layout.lines[k - 1].width + 10000;
        const float available = std::isnan(sum) ? a : std::min(a, sum);
        add_ellipsis(layout, text ? std::string_view(*text) : std::string_view(), k - 1, own, shaper, available);
        float height = 0;
        for (const TextLine& line : layout.lines) height = max_of(height, line.top + line.height);
        layout.height = height;
    }
    // Keep it.
    Shared<TextLayout> shared = Shared<TextLayout>::make(std::move(layout));
    if (line_layouts.size() >= LAYOUT_ENTRIES) line_layouts.erase(line_layouts.begin());
    line_layouts.emplace_back(key, shared);
    last_layout = shared;
    return shared;
}

TextLeaf build_text_leaf(std::string_view source, std::span<const Span> spans, const Computed& computed,
                         const StyleEnv& env, TextShaper& shaper) {
    TextLeaf leaf;
    leaf.style = Shared<TextStyle>::make(computed.text);
    leaf.scale = env.pixel_scale;
    leaf.segments = Shared<std::vector<TextSegment>>::make();
    leaf.inline_boxes = Shared<std::vector<InlineBox>>::make();
    leaf.atomic_ranges = Shared<std::vector<TextRange>>::make();
    const TextStyle& own = computed.text;
    const TextExtras& extras = own.text_extras();

    // The rich path: spans, inline objects, word spacing or an indent (a NaN counts as set).
    const bool rich = !spans.empty() || source.find(kObject) != std::string_view::npos ||
                      extras.word_spacing != 0 || extras.text_indent != 0;
    if (!rich) {
        // The simple path.
        leaf.text = Shared<std::string>::make(prepare_text(source, own.white_space, own.text_transform));
        return leaf;
    }

    // Text preparation with the spans' own transforms and the offset map.
    PreparedText prepared = prepare_text_with_map(transform_spans(source, spans), own.white_space, own.text_transform);
    auto map = [&](std::size_t offset) {
        offset = std::min(offset, source.size());
        return offset < prepared.map.size() ? prepared.map[offset] : prepared.text.size();
    };

    // Span styles, computed as elements under the last earlier span that contains them.
    const Containers containers = containers_of(spans);
    std::vector<Computed> runs;
    std::vector<Shared<TextStyle>> run_styles;
    runs.reserve(spans.size());
    run_styles.reserve(spans.size());
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const TextStyle& inherited = containers.parent[i] ? runs[*containers.parent[i]].text : own;
        ParentContext parent{inherited, Align::Normal, Display::Block, FlexDirection::Row};
        runs.push_back(compute(StyledNode{spans[i].tag, NodeKind::Frame, spans[i].style}, parent, env));
        run_styles.push_back(Shared<TextStyle>::make(runs.back().text));
    }

    const float s = env.pixel_scale;
    const float rem = env.root_font_size;
    std::vector<RunRecord> records;
    records.reserve(spans.size());
    std::vector<InlineBox>& boxes = leaf.inline_boxes.make_mut();
    std::vector<TextRange>& atomic = leaf.atomic_ranges.make_mut();
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Span& span = spans[i];
        const Style& declared = span.style;
        const Computed& run = runs[i];
        // The font sizes lengths resolve against.
        const float em = run.text.font_size;
        const TextStyle& container = containers.strict[i] ? runs[*containers.strict[i]].text : own;
        const float parent_size = container.font_size;
        // css-inline-3 §2.2: margin, border and padding at the inline box's start and end edges.
        const float pt = own_length(declared.padding_top(), em, rem);
        const float pr = own_length(declared.padding_right(), em, rem);
        const float pb = own_length(declared.padding_bottom(), em, rem);
        const float pl = own_length(declared.padding_left(), em, rem);
        const float ml = own_length(declared.margin_left(), em, rem);
        const float mr = own_length(declared.margin_right(), em, rem);
        const std::array<float, 4>& border = run.paint.border_widths;
        RunRecord record{};
        record.left = ml + border[3] + pl;
        record.right = mr + border[1] + pr;
        // The run's line height and baseline split.
        const FontMetrics metrics = shaper.metrics(run.text);
        const LineMetrics lm = line_metrics(run.text, metrics, s);
        // An inline-block needs its margin box around its line box.
        const bool inline_block = declared.display() && *declared.display() == Display::InlineBlock;
        if (inline_block) {
            const float mt = own_length(declared.margin_top(), em, rem);
            const float mb = own_length(declared.margin_bottom(), em, rem);
            record.top = mt + pt + lm.baseline + border[0];
            record.bottom = mb + (lm.line_height - lm.baseline) + pb + border[2];
        }
        // css-inline-3 §4.2: vertical-align shifts, positive down.
        if (std::optional<std::string_view> align = declaration(declared, "vertical-align")) {
            if (*align == "sub") {
                record.shift = parent_size / 5 + 1;
            } else if (*align == "super") {
                record.shift = -(parent_size / 3 + 1);
            } else if (*align == "middle" && inline_block) {
                const float x = shaper.metrics(container).x_height;
                record.shift = -0.5f * x - 0.5f * (record.bottom - record.top);
            } else if (auto length = Dim::parse_css(*align)) {
                const Dim d = length.value();
                if (d.is(Dim::Kind::Px)) {
                    record.shift = -d.number();
                } else if (d.is(Dim::Kind::Em)) {
                    record.shift = -(d.number() * em);
                } else if (d.is(Dim::Kind::Rem)) {
                    record.shift = -(d.number() * rem);
                } else {
                    record.shift = -0.0f;
                }
            }
        }
        // css-backgrounds-4 §2.1: a background clipped to the glyphs.
        std::optional<std::string_view> clip = declaration(declared, "background-clip");
        if (!clip) clip = declaration(declared, "-webkit-background-clip");
        // The prepared range.
        record.start = map(span.start);
        record.end = map(span.end);
        if (inline_block) atomic.push_back({record.start, record.end});
        // Decorated spans get an inline box.
        const BoxPaint& paint = run.paint;
        const bool decorated = (paint.background_color && paint.background_color->a > 0) ||
                               !paint.background_images.empty() ||
                               border[0] + border[1] + border[2] + border[3] > 0;
        if (decorated) {
            InlineBox box;
            box.start = record.start;
            box.end = record.end;
            box.paint = paint;
            box.padding = {pt, pr, pb, pl};
            box.margin_left = ml;
            box.margin_right = mr;
            box.radius = own_length(declared.border_top_left_radius() ? &declared.border_top_left_radius()->x : nullptr, em, 0);  // rem radii count 0
            const FontHeight height = font_height(metrics.ascent, metrics.descent, s);
            box.above = inline_block ? lm.baseline : height.ascent;
            box.below = inline_block ? lm.line_height - lm.baseline : height.descent;
            box.shift = record.shift;
            box.clip_text = clip && *clip == "text";
            boxes.push_back(std::move(box));
        }
        // The run's record, for cutting segments.
        records.push_back(record);
    }

    // Segments.
    leaf.segments.make_mut() = cut_segments(prepared.text, records, run_styles, leaf.style);
    leaf.text = Shared<std::string>::make(std::move(prepared.text));
    return leaf;
}

TextLeaf build_text_leaf(const Node& node, const Computed& computed, const StyleEnv& env, TextShaper& shaper) {
    const std::string* text = node.content.text_value();
    return build_text_leaf(text ? std::string_view(*text) : std::string_view(), node.spans, computed, env, shaper);
}

}  // namespace design_core
