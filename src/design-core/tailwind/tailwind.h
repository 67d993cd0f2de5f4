#pragma once
// The Tailwind CSS compiler host: the framework's own published compiler, run in an embedded JavaScript
// engine on a thread of its own, turns a page's class names and style texts into CSS.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "design-core/base/result.h"

namespace design_core::tailwind {

enum class Mode { v3, v4 };

// The inputs of one compile.
struct Compile {
    Mode mode = Mode::v4;
    std::vector<std::string> classes;  // one class token each, in page order, repeats kept
    std::vector<std::string> styles;   // texts of the page's text/tailwindcss style elements
    std::vector<std::string> scripts;  // page scripts; run in v3 mode only, before the compile
};

// What one compile may spend. Page scripts are web content: a compile that passes either bound ends
// with "Tailwind compile timed out" or "Tailwind compile ran out of memory".
struct Bounds {
    std::chrono::milliseconds deadline{30'000};
    // Below the engine's 1 GiB heap cap, near which it thrashes; also bounds the growth of the
    // process's resident memory, which holds ArrayBuffer contents outside that heap.
    std::size_t memory = std::size_t{768} << 20;
};

// Compiles the page's class attribute values (split at white space) and style texts; in v4 mode style
// texts that give no CSS at all are compiled once more without inputs, for the framework's base CSS.
// Blocks until the compile ends.
Result<std::string, std::string> generate(Mode mode, const std::vector<std::string>& class_values,
                                          const std::vector<std::string>& styles,
                                          const std::vector<std::string>& scripts, const Bounds& bounds = {});

// Runs `run` on a fresh thread named "tailwind" with a 64 MiB stack and waits for it. At most two
// compiles run at once in the process; later ones wait for a turn.
Result<std::string, std::string> spawn(Compile compile, const Bounds& bounds = {});

// One engine run on the calling thread, which needs a 64 MiB stack: prelude, compiler build, in v3 mode
// the page scripts (their exceptions passed over) and the trigger, then the pending jobs; the result is
// the text the compiler left in its style element.
Result<std::string, std::string> run(const Compile& compile, const Bounds& bounds = {});

// The class tokens of class attribute values, split at Unicode white space, in order with repeats.
std::vector<std::string> split_classes(const std::vector<std::string>& class_values);

}  // namespace design_core::tailwind
