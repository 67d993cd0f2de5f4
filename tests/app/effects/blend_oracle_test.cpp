// The blend modes against cairo's operators (python3-cairo, pixman underneath) on random premultiplied pixel
// pairs. Runs with OLVIK_ORACLE=1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>

#include <QTemporaryDir>
#include <nlohmann/json.hpp>

#include "app/effects/filters/stage.h"
#include "app/support/command_output.h"

namespace olvik::effects {
namespace {

using design_core::BlendMode;

// Draws 400 source and backdrop pairs from a fixed seed, so a failure repeats, and sends the same
// pairs once per mode to a Python script as JSON. The script's pixels come back in the order of
// the pairs and are compared by channel with blend_over. Just the worst difference of a mode is
// kept and checked.
TEST(BlendOracle, BlendModesAgreeWithCairo) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
    QTemporaryDir dir;
    std::mt19937 rng(11);
    auto random_pixel = [&] {
        std::array<int, 4> p{};
        p[3] = int(rng() % 256);
        // A premultiplied colour cannot exceed its alpha: with alpha 100 the channels run from 0
        // to 100, and with alpha 0 they are 0.
        for (int c = 0; c < 3; ++c) p[c] = p[3] == 0 ? 0 : int(rng() % (p[3] + 1));  // premultiplied
        return p;
    };
    std::vector<std::pair<std::array<int, 4>, std::array<int, 4>>> pairs;
    for (int i = 0; i < 400; ++i) pairs.emplace_back(random_pixel(), random_pixel());
    for (std::size_t m = 1; m < BlendMode::keywords.size(); ++m) {
        auto mode = BlendMode(BlendMode::Value(m));
        nlohmann::json request = {{"mode", std::string(BlendMode::keywords[m])}, {"pairs", nlohmann::json::array()}};
        for (const auto& [s, b] : pairs) request["pairs"].push_back({s, b});
        std::string path = dir.filePath("pairs.json").toStdString();
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Python reads it.
        std::ofstream(path) << request.dump();
        // The Debian interpreter holds python3-cairo.
        std::string out = olvik::testing::output_of("/usr/bin/python3 '" OLVIK_APP_ORACLES "/cairo_blend.py' < '" + path + "'");
        // With exceptions off, bad output gives a discarded value that fails the next check, which
        // names the mode.
        nlohmann::json theirs = nlohmann::json::parse(out, nullptr, false);
        ASSERT_TRUE(theirs.is_array()) << BlendMode::keywords[m];
        int worst = 0;
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            Rgba s, b;
            for (int c = 0; c < 4; ++c) {
                s[c] = pairs[i].first[c] / 255.0f;
                b[c] = pairs[i].second[c] / 255.0f;
            }
            Rgba ours = blend_over(mode, s, b);
            for (int c = 0; c < 4; ++c) {
                int mine = int(std::lround(std::clamp(ours[c], 0.0f, 1.0f) * 255));
                worst = std::max(worst, std::abs(mine - theirs[i][c].get<int>()));
            }
        }
        // One level of 255 is allowed for rounding.
        EXPECT_LE(worst, 1) << BlendMode::keywords[m];
    }
}

}  // namespace
}  // namespace olvik::effects
