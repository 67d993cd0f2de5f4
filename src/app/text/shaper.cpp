/*
 * Shapes and measures text through a cache shared between calls. Shaping builds a key from
 * everything the result depends on and returns the stored paragraph on a hit. On a miss it
 * resolves the primary font, splits the text into font runs, lays out the line, flattens its
 * glyphs and stores the paragraph with a byte estimate. Measuring follows the same
 * lookup-then-store path with a smaller key that has neither text nor features. Paragraphs are
 * evicted by last use under a byte limit, which the metrics do not count towards.
 */
#include "app/text/shaper.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/text/style_keys.h"
#include "design-core/css/value.h"

namespace olvik {

namespace {

using design_core::FontFamily;
using design_core::FontFeature;
using design_core::FontFeatures;
using design_core::ShapedParagraph;
using design_core::Shared;

// The shortest decimal that reads back as the same float (Qt sets the C locale's number format, so
// printf is not used).
std::string number(float value) {
    // `to_chars` writes no terminator, so the length comes from `end`; 32 bytes hold any shortest
    // float, and an error would give an empty string.
    char buffer[32];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

// Only the variable's presence counts: setting it to "0" also turns the output on.
bool debug_metrics() {
    return std::getenv("OLVIK_DEBUG_METRICS") != nullptr;
}

// The bytes go out as they are, so a `%` in a family name is not read as a format.
void write_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
}

// ["Inter", "sans-serif"]
std::string list_form(std::span<const std::string> names) {
    std::string out = "[";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i) out += ", ";
        out += "\"" + names[i] + "\"";
    }
    return out + "]";
}

// Both ends of a range are included. An empty list holds no character, unlike a face whose ranges
// are absent, which `face_choices` takes as holding every one.
bool in_ranges(char32_t c, std::span<const UnicodeRange> ranges) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const UnicodeRange& r) { return c >= r.first && c <= r.second; });
}

}  // namespace

bool operator==(const ShapeKey& a, const ShapeKey& b) {
    // Cheap fields are compared first, and text shared by both keys skips the content comparison.
    // Comparing size bits lets a NaN size find its own entry again, while 0.0 and -0.0 are
    // different keys. Whatever is equal here must also hash equally in `ShapeKeyHash`.
    return a.weight == b.weight && a.italic == b.italic && a.spaced == b.spaced &&
           std::bit_cast<std::uint32_t>(a.size) == std::bit_cast<std::uint32_t>(b.size) &&
           (a.text.same(b.text) || *a.text == *b.text) && text::same_names(a.families, b.families) &&
           text::same_features(a.features, b.features);
}

std::size_t ShapeKeyHash::operator()(const ShapeKey& key) const {
    std::size_t h = std::hash<std::string_view>{}(*key.text);
    // The parts occupy separate bits: size in 0 to 31, weight in 33 to 48, the flags at 50 and 51.
    // The shift by 33 relies on a 64-bit `std::size_t`.
    h = text::hash_mix(h, std::bit_cast<std::uint32_t>(key.size) ^ (std::size_t{key.weight} << 33) ^
                              (key.italic ? 1ull << 50 : 0) ^ (key.spaced ? 1ull << 51 : 0));
    return text::hash_features(text::hash_names(h, key.families), key.features);
}

bool operator==(const MetricsKey& a, const MetricsKey& b) {
    return a.weight == b.weight && a.italic == b.italic && a.size_bits == b.size_bits &&
           text::same_names(a.families, b.families);
}

std::size_t MetricsKeyHash::operator()(const MetricsKey& key) const {
    // Doubling the weight leaves the lowest bit for italic: 400 upright gives 800, 400 italic 801.
    return text::hash_names(text::hash_mix(key.size_bits, std::size_t{key.weight} * 2 + key.italic),
                            key.families);
}

const Shared<ShapedParagraph>* ShapeCache::find(const ShapeKey& key) {
    auto found = shapes_.find(key);
    if (found == shapes_.end()) return nullptr;
    // Each hit takes a new tick, which is what makes eviction follow last use rather than
    // insertion. The returned pointer leads into the map and holds only until its entry is erased,
    // so callers copy the shared paragraph at once.
    found->second.stamp = ++tick_;
    return &found->second.paragraph;
}

std::uint64_t ShapeCache::estimate(std::size_t text_bytes, const ShapedParagraph& paragraph) {
    // Capacities are counted rather than sizes, since reserved memory is held too. A 10-byte text
    // with room for 11 positions, 10 glyphs and no fallbacks gives 10 + 176 + 320 + 64 = 570.
    return text_bytes + 16 * paragraph.positions.capacity() + 32 * paragraph.glyphs.capacity() +
           24 * paragraph.fallbacks.capacity() + 64;
}

void ShapeCache::insert(ShapeKey key, Shared<ShapedParagraph> paragraph, std::uint64_t estimate) {
    if (estimate > kLimit) return;
    // An entry being replaced leaves first, so its bytes are not counted twice and cannot push out
    // others.
    if (auto found = shapes_.find(key); found != shapes_.end()) {
        bytes_ -= found->second.bytes;
        shapes_.erase(found);
    }
    if (bytes_ + estimate > kLimit) {
        // Trimming below the limit leaves room, so the sort does not run on each insertion. With
        // 31 MiB held and 2 MiB arriving, the target is 26 MiB, and the total ends at 28 MiB or
        // less. An estimate above 28 MiB would wrap the unsigned subtraction, so the target is
        // then 0 and everything goes.
        const std::uint64_t target = estimate > kTrimTarget ? 0 : kTrimTarget - estimate;
        std::vector<std::pair<std::uint64_t, const ShapeKey*>> by_age;
        by_age.reserve(shapes_.size());
        // Pointers to the stored keys avoid copying them. Erasing one map entry leaves the others
        // in place, and each pointer is used for one lookup before its own entry goes.
        for (const auto& [stored, entry] : shapes_) by_age.emplace_back(entry.stamp, &stored);
        std::sort(by_age.begin(), by_age.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [stamp, stored] : by_age) {
            if (bytes_ <= target) break;
            auto found = shapes_.find(*stored);
            bytes_ -= found->second.bytes;
            shapes_.erase(found);
        }
    }
    bytes_ += estimate;
    // The new tick makes this entry the most recently used.
    shapes_.insert_or_assign(std::move(key), ShapeEntry{std::move(paragraph), estimate, ++tick_});
}

// Metrics have no eviction order, so a lookup leaves no stamp and can be const.
const design_core::FontMetrics* ShapeCache::find_metrics(const MetricsKey& key) const {
    auto found = metrics_.find(key);
    return found == metrics_.end() ? nullptr : &found->second;
}

void ShapeCache::insert_metrics(MetricsKey key, design_core::FontMetrics metrics) {
    metrics_.insert_or_assign(std::move(key), metrics);
}

// All three are kept as references and must outlive the shaper.
ToolkitShaper::ToolkitShaper(text::TextSystem& text_system, ShapeCache& cache, FontResolver& resolver)
    : text_(text_system), cache_(cache), resolver_(resolver) {}

Shared<FontFeatures> ToolkitShaper::shaping_features(const design_core::TextStyle& style) {
    // May be null when the style sets no features, hence the check before appending.
    const Shared<FontFeatures>& own = style.text_extras().features;
    if (style.letter_spacing == 0) return own;  // a NaN counts as spacing
    // A style with `liga` 1 gives liga 0, clig 0, dlig 0, hlig 0, liga 1: its own entry comes
    // last.
    FontFeatures features = {{"liga", 0}, {"clig", 0}, {"dlig", 0}, {"hlig", 0}};
    if (own) features.insert(features.end(), own->begin(), own->end());
    return Shared<FontFeatures>::make(std::move(features));
}

std::vector<std::pair<std::size_t, int>> ToolkitShaper::face_choices(std::string_view text,
                                                                     std::span<const WebFont> faces) {
    auto face_of = [&](char32_t c) {
        // Counting down with `i-- > 0` stops cleanly at zero for an unsigned index and skips the
        // loop when there are no faces.
        for (std::size_t i = faces.size(); i-- > 0;) {
            if (!faces[i].ranges || in_ranges(c, *faces[i].ranges)) return static_cast<int>(i);
        }
        return -1;
    };
    std::vector<std::pair<std::size_t, int>> out;
    std::vector<std::size_t> pending;  // control characters before the first other character
    for (std::size_t pos = 0; pos < text.size();) {
        // Decoding moves `pos` past the character, so its start is saved first.
        std::size_t at = pos;
        char32_t c = design_core::decode_utf8(text, pos);
        if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
            // Repeating the previous choice keeps a newline or tab from splitting a run.
            if (out.empty()) pending.push_back(at);
            else out.emplace_back(at, out.back().second);
            continue;
        }
        int chosen = face_of(c);
        // The first other character settles the leading controls, which are written before it to
        // keep offsets ascending. A newline, a tab and "A" on face 1 give (0,1), (1,1), (2,1).
        if (out.empty()) {
            for (std::size_t p : pending) out.emplace_back(p, chosen);
        }
        out.emplace_back(at, chosen);
    }
    // Nothing but control characters: the face a space would take.
    if (out.empty()) {
        for (std::size_t p : pending) out.emplace_back(p, face_of(U' '));
    }
    return out;
}

// One run of the primary font, or, when the primary family is a web font split over rules or limited
// to unicode ranges, runs of its faces and of a font made from the families after it.
std::vector<text::TextRun> ToolkitShaper::runs_for(std::string_view text, const design_core::TextStyle& style,
                                                   const text::FontDescription& primary,
                                                   const Shared<FontFeatures>& features) {
    // Run lengths are in bytes and add up to the text's size. This single run is the answer for
    // each early return below.
    std::vector<text::TextRun> runs{{text.size(), primary}};
    // The resolved description's family is the list's family name; find the CSS family it came from.
    const SharedString& primary_name = primary.family;
    std::span<const std::string> families = style.families();
    std::size_t at = families.size();
    for (std::size_t i = 0; i < families.size(); ++i) {
        auto installed = resolver_.installed_family(families[i]);
        if (installed && **installed == *primary_name) {
            at = i;
            break;
        }
    }
    if (at == families.size()) return runs;
    std::span<const WebFont> faces = resolver_.web_faces(families[at]);
    // A single face without ranges holds every character, so there is nothing to split.
    if (faces.empty() || (faces.size() == 1 && !faces[0].ranges)) return runs;
    std::vector<std::pair<std::size_t, int>> choices = face_choices(text, faces);
    auto primary_face = [&](int choice) { return choice >= 0 && faces[choice].name == *primary_name; };
    // Empty text has no choices and passes this test, so it keeps its one zero-length run.
    if (std::all_of(choices.begin(), choices.end(), [&](const auto& c) { return primary_face(c.second); }))
        return runs;

    // Resolved at most once, and only if some character has no face.
    std::optional<text::FontDescription> fallback;
    auto font_for = [&](int choice) -> text::FontDescription {
        if (choice >= 0) {
            text::FontDescription face = primary;
            face.family = SharedString::make(faces[choice].name);
            return face;
        }
        if (!fallback) {
            // Only families after the matched one remain: with A, B, C and a match on B, the list
            // is just C.
            std::vector<std::string> after(families.begin() + static_cast<std::ptrdiff_t>(at) + 1, families.end());
            fallback = resolver_.font_with(Shared<FontFamily>::make(FontFamily{std::move(after)}),
                                           style.font_weight, style.italic(), features);
        }
        return *fallback;
    };
    runs.clear();
    // Neighbouring characters with the same choice merge into one run, ending where the next
    // choice starts. Choices (0,1), (1,1), (2,-1) over 5 bytes give runs of 2 and 3 bytes.
    for (std::size_t i = 0; i < choices.size();) {
        std::size_t j = i;
        while (j < choices.size() && choices[j].second == choices[i].second) ++j;
        std::size_t end = j < choices.size() ? choices[j].first : text.size();
        runs.push_back({end - choices[i].first, font_for(choices[i].second)});
        i = j;
    }
    return runs;
}

Shared<ShapedParagraph> ToolkitShaper::shape(std::string_view text, const design_core::TextStyle& style) {
    // The key holds the style's own features plus a flag for spacing, so a lookup need not build
    // the adjusted list. The amount of spacing is left out: spacings of 1 and 2 share a paragraph.
    ShapeKey key{Shared<std::string>::make(text),
                 style.font_family,
                 style.text_extras().features,
                 style.font_size,
                 style.font_weight,
                 style.italic(),
                 style.letter_spacing != 0};
    if (const Shared<ShapedParagraph>* found = cache_.find(key)) return *found;

    const Shared<FontFeatures> features = shaping_features(style);
    text::FontDescription primary =
        resolver_.font_with(style.font_family, style.font_weight, style.italic(), features);
    text::FontId primary_id = text_.font_id(primary);
    std::optional<text::FontDescription> primary_used = text_.description(primary_id);

    std::vector<text::TextRun> runs = runs_for(text, style, primary, features);
    text::LineLayout line = text_.layout_line(text, style.font_size, runs);

    ShapedParagraph paragraph;
    std::vector<std::pair<std::size_t, text::FontId>> fallback_glyphs;
    std::size_t glyph_count = 0;
    for (const text::ShapedRun& run : line.runs) glyph_count += run.glyphs.size();
    paragraph.glyphs.reserve(glyph_count);
    for (const text::ShapedRun& run : line.runs) {
        // A run with another font id still counts as primary when its family name matches, or when
        // neither font has a description. If only one has, it is a fallback.
        bool is_primary = run.font == primary_id;
        if (!is_primary) {
            std::optional<text::FontDescription> described = text_.description(run.font);
            is_primary = described && primary_used ? described->family_name() == primary_used->family_name()
                                                   : !described && !primary_used;
        }
        for (const text::ShapedGlyph& g : run.glyphs) {
            paragraph.glyphs.push_back({g.index, run.font, g.id, g.x, g.y, 0, g.emoji});
            if (!is_primary) fallback_glyphs.emplace_back(g.index, run.font);
        }
    }
    paragraph.fallbacks = text::fallback_metrics(text_, resolver_, fallback_glyphs, style.font_size);
    paragraph.positions = design_core::cluster_positions(paragraph.glyphs, text.size(), line.width);
    paragraph.rtl = design_core::glyphs_rtl(paragraph.glyphs);

    // Must come before the move below, which takes the lists whose capacities it reads.
    std::uint64_t estimate = ShapeCache::estimate(text.size(), paragraph);
    auto shared = Shared<ShapedParagraph>::make(std::move(paragraph));
    // The cache gets its own reference, so the caller receives the paragraph even if it is too
    // large to store.
    cache_.insert(std::move(key), shared, estimate);
    return shared;
}

design_core::FontMetrics ToolkitShaper::metrics(const design_core::TextStyle& style) {
    MetricsKey key{style.font_family, style.font_weight, style.italic(),
                   std::bit_cast<std::uint32_t>(style.font_size)};
    if (const design_core::FontMetrics* found = cache_.find_metrics(key)) return *found;

    const float size = style.font_size;
    // Empty features match the key, which has none, so styles differing only in features share
    // their metrics.
    text::FontDescription font =
        resolver_.font_with(style.font_family, style.font_weight, style.italic(), {});
    text::TextRun run{1, font};
    text::LineLayout line = text_.layout_line("x", size, std::span(&run, 1));
    const SharedString& family = font.family;  // the list's family name, as resolved

    design_core::FontMetrics metrics;
    metrics.ascent = line.ascent;
    // Makes the descent positive whichever sign the layout reports.
    metrics.descent = std::fabs(line.descent);
    metrics.line_gap = resolver_.line_gap_per_em(*family) * size;
    std::optional<float> x_height = resolver_.x_height_per_em(*family);
    if (!x_height) {
        std::optional<text::EmMetrics> read = resolver_.em_metrics(*family);
        x_height = read ? read->x_height : 0.5f;
        // The 0.5 default is stored as well, so a family without readable metrics is not read
        // again. At size 16 it gives an x-height of 8.
        resolver_.set_x_height_per_em(*family, *x_height);
    }
    metrics.x_height = *x_height * size;
    metrics.extra_ascent = false;
    // Reached only on a cache miss, so a repeated style prints nothing more.
    if (debug_metrics()) {
        write_line("metrics " + list_form(style.families()) + " " + std::to_string(style.font_weight) + " " +
                   number(size) + ": ascent " + number(metrics.ascent) + " descent " +
                   number(metrics.descent) + " line gap " + number(metrics.line_gap) + "\n");
    }
    cache_.insert_metrics(std::move(key), metrics);
    return metrics;
}

namespace text {

std::vector<design_core::FallbackRun> fallback_metrics(TextSystem& text_system, FontResolver& resolver,
                                                       std::span<const std::pair<std::size_t, FontId>> glyphs,
                                                       float size) {
    std::vector<design_core::FallbackRun> out;
    out.reserve(glyphs.size());
    // One entry per glyph, in the order given, even when several share a font.
    for (const auto& [index, font] : glyphs) {
        // Measured at size 100 and divided to give a value per em, scaled at the end: 95 becomes
        // 0.95, or 15.2 pixels at size 16.
        float ascent = text_system.ascent(font, 100) / 100;
        float descent = std::fabs(text_system.descent(font, 100)) / 100;
        std::optional<FontDescription> described = text_system.description(font);
        std::string family(described ? described->family_name() : std::string_view());
        float line_gap = resolver.line_gap_per_em(family);
        if (debug_metrics()) {
            write_line("fallback " + std::to_string(index) + " " + family + ": ascent " + number(ascent) +
                       " descent " + number(descent) + " line gap " + number(line_gap) + " (per em)\n");
        }
        out.push_back({index, ascent * size, descent * size, line_gap * size});
    }
    return out;
}

}  // namespace text

}  // namespace olvik
