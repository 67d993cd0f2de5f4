#pragma once
// The user-agent default styles: a few declarations per tag, consulted by computed style
// after the node's own style. No margins, no heading sizes, no list styling.

#include <cstddef>
#include <string_view>

#include "design-core/style/style.h"

namespace design_core {

// The declarations appended for code, kbd, samp and pre.
inline constexpr std::string_view UA_MONOSPACE = "font-family: ui-monospace, SFMono-Regular, Menlo, monospace";

// The table's style for exactly this tag (case-sensitive), else `ua_inline()`. The reference lives for
// the rest of the program. The table is built once, on the first call, whichever threads ask.
const Style& ua_style(std::string_view tag);

// INLINE: the fallback style, "display: inline", built once on the first lookup that misses.
const Style& ua_inline();

// The tags of the table (49), in no particular order.
std::size_t ua_tag_count();

// How many times the table has been built: 1 after any call, for the thread test.
std::size_t ua_table_builds();

}  // namespace design_core
