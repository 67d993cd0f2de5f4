#pragma once
// Calls of built-in values: React's hooks and element functions, contexts, class-name utilities, Google
// font loaders and a few globals. `Interp::call` is defined with these.

#include <string>
#include <string_view>
#include <vector>

#include "design-core/jsx/host.h"
#include "design-core/jsx/value.h"

namespace design_core::jsx {

// The fixed instant that `new Date()` and `Date.now()` answer: 2026-10-24T00:00:00.000Z.
inline constexpr double FIXED_NOW = 1792800000000.0;
// `new Date(...)`: the fixed instant without arguments, a time value, a date text, or UTC fields.
V make_date(const std::vector<V>& arguments);
// The time value of UTC fields (Date.UTC, ECMA-262 §21.4.1.28), NaN when one is not finite.
double utc_time(const std::vector<V>& fields);

// The font a Google Fonts loader of `imported` (underscores for spaces, as in Roboto_Mono) registers for
// its options object.
Font google_font(std::string_view imported, const V& options);

// parseInt and parseFloat (ECMA-262 §19.2.5, §19.2.4): the longest prefix that reads as an integer in the
// radix (0x read as 16 when the radix is 0 or 16) or as a decimal literal; NaN when none does.
double parse_int(std::string_view text, double radix);
double parse_float(std::string_view text);

}  // namespace design_core::jsx
