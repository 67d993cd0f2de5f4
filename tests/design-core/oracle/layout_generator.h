#pragma once
// Random documents for the whole-document layout oracle, in the stored HTML form's conventions: a few
// canvas roots of block, flex and grid boxes with absolutely and relatively positioned children,
// percentage, calc() and min/max sizes, aspect ratios and canvases, and text-bearing elements with spans,
// inline objects, text-align and single-line ellipses. Line heights are pixels and every absolutely
// positioned box has a positioned parent or a root, so that nothing the engine leaves to Chromium on
// purpose is asked. A seed names the same documents on every machine.

#include <cstdint>
#include <random>
#include <string>

namespace design_core::testing {

class LayoutGenerator {
  public:
    explicit LayoutGenerator(std::uint32_t seed) : rng_(seed), feature_rng_(seed ^ 0x5bd1e995u) {}

    std::string document();
    // A document for hit tests: overlapping positioned and static siblings, every positioned box with an
    // integer z-index under a positioned parent or a root, z-index only on positioned boxes and `order`
    // only on flex items, nested clipping containers and text; no transform, radius or visibility.
    std::string hit_document();
    // A document of floats: left and right floats stacking, clearing blocks (some empty, as clearfix
    // elements are), boxes with their own formatting context (overflow: hidden or flow-root) beside floats, formatting-context and canvas roots enclosing floats, and
    // paragraphs flowing around them. Line heights are pixels, no inline content precedes a float in its
    // container and no clearing block has margins to collapse.
    std::string float_document();
    // A document of lists of every list-style-type with start, reversed and value attributes, within what
    // the engine numbers as browsers do: alphabetic and roman values from 1, roman up to 3999, 32-bit
    // values, well-formed attributes and outside markers.
    std::string list_document();

  private:
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    int between(int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng_); }
    bool chance(int in) { return below(static_cast<std::size_t>(in)) == 0; }

    void box(std::string& html, int depth, bool positioned_parent, bool flex_or_grid_parent);
    void hit_box(std::string& html, int depth, bool positioned_parent, bool flex_parent);
    void float_content(std::string& html, int depth);
    void text_element(std::string& html, bool flex_or_grid_parent);
    void text_run(std::string& html);
    void canvas(std::string& html, bool flex_or_grid_parent);
    std::string words(int count);
    std::string size(const char* property, bool percent);
    std::string text_style();

    // Features added after a generator's first version (clearing boxes without content, flow-root)
    // draw on a second stream, so that a seed keeps the document it named before and gets them on top.
    bool feature(int in) { return std::uniform_int_distribution<int>(0, in - 1)(feature_rng_) == 0; }

    std::mt19937 rng_;
    std::mt19937 feature_rng_;
};

}  // namespace design_core::testing
