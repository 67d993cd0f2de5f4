// Oracle: custom properties, var() fallbacks, cycles and light-dark() under color-scheme against
// Chromium's computed values, on seeded random declarations of a parent and a child element, with both
// colour-scheme emulations. Values are compared after white space is collapsed.
//
// Deliberate differences, kept out of the generated cases: a value needs at most 16 levels of var()
// (Chromium has no such limit); a cycle whose members use fallbacks resolves through the fallback of
// the member met last (Chromium makes every member invalid); light-dark() follows the import's
// environment, so a `color-scheme` of "dark" alone still shows light when the environment prefers light.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../oracle_run.h"
#include "design-core/css/syntax.h"
#include "design-core/import/custom_properties.h"

namespace {

using nlohmann::json;
using namespace design_core;
using namespace design_core::import;

constexpr const char* SCHEMES[] = {"light dark", "light", "normal", "dark light"};
constexpr const char* LITERALS[] = {"a", "1px", "rgb(1, 2, 3)", "x y", "calc(2px + 1em)", "0"};
constexpr const char* COLOURS[] = {"rgb(10, 20, 30)", "rgb(200, 0, 0)", "rgb(0, 128, 0)", "rgb(1, 2, 3)"};

struct Case {
    std::string parent;
    std::string child;
    std::vector<std::string> names;
};

class Generator {
  public:
    explicit Generator(unsigned seed) : rng_(seed) {}
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

    // A value for --v{index}: literals, references to lower indices on the same element (acyclic) or
    // to the parent's names, fallbacks, and the CSS-wide keywords.
    std::string value(int index, const std::string& prefix, bool child) {
        auto name = [&] {
            if (child && pick(2)) return "--p" + std::to_string(pick(5));
            return prefix + std::to_string(index == 0 ? 9 : pick(index));
        };
        switch (pick(9)) {
            case 0:
                return "initial";
            case 1:
                return "inherit";
            case 2:
                return "var(" + name() + ")";
            case 3:
                return "var(" + name() + ", " + LITERALS[pick(6)] + ")";
            case 4:
                return "var(" + name() + ", var(" + name() + ", " + LITERALS[pick(6)] + "))";
            case 5:
                return std::string(LITERALS[pick(6)]) + " var(" + name() + ", z)";
            case 6:
                return "var(--cycle-a, " + std::string(LITERALS[pick(6)]) + ")";
            default:
                return LITERALS[pick(6)];
        }
    }

    Case make() {
        Case c;
        auto colour = [&] { return std::string(COLOURS[pick(4)]); };
        c.parent = "color-scheme: " + std::string(SCHEMES[pick(4)]) + "; --col: light-dark(" + colour() +
                   ", light-dark(" + colour() + ", " + colour() + "));";
        if (pick(2)) c.parent += " --cycle-a: var(--cycle-b); --cycle-b: var(--cycle-a);";
        for (int i = 0; i < 5; ++i) {
            if (pick(3)) c.parent += " --p" + std::to_string(i) + ": " + value(i, "--p", false) + ";";
        }
        for (int i = 0; i < 5; ++i) {
            if (pick(3)) c.child += " --c" + std::to_string(i) + ": " + value(i, "--c", true) + ";";
        }
        c.child +=
            pick(2) ? " color: var(--col);" : " color: light-dark(" + colour() + ", " + colour() + ");";
        for (int i = 0; i < 5; ++i) {
            c.names.push_back("--p" + std::to_string(i));
            c.names.push_back("--c" + std::to_string(i));
        }
        c.names.insert(c.names.end(), {"--cycle-a", "--cycle-b", "--col"});
        return c;
    }

  private:
    std::mt19937 rng_;
};

std::string collapsed(std::string_view text) {
    std::string out;
    for (char ch : text) {
        bool space = ch == ' ' || ch == '\t' || ch == '\n';
        if (space && (out.empty() || out.back() == ' ')) continue;
        out += space ? ' ' : ch;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

PropertyValues declared_in(const std::string& text, bool customs) {
    PropertyValues out;
    for (const Declaration& d : declarations(text)) {
        if (d.name.starts_with("--") == customs) out.insert_or_assign(d.name, d.value);
    }
    return out;
}

TEST(CustomPropertiesOracle, MatchesChromium) {
    Generator gen(20240611);
    std::vector<Case> cases;
    for (int i = 0; i < 300; ++i) cases.push_back(gen.make());
    json input = {{"cases", json::array()}};
    for (const Case& c : cases)
        input["cases"].push_back({{"parent", c.parent}, {"child", c.child}, {"names", c.names}});
    std::string output = design_core::oracle::run_node(OLVIK_CUSTOM_ORACLE_SCRIPT, input.dump());
    ASSERT_FALSE(output.empty()) << "the Chromium oracle did not run";
    json chromium = json::parse(output);

    int compared = 0;
    for (bool dark : {false, true}) {
        const json& answers = chromium[dark ? "dark" : "light"];
        ASSERT_EQ(answers.size(), cases.size());
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE("parent {" + c.parent + "} child {" + c.child + "} " + (dark ? "dark" : "light"));
            PropertyValues parent = custom_values(declared_in(c.parent, true), {});
            PropertyValues child = custom_values(declared_in(c.child, true), parent);
            for (const std::string& name : c.names) {
                auto ours = child.find(name);
                EXPECT_EQ(ours == child.end() ? "" : collapsed(ours->second),
                          collapsed(answers[i]["values"][name].get<std::string>()))
                    << name;
                ++compared;
            }
            std::string scheme = declared_in(c.parent, false).at("color-scheme");
            bool dark_scheme = dark && scheme.find("dark") != std::string::npos;
            auto colour = substitute(declared_in(c.child, false).at("color"), child);
            ASSERT_TRUE(colour);
            EXPECT_EQ(collapsed(light_dark(*colour, dark_scheme)), answers[i]["color"].get<std::string>());
        }
    }
    EXPECT_GT(compared, 1000);
}

}  // namespace
