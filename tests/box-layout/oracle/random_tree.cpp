#include "random_tree.h"

#include <vector>

namespace oracle {

namespace {

// Values are whole pixels and percentages whose results stay exact in Chromium's 1/64 px layout units.
struct Generator {
    Random rng;
    int budget = 0;

    std::string px(int lo, int hi) { return std::to_string(lo + rng.below(hi - lo + 1)) + "px"; }
    std::string pick(const std::vector<std::string>& v) { return v[static_cast<size_t>(rng.below(static_cast<int>(v.size())))]; }

    std::string margin_value() {
        int r = rng.below(10);
        if (r < 3) return "0";
        if (r < 7) return px(-10, 30);
        if (r < 8) return pick({"25%", "12.5%", "-12.5%", "calc(25% - 8px)"});
        return "auto";
    }

    std::string style(int depth, bool& is_absolute, bool parent_has_height, bool& has_height) {
        std::string s;
        auto add = [&](const std::string& d) { s += d + "; "; };
        is_absolute = depth > 0 && rng.chance(12);
        if (is_absolute) {
            add("position: absolute");
            for (const char* side : {"left", "right", "top", "bottom"}) {
                if (rng.chance(45)) {
                    add(std::string(side) + ": " + (rng.chance(80) ? px(-10, 60) : pick({"25%", "50%", "12.5%"})));
                }
            }
        } else if (rng.chance(15)) {
            for (const char* side : {"left", "right", "top", "bottom"}) {
                if (rng.chance(40)) add(std::string(side) + ": " + (rng.chance(85) ? px(-20, 20) : pick({"25%", "50%"})));
            }
        }
        if (depth > 0 && rng.chance(4)) add("display: none");
        int w = rng.below(10);
        if (w < 3) add("width: " + px(10, 400));
        else if (w < 5) add("width: " + pick({"50%", "25%", "75%", "100%"}));
        else if (w < 6 && !is_absolute) add("width: fit-content");
        else if (w < 7) add("width: calc(50% - " + px(0, 40) + ")");
        int h = rng.below(10);
        has_height = h < 3;
        if (h < 3) add("height: " + (rng.chance(15) ? std::string("0px") : px(0, 200)));
        else if (h < 4 && parent_has_height) add("height: " + pick({"50%", "25%", "100%"}));
        if (rng.chance(12)) add("min-width: " + px(0, 300));
        if (rng.chance(12)) add("max-width: " + px(0, 300));
        if (rng.chance(12)) add("min-height: " + px(0, 150));
        if (rng.chance(10)) add("max-height: " + px(0, 150));
        if (rng.chance(6)) add("aspect-ratio: " + pick({"2", "1 / 2", "4 / 1", "1"}));
        if (rng.chance(60)) {
            if (rng.chance(50)) add("margin: " + margin_value());
            else
                add("margin: " + margin_value() + " " + margin_value() + " " + margin_value() + " " + margin_value());
        }
        if (rng.chance(35)) add("padding: " + px(0, 15) + " " + px(0, 15) + " " + px(0, 15) + " " + px(0, 15));
        if (rng.chance(10)) add("padding-left: " + pick({"12.5%", "25%"}));
        if (rng.chance(30)) add("border-width: " + px(0, 8) + " " + px(0, 8) + " " + px(0, 8) + " " + px(0, 8));
        if (rng.chance(20)) add("box-sizing: content-box");
        if (rng.chance(12)) add("overflow: hidden");
        if (!s.empty()) s.pop_back(), s.pop_back();
        return s;
    }

    std::string element(int depth, bool parent_has_height) {
        --budget;
        if (depth > 0 && rng.chance(8)) {
            // A replaced leaf.
            std::string st = rng.chance(40) ? "width: " + px(10, 200) : std::string();
            if (rng.chance(25)) st += std::string(st.empty() ? "" : "; ") + "height: " + px(10, 100);
            if (rng.chance(25)) st += std::string(st.empty() ? "" : "; ") + "margin: " + margin_value();
            if (rng.chance(20)) st += std::string(st.empty() ? "" : "; ") + "padding: " + px(0, 10);
            if (rng.chance(15)) st += std::string(st.empty() ? "" : "; ") + "max-width: " + px(10, 150);
            // Natural sizes with power-of-two ratios, so that sizes derived from them stay exact in Chromium.
            static const int sizes[][2] = {{64, 32}, {100, 50}, {120, 60}, {80, 80}, {40, 160}, {128, 64}, {50, 100}, {200, 25}};
            const auto& n = sizes[rng.below(8)];
            return "<canvas width=\"" + std::to_string(n[0]) + "\" height=\"" + std::to_string(n[1]) + "\"" +
                   (st.empty() ? "" : " style=\"" + st + "\"") + "></canvas>";
        }
        bool is_absolute = false;
        bool has_height = false;
        const std::string st = style(depth, is_absolute, parent_has_height, has_height);
        std::string out = "<div" + (st.empty() ? std::string() : " style=\"" + st + "\"") + ">";
        int children = depth >= 4 || budget <= 0 ? 0 : rng.below(depth == 0 ? 6 : 5);
        // position: static with insets that must not apply; only on leaves, because a static box is not the
        // containing block of absolutely positioned descendants (see README.md).
        if (children == 0 && !is_absolute && rng.chance(4)) {
            const std::string insets = "position: static; left: " + px(1, 30) + "; top: " + px(1, 30);
            out = st.empty() ? "<div style=\"" + insets + "\">" : out.substr(0, out.size() - 2) + "; " + insets + "\">";
        }
        for (int i = 0; i < children && budget > 0; ++i) out += element(depth + 1, has_height);
        return out + "</div>";
    }
};

}  // namespace

std::string random_block_fragment(std::uint64_t seed) {
    Generator g{Random(seed)};
    g.budget = 4 + g.rng.below(30);
    std::string out;
    int top = 1 + g.rng.below(3);
    for (int i = 0; i < top; ++i) out += g.element(0, false);
    return out;
}

}  // namespace oracle
