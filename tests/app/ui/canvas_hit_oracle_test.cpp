// The canvas's hit test against headless Chromium (label "oracle"; OLVIK_ORACLE=1, node with
// playwright-core and /usr/bin/chromium): on generated pages of nested, clipped and overlapping frames,
// in flow and absolutely placed, seen through random cameras, the layer `hit` finds under a view point is
// the element Chromium's document.elementFromPoint gives at the canvas point (view − pan) ÷ zoom.
//
// Chromium's point is not a point: its hit test takes the 1 × 1 square below and right of it, so a box
// that starts less than a pixel right of or below the point is hit, and none is hit on its right or
// bottom edge (the reduced page below shows it). The canvas hits a point, edges inside. Where the two
// disagree because of that square alone, the element Chromium names does not show at the point but
// its visible rectangle meets the square; those are counted apart, and every other disagreement fails.
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/canvas/picking.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

// One generated page: frames three levels deep, each marked data-hit="fN". Children sit in flow or at
// absolute insets, some reaching past their parent; some parents clip; later absolute siblings overlap
// earlier ones.
class PageMaker {
  public:
    explicit PageMaker(unsigned seed) : random_(seed) {}

    std::string page() {
        std::ostringstream html;
        frame(html, 0, 760, 560, true);
        return html.str();
    }

  private:
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    void frame(std::ostringstream& html, int depth, int width, int height, bool root) {
        const int id = next_++;
        html << "<div data-hit=\"f" << id << "\" style=\"width: " << width << "px; height: " << height
             << "px; ";
        if (root) {
            // Its border keeps its first child's top margin inside it: in the browser's body the margin
            // would otherwise move the whole page down, where the canvas keeps a root at its place.
            html << "position: relative; border: 2px solid #335; ";
        } else if (chance(0.6)) {
            html << "position: absolute; left: " << between(-width / 3, parent_width_ - width / 2)
                 << "px; top: " << between(-height / 3, parent_height_ - height / 2) << "px; ";
        } else {
            html << "position: relative; margin-left: " << between(0, parent_width_ / 3)
                 << "px; margin-top: " << between(0, 12) << "px; ";
        }
        if (!root && chance(0.35)) html << "overflow: hidden; ";
        if (!root && chance(0.3)) html << "border: " << between(1, 6) << "px solid #335; ";
        html << "background-color: rgb(" << between(40, 250) << ", " << between(40, 250) << ", "
             << between(40, 250) << ")\">";
        if (depth < 3) {
            const int saved_w = parent_width_, saved_h = parent_height_;
            parent_width_ = width;
            parent_height_ = height;
            const int children = depth == 0 ? between(3, 6) : between(0, 4);
            for (int i = 0; i < children; ++i) {
                const int w = between(12, std::max(14, width * 7 / 10));
                const int h = between(12, std::max(14, height * 6 / 10));
                frame(html, depth + 1, w, h, false);
            }
            parent_width_ = saved_w;
            parent_height_ = saved_h;
        }
        html << "</div>";
    }

    std::mt19937 random_;
    int next_ = 0;
    int parent_width_ = 0;
    int parent_height_ = 0;
};

// Does Chromium's answer come from its square alone: its element's visible rectangle does not hold the
// point, edges inside, but meets the square [x, x + 1) × [y, y + 1)?
bool the_square_alone(const nlohmann::json& visible, design_core::Point at) {
    const float x = visible[0], y = visible[1], w = visible[2], h = visible[3];
    const bool holds = at.x >= x && at.x <= x + w && at.y >= y && at.y <= y + h;
    const bool meets = x < at.x + 1 && x + w > at.x && y < at.y + 1 && y + h > at.y;
    return !holds && meets;
}

struct Probe {
    design_core::Point view;
    design_core::Point canvas;
};

TEST(CanvasHitOracle, HitNamesWhatChromiumFindsAtTheCanvasPoint) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    application();
    constexpr int kPages = 20;
    constexpr int kPoints = 500;
    std::mt19937 random(108);
    std::vector<std::string> pages;
    std::vector<std::vector<std::optional<std::string>>> ours;
    std::vector<std::vector<Probe>> probes;
    nlohmann::json input = {{"pages", nlohmann::json::array()}};
    for (int p = 0; p < kPages; ++p) {
        pages.push_back(PageMaker(unsigned(1000 + p)).page());
        // OLVIK_KEEP_PAGES=FOLDER keeps each page and the canvas's boxes of it, to look into a difference.
        if (const char* keep = std::getenv("OLVIK_KEEP_PAGES"))
            std::ofstream(std::string(keep) + "/page-" + std::to_string(p) + ".html") << pages.back();
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        auto parsed = design_core::testing::read_html_fragment(pages.back());
        ASSERT_TRUE(parsed.ok()) << parsed.error();
        ASSERT_TRUE(design_core::ops::insert_nodes(editor->document, std::nullopt,
                                                   design_core::ops::InsertMode::Append, parsed.value(),
                                                   {0, 0})
                        .ok());
        editor->changed();
        editor->viewport = Viewport{1200, 800};
        editor->ensure_layout();
        if (const char* keep = std::getenv("OLVIK_KEEP_PAGES")) {
            nlohmann::json boxes = nlohmann::json::object();
            for (design_core::NodeId id : editor->document.descendants(editor->document.roots()[0])) {
                const design_core::LayoutBox* box = editor->layout->get(id);
                if (const auto mark = editor->document.get(id)->attr("data-hit"); mark && box)
                    boxes[std::string(*mark)] = {box->rect.x, box->rect.y, box->rect.w, box->rect.h};
            }
            std::ofstream(std::string(keep) + "/boxes-" + std::to_string(p) + ".json") << boxes.dump();
        }
        // A camera that shows the page somewhere in a 1200 × 800 view, zoomed between a half and three.
        const float zoom = std::uniform_real_distribution<float>(0.5f, 3.0f)(random);
        editor->camera = Camera{std::uniform_real_distribution<float>(-300, 300)(random),
                                std::uniform_real_distribution<float>(-200, 200)(random), zoom};
        const Camera& c = editor->camera;
        std::vector<Probe> page_probes;
        std::vector<std::optional<std::string>> page_hits;
        nlohmann::json points = nlohmann::json::array();
        while (page_probes.size() < std::size_t(kPoints)) {
            const design_core::Point view{std::uniform_real_distribution<float>(0, 1200)(random),
                                          std::uniform_real_distribution<float>(0, 800)(random)};
            const design_core::Point at{(view.x - c.pan_x) / c.zoom, (view.y - c.pan_y) / c.zoom};
            // Chromium answers inside its viewport only; the page lies well inside it.
            if (at.x < 0 || at.y < 0 || at.x >= 1400 || at.y >= 880) continue;
            page_probes.push_back(Probe{view, at});
            points.push_back({at.x, at.y});
            std::optional<std::string> name;
            if (const std::optional<design_core::NodeId> found = canvas::hit(*editor, at)) {
                const design_core::Node* node = editor->document.get(*found);
                if (const auto mark = node->attr("data-hit")) name = std::string(*mark);
            }
            page_hits.push_back(name);
        }
        probes.push_back(std::move(page_probes));
        ours.push_back(std::move(page_hits));
        input["pages"].push_back({{"html", pages.back()}, {"points", points}});
    }

    QTemporaryDir folder;
    const QString input_path = folder.path() + "/input.json";
    std::ofstream(input_path.toStdString()) << input.dump();
    QProcess node;
    node.start("node", {OLVIK_UI_ORACLES "/chromium_hits.mjs", input_path});
    ASSERT_TRUE(node.waitForFinished(240000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const nlohmann::json theirs = nlohmann::json::parse(node.readAllStandardOutput().toStdString());
    ASSERT_EQ(theirs.size(), std::size_t(kPages));

    int agreed = 0, misses = 0, total = 0, square = 0;
    for (int p = 0; p < kPages; ++p) {
        ASSERT_EQ(theirs[p].size(), std::size_t(kPoints));
        for (int i = 0; i < kPoints; ++i) {
            const nlohmann::json& answer = theirs[p][i];
            const std::optional<std::string> chromium =
                answer[0].is_null() ? std::nullopt : std::optional(answer[0].get<std::string>());
            ++total;
            if (!ours[p][i]) ++misses;
            if (chromium == ours[p][i]) {
                ++agreed;
                continue;
            }
            if (chromium && the_square_alone(answer[1], probes[p][i].canvas)) {
                ++square;
                continue;
            }
            ADD_FAILURE() << "page " << p << " at view (" << probes[p][i].view.x << ", "
                          << probes[p][i].view.y << "), canvas (" << probes[p][i].canvas.x << ", "
                          << probes[p][i].canvas.y << "): hit " << ours[p][i].value_or("none")
                          << ", Chromium " << chromium.value_or("none");
        }
    }
    std::printf("%d of %d points agree (%d on empty canvas); %d differ by Chromium's square alone\n", agreed,
                total, misses, square);
    EXPECT_LT(square, total / 50);
    // The pages are not all empty canvas: most points land on some frame.
    EXPECT_LT(misses, total / 2);
}

// The reduced page: one 20 × 20 box at (10, 10).
TEST(CanvasHitOracle, ChromiumsPointIsTheSquareBelowAndRightOfIt) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    application();
    const std::string html =
        "<div data-hit=\"b\" style=\"position: absolute; left: 10px; top: 10px; width: 20px; height: "
        "20px\"></div>";
    QTemporaryDir folder;
    const QString input_path = folder.path() + "/input.json";
    const nlohmann::json points =
        nlohmann::json::parse("[[15, 9.5], [15, 9], [9.5, 15], [15, 30], [30, 15], [15, 29.9]]");
    std::ofstream(input_path.toStdString())
        << nlohmann::json{{"pages", {{{"html", html}, {"points", points}}}}}.dump();
    QProcess node;
    node.start("node", {OLVIK_UI_ORACLES "/chromium_hits.mjs", input_path});
    ASSERT_TRUE(node.waitForFinished(120000));
    ASSERT_EQ(node.exitCode(), 0) << node.readAllStandardError().toStdString();
    const nlohmann::json answers = nlohmann::json::parse(node.readAllStandardOutput().toStdString())[0];
    std::vector<nlohmann::json> names;
    for (const nlohmann::json& a : answers) names.push_back(a[0]);
    // Half a pixel above or left of the box: hit; on its bottom or right edge: not.
    EXPECT_EQ(nlohmann::json(names), nlohmann::json::parse(R"(["b", null, "b", null, null, "b"])"));
}

}  // namespace
}  // namespace olvik::ui_test
