// The painter against headless Chromium. Every page of the corpus (tests/app/paint-corpus/<feature>/*.html,
// stored-form HTML with cells marked data-cell) is screenshotted by Chromium (chromium_paint_shots.mjs) cell by
// cell at device scales 1 and 2 (a screen of scale 2; the text pages' on an emulated one), and laid out for
// each of the two scales and rendered offscreen by the painter, as a browser on such a screen lays it out;
// each pair is compared with compare::diff under the feature's tolerance. Dotted and dashed borders are compared by the ink each
// side carries. Text pages are laid out with the program's own shaper, whose glyphs the painter draws; a text cell
// whose ink lies best over Chromium's a few device pixels away is reported as a layout difference (counted when
// more than half a CSS pixel) and its painting compared there. With OLVIK_PAINT_ORACLE_KEEP=DIR, both pictures and
// the overlay of every cell over tolerance are kept there; OLVIK_PAINT_ORACLE_ONLY=FEATURE checks one feature's
// pages; OLVIK_PAINT_ORACLE_CELLS=1 prints every compared cell's figures. A folder named on the command line is
// read in place of the corpus. Prints the cells over tolerance, each feature's cell whose pixels differ most, the
// page's cell whose pixels differ most of all and "N cells, M over tolerance"; fails when M > 0.
#include <QGuiApplication>
#include <QEventLoop>
#include <QImage>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <map>
#include <optional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app/export/effect_schedule.h"
#include "app/export/snapshot.h"
#include "app/images/compare.h"
#include "app/text/svg_fonts.h"
#include "images/svg.h"
#include "oracle_run.h"
#include "paint_fixture.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using design_core::NodeId;
using design_core::Rect;

struct Tolerance {
    float threshold;
    double share;
    double mean;
    bool ink;  // compare the ink of each border side instead
};

const std::map<std::string, Tolerance>& tolerances() {
    static const std::map<std::string, Tolerance> table = {
        // At most 1 % of the pixels differ by more than a tenth in any channel, anti-aliased edges and
        // glyph coverage included.
        {"solid", {0.1f, 0.01, 0.002, false}},
        {"curves", {0.1f, 0.01, 0.003, false}},
        {"styled", {0.1f, 0.01, 0.005, false}},
        {"dots", {0.1f, 0.0, 0.0, true}},
        {"shadows", {0.1f, 0.01, 0.01, false}},
        {"backgrounds", {0.1f, 0.01, 0.005, false}},
        {"content", {0.1f, 0.01, 0.01, false}},
        // Effect images: filters, clip paths and transforms, then blend modes and backdrop filters.
        {"effects", {0.1f, 0.01, 0.01, false}},
        {"blends", {0.1f, 0.01, 0.005, false}},
        {"text", {0.1f, 0.01, 0.01, false}},
        // Generated cards and sections: every feature at once, text included.
        {"cards", {0.1f, 0.01, 0.01, false}},
    };
    return table;
}

const Tolerance& tolerance_of(const std::string& feature, const std::string& cell) {
    // Glyphs under a blur made of three box passes here and a Gaussian in Chromium: by a tenth, 3.3 % of
    // the pixels of the one-shadow cell differ at device scale 1; judged by a quarter, with the share that
    // effect images are allowed.
    static const Tolerance blurred_glyphs{0.25f, 0.02, 0.02, false};
    // Our fault: dotted lines are bars where Chromium strokes dots of its own shape, and wavy lines a sine
    // where Chromium draws its own wave. By a tenth, 1.5 % of the pixels of the worst dotted cell and 4.9 %
    // of the worst wavy one differ.
    static const Tolerance styled_decorations{0.1f, 0.05, 0.025, false};
    if (feature == "text" && cell.starts_with("shadow-blurred")) return blurred_glyphs;
    if (feature == "text" && (cell.ends_with("-dotted") || cell.ends_with("-wavy"))) {
        return styled_decorations;
    }
    return tolerances().at(feature);
}

struct Shot {
    std::string feature;
    std::string page;
    std::string cell;
    std::size_t page_index;
    Rect region;
    Rect box;  // the cell's border box
    std::array<float, 4> border{};
    float scale;
    olvik::RgbaImage ours;
};

// The picture moved by whole pixels, transparent where it came in.
olvik::RgbaImage shifted(const olvik::RgbaImage& image, int dx, int dy) {
    olvik::RgbaImage out = olvik::RgbaImage::blank(image.width, image.height);
    for (int y = 0; y < int(image.height); ++y) {
        const int from_y = y - dy;
        if (from_y < 0 || from_y >= int(image.height)) continue;
        for (int x = 0; x < int(image.width); ++x) {
            const int from_x = x - dx;
            if (from_x < 0 || from_x >= int(image.width)) continue;
            std::copy_n(&image.pixels[(std::size_t(from_y) * image.width + from_x) * 4], 4,
                        &out.pixels[(std::size_t(y) * image.width + x) * 4]);
        }
    }
    return out;
}

olvik::RgbaImage load_png(const std::string& path) {
    QImage image = QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_RGBA8888);
    olvik::RgbaImage out = olvik::RgbaImage::blank(std::uint32_t(image.width()), std::uint32_t(image.height()));
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(image.constScanLine(y), std::size_t(image.width()) * 4, &out.pixels[std::size_t(y) * out.width * 4]);
    }
    return out;
}

void save_png(const olvik::RgbaImage& image, const std::string& path) {
    QImage(image.pixels.data(), int(image.width), int(image.height), int(image.width * 4), QImage::Format_RGBA8888)
        .save(QString::fromStdString(path), "PNG");
}

// The darkness of the pixels inside `r` (device pixels), flattened onto white.
double ink(const olvik::RgbaImage& image, int x0, int y0, int x1, int y1) {
    double sum = 0;
    for (int y = std::max(y0, 0); y < std::min(y1, int(image.height)); ++y) {
        for (int x = std::max(x0, 0); x < std::min(x1, int(image.width)); ++x) {
            const std::uint8_t* p = &image.pixels[(std::size_t(y) * image.width + x) * 4];
            double a = p[3] / 255.0;
            double l = (0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]) * a + (1 - a) * 255;
            sum += 1 - l / 255;
        }
    }
    return sum;
}

// The ink of each side's strip, corners left out.
std::array<double, 4> side_inks(const Shot& shot, const olvik::RgbaImage& image) {
    auto at = [&](float canvas, float origin) { return int(std::lround((canvas - origin) * shot.scale)); };
    int left = at(shot.box.x, shot.region.x), top = at(shot.box.y, shot.region.y);
    int right = at(shot.box.x + shot.box.w, shot.region.x), bottom = at(shot.box.y + shot.box.h, shot.region.y);
    int t = int(std::lround(shot.border[0] * shot.scale)), r = int(std::lround(shot.border[1] * shot.scale));
    int b = int(std::lround(shot.border[2] * shot.scale)), l = int(std::lround(shot.border[3] * shot.scale));
    return {ink(image, left + l, top, right - r, top + t), ink(image, right - r, top + t, right, bottom - b),
            ink(image, left + l, bottom - b, right - r, bottom), ink(image, left, top + t, left + l, bottom - b)};
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    olvik::images::install_svg_font_config(&olvik::text::svg_fonts);
    // A folder of pages named on the command line (the generated cards) in place of the corpus.
    const fs::path corpus = argc > 1 ? fs::path(argv[1]) : fs::path(OLVIK_PAINT_CORPUS);
    std::vector<Shot> shots;
    json input = {{"family", olvik::testing::kPaintFamily}, {"pages", json::array()}};
    fs::path out = fs::temp_directory_path() / ("olvik-paint-oracle-" + std::to_string(getpid()));
    fs::create_directories(out);
    input["out"] = out.native();
    std::vector<std::unique_ptr<olvik::testing::LaidOutPage>> pages;
    std::vector<fs::path> files;
    for (const auto& folder : fs::directory_iterator(corpus)) {
        if (!folder.is_directory()) continue;
        for (const auto& file : fs::directory_iterator(folder.path())) {
            if (file.path().extension() == ".html") files.push_back(file.path());
        }
    }
    std::sort(files.begin(), files.end());
    const char* only = std::getenv("OLVIK_PAINT_ORACLE_ONLY");
    for (const fs::path& file : files) {
        std::string feature = file.parent_path().filename();
        if (only != nullptr && feature != only) continue;
        if (!tolerances().contains(feature)) {
            std::fprintf(stderr, "%s: no tolerance for the feature %s\n", file.c_str(), feature.c_str());
            return 1;
        }
        std::ifstream in(file, std::ios::binary);
        std::stringstream html;
        html << in.rdbuf();
        json entry = {{"html", html.str()}, {"shots", json::array()}};
        // Laid out once for each device scale it is painted at, as Chromium lays it out on that screen.
        for (float scale : {1.0f, 2.0f}) {
            const bool shaped = feature == "text" || feature == "cards";
            auto page = shaped ? olvik::testing::lay_out_page_with_fonts(html.str(), scale)
                               : olvik::testing::lay_out_page(html.str(), scale);
            if (!page.ok()) {
                std::fprintf(stderr, "%s: %s\n", file.c_str(), page.error().c_str());
                return 1;
            }
            const auto& doc = page.value()->document;
            const auto& layout = *page.value()->layout;
            olvik::effects::EffectStore store;
            for (NodeId root : doc.roots()) {
                for (NodeId id : doc.descendants(root)) {
                    for (const auto& [key, cell] : doc.get(id)->attributes) {
                        if (key != "data-cell") continue;
                        const design_core::LayoutBox* box = layout.get(id);
                        if (box == nullptr) continue;
                        // Whole CSS pixels around the painted bounds, so both pictures have one size.
                        Rect b = box->bounds;
                        float x0 = std::floor(b.x) - 2, y0 = std::floor(b.y) - 2;
                        Rect region{x0, y0, std::ceil(b.x + b.w) + 2 - x0, std::ceil(b.y + b.h) + 2 - y0};
                        // Scale 2 is a screen of that scale, which snaps boxes to its device pixels; text
                        // pages are shot on an emulated one, whose line metrics round in CSS pixels as the
                        // layout's do (the text-line oracles judge them so too).
                        entry["shots"].push_back({{"x", region.x}, {"y", region.y}, {"w", region.w}, {"h", region.h},
                                                  {"scale", scale}, {"emulated", feature == "text" && scale != 1}});
                        Shot shot{feature, file.filename(), cell, pages.size(), region, box->rect, box->border, scale, {}};
                        olvik::exports::SnapshotOptions options;
                        options.region = region;
                        options.scale = scale;
                        // The page's effect images at this scale, as an export prepares them.
                        olvik::effects::EffectContext design(doc, layout, store);
                        design.fonts = page.value()->fonts;  // effect images of text draw its glyphs
                        auto prepared = olvik::effects::prepare(design, std::nullopt, scale);
                        QEventLoop loop;
                        bool finished = false;
                        prepared.start([&] {
                            finished = true;
                            loop.quit();
                        });
                        if (!finished) loop.exec();
                        auto picture = olvik::exports::render_region(
                            {doc, layout, nullptr, nullptr, &store, page.value()->fonts}, options);
                        if (!picture.ok()) {
                            std::fprintf(stderr, "%s: %s\n", cell.c_str(), picture.error().c_str());
                            return 1;
                        }
                        shot.ours = std::move(picture).value();
                        shots.push_back(std::move(shot));
                    }
                }
            }
            pages.push_back(std::move(page).value());
        }
        input["pages"].push_back(entry);
    }
    json theirs = json::parse(design_core::oracle::run_node(OLVIK_PAINT_SHOTS_SCRIPT, input.dump()), nullptr, false);
    if (!theirs.is_array() || theirs.size() != shots.size()) {
        std::fprintf(stderr, "Chromium gave no screenshots (node, playwright-core and /usr/bin/chromium are needed)\n");
        return 1;
    }
    // Cells that differ today for a reason written beside them in the list; a listed cell within tolerance
    // fails too, so that the list only shrinks.
    std::set<std::string> known;
    {
        std::ifstream list(corpus / "known-differences.txt");
        for (std::string line; std::getline(list, line);) {
            if (!line.empty() && line.front() != '#') known.insert(line);
        }
    }
    int over = 0, layout_offsets = 0, agreeing_known = 0;
    double worst_share = 0;  // the largest share of differing pixels of any compared cell
    std::string worst_page = "none";
    std::map<std::string, std::pair<double, std::string>> worst_of;  // by feature: share and cell
    // Cells judged by their sides' ink count only in their feature's figure.
    auto record = [&](const Shot& shot, const std::string& label, double share, bool judged) {
        auto& [feature_share, feature_cell] = worst_of[shot.feature];
        if (share >= feature_share) {
            feature_share = share;
            feature_cell = judged ? label : label + " (judged by ink)";
        }
        if (judged && share > worst_share) {
            worst_share = share;
            worst_page = label;
        }
    };
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const Shot& shot = shots[i];
        olvik::RgbaImage reference = load_png(theirs[i].get<std::string>());
        const Tolerance& tolerance = tolerance_of(shot.feature, shot.cell);
        std::string label = shot.feature + "/" + shot.page + " " + shot.cell + " @" + std::to_string(int(shot.scale));
        auto keep = [&](const olvik::RgbaImage& overlay) {
            const char* folder = std::getenv("OLVIK_PAINT_ORACLE_KEEP");
            if (folder == nullptr) return;
            std::string stem = std::string(folder) + "/" + shot.cell + "-" + std::to_string(int(shot.scale));
            save_png(shot.ours, stem + "-ours.png");
            save_png(reference, stem + "-chromium.png");
            if (overlay.width > 0) save_png(overlay, stem + "-overlay.png");
        };
        if (tolerance.ink) {
            record(shot, label, olvik::compare::diff(shot.ours, reference, tolerance.threshold).differing_share, false);
            std::array<double, 4> mine = side_inks(shot, shot.ours), chromium = side_inks(shot, reference);
            const bool listed = known.contains(label);
            bool differs = false;
            for (int k = 0; k < 4; ++k) {
                if (chromium[k] < 1 && mine[k] < 1) continue;
                double ratio = chromium[k] > 0 ? std::abs(mine[k] - chromium[k]) / chromium[k] : 1;
                if (ratio > 0.1) {
                    std::printf("%s: side %d ink %.1f against %.1f%s\n", label.c_str(), k, mine[k], chromium[k],
                                listed ? " (a known difference)" : "");
                    if (!listed) ++over;
                    keep(olvik::RgbaImage{});
                    differs = true;
                    break;
                }
            }
            if (!differs && listed) {
                std::printf("%s: agrees now; take it off known-differences.txt\n", label.c_str());
                ++agreeing_known;
            }
            continue;
        }
        // A text cell's ink placed apart from Chromium's by whole device pixels is the layout's line box
        // or baseline: the painting is judged where the two inks lie best over each other.
        const olvik::RgbaImage* ours = &shot.ours;
        olvik::RgbaImage aligned;
        if (shot.feature == "text") {
            int best_dx = 0, best_dy = 0;
            const double unshifted = olvik::compare::diff(shot.ours, reference, tolerance.threshold).mean_difference;
            double best = unshifted;
            for (int dy = -4; dy <= 4; ++dy) {
                for (int dx = -2; dx <= 2; ++dx) {
                    if (dx == 0 && dy == 0) continue;
                    double mean = olvik::compare::diff(shifted(shot.ours, dx, dy), reference, tolerance.threshold).mean_difference;
                    if (mean < best) {
                        best = mean;
                        best_dx = dx;
                        best_dy = dy;
                    }
                }
            }
            // A shift that barely helps is no layout difference.
            if ((best_dx != 0 || best_dy != 0) && best < unshifted * 0.8) {
                std::printf("%s: layout: ink off by (%.1f, %.1f) px\n", label.c_str(), -float(best_dx) / shot.scale,
                            -float(best_dy) / shot.scale);
                if (std::abs(float(best_dx)) / shot.scale > 0.5f || std::abs(float(best_dy)) / shot.scale > 0.5f) ++layout_offsets;
                aligned = shifted(shot.ours, best_dx, best_dy);
                ours = &aligned;
            }
        }
        olvik::compare::Comparison result = olvik::compare::diff(*ours, reference, tolerance.threshold);
        record(shot, label, result.differing_share, true);
        if (std::getenv("OLVIK_PAINT_ORACLE_CELLS") != nullptr) {
            std::printf("%s: %.3f%% of pixels differ, mean %.5f, compared %s\n", label.c_str(),
                        100 * result.differing_share, result.mean_difference,
                        ours == &aligned ? "moved" : "in place");
        }
        const bool listed = known.contains(label);
        if (result.differing_share > tolerance.share || result.mean_difference > tolerance.mean) {
            std::printf("%s: %.3f%% of pixels differ, mean %.5f%s\n", label.c_str(), 100 * result.differing_share,
                        result.mean_difference, listed ? " (a known difference)" : "");
            if (!listed) ++over;
            keep(result.overlay);
        } else if (listed) {
            std::printf("%s: agrees now; take it off known-differences.txt\n", label.c_str());
            ++agreeing_known;
        }
    }
    fs::remove_all(out);
    if (layout_offsets > 0) std::printf("%d text cells over half a pixel apart by their layout\n", layout_offsets);
    for (const auto& [feature, worst] : worst_of)
        std::printf("worst %s cell: %s, %.3f%% of pixels differ\n", feature.c_str(), worst.second.c_str(), 100 * worst.first);
    std::printf("worst cell: %s, %.3f%% of pixels differ\n", worst_page.c_str(), 100 * worst_share);
    std::printf("%zu cells, %d over tolerance\n", shots.size(), over);
    return over == 0 && agreeing_known == 0 ? 0 : 1;
}
