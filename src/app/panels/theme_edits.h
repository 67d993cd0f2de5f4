#pragma once
// The theme panel's edits: the names it gives new and renamed tokens. The edits themselves are the
// panel's (`ThemePanel::start_edit`, `commit`, `add_token`, …, in theme_edits.cpp).

#include <string>
#include <string_view>
#include <vector>

#include "design-core/style/theme.h"

namespace olvik::theme_panel {

// The name a rename to `text` gives: the text itself when it starts with "--", else "--" before it.
std::string typed_name(std::string_view text);
// The first of `base`, `base-2`, `base-3`, … (`with_base`: `base` itself comes first) that no token has.
std::string free_name(const std::vector<design_core::Token>& tokens, std::string_view base, bool with_base);

}  // namespace olvik::theme_panel
