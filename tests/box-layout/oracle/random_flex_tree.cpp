/*
 * Writes a random HTML fragment of nested flex and block boxes with canvas leaves, repeatable from
 * a seed. random_flex_fragment sets up two random streams and an element budget, then calls
 * element for each root; element asks style for a box's declarations and calls itself for the
 * children. What style decides goes back through its reference parameters and through `column` and
 * `has_ratio`, which the next call overwrites. Each draw moves its stream on, so adding, removing
 * or reordering draws changes the trees that existing seeds give.
 */
#include "random_flex_tree.h"

#include <vector>

#include "random_tree.h"

namespace oracle {

namespace {

// Whole pixels and simple percentages, so that Chromium's 1/64 px layout units stay within the tolerance.
struct FlexGenerator {
    // Drives the tree's shape and the basic declarations. A new choice drawn from here would shift
    // every later one.
    Random rng;
    Random extra;  // the choices of the features added later (feature_stream)
    TreeOptions options;
    // Elements still to be made. It limits children only, so a second root is made even at zero
    // and may take it to -1.
    int budget = 0;
    bool column = false;     // the last style is a column flex container
    bool has_ratio = false;  // the last style has an aspect ratio

    // The x helpers mirror pick and px but draw from `extra`. The list must not be empty.
    std::string xpick(const std::vector<std::string>& v) {
        return v[static_cast<size_t>(extra.below(static_cast<int>(v.size())))];
    }
    // Both ends are included: xpx(0, 150) can give 0px and 150px.
    std::string xpx(int lo, int hi) { return std::to_string(lo + extra.below(hi - lo + 1)) + "px"; }
    // A percentage from `exact`, or with `inexact` sometimes one that is not a multiple of 1/64.
    std::string pct(const std::vector<std::string>& exact) {
        // 6.25% is exactly 4/64, while 10% is 6.4/64. With `inexact` off the test stops before the
        // draw, so exact runs spend nothing on it.
        if (options.inexact && extra.chance(40)) return xpick({"10%", "20%", "33%"});
        return xpick(exact);
    }

    std::string px(int lo, int hi) { return std::to_string(lo + rng.below(hi - lo + 1)) + "px"; }
    std::string pick(const std::vector<std::string>& v) {
        return v[static_cast<size_t>(rng.below(static_cast<int>(v.size())))];
    }
    // Of 12 equal outcomes, five give 0, four a length from -5px to 20px, one 10% and two auto.
    std::string margin_value() {
        const int r = rng.below(12);
        if (r < 5) return "0";
        if (r < 9) return px(-5, 20);
        if (r < 10) return "10%";
        return "auto";
    }

    // The style of a box; `flex_parent` says whether it is a flex item.
    std::string style(int depth, bool flex_parent, bool parent_column, bool parent_has_width,
                      bool parent_has_height, bool leaf, bool& is_flex, bool& has_width, bool& has_height) {
        std::string s;
        // Declarations are only appended, so a property may occur twice; the later one wins, as in
        // CSS, and the additions further down rely on that.
        auto add = [&](const std::string& d) { s += d + "; "; };
        // Must stay the first declaration written, because the test for absolute boxes below looks
        // at the start of the string. Roots are never absolute.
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
        // A root is always a flex container and spends no draw on the choice.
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
        // One draw settles the width: three in ten a length, one in ten a percentage if the parent
        // has a width, otherwise none. `has_width` has to be set with every width added, since it
        // opens percentage widths to the children.
        const int w = rng.below(10);
        has_width = false;
        if (w < 3)
            add("width: " + px(0, 300)), has_width = true;
        else if (w < 4 && parent_has_width)
            add("width: " + pick({"50%", "25%", "100%"})), has_width = true;
        // Works like the width, except that percentages depend on the parent's height.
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
        // Overrides a min-width added above; on a flex item it also turns off the automatic
        // minimum size.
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
        const bool absolute = s.starts_with("position: absolute");
        // Searching for the start of the value also finds column-reverse.
        column = is_flex && (s.find("direction: column") != std::string::npos);
        // Column flex containers inside column flex containers.
        if (is_flex && parent_column && !column && extra.chance(45)) {
            // "column" is listed twice to give it two chances in three. The line overrides a row
            // direction written earlier, so `column` has to be updated with it.
            add("flex-direction: " + xpick({"column", "column", "column-reverse"}));
            column = true;
        }
        // Containers that shrink to fit in block flow.
        if (!leaf && !flex_parent && !absolute && !has_width && extra.chance(12)) add("width: fit-content");
        // Percentage gaps, padding and margins on items and containers of every kind.
        if (is_flex && extra.chance(15)) add("row-gap: " + pct({"12.5%", "25%", "6.25%"}));
        if (is_flex && extra.chance(10)) add("column-gap: " + pct({"12.5%", "6.25%"}));
        if (extra.chance(12))
            add("padding: " + pct({"12.5%", "25%", "6.25%", "0%"}) + " " + pct({"12.5%", "6.25%", "0%"}));
        if (extra.chance(6)) add("padding-left: " + pct({"25%", "12.5%"}));
        if (extra.chance(8)) add("margin: " + pct({"12.5%", "6.25%", "0%"}) + " " + pct({"12.5%", "6.25%", "-6.25%"}));
        // Unlike the percentage widths above, this one doesn't ask whether the parent has a width,
        // and it replaces a width already written.
        if (options.inexact && extra.chance(12)) add("width: " + pct({"50%"})), has_width = true;
        // Aspect ratios on containers and items of every kind, with min and max sizes.
        has_ratio = s.find("aspect-ratio") != std::string::npos;
        // A ratio from the leaf branch above rules out a second one. The limits are drawn
        // independently, so a minimum may exceed its maximum, in which case CSS lets the minimum
        // win.
        if (!has_ratio && extra.chance(10)) {
            add("aspect-ratio: " + xpick({"2", "1 / 2", "4", "1", "3 / 4"}));
            has_ratio = true;
            if (extra.chance(30)) add("min-width: " + xpx(0, 150));
            if (extra.chance(30)) add("max-width: " + xpx(0, 200));
            if (extra.chance(30)) add("min-height: " + xpx(0, 120));
            if (extra.chance(30)) add("max-height: " + xpx(0, 120));
        } else if (!has_ratio && extra.chance(1)) {
            // A huge but finite ratio, its width capped (Chromium clamps lengths at 2^25 px).
            add("aspect-ratio: " + xpick({"3.2e38", "3e38", "1e30"}));
            // The cap starts at 1px, so the width isn't forced to zero. At 300px wide, a ratio of
            // 1e30 leaves a height of about 3e-28 px.
            add("max-width: " + xpx(1, 300));
            has_ratio = true;
        }
        // Cuts the "; " that add left after the last declaration; the string is empty when no
        // declaration was chosen.
        if (!s.empty()) s.pop_back(), s.pop_back();
        return s;
    }

    std::string element(int depth, bool flex_parent, bool parent_column, bool parent_has_width,
                        bool parent_has_height) {
        --budget;
        // About one element in seven below the root is a canvas, which takes no children and has
        // its own short style, so `column` and `has_ratio` stay untouched.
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
            // The attributes give a natural size of 10 to 159 by 10 to 109 px, which counts
            // wherever the style sets no size.
            return "<canvas width=\"" + std::to_string(10 + rng.below(150)) + "\" height=\"" +
                   std::to_string(10 + rng.below(100)) + "\"" + (st.empty() ? "" : " style=\"" + st + "\"") +
                   "></canvas>";
        }
        bool is_flex = false, has_width = false, has_height = false;
        // Drawn before the style, which needs to know whether the box is a leaf. A root gets up to
        // five children and deeper boxes up to four, with none from depth 4 on. A count above zero
        // means budget is left, so at least one child follows.
        const int children = depth >= 4 || budget <= 0 ? 0 : rng.below(depth == 0 ? 6 : 5);
        const std::string st = style(depth, flex_parent, parent_column, parent_has_width, parent_has_height,
                                     children == 0, is_flex, has_width, has_height);
        // Copied now because the first child's style call overwrites the member; later children
        // would otherwise see a sibling's direction.
        const bool is_column = column;
        // A height that follows the width through the aspect ratio is a basis for percentage heights.
        if (has_ratio && extra.chance(60)) has_height = true;
        std::string out = "<div" + (st.empty() ? std::string() : " style=\"" + st + "\"") + ">";
        // The budget is tested again for each child, since the subtree of the one before may have
        // used it up.
        for (int i = 0; i < children && budget > 0; ++i)
            out += element(depth + 1, is_flex, is_column, has_width, has_height);
        return out + "</div>";
    }
};

}  // namespace

// Uses the default TreeOptions.
std::string random_flex_fragment(std::uint64_t seed) { return random_flex_fragment(seed, {}); }

std::string random_flex_fragment(std::uint64_t seed, TreeOptions options) {
    // Both streams start from the same mixed seed. XOR with a constant is one-to-one, so different
    // seeds stay different.
    FlexGenerator g{Random(seed ^ 0xF1E7F1E7ull), feature_stream(seed ^ 0xF1E7F1E7ull), options};
    // Gives 4 to 29 elements, shared by all roots.
    g.budget = 4 + g.rng.below(26);
    std::string out;
    const int top = 1 + g.rng.below(2);
    // The wrapper is a block 800 px wide, so a root may take a percentage width, but it is told of
    // no height for percentages to refer to.
    for (int i = 0; i < top; ++i) out += g.element(0, false, false, true, false);
    return out;
}

}  // namespace oracle
