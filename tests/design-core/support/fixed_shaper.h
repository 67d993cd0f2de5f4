#pragma once
// Test shapers without fonts: `FixedShaper` gives every character (UTF-8 code point) a fixed advance
// and answers metrics that a test chooses; `CountingShaper` wraps another shaper and counts its calls.

#include <cstddef>
#include <map>
#include <string_view>
#include <vector>

#include "design-core/text/shaper.h"

namespace design_core::testing {

class FixedShaper : public TextShaper {
  public:
    // The advance of a character without its own entry in `advances`, in px at any font size. When
    // `scale_with_size` is set, advances are per 16 px and scale with the style's font size.
    float advance = 10;
    std::map<char32_t, float> advances;
    bool scale_with_size = false;
    // The metrics every style gets (extra_ascent included, in any of its three states). When
    // `metrics_per_px` is set, ascent, descent, line gap and x-height are per px of font size.
    FontMetrics font_metrics{12, 4, 0, 8, false};
    bool metrics_per_px = false;
    // Fallback runs at these byte offsets, each with `fallback_metrics` (its offset is replaced).
    std::vector<std::size_t> fallback_offsets;
    FallbackRun fallback_metrics{0, 14, 5, 1};

    Shared<ShapedParagraph> shape(std::string_view text, const TextStyle& style) override;
    FontMetrics metrics(const TextStyle& style) override;
};

class CountingShaper : public TextShaper {
  public:
    explicit CountingShaper(TextShaper& inner) : inner_(inner) {}

    std::size_t shape_calls = 0;
    std::size_t metrics_calls = 0;

    Shared<ShapedParagraph> shape(std::string_view text, const TextStyle& style) override {
        ++shape_calls;
        return inner_.shape(text, style);
    }
    FontMetrics metrics(const TextStyle& style) override {
        ++metrics_calls;
        return inner_.metrics(style);
    }
    void reset() { shape_calls = metrics_calls = 0; }

  private:
    TextShaper& inner_;
};

// The code points of UTF-8 text with their byte offsets; a malformed byte counts as one character.
struct CodePoint {
    std::size_t offset;
    char32_t value;
};
std::vector<CodePoint> code_points(std::string_view text);

}  // namespace design_core::testing
