// The text system's line layout against hb-shape (Debian libharfbuzz-bin) on the same font files:
// equal glyph ids, clusters (byte offsets) and positions, laid out at a size of one pixel per font
// unit. Run by the oracle test (OLVIK_ORACLE=1); skipped in unit runs.
#include <gtest/gtest.h>
#include <hb.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstdlib>

#include "../support/command_output.h"
#include "app/text/text_system.h"
#include "font_files.h"

namespace {

using olvik::testing::output_of;

unsigned upem_of(const std::string& path) {
    hb_blob_t* blob = hb_blob_create_from_file(path.c_str());
    hb_face_t* face = hb_face_create(blob, 0);
    unsigned upem = hb_face_get_upem(face);
    // HarfBuzz objects are reference-counted and the face holds its own reference to the blob, so
    // each is released once here.
    hb_face_destroy(face);
    hb_blob_destroy(blob);
    return upem;
}

// The form both sides are brought to before they are compared. `x` and `y` are places on the line,
// not advances, and equality is exact, which suits positions in whole font units.
struct Glyph {
    std::uint32_t id;
    std::size_t cluster;
    double x, y;
    bool operator==(const Glyph&) const = default;
};

// Lets a failed comparison print the glyphs as numbers.
std::ostream& operator<<(std::ostream& out, const Glyph& g) {
    return out << "{" << g.id << " @" << g.cluster << " " << g.x << "," << g.y << "}";
}

}  // namespace

TEST(HbShapeOracle, GlyphsClustersAndPositions) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    const std::string noto = "/usr/share/fonts/truetype/noto/";
    struct Case {
        std::string family;  // the font's own family name
        std::string file;
        std::string text;
        std::vector<design_core::FontFeature> features;
    };
    // Some texts recur with a feature switched, so that the feature must change our result just as
    // it changes hb-shape's. The combining marks make byte offsets part from character counts: in
    // the fourth text "e" is at byte 1, its two-byte accent at 2 and "s" at 4.
    const std::vector<Case> cases = {
        {"DejaVu Sans", olvik::testing::kDejaVuSans, "office affluent fjord", {}},
        {"DejaVu Sans", olvik::testing::kDejaVuSans, "office affluent fjord", {{"liga", 0}}},
        {"DejaVu Sans", olvik::testing::kDejaVuSans, "AVAVAV To Wa Yo LT", {}},
        {"DejaVu Sans", olvik::testing::kDejaVuSans, "Te\u0301s\u0323\u0302t a\u0308\u0304", {}},
        {"Liberation Sans", olvik::testing::kLiberationSans, "AVAVAV To Wa fi", {}},
        {"Noto Sans", noto + "NotoSans-Regular.ttf", "Small Caps 2024", {{"smcp", 1}}},
        {"Noto Sans", noto + "NotoSans-Regular.ttf", "1111 0000 7171", {{"tnum", 1}}},
        {"Noto Sans", noto + "NotoSans-Regular.ttf", "1111 0000 7171 office", {}},
        {"Noto Sans", noto + "NotoSans-Regular.ttf", "office", {{"liga", 0}, {"smcp", 1}}},
        {"Noto Sans Arabic", noto + "NotoSansArabic-Regular.ttf", "مرحبا بالعالم", {}},
        {"Noto Sans Arabic", noto + "NotoSansArabic-Regular.ttf", "السَّلَامُ عَلَيْكُمْ", {}},
        {"Noto Sans Hebrew", noto + "NotoSansHebrew-Regular.ttf", "שָׁלוֹם עוֹלָם", {}},
        {"Noto Sans Devanagari", noto + "NotoSansDevanagari-Regular.ttf", "नमस्ते दुनिया क्षत्रिय", {}},
    };
    olvik::text::TextSystem text;
    for (const Case& c : cases) {
        std::string what = c.file + " \"" + c.text + "\"";
        std::string features;
        // Joins the features as hb-shape reads them, for example "liga=0,smcp=1".
        for (const auto& f : c.features)
            features += (features.empty() ? "" : ",") + f.tag + "=" + std::to_string(f.value);
        // `--no-glyph-names` makes "g" a glyph id and `--utf8-clusters` makes "cl" a byte offset.
        // The text stands in single quotes, so a case must not contain one.
        std::string printed =
            output_of("hb-shape --output-format=json --no-glyph-names --utf8-clusters" +
                      (features.empty() ? std::string() : " --features='" + features + "'") + " '" + c.file +
                      "' '" + c.text + "'");
        nlohmann::json theirs_json = nlohmann::json::parse(printed, nullptr, false);
        ASSERT_TRUE(theirs_json.is_array()) << "hb-shape gave no answer for " << what;
        std::vector<Glyph> theirs;
        // hb-shape gives each glyph an advance and an offset, so the pen adds up the advances.
        // After an advance of 600, a glyph with dx 10 stands at 610. The sign of y is turned
        // because HarfBuzz counts upwards and the layout downwards.
        double pen_x = 0, pen_y = 0;
        for (const auto& g : theirs_json) {
            theirs.push_back(
                {g["g"], g["cl"], pen_x + g["dx"].get<double>(), -(pen_y + g["dy"].get<double>())});
            pen_x += g["ax"].get<double>();
            pen_y += g["ay"].get<double>();
        }

        ASSERT_TRUE(text.add_fonts({olvik::text::FontBytes::make(olvik::testing::read_bytes(c.file))}))
            << what;
        // Added from memory, the file's faces come before the installed ones of its family.
        olvik::text::FontDescription font = olvik::text::font_description(c.family);
        font.features = design_core::Shared<design_core::FontFeatures>::make(c.features);
        // One run over the whole text, its length in bytes.
        olvik::text::TextRun run{c.text.size(), font};
        // A font of 2048 units per em is laid out at 2048 px, so one unit is one pixel and both
        // sides' numbers compare without scaling.
        auto line = text.layout_line(c.text, static_cast<float>(upem_of(c.file)), std::span(&run, 1));
        std::vector<Glyph> ours;
        for (const auto& r : line.runs) {
            // The size in bytes stands for the file: a glyph drawn from some other font would
            // otherwise show only as an odd id.
            EXPECT_EQ(text.face_source(r.font)->bytes->size(), olvik::testing::read_bytes(c.file).size())
                << what;
            for (const auto& g : r.glyphs) ours.push_back({g.id, g.index, g.x, g.y});
        }
        EXPECT_EQ(ours, theirs) << what;
        // After the last glyph the pen stands at the sum of the advances, which is the line's
        // width.
        EXPECT_EQ(line.width, pen_x) << what;
    }
}
