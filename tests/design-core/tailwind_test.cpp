/*
 * Tests the Tailwind compiler from the splitting of class attributes up to whole compiles in both
 * modes. Most compile tests go through generate, which takes a mode, class attribute values, style
 * texts, page scripts and optional bounds, and gives either CSS or an error text. The engine tests
 * mostly go around it with evaluate_host_script, so that a script's failure is seen directly and
 * not through a compile. Expected CSS is matched down to its indentation, so a different Tailwind
 * build can fail these tests without any change to the host code.
 */
#include "design-core/tailwind/tailwind.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "design-core/tailwind/builds.h"
#include "design-core/tailwind/compile_thread.h"
#include "design-core/tailwind/js_engine.h"

namespace design_core::tailwind {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// The host's own scripts alone on a compile thread, with the inputs given.
CompileResult evaluate_host_script(std::string_view source, std::chrono::milliseconds deadline = 10s) {
    return on_compile_thread([&] {
        // The prelude runs first, then the script under test. The name "host.js" is part of an
        // expected error text below.
        engine::Script scripts[] = {{"prelude.js", prelude()}, {"host.js", source}};
        // The limits are the deadline, 768 MiB of memory and 1,000 pending jobs; the case with the
        // endless chain of jobs relies on the last.
        return engine::evaluate({}, {}, scripts, {deadline, std::size_t{768} << 20, 1000});
    });
}

TEST(TailwindClasses, SplitAtUnicodeWhiteSpaceKeepingOrderAndRepeats) {
    struct Case {
        std::vector<std::string> values;
        std::vector<std::string> classes;
    };
    // The letter à is C3 A0 and the no-break space is C2 A0, so a splitter that looked at single
    // bytes would cut the word at A0.
    const Case cases[] = {
        {{"p-4  text-center", "p-4"}, {"p-4", "text-center", "p-4"}},
        {{" \t\nflex\r\f"}, {"flex"}},
        {{"a\u00A0b\u3000c\u2028d\u0085e"}, {"a", "b", "c", "d", "e"}},
        {{"caf\u00E9 \u00E0-la"}, {"caf\u00E9", "\u00E0-la"}},  // letters beside the spaces' lead bytes
        {{"", "   "}, {}},
        {{"md:hover:bg-[#fff]"}, {"md:hover:bg-[#fff]"}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_classes(c.values), c.classes) << c.values[0];
}

TEST(TailwindCompile, VersionFourGivesTheUtilitiesOfTheClasses) {
    auto css = generate(Mode::v4, {"p-4 text-center", "p-4"}, {}, {});
    ASSERT_TRUE(css.ok()) << css.error();
    EXPECT_THAT(*css, StartsWith("/*! tailwindcss v4.3.3"));
    EXPECT_THAT(*css, HasSubstr(".p-4 {\n    padding: calc(var(--spacing) * 4);\n  }"));
    EXPECT_THAT(*css, HasSubstr(".text-center {\n    text-align: center;\n  }"));
}

TEST(TailwindCompile, VersionFourStyleTextsWithoutOutputCompileOnceMoreWithoutInputs) {
    // A style text whose compile fails leaves the style element empty.
    auto first = spawn({Mode::v4, {"p-4"}, {".x { @apply not-a-utility; }"}, {}});
    ASSERT_TRUE(first.ok()) << first.error();
    ASSERT_EQ(*first, "");

    auto css = generate(Mode::v4, {"p-4"}, {".x { @apply not-a-utility; }"}, {});
    auto bare = spawn({Mode::v4, {}, {}, {}});
    ASSERT_TRUE(css.ok() && bare.ok());
    // Without this, the comparison below would also hold for two empty results.
    EXPECT_FALSE(bare->empty());
    EXPECT_EQ(*css, *bare);
}

TEST(TailwindCompile, VersionFourNeverRunsPageScripts) {
    // If the script ran, its endless loop would use up the 5 s and give an error, so a successful
    // compile shows that it did not.
    auto css = generate(Mode::v4, {"p-4"}, {}, {"for (;;) {}"}, {.deadline = 5s});
    ASSERT_TRUE(css.ok()) << css.error();
    EXPECT_THAT(*css, HasSubstr(".p-4"));
}

TEST(TailwindCompile, VersionThreeReadsTheConfigOfAPageScriptAndPassesOverThrowingOnes) {
    const std::string config =
        "tailwind.config = { theme: { extend: { colors: { brand: '#123456' } } } }";
    auto plain = generate(Mode::v3, {"bg-brand p-4"}, {}, {});
    // One script throws before the config and one after it, so both the going on and the keeping
    // of the config are tested. `plain` is the control: without the config, bg-brand yields
    // nothing.
    auto configured = generate(Mode::v3, {"bg-brand p-4"}, {}, {"throw new Error('page')", config, "null.x"});
    ASSERT_TRUE(plain.ok() && configured.ok());
    EXPECT_THAT(*plain, HasSubstr(".p-4 {\n  padding: 1rem;\n}"));
    EXPECT_THAT(*plain, ::testing::Not(HasSubstr(".bg-brand")));
    // #123456 in decimal: 0x12 is 18, 0x34 is 52 and 0x56 is 86.
    EXPECT_THAT(*configured, HasSubstr(".bg-brand {\n  --tw-bg-opacity: 1;\n  background-color: rgb(18 52 86"));
}

TEST(TailwindCompile, VersionThreeCompilesItsStyleTexts) {
    auto css = generate(Mode::v3, {"btn"}, {"@tailwind utilities;\n.btn { @apply px-4 font-bold; }"}, {});
    ASSERT_TRUE(css.ok()) << css.error();
    EXPECT_THAT(*css, HasSubstr(".btn {\n    padding-left: 1rem;\n    padding-right: 1rem;\n    font-weight: 700\n}"));
}

TEST(TailwindCompile, BoundsEndRunawayPageScriptsWithTheirTexts) {
    struct Case {
        const char* script;
        Bounds bounds;
        const char* error;
    };
    // A memory hog gets a deadline far beyond what it needs to reach the memory bound, so that a loaded
    // machine cannot turn its end into a time-out.
    const std::size_t memory = std::size_t{256} << 20;
    const Case cases[] = {
        {"for (;;) {}", {.deadline = 2s, .memory = memory}, "Tailwind compile timed out"},
        // ArrayBuffer contents lie outside the engine's heap cap; the resident-memory bound catches them.
        {"const kept = []; for (;;) kept.push(new Uint8Array(1 << 24).fill(1))", {.deadline = 60s, .memory = memory},
         "Tailwind compile ran out of memory"},
        {"const kept = []; for (;;) kept.push({ a: [1, 2, 3], b: 'x'.repeat(64) })",
         {.deadline = 60s, .memory = memory}, "Tailwind compile ran out of memory"},
    };
    for (const Case& c : cases) {
        auto start = std::chrono::steady_clock::now();
        // Version 3 is used because it runs page scripts; in version 4 these would never start.
        auto css = generate(Mode::v3, {"p-4"}, {}, {c.script}, c.bounds);
        auto took = std::chrono::steady_clock::now() - start;
        ASSERT_FALSE(css.ok()) << c.script;
        EXPECT_EQ(css.error(), c.error) << c.script;
        // Two seconds are allowed for stopping the run, so the endless loop must be over within
        // four.
        EXPECT_LT(took, c.bounds.deadline + 2s) << c.script;
    }
}

TEST(TailwindCompile, FourAtOnceGiveIdenticalCss) {
    // Each slot starts as an error, so a run that stored nothing cannot pass. Each thread writes
    // to its own slot and the vector does not grow, so no lock is needed before the joins.
    std::vector<CompileResult> results(4, err(std::string("not run")));
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&result] { result = generate(Mode::v4, {"p-4 m-2 flex", "text-lg"}, {}, {}); });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_TRUE(results[0].ok()) << results[0].error();
    EXPECT_THAT(*results[0], HasSubstr(".text-lg"));
    for (const auto& result : results) EXPECT_EQ(result, results[0]);
}

TEST(TailwindEngine, HostScriptFailuresAndOutputs) {
    struct Case {
        const char* script;
        bool ok;
        const char* text;  // the CSS, or a part of the error
    };
    // A script succeeds only if `__out` is still an object and its textContent a string at the
    // end. Assigning to an undeclared name fails as it does in strict mode.
    const Case cases[] = {
        {"__out.textContent = 'a { color: red }'", true, "a { color: red }"},
        {"__out.textContent = 5", false, "TypeError: __out.textContent is not a string"},
        {"globalThis.__out = 'text'", false, "TypeError: __out is not an object"},
        {"undeclared = 1", false, "ReferenceError: assignment to undeclared variable undeclared (host.js:1)"},
        {"function down(n) { return down(n + 1) + 1 } down(0)", false, "InternalError: too much recursion"},
        {"throw 42", false, "uncaught exception: 42"},
        // Pending jobs run in order; one that throws is passed over.
        {"Promise.resolve().then(() => { throw new Error('job') });"
         "Promise.resolve().then(() => { __out.textContent += 'b' }).then(() => { __out.textContent += 'c' })",
         true, "bc"},
        // An endless chain of jobs stops at the job limit (here 1,000).
        {"const again = () => Promise.resolve().then(again); again(); __out.textContent = 'x'", true, "x"},
        // Nothing of the embedding is reachable, nor WebAssembly.
        {"__out.textContent = [typeof WebAssembly, typeof print, typeof load, typeof os, typeof setTimeout].join()",
         true, "undefined,undefined,undefined,undefined,undefined"},
        {"__out.textContent = `${__classes.length} ${__styles.length}`", true, "0 0"},
    };
    for (const Case& c : cases) {
        auto css = evaluate_host_script(c.script);
        ASSERT_EQ(css.ok(), c.ok) << c.script << ": " << (css.ok() ? *css : css.error());
        if (c.ok) EXPECT_EQ(*css, c.text) << c.script;
        else EXPECT_THAT(css.error(), HasSubstr(c.text)) << c.script;
    }
}

TEST(TailwindEngine, PageScriptRecursionIsAnExceptionThatThePageIgnores) {
    // The same kind of recursion is an error in a host script, as tested above; in a page script
    // the compile goes on and still gives its CSS.
    auto css = generate(Mode::v3, {"p-4"}, {}, {"function down() { return down() + 1 } down()"});
    ASSERT_TRUE(css.ok()) << css.error();
    EXPECT_THAT(*css, HasSubstr(".p-4"));
}

TEST(TailwindThread, ACrashOfTheRunIsAnErrorAndTheThreadIsNamed) {
    // An int is thrown, not a std::exception, so the thread has to catch everything to turn it
    // into an error.
    auto crash = on_compile_thread([]() -> CompileResult { throw 1; });
    ASSERT_FALSE(crash.ok());
    EXPECT_EQ(crash.error(), "Tailwind's compiler crashed");

    auto name = on_compile_thread([]() -> CompileResult {
        // Linux limits a thread name to 16 bytes with its terminator. The name is read inside the
        // run, since pthread_self must mean the compile thread and not the test's.
        char buffer[16] = {};
        pthread_getname_np(pthread_self(), buffer, sizeof buffer);
        return std::string(buffer);
    });
    EXPECT_EQ(name, CompileResult(std::string("tailwind")));
}

TEST(TailwindBuilds, AreThePinnedPublishedBuildsWithTheirLicences) {
    // An exact byte count, so replacing the build with one of another length fails here and calls
    // for a deliberate update.
    EXPECT_EQ(v4_build().size(), 282'289u);
    EXPECT_THAT(std::string(v3_build().substr(0, 64)), StartsWith("(()=>{"));
    EXPECT_THAT(std::string(licences()), HasSubstr("== tailwindcss 3.4.17"));
    EXPECT_THAT(std::string(licences()), HasSubstr("== @tailwindcss/browser 4.3.3"));
    EXPECT_THAT(std::string(licences()), HasSubstr("Permission is hereby granted, free of charge"));
}

}  // namespace
}  // namespace design_core::tailwind
