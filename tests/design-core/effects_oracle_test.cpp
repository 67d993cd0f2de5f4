// Transforms against headless Chromium: the matrix of each transform list, and where the box lands
// once translate, rotate, scale, transform and transform-origin all apply. Runs only when OLVIK_ORACLE
// is set (CTest label "oracle"); needs node, playwright-core and /usr/bin/chromium.

#include <gtest/gtest.h>


#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "design-core/css/value.h"
#include "design-core/style/effects.h"
#include "oracle_run.h"

namespace design_core {
namespace {

using Decls = std::vector<std::pair<std::string, std::string>>;

// Width and height differ, so a percentage taken from the wrong side shows up: translate(50%, 25%)
// has to give 100 and 25.
constexpr Rect kBox{300, 200, 200, 100};
// The first two numbers have to match the viewport written by cases_json, or vh lengths would
// differ between the two sides: 5vh is 36 px on a height of 720.
constexpr LengthContext kContext{1280, 720, 16, 16};

// Texts that read the same in CSS and here. Deliberate differences are left out: matrix() without
// commas and translate() with spaces (accepted here, invalid in CSS), and true 3-D rotations (rotateX,
// rotate: x 90deg), which are flattened here and projected by the browser.
const std::vector<Decls>& cases() {
    static const std::vector<Decls> all = {
        {{"transform", "translate(10px, 20px)"}},
        {{"transform", "translate(50%, 25%)"}},
        {{"transform", "translateX(1em) translateY(2rem)"}},
        {{"transform", "translate(calc(50% + 10px), 5vh)"}},
        {{"transform", "rotate(30deg)"}},
        {{"transform", "rotate(100grad)"}},
        {{"transform", "rotate(0.25turn) translate(10px)"}},
        {{"transform", "rotate(90deg) translate(10px)"}},
        {{"transform", "scale(2)"}},
        {{"transform", "scale(50%, 2)"}},
        {{"transform", "scaleX(-1) scaleY(0.5)"}},
        {{"transform", "skew(10deg, 20deg)"}},
        {{"transform", "skewX(30deg)"}},
        {{"transform", "skewY(-15deg)"}},
        {{"transform", "matrix(1, 0.5, -0.5, 1, 10, 20)"}},
        {{"transform", "translate(10px) rotate(45deg) scale(1.5)"}},
        {{"transform", "rotate(-1.2rad) skewX(0.1turn)"}},
        {{"transform", "rotate(45deg) translate(10px, 0) rotate(-45deg)"}},
        {{"transform", "translate3d(10px, 20px, 0px)"}},
        {{"transform", "scale3d(2, 3, 1)"}},
        {{"transform", "rotate3d(0, 0, 1, 30deg)"}},
        {{"transform", "rotate3d(0, 0, -1, 30deg)"}},
        {{"transform", "matrix3d(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 0, 1)"}},
        {{"transform", "translateZ(40px) rotate(20deg)"}},
        {{"transform", "none"}},
        {{"transform", "rotate(10deg), scale(2)"}},
        {{"transform", "scale(2) foo(1)"}},
        {{"transform", "rotate(30deg)"}, {"transform-origin", "0 0"}},
        {{"transform", "rotate(30deg)"}, {"transform-origin", "right bottom"}},
        {{"transform", "scale(2)"}, {"transform-origin", "20% top"}},
        {{"transform", "skewX(20deg) rotate(15deg)"}, {"transform-origin", "10px 30px"}},
        {{"transform", "scale(0.5)"}, {"transform-origin", "left 2em"}},
        {{"translate", "50%"}},
        {{"translate", "10px 20%"},
         {"rotate", "45deg"},
         {"scale", "1.5 0.5"},
         {"transform", "translate(5px)"}},
        {{"rotate", "z 30deg"}},
        {{"rotate", "-0.125turn"}, {"transform-origin", "left bottom"}},
        {{"scale", "2"}, {"transform-origin", "left top"}},
        {{"scale", "150% 50%"}, {"rotate", "15deg"}},
    };
    return all;
}

// What the browser reported for one case. The matrix is empty when it printed "none"; the
// rectangle is filled in either way.
struct Seen {
    std::optional<Affine> matrix;
    Rect rect;
};

// Joins the texts without escaping, so names and values in cases() must hold no double quotes or
// backslashes. Each declaration becomes an object key, so a property should appear only once per
// case. The array keeps the order of cases(), on which the later pairing by index depends.
std::string cases_json() {
    std::string out = "{\"viewport\":[1280,720],\"box\":[";
    out += fmt_num(kBox.x) + "," + fmt_num(kBox.y) + "," + fmt_num(kBox.w) + "," + fmt_num(kBox.h) +
           "],\"cases\":[";
    for (std::size_t i = 0; i < cases().size(); ++i) {
        if (i > 0) out += ',';
        out += '{';
        bool first = true;
        for (const auto& [name, value] : cases()[i]) {
            if (!first) out += ',';
            first = false;
            out += '"' + name + "\":\"" + value + '"';
        }
        out += '}';
    }
    return out + "]}";
}

std::optional<float> to_float(std::string_view text) {
    double v = 0;
    auto res = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole field has to be a number: "12px" parses as 12 but stops at the "p" and is refused.
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return std::nullopt;
    return static_cast<float>(v);
}

// Runs the browser once over every case; an empty list when it could not be run.
std::vector<Seen> run_browser() {
    std::vector<Seen> seen;
    std::string output = oracle::run_node(std::string(OLVIK_TEST_DATA) + "/../oracle/transforms.mjs", cases_json());
    std::string_view rest = output;
    while (!rest.empty()) {
        auto eol = rest.find('\n');
        std::string_view line = rest.substr(0, eol);
        // A last line without a newline is still read: find returns npos, substr takes everything,
        // and the empty rest ends the loop.
        rest = eol == std::string_view::npos ? std::string_view() : rest.substr(eol + 1);
        auto fields = split_ws(line);
        std::vector<float> nums;
        // Field 0 is skipped. An unreadable field adds nothing to nums, so the counts tested below
        // reveal it.
        for (std::size_t i = 1; i < fields.size(); ++i) {
            if (auto v = to_float(fields[i])) nums.push_back(*v);
        }
        Seen s;
        // A full line has one skipped field, six matrix numbers and four rectangle numbers.
        // Without the test for 10 parsed numbers, one bad field would shift the later values into
        // the wrong places. A "none" line has 6 fields, of which four are numbers.
        if (fields.size() == 11 && nums.size() == 10) {
            s.matrix = Affine{nums[0], nums[1], nums[2], nums[3], nums[4], nums[5]};
            s.rect = Rect{nums[6], nums[7], nums[8], nums[9]};
        } else if (fields.size() == 6 && fields[1] == "none" && nums.size() == 4) {
            s.rect = Rect{nums[0], nums[1], nums[2], nums[3]};
        } else {
            // A dropped line leaves the list shorter than cases(), which the size assertion in the
            // test turns into a failure.
            continue;
        }
        seen.push_back(s);
    }
    return seen;
}

std::string describe(const Decls& decls) {
    std::string out;
    for (const auto& [name, value] : decls) out += name + ": " + value + "; ";
    return out;
}

TEST(TransformOracle, MatchesChromium) {
    if (std::getenv("OLVIK_ORACLE") == nullptr) GTEST_SKIP() << "set OLVIK_ORACLE=1 to compare with Chromium";
    auto seen = run_browser();
    // Results are paired by position, so a single missing line would compare later cases with the
    // wrong output; the assertion stops the test first.
    ASSERT_EQ(seen.size(), cases().size()) << "the browser run failed or printed unreadable lines";

    for (std::size_t i = 0; i < cases().size(); ++i) {
        const Decls& decls = cases()[i];
        SCOPED_TRACE(describe(decls));

        // The transform list alone, before the origin: getComputedStyle's matrix.
        std::optional<std::string_view> list;
        // Cases with only translate, rotate or scale leave the list empty, and then no matrix is
        // expected from the browser either.
        for (const auto& [name, value] : decls) {
            if (name == "transform") list = value;
        }
        std::optional<Affine> ours = list ? parse_transform(*list, kContext, kBox.w, kBox.h) : std::nullopt;
        // Fatal because the branch below dereferences the browser's matrix after testing only
        // ours. It also checks that both sides refuse the same lists, such as "rotate(10deg),
        // scale(2)".
        ASSERT_EQ(ours.has_value(), seen[i].matrix.has_value());
        if (ours) {
            const Affine& m = *seen[i].matrix;
            EXPECT_NEAR(ours->a, m.a, 1e-4);
            EXPECT_NEAR(ours->b, m.b, 1e-4);
            EXPECT_NEAR(ours->c, m.c, 1e-4);
            EXPECT_NEAR(ours->d, m.d, 1e-4);
            // The offsets are pixel amounts that can pass 100, as in calc(50% + 10px) = 110, so
            // they get a wider tolerance than the coefficients.
            EXPECT_NEAR(ours->e, m.e, 1e-3);
            EXPECT_NEAR(ours->f, m.f, 1e-3);
        }

        // Everything together, about the origin: where the border box lands on the page.
        auto whole = box_transform(decls, kContext, kBox);
        // No matrix means the box stays put. Otherwise the upright bounds of the turned box are
        // compared: rotate(100grad) is a quarter turn about the centre (400, 250), so the 200 by
        // 100 box lands at (350, 150) with size 100 by 200.
        Rect expect = whole ? whole->map_rect(kBox) : kBox;
        // Coefficient errors grow with the coordinates they multiply: 1e-4 over 200 px is already
        // 0.02 px.
        EXPECT_NEAR(expect.x, seen[i].rect.x, 0.02);
        EXPECT_NEAR(expect.y, seen[i].rect.y, 0.02);
        EXPECT_NEAR(expect.w, seen[i].rect.w, 0.02);
        EXPECT_NEAR(expect.h, seen[i].rect.h, 0.02);
    }
}

}  // namespace
}  // namespace design_core
