#pragma once
// Built-in methods of values (strings, arrays, numbers, objects, the fixed date) and the static functions
// of the global namespaces. `Interp::method` and `Interp::namespace_call` are defined with these.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "design-core/jsx/value.h"

namespace design_core::jsx {

// The [start, end) positions that slice(start, end) picks from `length` items: negative positions count from
// the end, `Undefined` is the whole range, and an end below the start is raised to it.
std::pair<uint64_t, uint64_t> slice_range(uint64_t length, const V& start, const V& end);

// Number.prototype.toFixed with `digits` decimals (at most 100): the exact value of the double rounded, a
// tie going up; "NaN", "Infinity", "-Infinity"; magnitudes from 1e21 written as ToString writes them.
std::string to_fixed(double x, uint64_t digits);

// Whether JavaScript defines the method on such a value (Array.prototype.toSpliced, Map.prototype.get, ...),
// whether or not the evaluator has it: members JavaScript lacks read as undefined.
bool js_method(const V& receiver, std::string_view name);
// Whether JavaScript defines the member on the global namespace ("Math" "cbrt", "Number" "EPSILON").
bool js_namespace_member(std::string_view ns, std::string_view name);

}  // namespace design_core::jsx
