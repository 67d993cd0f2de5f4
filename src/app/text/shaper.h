#pragma once
// The application's `TextShaper`: text shaped and measured by the text system with the fonts the
// font resolver chooses, every result kept in a `ShapeCache` bounded by an estimate of its bytes.
// One shaper per layout pass; the cache and the resolver belong to the editor. UI thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/text/font_resolver.h"
#include "app/text/text_system.h"
#include "design-core/text/shaper.h"

namespace olvik {

// What a shaped paragraph depends on, compared by content (the size by its bits).
struct ShapeKey {
    design_core::Shared<std::string> text;
    design_core::Shared<design_core::FontFamily> families;
    design_core::Shared<design_core::FontFeatures> features;
    float size = 16;
    std::uint16_t weight = 400;
    bool italic = false;
    bool spaced = false;  // letter spacing other than zero: no optional ligatures

    friend bool operator==(const ShapeKey& a, const ShapeKey& b);
};

struct ShapeKeyHash {
    std::size_t operator()(const ShapeKey& key) const;
};

struct ShapeEntry {
    design_core::Shared<design_core::ShapedParagraph> paragraph;
    std::uint64_t bytes = 0;  // the size estimate
    std::uint64_t stamp = 0;  // the tick of the last use
};

// (family list, weight, italic, size bits) of a style's metrics.
struct MetricsKey {
    design_core::Shared<design_core::FontFamily> families;
    std::uint16_t weight = 400;
    bool italic = false;
    std::uint32_t size_bits = 0;

    friend bool operator==(const MetricsKey& a, const MetricsKey& b);
};

struct MetricsKeyHash {
    std::size_t operator()(const MetricsKey& key) const;
};

class ShapeCache {
  public:
    // Insertion evicts, least recently used first, only when the estimates would pass this...
    static constexpr std::uint64_t kLimit = 32u << 20;
    // ...and then down to this minus the new entry's estimate.
    static constexpr std::uint64_t kTrimTarget = 28u << 20;

    // The paragraph stored under the key, marking it used.
    const design_core::Shared<design_core::ShapedParagraph>* find(const ShapeKey& key);
    // Stores a paragraph under the byte bound; one estimated above the limit is not stored.
    void insert(ShapeKey key, design_core::Shared<design_core::ShapedParagraph> paragraph,
                std::uint64_t estimate);

    const design_core::FontMetrics* find_metrics(const MetricsKey& key) const;
    void insert_metrics(MetricsKey key, design_core::FontMetrics metrics);

    std::uint64_t bytes() const { return bytes_; }
    std::size_t size() const { return shapes_.size(); }

    // The estimate of a paragraph of a text of `text_bytes`: its lists' reserved elements and a header.
    static std::uint64_t estimate(std::size_t text_bytes, const design_core::ShapedParagraph& paragraph);

  private:
    std::unordered_map<ShapeKey, ShapeEntry, ShapeKeyHash> shapes_;
    std::unordered_map<MetricsKey, design_core::FontMetrics, MetricsKeyHash> metrics_;
    std::uint64_t bytes_ = 0;
    std::uint64_t tick_ = 0;
};

class ToolkitShaper : public design_core::TextShaper {
  public:
    ToolkitShaper(text::TextSystem& text_system, ShapeCache& cache, FontResolver& resolver);

    design_core::Shared<design_core::ShapedParagraph> shape(std::string_view text,
                                                            const design_core::TextStyle& style) override;
    design_core::FontMetrics metrics(const design_core::TextStyle& style) override;

    // The features a style shapes with: under letter spacing other than zero, the optional ligatures
    // (`liga`, `clig`, `dlig`, `hlig`) off ahead of the style's own features, which still win (CSS Text 3
    // §8.2, as Chromium does; `calt` stays).
    static design_core::Shared<design_core::FontFeatures> shaping_features(
        const design_core::TextStyle& style);

    // For each character in text order, its byte offset and the face of a web font family that draws
    // it: the last of `faces` (one per `@font-face` rule, in rule order) whose unicode ranges hold it
    // (CSS Fonts 4 §4.5: the rule defined last is checked first; a face without ranges holds every
    // character, white space included), or -1 when none does and the families after take it. Control
    // characters stay with the face of the character before them, or the first character's.
    static std::vector<std::pair<std::size_t, int>> face_choices(std::string_view text,
                                                                 std::span<const WebFont> faces);

  private:
    std::vector<text::TextRun> runs_for(std::string_view text, const design_core::TextStyle& style,
                                        const text::FontDescription& primary,
                                        const design_core::Shared<design_core::FontFeatures>& features);

    text::TextSystem& text_;
    ShapeCache& cache_;
    FontResolver& resolver_;
};

namespace text {

// The metrics of each glyph drawn with a font other than the primary one, in pixels at `size`; with
// OLVIK_DEBUG_METRICS set, one line per glyph on the error stream.
std::vector<design_core::FallbackRun> fallback_metrics(TextSystem& text_system, FontResolver& resolver,
                                                       std::span<const std::pair<std::size_t, FontId>> glyphs,
                                                       float size);

}  // namespace text

}  // namespace olvik
