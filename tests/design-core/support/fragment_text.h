#pragma once
// The text leaves of an HTML fragment (html_fragment.h): every text node's computed style and leaf, for
// the probe, the oracles and the benchmarks. And a font-file shaper that answers a family which is not
// installed with an empty shaping and remembers the refusal, so that outside input cannot stop the
// program.

#include <optional>
#include <string>
#include <vector>

#include "design-core/compute/computed.h"
#include "design-core/document/parsed_node.h"
#include "design-core/text/leaf.h"
#include "font_shaper.h"

namespace design_core::testing {

class CheckedFontShaper : public TextShaper {
  public:
    explicit CheckedFontShaper(FontShaper& inner) : inner_(inner) {}

    Shared<ShapedParagraph> shape(std::string_view text, const TextStyle& style) override;
    FontMetrics metrics(const TextStyle& style) override;

    // The first refusal ("font 'X' is not installed"), if any.
    const std::optional<std::string>& error() const { return error_; }

  private:
    bool usable(const TextStyle& style);

    FontShaper& inner_;
    std::optional<std::string> error_;
};

struct FragmentText {
    std::string path;  // "/0div/1p": index and tag of each node from the root
    const ParsedNode* node = nullptr;
    Computed computed;
    TextLeaf leaf;
};

// Every text node in document order, computed under the default family "system-ui, sans-serif".
std::vector<FragmentText> fragment_texts(const std::vector<ParsedNode>& nodes, TextShaper& shaper,
                                         const StyleEnv& env = {});

}  // namespace design_core::testing
