#include "design-core/import/convert.h"

namespace design_core::import {

// Generated content is not read yet: no element has a `::before` or `::after`.
Pseudo Converter::pseudo(NodeIndex, PseudoElement, const Resolved&) { return Pseudo{}; }

void Converter::pseudo_inline(NodeIndex element, PseudoElement which, const Resolved& own, bool preserve,
                              TextRun& run) {
    Pseudo outcome = pseudo(element, which, own);
    auto* text = std::get_if<Pseudo::Inline>(&outcome.outcome);
    if (!text) return;
    const std::size_t start = run.text.size();
    run.push_text(text->text, preserve);
    run.spans.push_back(Span{"span", {}, std::move(text->style), start, run.text.size()});
}

}  // namespace design_core::import
