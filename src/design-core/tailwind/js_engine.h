#pragma once
// One JavaScript engine run: a fresh context, the compile inputs as globals, scripts in order, pending
// jobs, and the text of `__out.textContent`. The only file that sees the engine's own headers is
// js_engine.cpp.

#include <chrono>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/result.h"

namespace design_core::tailwind::engine {

inline constexpr std::string_view k_timed_out = "Tailwind compile timed out";
inline constexpr std::string_view k_out_of_memory = "Tailwind compile ran out of memory";

struct Script {
    const char* name;  // the file name in error texts
    std::string_view source;
    // A page script's exceptions are passed over; any other script's exception ends the run.
    bool page = false;
    // A host script whose text lives as long as the process: parsed once, the parsed form (immutable code,
    // no state) shared by every later run, each instantiating it in its own fresh global.
    bool shared = false;
};

struct Limits {
    std::chrono::milliseconds deadline;
    // The run stops when the GC heap, or the growth of the process's resident memory, passes this.
    std::size_t memory;
    std::size_t max_jobs = 1'000'000;
};

// Runs `scripts` as strict global scripts over the globals `__classes` and `__styles`, then the pending
// jobs, and reads `__out.textContent`. Must run on a thread with a stack of at least 64 MiB.
Result<std::string, std::string> evaluate(const std::vector<std::string>& classes,
                                          const std::vector<std::string>& styles,
                                          std::span<const Script> scripts, const Limits& limits);

}  // namespace design_core::tailwind::engine
