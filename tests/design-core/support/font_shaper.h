#pragma once
// A test shaper over real font files: Fontconfig finds the file of the style's first family, FreeType
// loads it and HarfBuzz shapes each script run of the text with the style's size, weight, italic flag
// and `extras.features` (the optional ligatures off under letter spacing, as in the application). Caret
// stops are built per cluster as the application's shaper builds them; metrics are the
// face's ascender, descender and line gap at the size, the x-height from OS/2.
//
// A test double, not the application's shaper: a family that Fontconfig would substitute is refused
// ("font 'X' is not installed"), never measured with another font, and there are no fallback fonts.
// `find` answers the refusal as a value; `shape` and `metrics`, which cannot, stop the program with it,
// so callers with outside input (the probe, the oracle) ask `find` first. Shaped paragraphs may be kept by
// content so that benchmarks time layout, not shaping.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "design-core/text/shaper.h"

namespace design_core::testing {

#include "design-core/base/result.h"

// The file Fontconfig chose for a family, weight and slant.
struct FontFile {
    std::string path;
    int index = 0;
    std::string family;  // the requested family, as the file names it

    bool operator==(const FontFile&) const = default;
};

class FontShaper : public TextShaper {
  public:
    // With `keep_shapes`, equal texts under equal shaping inputs answer the same paragraph.
    explicit FontShaper(bool keep_shapes = true);
    ~FontShaper() override;
    FontShaper(const FontShaper&) = delete;
    FontShaper& operator=(const FontShaper&) = delete;

    // Stop the program when the style has no family or its first is not installed.
    Shared<ShapedParagraph> shape(std::string_view text, const TextStyle& style) override;
    FontMetrics metrics(const TextStyle& style) override;

    // The file of the family, or "font 'X' is not installed" when Fontconfig would substitute another.
    Result<FontFile, std::string> find(std::string_view family, std::uint16_t weight, bool italic);

    std::size_t shapes_made() const;  // paragraphs shaped (not answered from the kept ones)

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// How many stretches of one direction the shaper cuts a text into (1 for text without right-to-left
// characters).
std::size_t direction_runs(std::string_view text);

// A style for the given family (one name), size, weight and italic flag, with features from a
// font-feature-settings value (empty: none).
TextStyle font_style(std::string_view family, float size, std::uint16_t weight = 400, bool italic = false,
                     std::string_view feature_settings = {});

}  // namespace design_core::testing
