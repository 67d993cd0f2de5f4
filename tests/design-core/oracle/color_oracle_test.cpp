// Oracle test: our colour parsing, conversion and color-mix() against independent implementations of
// css-color-4 and css-color-5, over generated corpora:
// - colorjs_corpus.mjs: colorjs.io's conversions of every space to sRGB, named colours, hexadecimal
//   and legacy forms, and color-mix() in every space with every hue method;
// - chromium_colors.mjs: headless Chromium's computed colours for relative colours, channel
//   arithmetic and color-mix() with missing components, plus texts both must reject.
//
// Each case must agree within one 8-bit step per channel and in alpha, after both answers are
// brought to 8-bit sRGB; a "reject" case must fail to parse here too.
//
// Intended differences, and how the comparison allows for them:
// - Out-of-gamut colours: Color::parse clamps each sRGB channel to 0..1 (no gamut mapping), while the
//   oracles give unclamped coordinates. The oracle's answer is clamped the same way before comparing.
// - Printed forms: we print "#RRGGBB", "rgba(r, g, b, a)" or "transparent"; the oracles serialise
//   otherwise. The comparison is numeric, never textual (the printed forms have their own unit tests).
// - rec2020 uses the BT.2020 transfer function, as CSS does and Chromium does; colorjs.io's "rec2020"
//   uses the BT.1886 display gamma, so both scripts use its "--rec2020-oetf" space.
// - Missing components: we carry a missing component into the analogous component of another space
//   (css-color-4 §12.2), as Chromium does; colorjs.io reads it as 0 on conversion. Only the Chromium
//   corpus has `none`.
// - Gamut mapping of color-mix() inputs: colorjs.io maps each colour into the gamut of the mixing
//   space first; we do not. Its corpus mixes only colours inside the sRGB gamut, which every mixing
//   space holds.
// - Powerless hues: our thresholds (chroma below 0.0015 in lch, 4e-6 in oklch, saturation below 1e-6
//   in hsl) differ from colorjs.io's. Its corpus mixes no near-greys, only exact greys written in hex,
//   which both treat as hueless.
// - Chromium accepts, and we reject by design: currentcolor (a colour here is always a concrete
//   colour), channels that are not finite (1e400, calc(10 / 0)), and color-mix() percentages that sum
//   to zero. None is in the corpus.
// - Saturation, lightness, whiteness and blackness are clamped to 0..100% when parsed; Chromium keeps
//   larger values in relative colours. The corpus keeps them in range.
// - A bare parenthesised expression is a channel value here (read as a parenthesised sum); CSS wants
//   calc() around it. Not in the corpus.
//
// Usage: design-core-color-oracle <corpus file>

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/color/color.h"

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
        parts.push_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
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
        if (f.size() != 6 || !parse_double(f[2], c.r) || !parse_double(f[3], c.g) ||
            !parse_double(f[4], c.b) || !parse_double(f[5], c.a)) {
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
    ASSERT_GT(cases.size(), 500u) << "corpus " << g_corpus_path << " is missing or short";

    int failures = 0;
    for (const Case& c : cases) {
        design_core::CssResult<design_core::Color> ours = design_core::Color::parse(c.css);
        if (c.kind == "reject") {
            if (ours.ok() && ++failures <= 25) ADD_FAILURE() << "the oracle rejects, we accept: " << c.css;
            continue;
        }
        if (c.kind == "accept") {
            if (++failures <= 25) ADD_FAILURE() << "listed as invalid, but the oracle accepts: " << c.css;
            continue;
        }
        if (!ours.ok()) {
            if (++failures <= 25) ADD_FAILURE() << c.kind << ": we reject " << c.css;
            continue;
        }
        const int want[4] = {to_byte(c.r), to_byte(c.g), to_byte(c.b), to_byte(c.a)};
        const int got[4] = {to_byte(ours->r), to_byte(ours->g), to_byte(ours->b), to_byte(ours->a)};
        for (int i = 0; i < 4; ++i) {
            if (std::abs(want[i] - got[i]) > 1) {
                if (++failures <= 25) {
                    ADD_FAILURE() << c.kind << ": " << c.css << "\n  ours     " << got[0] << " " << got[1]
                                  << " " << got[2] << " " << got[3] << "  (" << ours->debug()
                                  << ")\n  colorjs  " << want[0] << " " << want[1] << " " << want[2] << " "
                                  << want[3];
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
