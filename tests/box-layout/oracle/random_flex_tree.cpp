#include "random_flex_tree.h"

#include <vector>

#include "random_tree.h"

namespace oracle {

namespace {

// Whole pixels and simple percentages, so that Chromium's 1/64 px layout units stay within the tolerance.
struct FlexGenerator {
    Random rng;
    int budget = 0;

    std::string px(int lo, int hi) { return std::to_string(lo + rng.below(hi - lo + 1)) + "px"; }
    std::string pick(const std::vector<std::string>& v) {
        return v[static_cast<size_t>(rng.below(static_cast<int>(v.size())))];
    }
    std::string margin_value() {
        const int r = rng.below(12);
        if (r < 5) return "0";
        if (r < 9) return px(-5, 20);
        if (r < 10) return "10%";
        return "auto";
    }

    // The style of a box; `flex_parent` says whether it is a flex item.
    std::string style(int depth, bool flex_parent, bool parent_has_width, bool parent_has_height, bool leaf,
                      bool& is_flex, bool& has_width, bool& has_height) {
        std::string s;
        auto add = [&](const std::string& d) { s += d + "; "; };
        if (depth > 0 && rng.chance(8)) {
            add("position: absolute");
            for (const char* side : {"left", "right", "top", "bottom"}) {
                if (rng.chance(30)) add(std::string(side) + ": " + px(-10, 40));
            }
        } else if (depth > 0 && rng.chance(8)) {
            add("left: " + px(-10, 10));
            if (rng.chance(50)) add("top: " + px(-10, 10));
        }
        if (depth > 0 && rng.chance(3)) add("display: none");
        is_flex = depth == 0 || rng.chance(65);
        if (is_flex) {
            add("display: flex");
            if (rng.chance(60))
                add("flex-direction: " + pick({"row", "column", "row-reverse", "column-reverse"}));
            if (rng.chance(45)) add("flex-wrap: " + pick({"wrap", "wrap-reverse", "nowrap"}));
            if (rng.chance(40))
                add("justify-content: " + pick({"flex-start", "flex-end", "center", "space-between",
                                                "space-around", "space-evenly", "start", "end", "stretch"}));
            if (rng.chance(40))
                add("align-items: " +
                    pick({"flex-start", "flex-end", "center", "stretch", "start", "end", "baseline"}));
            if (rng.chance(35))
                add("align-content: " + pick({"flex-start", "flex-end", "center", "space-between",
                                              "space-around", "space-evenly", "stretch", "start", "end"}));
            if (rng.chance(30))
                add("gap: " + px(0, 12) + (rng.chance(50) ? " " + px(0, 12) : std::string()));
            else if (rng.chance(10))
                add("column-gap: " + pick({"10%", "5%"}));
        }
        if (flex_parent) {
            if (rng.chance(45)) add("flex-grow: " + pick({"0", "1", "2", "3", "0.5"}));
            if (rng.chance(35)) add("flex-shrink: " + pick({"0", "1", "2", "3", "0.5"}));
            if (rng.chance(35))
                add("flex-basis: " + pick({"0", "auto", "50px", "100px", "20px", "50%", "0%", "150px"}));
            if (rng.chance(25))
                add("align-self: " +
                    pick({"flex-start", "flex-end", "center", "stretch", "baseline", "start", "end"}));
        }
        const int w = rng.below(10);
        has_width = false;
        if (w < 3)
            add("width: " + px(0, 300)), has_width = true;
        else if (w < 4 && parent_has_width)
            add("width: " + pick({"50%", "25%", "100%"})), has_width = true;
        const int h = rng.below(10);
        has_height = false;
        if (h < 3)
            add("height: " + px(0, 200)), has_height = true;
        else if (h < 4 && parent_has_height)
            add("height: " + pick({"50%", "25%", "100%"})), has_height = true;
        if (rng.chance(10)) add("min-width: " + px(0, 200));
        if (rng.chance(10)) add("max-width: " + px(0, 200));
        if (rng.chance(10)) add("min-height: " + px(0, 120));
        if (rng.chance(10)) add("max-height: " + px(0, 120));
        if (rng.chance(4)) add("min-width: 0");
        if (leaf && flex_parent && rng.chance(8)) add("aspect-ratio: " + pick({"2", "1 / 2", "1"}));
        if (rng.chance(45)) {
            if (rng.chance(50))
                add("margin: " + margin_value());
            else
                add("margin: " + margin_value() + " " + margin_value() + " " + margin_value() + " " +
                    margin_value());
        }
        if (rng.chance(30))
            add("padding: " + px(0, 10) + " " + px(0, 10) + " " + px(0, 10) + " " + px(0, 10));
        if (rng.chance(25))
            add("border-width: " + px(0, 6) + " " + px(0, 6) + " " + px(0, 6) + " " + px(0, 6));
        if (rng.chance(15)) add("box-sizing: content-box");
        if (rng.chance(10)) add("overflow: hidden");
        if (!s.empty()) s.pop_back(), s.pop_back();
        return s;
    }

    std::string element(int depth, bool flex_parent, bool parent_has_width, bool parent_has_height) {
        --budget;
        if (depth > 0 && rng.chance(15)) {
            std::string st;
            auto add = [&](const std::string& d) { st += (st.empty() ? "" : "; ") + d; };
            if (rng.chance(30)) add("width: " + px(10, 150));
            if (rng.chance(20)) add("height: " + px(10, 100));
            if (flex_parent && rng.chance(40)) add("flex-grow: " + pick({"0", "1", "2"}));
            if (flex_parent && rng.chance(30)) add("flex-shrink: " + pick({"0", "1", "2"}));
            if (flex_parent && rng.chance(20))
                add("align-self: " + pick({"flex-start", "center", "baseline", "stretch"}));
            if (rng.chance(20)) add("margin: " + margin_value());
            if (rng.chance(15)) add("padding: " + px(0, 8));
            if (rng.chance(15)) add("min-width: " + px(0, 80));
            if (rng.chance(10)) add("max-height: " + px(10, 80));
            return "<canvas width=\"" + std::to_string(10 + rng.below(150)) + "\" height=\"" +
                   std::to_string(10 + rng.below(100)) + "\"" + (st.empty() ? "" : " style=\"" + st + "\"") +
                   "></canvas>";
        }
        bool is_flex = false, has_width = false, has_height = false;
        const int children = depth >= 4 || budget <= 0 ? 0 : rng.below(depth == 0 ? 6 : 5);
        const std::string st = style(depth, flex_parent, parent_has_width, parent_has_height, children == 0,
                                     is_flex, has_width, has_height);
        std::string out = "<div" + (st.empty() ? std::string() : " style=\"" + st + "\"") + ">";
        for (int i = 0; i < children && budget > 0; ++i)
            out += element(depth + 1, is_flex, has_width, has_height);
        return out + "</div>";
    }
};

}  // namespace

std::string random_flex_fragment(std::uint64_t seed) {
    FlexGenerator g{Random(seed ^ 0xF1E7F1E7ull)};
    g.budget = 4 + g.rng.below(26);
    std::string out;
    const int top = 1 + g.rng.below(2);
    for (int i = 0; i < top; ++i) out += g.element(0, false, true, false);
    return out;
}

}  // namespace oracle
