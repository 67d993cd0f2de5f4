// Oracle test: our colour parsing, conversion and color-mix() against colorjs.io, an independent
// implementation of css-color-4 and css-color-5, over the corpus colorjs_corpus.mjs generates.
//
// Each case must agree within one 8-bit step per channel and in alpha, after both answers are
// brought to 8-bit sRGB.
//
// Intended differences, and how the comparison allows for them:
// - Out-of-gamut colours: Color::parse clamps each sRGB channel to 0..1 (no gamut mapping), while
//   colorjs.io gives unclamped coordinates. The oracle's answer is clamped the same way before
//   comparing.
// - Printed forms: we print "#RRGGBB", "rgba(r, g, b, a)" or "transparent"; colorjs.io serialises
//   otherwise. The comparison is numeric, never textual (the printed forms have their own unit tests).
// - rec2020 uses the BT.2020 transfer function, as CSS does; the corpus asks colorjs.io's
//   "--rec2020-oetf" space, since its "rec2020" uses the BT.1886 display gamma.
// - Missing components: we carry a missing component into the analogous component of another space
//   (css-color-4 §12.2); colorjs.io reads it as 0 on conversion. The corpus has no `none`
//   (the unit tests cover it).
// - Gamut mapping of color-mix() inputs: colorjs.io maps each colour into the gamut of the mixing
//   space first; we do not. The corpus mixes only colours inside the sRGB gamut, which every
//   mixing space holds.
// - Powerless hues: our thresholds (chroma below 0.0015 in lch, 4e-6 in oklch, saturation below 1e-6
//   in hsl) differ from colorjs.io's. The corpus mixes no near-greys, only exact greys written in hex,
//   which both treat as hueless.
//
// Usage: design-core-color-oracle <corpus file>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/color.h"

namespace {

const char* g_corpus_path = nullptr;

struct Case {
    std::string kind;
    std::string css;
    double r, g, b, a;
};

std::string read_file(const char* path) {
    std::string out;
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return out;
    char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    std::fclose(f);
    return out;
}

std::vector<std::string_view> split(std::string_view text, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

bool parse_double(std::string_view text, double& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

std::vector<Case> load_corpus(const char* path) {
    std::vector<Case> cases;
    std::string text = read_file(path);
    for (std::string_view line : split(text, '\n')) {
        if (line.empty()) continue;
        std::vector<std::string_view> f = split(line, '\t');
        Case c;
        if (f.size() != 6 || !parse_double(f[2], c.r) || !parse_double(f[3], c.g) || !parse_double(f[4], c.b) ||
            !parse_double(f[5], c.a)) {
            ADD_FAILURE() << "bad corpus line: " << line;
            continue;
        }
        c.kind = f[0];
        c.css = f[1];
        cases.push_back(c);
    }
    return cases;
}

int to_byte(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::round(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0));
}

TEST(ColorOracle, AgreesWithColorjs) {
    ASSERT_NE(g_corpus_path, nullptr) << "usage: design-core-color-oracle <corpus file>";
    std::vector<Case> cases = load_corpus(g_corpus_path);
    ASSERT_GT(cases.size(), 1000u) << "corpus " << g_corpus_path << " is missing or short";

    int failures = 0;
    for (const Case& c : cases) {
        design_core::CssResult<design_core::Color> ours = design_core::Color::parse(c.css);
        if (!ours.ok()) {
            if (++failures <= 25) ADD_FAILURE() << c.kind << ": we reject " << c.css;
            continue;
        }
        const int want[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
        const int got[4] = {to_byte(ours->r), to_byte(ours->g), to_byte(ours->b), to_byte(ours->a)};
        for (int i = 0; i < 4; ++i) {
            if (std::abs(want[i] - got[i]) > 1) {
                if (++failures <= 25) {
                    ADD_FAILURE() << c.kind << ": " << c.css << "\n  ours     " << got[0] << " " << got[1] << " "
                                  << got[2] << " " << got[3] << "  (" << ours->debug() << ")\n  colorjs  "
                                  << want[0] << " " << want[1] << " " << want[2] << " " << want[3];
                }
                break;
            }
        }
    }
    EXPECT_EQ(failures, 0) << "of " << cases.size() << " cases";
}

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (argc > 1) g_corpus_path = argv[1];
    return RUN_ALL_TESTS();
}
