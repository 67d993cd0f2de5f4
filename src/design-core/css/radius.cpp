/*
 * Reads a corner radius from one or two lengths and prints it back. Equal lengths collapse into
 * the one-length form, so "8px 8px" parses to the same value as "8px" and prints one length.
 */
#include "design-core/css/radius.h"

namespace design_core {

CssResult<CornerRadius> CornerRadius::parse_css(std::string_view text) {
    auto words = split_ws(trim_ws(text));
    if (words.empty() || words.size() > 2) return err(CssError::invalid("CornerRadius", text));
    auto x = Dim::parse_css(words[0]);
    if (!x) return err(x.error());
    if (words.size() == 1) return CornerRadius{*x};
    auto y = Dim::parse_css(words[1]);
    if (!y) return err(y.error());
    if (*y == *x) return CornerRadius{*x};
    return CornerRadius{*x, *y};
}

std::string CornerRadius::to_css() const {
    if (!elliptical()) return x.to_css();
    return x.to_css() + " " + y->to_css();
}

}  // namespace design_core
