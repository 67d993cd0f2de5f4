// The compiler host against node running the same builds, prelude and trigger in a fresh vm context:
// the CSS must match byte for byte.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "design-core/tailwind/tailwind.h"
#include "oracle/tailwind_tokens.h"
#include "oracle_run.h"

namespace design_core::tailwind {
namespace {

// One compile job, with the name that its failure messages carry.
struct Case {
    const char* name;
    Compile compile;
};

std::vector<Case> cases() {
    // Both 3,000-token cases share this list. It is made from 972 plain utilities, so the tokens
    // run through the unprefixed, hover: and md: forms completely (2,916) and end with 84 focus:
    // ones.
    const auto page = tailwind_sample::class_tokens(3000);
    return {
        {"v4 five classes", {Mode::v4, {"p-4", "text-center", "bg-red-500", "hover:underline", "md:flex"}, {}, {}}},
        {"v4 3,000 tokens", {Mode::v4, page, {}, {}}},
        {"v4 theme, utility and apply",
         {Mode::v4,
          {"bg-brand", "tab-4", "btn", "p-2"},
          {"@theme { --color-brand: oklch(0.6 0.2 250); --spacing: 0.3rem; }\n"
           "@utility tab-* { tab-size: --value(integer); }\n"
           ".btn { @apply px-4 py-2 rounded-lg bg-brand; }"},
          {}}},
        {"v3 tailwind.config page script",
         {Mode::v3,
          {"bg-brand", "p-4", "font-display", "md:text-huge"},
          {},
          {"tailwind.config = { theme: { extend: { colors: { brand: '#0a7' },"
           " fontFamily: { display: ['Inter', 'sans-serif'] }, fontSize: { huge: '5rem' } } } }"}}},
        {"v3 3,000 tokens", {Mode::v3, page, {}, {}}},
    };
}

// Node's output is the expected value, and the same mode, classes, styles and scripts go to both
// sides.
TEST(TailwindOracle, NodeRunningTheSameBuildsGivesTheSameCss) {
    for (const Case& c : cases()) {
        nlohmann::json input = {{"builds", OLVIK_TAILWIND_BUILDS},
                                {"mode", c.compile.mode == Mode::v4 ? "v4" : "v3"},
                                {"classes", c.compile.classes},
                                {"styles", c.compile.styles},
                                {"pageScripts", c.compile.scripts}};
        std::string expected = oracle::run_node(OLVIK_TAILWIND_ORACLE_SCRIPT, input.dump());
        // Without this check, a failed node run could pass as a match if the host gave empty CSS
        // too.
        ASSERT_FALSE(expected.empty()) << c.name << ": node gave no CSS";
        auto css = spawn(c.compile);
        // The result must hold a value before it is dereferenced below.
        ASSERT_TRUE(css.ok()) << c.name << ": " << css.error();
        // A mismatch lets the later cases run, whereas the two assertions above end the test.
        EXPECT_EQ(*css, expected) << c.name;
    }
}

}  // namespace
}  // namespace design_core::tailwind
