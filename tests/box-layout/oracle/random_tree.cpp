#include "random_tree.h"

#include <vector>

namespace oracle {

namespace {

// Values are whole pixels and percentages whose results stay exact in Chromium's 1/64 px layout units
// (with `inexact`, also percentages that are not).
struct Generator {
    Random rng;
    Random extra;  // the choices of the features added later (feature_stream)
    TreeOptions options;
    int budget = 0;
    bool has_ratio = false;  // the last style has an aspect ratio

    std::string xpick(const std::vector<std::string>& v) {
        return v[static_cast<size_t>(extra.below(static_cast<int>(v.size())))];
    }
    // A percentage from `exact`, or with `inexact` sometimes one that is not a multiple of 1/64.
    std::string pct(const std::vector<std::string>& exact) {
        if (options.inexact && extra.chance(40)) return xpick({"10%", "20%", "33%"});
        return xpick(exact);
    }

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
        has_ratio = s.find("aspect-ratio") != std::string::npos;
        // Percentage padding and margins on every side, percentage min and max sizes, aspect ratios with
        // min and max sizes, and a huge but finite ratio (its width capped: Chromium clamps lengths at 2^25 px).
        if (extra.chance(12))
            add("padding: " + pct({"12.5%", "25%", "6.25%", "0%"}) + " " + pct({"12.5%", "6.25%", "0%"}));
        if (extra.chance(8)) add("margin-top: " + pct({"12.5%", "25%", "-6.25%"}));
        if (extra.chance(6)) add("margin-right: " + pct({"12.5%", "25%", "-6.25%"}));
        if (options.inexact && extra.chance(15)) add("width: " + pct({"50%"}));
        if (extra.chance(5)) add("min-width: " + pct({"25%", "50%"}));
        if (extra.chance(5)) add("max-width: " + pct({"50%", "75%"}));
        if (extra.chance(8)) {
            add("aspect-ratio: " + xpick({"2", "1 / 2", "4", "1", "3 / 4"}));
            has_ratio = true;
            if (extra.chance(40)) add("min-height: " + std::to_string(extra.below(120)) + "px");
            if (extra.chance(40)) add("max-height: " + std::to_string(extra.below(120)) + "px");
            if (extra.chance(25)) add("max-width: " + std::to_string(extra.below(200)) + "px");
        } else if (extra.chance(1)) {
            add("aspect-ratio: " + xpick({"3.2e38", "3e38", "1e30"}));
            add("max-width: " + std::to_string(1 + extra.below(300)) + "px");
            has_ratio = true;
        }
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
        // A height that follows the width through the aspect ratio is a basis for percentage heights.
        if (has_ratio && extra.chance(60)) has_height = true;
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

std::string random_block_fragment(std::uint64_t seed) { return random_block_fragment(seed, {}); }

std::string random_block_fragment(std::uint64_t seed, TreeOptions options) {
    Generator g{Random(seed), feature_stream(seed), options};
    g.budget = 4 + g.rng.below(30);
    std::string out;
    int top = 1 + g.rng.below(3);
    for (int i = 0; i < top; ++i) out += g.element(0, false);
    return out;
}

}  // namespace oracle
