/*
 * Builds random HTML by appending to a string: each document function writes root divs carrying
 * data-canvas-x and data-canvas-y, and the box writers call themselves for nested content until a
 * depth limit. Each call is told what its parent is (positioned, flex or grid), and that decides
 * which styles and children it may draw. The generator's state is its two random streams, so the
 * order and number of draws shape the result: a draw added, dropped or moved on the main stream
 * can change everything that follows for the same seed. Successive documents from one generator
 * continue the same streams, so each depends on those made before it.
 */
#include "layout_generator.h"

namespace design_core::testing {

namespace {

const char* const WORDS[] = {"a",     "layout", "of",    "boxes", "and",    "text",  "with",   "words",
                             "wrap",  "lines",  "ink",   "flows", "in",     "many",  "ways",   "design",
                             "quick", "brown",  "fox",   "jumps", "over",   "lazy",  "dog",    "Olvik"};

}  // namespace

// Joins the words with single spaces and none at either end, so callers place the spaces between
// pieces themselves. A count of 0 gives an empty string.
std::string LayoutGenerator::words(int count) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        if (i > 0) out += ' ';
        out += WORDS[below(std::size(WORDS))];
    }
    return out;
}

std::string LayoutGenerator::text_style() {
    static const int SIZES[] = {12, 13, 14, 16, 18, 20};
    // The size is kept because the line height is built on it: a size of 14 with a draw of 6 gives
    // a 20px line, so a line is at least 2px taller than its font size.
    const int size = SIZES[below(std::size(SIZES))];
    std::string css = "font-size: " + std::to_string(size) + "px; line-height: " +
                      std::to_string(size + between(2, 10)) + "px";
    static const char* const ALIGN[] = {"left", "center", "right", "start", "end"};
    if (chance(3)) css += std::string("; text-align: ") + ALIGN[below(std::size(ALIGN))];
    if (chance(6)) css += "; letter-spacing: 1px";
    return css;
}

// A width, height or min/max size: px, a percentage, calc() or min()/max().
std::string LayoutGenerator::size(const char* property, bool percent) {
    std::string v;
    // Without `percent` nothing is drawn here and the result is a plain length from 20px to 300px.
    // Callers pass false where a percentage is not wanted, as for roots and absolutely positioned
    // boxes.
    switch (percent ? below(5) : 0) {
        case 0: v = std::to_string(between(2, 30) * 10) + "px"; break;
        case 1: v = std::to_string(between(1, 4) * 25) + "%"; break;
        case 2: v = "calc(50% - " + std::to_string(between(0, 4) * 8) + "px)"; break;
        case 3: v = "min(100%, " + std::to_string(between(4, 30) * 10) + "px)"; break;
        default: v = "max(25%, " + std::to_string(between(2, 10) * 10) + "px)"; break;
    }
    return std::string(property) + ": " + v;
}

void LayoutGenerator::canvas(std::string& html, bool flex_or_grid_parent) {
    static const int SIDES[] = {16, 32, 64, 128};
    // NOTE: sized in both directions where it is a flex or grid item, which stretch a replaced box's
    // automatic size through its ratio in Chromium.
    std::string css;
    // Outside flex and grid, two canvases in three get no CSS size and fall back on their width
    // and height attributes as natural size.
    if (flex_or_grid_parent || chance(3))
        css = "width: " + std::to_string(SIDES[below(4)]) + "px; height: " + std::to_string(SIDES[below(4)]) + "px";
    if (flex_or_grid_parent && chance(3)) css += std::string(css.empty() ? "" : "; ") + "flex-shrink: 0";
    // The attributes are drawn apart from the CSS size, so the natural ratio may differ from the
    // styled one, for example 16 by 128 shown at 64 by 64.
    html += "<canvas width=\"" + std::to_string(SIDES[below(4)]) + "\" height=\"" + std::to_string(SIDES[below(4)]) +
            "\"" + (css.empty() ? "" : " style=\"" + css + "\"") + "></canvas>";
}

void LayoutGenerator::text_element(std::string& html, bool flex_or_grid_parent) {
    std::string css = text_style();
    const bool ellipsis = chance(5);
    // An ellipsis needs a line that cannot wrap and a box narrower than it, hence the fixed px
    // width. A short text in a wide box still fits, so both outcomes occur.
    if (ellipsis) css += "; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; " + size("width", false);
    else if (chance(3)) css += "; " + size("width", !flex_or_grid_parent);
    if (chance(4)) css += "; padding: " + std::to_string(between(0, 3) * 4) + "px";
    if (chance(5)) css += "; margin-top: " + std::to_string(between(1, 3) * 5) + "px";
    html += "<p style=\"" + css + "\">";
    const int pieces = between(1, 3);
    for (int i = 0; i < pieces; ++i) {
        if (i > 0) html += ' ';
        if (chance(3)) {
            // NOTE: no span changes the font's metrics (size, family, style), so that every line has the
            // nominal height of its element's style.
            static const char* const SPANS[] = {"font-weight: 700", "letter-spacing: 2px", "color: #884400"};
            html += "<span style=\"" + std::string(SPANS[below(std::size(SPANS))]) + "\">" + words(between(1, 3)) +
                    "</span>";
        } else {
            html += words(between(1, 8));
        }
    }
    html += "</p>";
}

// A bare run of text with inline objects, after a block sibling so that its element is no text.
// NOTE: Chromium puts an atomic inline's baseline at whole-pixel font metrics (ascent rounded down,
// descent up, the half-leading floored), the engine on the device-pixel grid; the sizes and line heights
// here are those where the two baselines meet.
void LayoutGenerator::text_run(std::string& html) {
    // Each pair is a font size and its line height. Add a pair only if the two baselines agree for
    // it, or the inline objects will be reported as differing.
    static const int METRICS[][2] = {{12, 14}, {12, 16}, {12, 18}, {12, 20}, {12, 22}, {16, 19}, {16, 21},
                                     {16, 23}, {16, 25}, {20, 22}, {20, 24}, {20, 26}, {20, 28}, {20, 30}};
    const auto& m = METRICS[below(std::size(METRICS))];
    html += "<div style=\"font-size: " + std::to_string(m[0]) + "px; line-height: " + std::to_string(m[1]) +
            "px\"><div style=\"height: " + std::to_string(between(0, 2) * 4) +
            "px\"></div>" + words(between(1, 6));
    for (int i = between(1, 2); i > 0; --i) {
        // Each inline object stands between words, with a space on both sides, and is 2 to 8px
        // tall, less than the smallest font size of 12.
        html += " <span data-inline style=\"display: inline-block; width: " + std::to_string(between(1, 6) * 5) +
                "px; height: " + std::to_string(between(2, 8)) + "px\"></span> " + words(between(1, 5));
    }
    html += "</div>";
}

void LayoutGenerator::box(std::string& html, int depth, bool positioned_parent, bool flex_or_grid_parent) {
    std::string css;
    auto add = [&css](const std::string& d) { css += (css.empty() ? "" : "; ") + d; };
    // Depth 0 is excluded because a root gets its position from its canvas coordinates. The test
    // order matters: without a positioned parent the chance is not drawn at all.
    const bool absolute = positioned_parent && depth > 0 && chance(6);
    bool positioned = absolute;
    if (absolute) {
        add("position: absolute; left: " + std::to_string(between(0, 10) * 5) + "px; top: " +
            std::to_string(between(0, 10) * 5) + "px");
        // The width is written here because the sizing branch below skips absolute boxes, so the
        // property is not written twice.
        add(size("width", false));
    } else if (chance(5)) {
        positioned = true;
        add("position: relative; left: " + std::to_string(between(-2, 4) * 5) + "px; top: " +
            std::to_string(between(-2, 4) * 5) + "px");
    }
    // 0 leaves a block container, 1 makes a flex container and 2 a grid.
    std::size_t kind = below(3);
    if (kind == 1) {
        static const char* const DIR[] = {"row", "column", "row-reverse"};
        add(std::string("display: flex; flex-direction: ") + DIR[below(3)]);
        if (chance(3)) add("flex-wrap: wrap");
        static const char* const JUSTIFY[] = {"flex-start", "center", "flex-end", "space-between"};
        static const char* const ALIGN[] = {"stretch", "flex-start", "center", "flex-end"};
        if (chance(2)) add(std::string("justify-content: ") + JUSTIFY[below(4)]);
        if (chance(2)) add(std::string("align-items: ") + ALIGN[below(4)]);
        if (chance(3)) add("gap: " + std::to_string(between(1, 4) * 4) + "px");
    } else if (kind == 2) {
        static const char* const COLS[] = {"1fr 1fr", "repeat(3, 1fr)", "100px 1fr", "auto 1fr", "repeat(2, 80px)"};
        add(std::string("display: grid; grid-template-columns: ") + COLS[below(std::size(COLS))]);
        if (chance(2)) add("gap: " + std::to_string(between(1, 4) * 4) + "px");
    }
    if (depth == 0) {
        // A root has no parent box to resolve a percentage against, so its width is in px or left
        // automatic.
        if (chance(3)) add(size("width", false));
    } else if (!absolute) {
        if (chance(3)) add(size("width", true));
        // The two limits are drawn independently, so min-width can exceed max-width, as with 300px
        // against 100px; CSS then lets min-width win.
        if (chance(5)) add(size("min-width", false));
        if (chance(5)) add(size("max-width", true));
        // A ratio is considered only when no height was written, since it works by deriving the
        // missing dimension. It ranges from 1 / 2 to 4 / 2.
        if (chance(4)) add("height: " + std::to_string(between(2, 20) * 10) + "px");
        else if (chance(8) && css.find("width") != std::string::npos) add("aspect-ratio: " + std::to_string(between(1, 4)) + " / 2");
        // The chance is drawn before the parent is tested, so the stream advances equally for flex
        // and grid items, which get no margin here.
        if (chance(4) && !flex_or_grid_parent) add("margin: " + std::to_string(between(0, 4) * 5) + "px");
    }
    if (chance(3)) add("padding: " + std::to_string(between(0, 4) * 4) + "px " + std::to_string(between(0, 4) * 2) + "px");
    if (chance(4)) add("border: " + std::to_string(between(1, 4)) + "px solid #123456");
    if (chance(6)) add("overflow: hidden");
    // Inherited by descendants that set no line height of their own, which keeps `line-height:
    // normal` out of the document.
    if (depth == 0) add("line-height: 20px");
    html += "<div style=\"" + css + "\">";
    const bool flex_or_grid = kind != 0;
    const int children = between(1, depth == 0 ? 4 : 3);
    for (int i = 0; i < children; ++i) {
        // Below depth 3, two of five values make a nested box. From depth 3 on the draw gives 1 to
        // 3, which leaves out 0 and 4, so the recursion ends there.
        const std::size_t what = depth >= 3 ? 1 + below(3) : below(5);
        // A root counts as positioned for its children even without a position in its own style. A
        // 2 inside a flex or grid box falls through to a canvas, so bare text runs appear only in
        // block containers.
        if (what == 0 || what == 4) box(html, depth + 1, positioned || depth == 0, flex_or_grid);
        else if (what == 1) text_element(html, flex_or_grid);
        else if (what == 2 && !flex_or_grid) text_run(html);
        else canvas(html, flex_or_grid);
    }
    html += "</div>";
}

std::string LayoutGenerator::document() {
    std::string html;
    for (int i = between(1, 3), r = 0; r < i; ++r) {
        std::string root;
        box(root, 0, true, false);
        // The stored form: the root is written absolutely positioned at its canvas position.
        const int x = between(-4, 40) * 25;
        const int y = between(0, 40) * 25;
        // Offset 4 is just past "<div", so the attributes land before the style attribute. This
        // relies on `box` starting its output with exactly that tag.
        html += root.insert(4, " data-canvas-x=\"" + std::to_string(x) + "\" data-canvas-y=\"" + std::to_string(y) + "\"");
        html += "\n";
    }
    return html;
}

void LayoutGenerator::hit_box(std::string& html, int depth, bool positioned_parent, bool flex_parent) {
    std::string css;
    auto add = [&css](const std::string& d) { css += (css.empty() ? "" : "; ") + d; };
    bool positioned = false;
    // A static box passes false to its children, so once one appears its whole subtree stays
    // static.
    if (positioned_parent && chance(2)) {
        positioned = true;
        if (chance(2)) {
            add("position: absolute; left: " + std::to_string(between(-4, 30) * 5) + "px; top: " +
                std::to_string(between(-4, 30) * 5) + "px");
        } else {
            add("position: relative; left: " + std::to_string(between(-6, 6) * 5) + "px; top: " +
                std::to_string(between(-6, 6) * 5) + "px");
        }
        // With a z-index each positioned box forms its own stacking context, so its children's
        // values compete only inside it. Only six values exist, so siblings often tie and document
        // order decides.
        add("z-index: " + std::to_string(between(-2, 3)));
    } else if (flex_parent && chance(3)) {
        add("order: " + std::to_string(between(-1, 2)));
    }
    add("width: " + std::to_string(between(2, 30) * 5) + "px");
    // NOTE: a box that could overflow onto a later static sibling (a fixed height, a flex row) clips: CSS
    // paints every in-flow block's text above all block backgrounds of its stacking context, where the
    // engine stacks whole subtrees one level at a time.
    const bool height = chance(2);
    // Height and flex are drawn before use because both also decide below whether the box must
    // clip.
    const bool flex = chance(4);
    if (height) add("height: " + std::to_string(between(2, 30) * 5) + "px");
    if (chance(3)) add("padding: " + std::to_string(between(0, 4) * 3) + "px");
    if (chance(4)) add("border: " + std::to_string(between(1, 4)) + "px solid #123456");
    if (height || flex || chance(3)) add("overflow: hidden");
    if (flex) add("display: flex");
    html += "<div style=\"" + css + "\">";
    // The roots start their boxes at depth 1, so there are three levels, and boxes on the third
    // stay empty.
    if (depth < 3) {
        for (int i = between(0, 3); i > 0; --i) {
            if (chance(4)) {
                // NOTE: the text is clipped to its box: Chromium hits text that overflows its element, the
                // engine only the element's border box.
                html += "<p style=\"font-size: 14px; line-height: 18px; overflow: hidden\">" + words(between(1, 6)) +
                        "</p>";
            } else {
                hit_box(html, depth + 1, positioned, flex);
            }
        }
    }
    html += "</div>";
}

std::string LayoutGenerator::hit_document() {
    std::string html;
    for (int i = between(1, 3), r = 0; r < i; ++r) {
        const int x = between(0, 40) * 25;
        const int y = between(0, 24) * 25;
        // The z-index makes the root a stacking context once it is positioned, so children with
        // negative values stay within it instead of sinking behind other roots.
        html += "<div data-canvas-x=\"" + std::to_string(x) + "\" data-canvas-y=\"" + std::to_string(y) +
                "\" style=\"width: " + std::to_string(between(8, 16) * 25) + "px; z-index: 0; line-height: 20px\">";
        for (int k = between(1, 5); k > 0; --k) hit_box(html, 1, true, false);
        html += "</div>\n";
    }
    return html;
}

void LayoutGenerator::float_content(std::string& html, int depth) {
    for (int i = between(2, 6); i > 0; --i) {
        // Values 0 and 1 both make a float, the commonest item. From depth 2 on the draw excludes
        // 4, the nested container, which bounds the recursion.
        switch (below(depth >= 2 ? 4 : 5)) {
            case 0:
            case 1: {
                std::string css = std::string("float: ") + (chance(3) ? "right" : "left") + "; " +
                                  (chance(4) ? "width: " + std::to_string(between(1, 4) * 10) + "%"
                                             : "width: " + std::to_string(between(2, 16) * 10) + "px") +
                                  "; height: " + std::to_string(between(1, 10) * 10) + "px";
                if (chance(3)) css += "; margin: " + std::to_string(between(0, 3) * 5) + "px";
                if (chance(5)) css += std::string("; clear: ") + (chance(2) ? "left" : "both");
                html += "<div style=\"" + css + "\"></div>";
                break;
            }
            case 2: {
                static const int METRICS[][2] = {{12, 16}, {14, 18}, {16, 20}};
                const auto& m = METRICS[below(3)];
                html += "<p style=\"font-size: " + std::to_string(m[0]) + "px; line-height: " + std::to_string(m[1]) +
                        "px\">" + words(between(3, 30)) + "</p>";
                break;
            }
            case 3: {
                std::string css = chance(2) ? std::string("clear: ") + (chance(2) ? "left" : chance(2) ? "right" : "both")
                                            : std::string("overflow: hidden");
                // Drawn even when the clearfix case then drops it, so that the main stream
                // advances equally either way; the choice itself comes from the second stream.
                const int height = between(1, 6) * 5;
                // The clearfix idiom: a clearing box without content or height.
                if (!(css.starts_with("clear") && feature(3))) css += "; height: " + std::to_string(height) + "px";
                html += "<div style=\"" + css + "\"></div>";
                break;
            }
            default:
                // Both styles make the box a new formatting context that encloses the floats
                // inside it; `feature` picks between them without touching the main stream.
                html += std::string("<div style=\"") + (feature(3) ? "display: flow-root" : "overflow: hidden") +
                        "; padding: " + std::to_string(between(0, 2) * 4) + "px\">";
                float_content(html, depth + 1);
                html += "</div>";
                break;
        }
    }
}

std::string LayoutGenerator::float_document() {
    std::string html;
    for (int i = between(1, 2), r = 0; r < i; ++r) {
        const int x = between(0, 30) * 25;
        const int y = between(0, 20) * 25;
        // The fixed width gives floats an edge to wrap against and percentage widths a definite
        // base.
        std::string css = "width: " + std::to_string(between(8, 24) * 25) + "px; line-height: 20px";
        if (chance(2)) css += "; padding: " + std::to_string(between(1, 4) * 4) + "px";
        if (chance(3)) css += "; border: 2px solid #123456";
        html += "<div data-canvas-x=\"" + std::to_string(x) + "\" data-canvas-y=\"" + std::to_string(y) +
                "\" style=\"" + css + "\">";
        float_content(html, 0);
        html += "</div>\n";
    }
    return html;
}

std::string LayoutGenerator::list_document() {
    static const char* const TYPES[] = {"disc", "circle", "square", "decimal", "decimal-leading-zero",
                                        "lower-alpha", "upper-alpha", "lower-latin", "upper-latin",
                                        "lower-roman", "upper-roman", "'\u2192 '", "\"- \""};
    // One root at the origin is enough, as the marker run compares marker texts and not positions.
    std::string html = "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 400px; padding-left: 60px\">";
    for (int l = between(1, 3); l > 0; --l) {
        const std::string type = TYPES[below(std::size(TYPES))];
        // Alphabetic and roman styles have no form for zero or negative numbers, so their ranges
        // below are narrower.
        const bool counted = type.find("alpha") != std::string::npos || type.find("latin") != std::string::npos ||
                             type.find("roman") != std::string::npos;
        const int items = between(1, 8);
        const bool reversed = chance(3);
        std::string attributes;
        int start = reversed ? items : 1;
        if (chance(2)) {
            // A reversed counted list starts no lower than its item count: five items from 5 run
            // 5, 4, 3, 2, 1 and never reach 0. Other styles may start from -20.
            start = counted ? between(reversed ? items : 1, 60) : between(-20, 60);
            attributes += " start=\"" + std::to_string(start) + "\"";
        }
        if (reversed) attributes += " reversed";
        const std::string tag = chance(2) ? "ol" : "ul";
        html += "<" + tag + attributes + " style=\"list-style-type: " + type + "\">";
        for (int i = 0; i < items; ++i) {
            std::string value;
            // Later items number on from this value, which sets both limits for counted styles:
            // 3000 on the first of 8 items ends at 3007, within the roman range, and 6 on the
            // first of 5 reversed items ends at 2.
            if (chance(5)) value = " value=\"" + std::to_string(counted ? between(items + 1, 3000) : between(-100, 100000)) + "\"";
            html += "<li" + value + ">" + words(between(1, 3)) + "</li>";
        }
        html += "</" + tag + ">";
    }
    html += "</div>\n";
    return html;
}

}  // namespace design_core::testing
