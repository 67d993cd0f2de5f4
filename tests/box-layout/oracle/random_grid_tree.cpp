/*
 * Turns a seed into an HTML fragment of nested div and canvas boxes with inline styles, centred on
 * CSS grid. random_grid_fragment sets up a generator with two random streams and an element
 * budget, then calls element for one or two roots. element settles the child count first, asks
 * style for the declarations and recurses; style reports the display and width through its
 * arguments and the rest through members. Those members describe only the last styled box, so
 * element copies what it needs before visiting children. Order matters, as a draw moves its stream
 * and so changes the choices after it.
 */
#include "random_grid_tree.h"

#include <vector>

#include "random_tree.h"

namespace oracle {

namespace {

// Whole pixels and simple percentages and fractions, so that Chromium's 1/64 px layout units stay within
// the tolerance.
struct GridGenerator {
    // Drives the base choices. xpick, xpx and pct draw from `extra` instead, so a feature built on
    // them adds no draw here, though it can still steer later choices through has_width or budget.
    Random rng;
    Random extra;  // the choices of the features added later (feature_stream)
    TreeOptions options;
    // Elements still to be made. It is lowered on entry to element and for each percentage-height
    // box, and a box styled once it is used up gets no children.
    int budget = 0;
    bool column = false;     // the last style is a column flex container
    bool has_ratio = false;  // the last style has an aspect ratio

    // `v` must not be empty, here and in pick, because the drawn index is used unchecked.
    std::string xpick(const std::vector<std::string>& v) {
        return v[static_cast<size_t>(extra.below(static_cast<int>(v.size())))];
    }
    std::string xpx(int lo, int hi) { return std::to_string(lo + extra.below(hi - lo + 1)) + "px"; }
    // A percentage from `exact`, or with `inexact` sometimes one that is not a multiple of 1/64.
    std::string pct(const std::vector<std::string>& exact) {
        // Without `inexact` the chance is not drawn at all, so switching the option also shifts
        // the later choices from `extra`.
        if (options.inexact && extra.chance(40)) return xpick({"10%", "20%", "33%"});
        return xpick(exact);
    }

    // Both ends are included: px(-5, 15) draws from 21 values, -5px to 15px.
    std::string px(int lo, int hi) { return std::to_string(lo + rng.below(hi - lo + 1)) + "px"; }
    std::string pick(const std::vector<std::string>& v) {
        return v[static_cast<size_t>(rng.below(static_cast<int>(v.size())))];
    }
    // Matches a height declaration only at the start or right after a "; " separator, so that
    // "min-height:" and "max-height:" do not count. It relies on the exact spacing that style
    // writes.
    static bool s_has_height(const std::string& st) {
        return st.starts_with("height:") || st.find("; height:") != std::string::npos;
    }
    std::string margin_value() {
        // Of 12 draws, 0 to 5 give "0", 6 to 9 a length that may be negative, and 10 and 11
        // "auto".
        const int r = rng.below(12);
        if (r < 6) return "0";
        if (r < 10) return px(-5, 15);
        return "auto";
    }
    std::string fixed_track() { return rng.chance(80) ? px(10, 120) : pick({"10%", "25%", "50%"}); }
    std::string track() {
        switch (rng.below(12)) {
            case 0:
            case 1:
                return fixed_track();
            case 2:
            case 3:
                return pick({"1fr", "2fr", "1fr", "0.5fr"});
            case 4:
                return "auto";
            case 5:
                return pick({"min-content", "max-content"});
            case 6:
                // The whole brace list is built before pick chooses from it, so the px calls use
                // up draws even when a keyword is returned.
                return "minmax(" + pick({"0", px(10, 60), "auto", "min-content", "max-content"}) + ", " +
                       pick({px(40, 150), "1fr", "auto", "max-content", "min-content", "2fr"}) + ")";
            case 7:
                return "fit-content(" + px(10, 120) + ")";
            case 8:
                return "minmax(0, 1fr)";
            default:
                return rng.chance(50) ? px(20, 100) : "auto";
        }
    }
    // Writes zero to four entries and sets `count` to the number of entries, not of tracks:
    // "repeat(3, 20px) 1fr" counts as 2. An empty result tells the caller to leave the property
    // out. `definite` says whether automatic repetition may be used.
    std::string track_list(bool definite, int& count) {
        std::string out;
        const int n = rng.below(5);
        count = n;
        for (int i = 0; i < n; ++i) {
            if (!out.empty()) out += " ";
            if (rng.chance(15)) {
                // Automatic repetition needs a track size that is known up front to work out how
                // many fit, so its inner track is a length or a minmax() with a length as minimum,
                // while a counted repeat() takes whatever track() gives.
                const bool auto_repeat = definite && rng.chance(60);
                std::string inner = auto_repeat
                                        ? (rng.chance(50) ? px(20, 80) : "minmax(" + px(20, 80) + ", 1fr)")
                                        : track() + (rng.chance(40) ? " " + track() : std::string());
                out += "repeat(" +
                       (auto_repeat ? pick({"auto-fill", "auto-fit"}) : std::to_string(1 + rng.below(3))) +
                       ", " + inner + ")";
            } else {
                out += track();
            }
        }
        return out;
    }
    // NOTE: negative lines only against a non-empty explicit grid: with none, Chromium builds the implicit
    // grid of lines before it differently from css-grid-2 §8.3 (see the grid fixtures).
    std::string line(int tracks) {
        const int r = rng.below(10);
        if (r < 5) return std::to_string(1 + rng.below(tracks + 2));
        if (r < 7 && tracks > 0) return std::to_string(-1 - rng.below(tracks + 1));
        return "span " + std::to_string(1 + rng.below(3));
    }
    // Half of the draws (4 to 7) return an empty string, which leaves the item to auto-placement
    // on that axis.
    std::string placement(int tracks) {
        switch (rng.below(8)) {
            case 0:
                return line(tracks);
            case 1:
                return line(tracks) + " / " + line(tracks);
            case 2:
                return "span " + std::to_string(1 + rng.below(3));
            case 3:
                return "auto / span " + std::to_string(2 + rng.below(2));
            default:
                return "";
        }
    }

    // The style of a box; `parent` is the parent's display (block, flex or grid).
    // The explicit track counts of the grid being generated, for its children's placements.
    int columns = 0, rows = 0;
    // Track counts of the grid whose child is being made, read by placement calls. element sets
    // them before each child.
    int parent_columns = 0, parent_rows = 0;

    // Returns the declarations joined by "; " without a trailing separator. Where a property is
    // added twice the later one wins in CSS, so the blocks near the end that draw from `extra`
    // override the base choices. Besides `display` and `has_width` it sets column and has_ratio,
    // and for a grid also columns and rows.
    std::string style(int depth, const std::string& parent, bool parent_column, bool parent_has_width,
                      bool leaf, std::string& display, bool& has_width) {
        std::string s;
        auto add = [&](const std::string& d) { s += d + "; "; };
        const bool absolute = depth > 0 && rng.chance(7);
        if (absolute) {
            add("position: absolute");
            for (const char* side : {"left", "right", "top", "bottom"}) {
                if (rng.chance(25)) add(std::string(side) + ": " + px(-10, 40));
            }
        } else if (depth > 0 && rng.chance(5)) {
            add("left: " + px(-10, 10));
        }
        if (depth > 0 && rng.chance(3)) add("display: none");
        display = "block";
        if (!leaf) {
            // A root with children is always a grid; deeper containers are grid, flex or block in
            // the ratio 6:2:2. A leaf stays a block.
            const int d = rng.below(10);
            display = depth == 0 || d < 6 ? "grid" : (d < 8 ? "flex" : "block");
        }
        const int w = rng.below(10);
        has_width = false;
        if (w < 3)
            add("width: " + px(20, 400)), has_width = true;
        else if (w < 4 && parent_has_width)
            add("width: " + pick({"50%", "100%"})), has_width = true;
        if (rng.chance(25)) add("height: " + px(10, 200));
        if (display == "grid") {
            add("display: grid");
            // Without a width of its own a grid counts as definite only under a block parent,
            // where a box in normal flow fills the available width.
            const bool definite_w = has_width || (depth == 0 || parent == "block");
            const std::string cols = track_list(definite_w, columns);
            if (!cols.empty()) add("grid-template-columns: " + cols);
            // Rows pass false, so they never get auto-fill or auto-fit, even when a height was set
            // above.
            const std::string row_list = track_list(false, rows);
            if (!row_list.empty()) add("grid-template-rows: " + row_list);
            if (rng.chance(30))
                add("grid-auto-rows: " + track() + (rng.chance(30) ? " " + track() : std::string()));
            if (rng.chance(30)) add("grid-auto-columns: " + track());
            if (rng.chance(30))
                add("grid-auto-flow: " + pick({"row", "column", "row dense", "column dense"}));
            if (rng.chance(35)) add("gap: " + px(0, 12) + (rng.chance(50) ? " " + px(0, 12) : std::string()));
            if (rng.chance(25))
                add("justify-content: " + pick({"start", "end", "center", "space-between", "space-around",
                                                "space-evenly", "stretch"}));
            if (rng.chance(25))
                add("align-content: " + pick({"start", "end", "center", "space-between", "space-around",
                                              "space-evenly", "stretch"}));
            if (rng.chance(25)) add("justify-items: " + pick({"start", "end", "center", "stretch"}));
            if (rng.chance(25))
                add("align-items: " + pick({"start", "end", "center", "stretch", "baseline"}));
        } else if (display == "flex") {
            add("display: flex");
            if (rng.chance(40)) add("flex-direction: " + pick({"row", "column"}));
            if (rng.chance(30)) add("flex-wrap: wrap");
        }
        if (parent == "grid" && !absolute) {
            const std::string c = placement(parent_columns), r = placement(parent_rows);
            if (!c.empty()) add("grid-column: " + c);
            if (!r.empty()) add("grid-row: " + r);
            if (rng.chance(20)) add("justify-self: " + pick({"start", "end", "center", "stretch"}));
            if (rng.chance(20)) add("align-self: " + pick({"start", "end", "center", "stretch", "baseline"}));
        }
        // Absolute children ignore the parent's track counts. Start (1 to 3) and end (2 to 4) are
        // drawn independently, so "3 / 2" can occur.
        if (parent == "grid" && absolute && rng.chance(60)) {
            add("grid-column: " + std::to_string(1 + rng.below(3)) + " / " +
                std::to_string(2 + rng.below(3)));
            if (rng.chance(60)) add("grid-row: " + std::to_string(1 + rng.below(2)));
        }
        if (parent == "flex" && rng.chance(40)) add("flex-grow: " + pick({"0", "1", "2"}));
        if (rng.chance(8)) add("min-width: " + px(0, 150));
        if (rng.chance(8)) add("max-width: " + px(0, 200));
        if (rng.chance(8)) add("min-height: " + px(0, 100));
        if (rng.chance(6)) add("max-height: " + px(0, 120));
        // Replaces a min-width added above and lifts the automatic minimum size that flex and grid
        // items have by default.
        if (rng.chance(5)) add("min-width: 0");
        if (leaf && parent == "grid" && rng.chance(6)) add("aspect-ratio: " + pick({"2", "1 / 2", "1"}));
        if (rng.chance(35)) {
            if (rng.chance(50))
                add("margin: " + margin_value());
            else
                add("margin: " + margin_value() + " " + margin_value() + " " + margin_value() + " " +
                    margin_value());
        }
        if (rng.chance(25))
            add("padding: " + px(0, 10) + " " + px(0, 10) + " " + px(0, 10) + " " + px(0, 10));
        if (rng.chance(20))
            add("border-width: " + px(0, 5) + " " + px(0, 5) + " " + px(0, 5) + " " + px(0, 5));
        if (rng.chance(10)) add("box-sizing: content-box");
        if (rng.chance(8)) add("overflow: hidden");
        // Only the base choice is visible in the string at this point; the block below must update
        // the flag itself when it adds a direction.
        column = display == "flex" && s.find("direction: column") != std::string::npos;
        // Column flex containers inside column flex containers.
        if (display == "flex" && parent_column && !column && extra.chance(45)) {
            add("flex-direction: column");
            column = true;
        }
        // Containers that shrink to fit in block flow.
        if (!leaf && parent == "block" && !absolute && !has_width && extra.chance(12)) add("width: fit-content");
        // Percentage gaps, padding and margins on items and containers of every kind.
        if (display != "block" && extra.chance(15))
            add("gap: " + pct({"12.5%", "25%", "6.25%"}) + " " + pct({"12.5%", "6.25%", "0%"}));
        if (extra.chance(12))
            add("padding: " + pct({"12.5%", "25%", "6.25%", "0%"}) + " " + pct({"12.5%", "6.25%", "0%"}));
        // Has to follow the padding shorthands, which would reset the left side.
        if (extra.chance(6)) add("padding-left: " + pct({"25%", "12.5%"}));
        if (extra.chance(8)) add("margin: " + pct({"12.5%", "6.25%", "0%"}) + " " + pct({"12.5%", "6.25%", "-6.25%"}));
        // Also lets the children use percentage widths, since has_width is handed to them as
        // parent_has_width.
        if (options.inexact && extra.chance(12)) add("width: " + pct({"50%"})), has_width = true;
        if (options.inexact && display == "grid" && extra.chance(20))
            add("grid-template-columns: " + pct({"25%"}) + " " + xpick({"1fr", "auto", "20px"}));
        // Aspect ratios on containers and items of every kind, with min and max sizes.
        has_ratio = s.find("aspect-ratio") != std::string::npos;
        // Skipped when the leaf branch above already wrote a ratio, so a box never carries two.
        if (!has_ratio && extra.chance(10)) {
            add("aspect-ratio: " + xpick({"2", "1 / 2", "4", "1", "3 / 4"}));
            has_ratio = true;
            if (extra.chance(30)) add("min-width: " + xpx(0, 150));
            if (extra.chance(30)) add("max-width: " + xpx(0, 200));
            if (extra.chance(30)) add("min-height: " + xpx(0, 120));
            if (extra.chance(30)) add("max-height: " + xpx(0, 120));
        } else if (!has_ratio && extra.chance(2)) {
            // A huge but finite ratio, its width capped (Chromium clamps lengths at 2^25 px).
            add("aspect-ratio: " + xpick({"3.2e38", "3e38", "1e30"}));
            add("max-width: " + xpx(1, 300));
            has_ratio = true;
        }
        // Drops the final "; ". The comma keeps both pops under the check, as popping an empty
        // string is undefined.
        if (!s.empty()) s.pop_back(), s.pop_back();
        return s;
    }

    // Returns the markup of one box and its subtree. A quarter of the non-root boxes become a
    // canvas and return early, without calling style or touching the members it sets.
    std::string element(int depth, const std::string& parent, bool parent_column, bool parent_has_width) {
        --budget;
        if (depth > 0 && rng.chance(25)) {
            std::string st;
            // Puts the separator in front, unlike the helper in style, so nothing has to be
            // trimmed afterwards.
            auto add = [&](const std::string& d) { st += (st.empty() ? "" : "; ") + d; };
            if (rng.chance(20)) add("width: " + px(10, 150));
            if (rng.chance(15)) add("height: " + px(10, 100));
            if (parent == "grid") {
                const std::string c = placement(parent_columns), r = placement(parent_rows);
                if (!c.empty()) add("grid-column: " + c);
                if (!r.empty()) add("grid-row: " + r);
                if (rng.chance(25)) add("justify-self: " + pick({"start", "end", "center", "stretch"}));
                if (rng.chance(25)) add("align-self: " + pick({"start", "center", "stretch", "baseline"}));
            }
            if (rng.chance(20)) add("margin: " + margin_value());
            if (rng.chance(15)) add("padding: " + px(0, 8));
            if (rng.chance(10)) add("min-width: " + px(0, 80));
            return "<canvas width=\"" + std::to_string(10 + rng.below(150)) + "\" height=\"" +
                   std::to_string(10 + rng.below(100)) + "\"" + (st.empty() ? "" : " style=\"" + st + "\"") +
                   "></canvas>";
        }
        std::string display;
        bool has_width = false;
        columns = rows = 0;
        // A grid or flex container always has a child: the engine lays out childless boxes as leaves.
        const int children = depth >= 3 || budget <= 0 ? 0 : rng.below(depth == 0 ? 8 : 6);
        const std::string st =
            style(depth, parent, parent_column, parent_has_width, children == 0, display, has_width);
        // Copied because styling a child overwrites the member; the track counts below are copied
        // for the same reason.
        const bool is_column = column;
        // Children with percentage heights, against a definite height or one from the aspect ratio.
        const bool percent_children = (has_ratio || s_has_height(st)) && extra.chance(50);
        std::string out = "<div" + (st.empty() ? std::string() : " style=\"" + st + "\"") + ">";
        const int my_columns = columns, my_rows = rows;
        // An earlier child's subtree may use up the budget, which drops the remaining siblings.
        // The first child is always made, since `children` is above 0 only if the budget was.
        for (int i = 0; i < children && (i == 0 || budget > 0); ++i) {
            // Set again for every child: after a nested one-column grid with children,
            // parent_columns would still be 1 for the next sibling.
            parent_columns = my_columns;
            parent_rows = my_rows;
            out += element(depth + 1, display, is_column, has_width);
            if (percent_children && extra.chance(40) && budget > 0) {
                // These boxes bypass element, so they are charged to the budget here.
                --budget;
                out += "<div style=\"height: " + pct({"50%", "25%", "100%"}) +
                       (extra.chance(50) ? "; width: " + xpx(0, 60) : std::string()) + "\"></div>";
            }
        }
        return out + "</div>";
    }
};

}  // namespace

std::string random_grid_fragment(std::uint64_t seed) { return random_grid_fragment(seed, {}); }

std::string random_grid_fragment(std::uint64_t seed, TreeOptions options) {
    // The braces fill rng, extra and options in declaration order, so those fields must stay
    // first. Changing the seed keeps the draws apart from random_block_fragment, which uses it as
    // given.
    GridGenerator g{Random(seed ^ 0x6A1D6A1Dull), feature_stream(seed ^ 0x6A1D6A1Dull), options};
    // A budget of 4 to 29 elements, shared by all roots.
    g.budget = 4 + g.rng.below(26);
    std::string out;
    const int top = 1 + g.rng.below(2);
    // Roots are made without a budget check: if the first uses it all, the second takes it to -1
    // and comes out as a childless block. Passing true allows percentage widths on roots.
    for (int i = 0; i < top; ++i) out += g.element(0, "block", false, true);
    return out;
}

}  // namespace oracle
