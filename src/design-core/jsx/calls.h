#pragma once
// Calls of built-in values: React's hooks and element functions, contexts, class-name utilities, Google
// font loaders and a few globals. `Interp::call` is defined with these.

#include <string>
#include <string_view>

#include "design-core/jsx/host.h"
#include "design-core/jsx/value.h"

namespace design_core::jsx {

// The date value that `Date()` and `new Date()` give.
V date_value();

// The font a Google Fonts loader of `imported` (underscores for spaces, as in Roboto_Mono) registers for
// its options object.
Font google_font(std::string_view imported, const V& options);

// parseInt as the evaluator reads it: a decimal literal (sign, digits, fraction, exponent, Infinity, NaN)
// after trimming, truncated toward zero; NaN for anything else, a unit suffix included.
double parse_int(std::string_view text);

}  // namespace design_core::jsx
