// olvik-ui-script against its `canvas` target: view-point input reaches the canvas, and the camera,
// statistics, cursor and field dumps report it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <fstream>

#include <nlohmann/json.hpp>

#include "environment.h"

namespace olvik::ui_test {
namespace {

using nlohmann::ordered_json;

// The results of the script's dumps, in order; empty when it failed.
std::vector<ordered_json> dumps_of(const std::string& steps, const std::string& also = "dump") {
    QProcess process;
    process.start(OLVIK_UI_SCRIPT, {"--target", "canvas", "--size", "640x400", "--fake-clock", "--run",
                                    QString::fromStdString(steps)});
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "the script did not end";
        return {};
    }
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    std::vector<ordered_json> results;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty()) continue;
        const ordered_json parsed = ordered_json::parse(line.toStdString());
        const std::string step = parsed.value("do", "");
        if (parsed.contains("result") && (step.rfind("dump", 0) == 0 || step.rfind(also, 0) == 0))
            results.push_back(parsed["result"]);
    }
    return results;
}

TEST(CanvasScript, ViewPointInputMovesTheCameraAndTheDumpsShowIt) {
    application();
    QTemporaryDir folder;
    const std::string page = (folder.path() + "/page.html").toStdString();
    std::ofstream(page)
        << "<div style=\"width: 300px; height: 200px; background-color: #e8eef8\">"
           "<div style=\"width: 100px; height: 60px; background-color: #3060d0\"></div></div>";
    const auto dumps =
        dumps_of("canvas-page " + page +
                 "; canvas-camera 0 0 1; advance 20; dump camera"
                 "; canvas-wheel 100 100 100 pixels ctrl; dump camera"
                 "; canvas-wheel 100 100 -1; dump camera"
                 "; canvas-press 50 50 middle; canvas-move 80 60; advance 20; dump fields; dump cursor"
                 "; canvas-release 80 60 middle; dump camera"
                 "; canvas-key-down space; canvas-key-up space repeat; dump fields"
                 "; canvas-key-up space; canvas-tool hand; advance 20; dump cursor"
                 "; canvas-fps on; advance 20; dump statistics");
    ASSERT_EQ(dumps.size(), 9u);
    EXPECT_EQ(dumps[0]["zoom"], 1.0);
    // Ctrl and 100 pixels: times e about (100, 100).
    EXPECT_NEAR(dumps[1]["zoom"].get<double>(), std::exp(1.0), 1e-4);
    EXPECT_NEAR(dumps[1]["pan"][0].get<double>(), 100 - 100 * std::exp(1.0), 1e-3);
    EXPECT_TRUE(dumps[1]["moving"].get<bool>());
    // One line down the wheel: 40 pixels up.
    EXPECT_NEAR(dumps[2]["pan"][1].get<double>(), dumps[1]["pan"][1].get<double>() - 40, 1e-3);
    EXPECT_EQ(dumps[3]["gesture"], "pan");
    EXPECT_EQ(dumps[4], "closed-hand");
    EXPECT_NEAR(dumps[5]["pan"][0].get<double>(), dumps[2]["pan"][0].get<double>() + 30, 1e-3);
    EXPECT_NEAR(dumps[5]["pan"][1].get<double>(), dumps[2]["pan"][1].get<double>() + 10, 1e-3);
    EXPECT_EQ(dumps[6]["space_held"], true);  // an auto-repeated release lets nothing go
    EXPECT_EQ(dumps[7], "open-hand");
    EXPECT_GE(dumps[8]["frames"].get<int>(), 3);
    EXPECT_GT(dumps[8]["tiles"].get<int>(), 0);
}

TEST(CanvasScript, ClicksAndAMarqueeSelectAndTheSelectionDumpShowsIt) {
    application();
    QTemporaryDir folder;
    const std::string page = (folder.path() + "/page.html").toStdString();
    std::ofstream(page)
        << "<div data-name=\"Board\" style=\"width: 300px; height: 200px; background-color: #e8eef8\">"
           "<div data-name=\"Box\" style=\"width: 100px; height: 60px; background-color: "
           "#3060d0\"></div></div>";
    const auto dumps =
        dumps_of("canvas-page " + page +
                 "; canvas-camera 0 0 1; advance 20"
                 "; canvas-move 50 30; dump selection"
                 "; canvas-press 50 30; canvas-release 50 30; advance 20; dump selection"
                 "; canvas-press 250 150; canvas-move 40 40; dump selection"
                 "; canvas-release 40 40; canvas-press 500 300; canvas-release 500 300; dump selection");
    ASSERT_EQ(dumps.size(), 4u);
    EXPECT_EQ(dumps[0]["hovered"], "Box");
    EXPECT_EQ(dumps[0]["overlays"], ordered_json::parse("[[0, 0, 100, 60, 1]]"));
    EXPECT_EQ(dumps[1]["selected"], ordered_json::parse(R"(["Box"])"));
    EXPECT_EQ(dumps[1]["overlays"].size(), 1u + 8u + 1u) << "the outline, the handles, the size pill";
    EXPECT_EQ(dumps[2]["gesture"], "marquee");
    EXPECT_EQ(dumps[2]["selected"], ordered_json::parse(R"(["Box"])"));
    EXPECT_EQ(dumps[3]["selected"], ordered_json::array());
}

TEST(CanvasScript, TheGestureAndTheThreeOverlayListsAreDumped) {
    application();
    QTemporaryDir folder;
    const std::string page = (folder.path() + "/page.html").toStdString();
    std::ofstream(page)
        << "<div data-name=\"Board\" style=\"width: 300px; height: 200px; background-color: #e8eef8\">"
           "<div data-name=\"Box\" style=\"width: 100px; height: 60px; background-color: "
           "#3060d0\"></div></div>";
    const auto dumps =
        dumps_of("canvas-page " + page +
                 "; canvas-camera 20 40 1; advance 20; dump overlays"
                 "; canvas-tool line; canvas-press 60 300; canvas-move 160 300; dump gesture; dump overlays"
                 "; canvas-release 160 300; dump gesture");
    ASSERT_EQ(dumps.size(), 4u);
    // The artboard's label 17 above it.
    ASSERT_EQ(dumps[0]["labels"].size(), 1u);
    EXPECT_EQ(dumps[0]["labels"][0]["text"], "Board");
    EXPECT_EQ(dumps[0]["labels"][0]["origin"], ordered_json::parse("[20, 23]"));
    EXPECT_EQ(dumps[0]["labels"][0]["clip"], ordered_json::parse("[20, 23, 300, 20]"));
    // A line being drawn: the gesture's canvas points and its preview path 1.5 wide.
    EXPECT_EQ(dumps[1]["name"], "create");
    EXPECT_EQ(dumps[1]["fields"]["start"], ordered_json::parse("[40, 260]"));
    EXPECT_EQ(dumps[1]["fields"]["current"], ordered_json::parse("[140, 260]"));
    ASSERT_EQ(dumps[2]["paths"].size(), 1u);
    EXPECT_EQ(dumps[2]["paths"][0]["points"], ordered_json::parse("[[60, 300], [160, 300]]"));
    EXPECT_EQ(dumps[2]["paths"][0]["width"], 1.5);
    EXPECT_EQ(dumps[3]["name"], "idle");
}

// The text-edit dump: a text opened with Enter, a word deleted with Ctrl+Backspace, and Escape settling
// the edit into one undo step.
TEST(CanvasScript, TheTextEditDumpFollowsAnEdit) {
    application();
    QTemporaryDir folder;
    const std::string page = (folder.path() + "/page.html").toStdString();
    std::ofstream(page)
        << "<p style=\"margin: 0; width: 300px; font-family: 'DejaVu Sans'; font-size: 16px\">"
           "hello world</p>";
    const auto dumps = dumps_of("canvas-page " + page +
                                "; canvas-camera 0 0 1; advance 20; canvas-press 20 8; canvas-release 20 8"
                                "; dump text-edit; key enter; dump text-edit; key end; key ctrl-backspace"
                                "; dump text-edit; key escape; dump text-edit");
    ASSERT_EQ(dumps.size(), 4u);
    EXPECT_EQ(dumps[0]["open"], false);
    const auto depth = dumps[0]["undo_depth"].get<std::size_t>();
    EXPECT_EQ(dumps[1]["open"], true);
    EXPECT_EQ(dumps[1]["text"], "hello world");
    EXPECT_EQ(dumps[1]["range"], ordered_json::parse("[0, 11]"));
    EXPECT_EQ(dumps[1]["created_at"], nullptr);
    EXPECT_EQ(dumps[2]["text"], "hello ");
    EXPECT_EQ(dumps[2]["range"], ordered_json::parse("[6, 6]"));
    EXPECT_EQ(dumps[3]["open"], false);
    EXPECT_EQ(dumps[3]["undo_depth"].get<std::size_t>(), depth + 1);
}

// The input method's steps on an open text: a composition with its cursor, a commit over the character
// before it, a cancel, and Qt's queries without the composition.
TEST(CanvasScript, InputMethodStepsComposeIntoTheOpenText) {
    application();
    QTemporaryDir folder;
    const std::string page = (folder.path() + "/page.html").toStdString();
    std::ofstream(page)
        << "<p style=\"margin: 0; width: 300px; font-family: 'DejaVu Sans'; font-size: 16px\">"
           "ab</p>";
    const auto results =
        dumps_of("canvas-page " + page +
                     "; canvas-camera 0 0 1; advance 20; canvas-press 8 8; canvas-release 8 8"
                     "; key enter; key end; ime preedit x y cursor 1; dump text-edit; ime query"
                     "; ime commit Z from -1 len 1; dump text-edit; ime preedit q; ime cancel"
                     "; dump text-edit; key escape; ime query",
                 "ime query");
    ASSERT_EQ(results.size(), 5u);
    EXPECT_EQ(results[0]["text"], "abx y");
    EXPECT_EQ(results[0]["marked"], ordered_json::parse("[2, 5]"));
    EXPECT_EQ(results[0]["range"], ordered_json::parse("[3, 3]"));
    EXPECT_EQ(results[1]["enabled"], true);
    EXPECT_EQ(results[1]["surrounding"], "ab");
    EXPECT_EQ(results[1]["cursor"], 2);
    EXPECT_TRUE(results[1]["cursor_rect"].is_array());
    EXPECT_EQ(results[2]["text"], "aZ");
    EXPECT_EQ(results[2]["marked"], nullptr);
    EXPECT_EQ(results[3]["text"], "aZ");
    EXPECT_EQ(results[3]["range"], ordered_json::parse("[2, 2]"));
    EXPECT_EQ(results[4]["enabled"], false);
}

TEST(CanvasScript, ThePenAndTheVectorEditDumpShowTheirPoints) {
    application();
    // Two points (the second dragged out smooth), then the Move tool finishes the path; a double-click in
    // its box at the canvas's centre opens its points.
    const auto dumps = dumps_of(
        "canvas-camera 0 0 1; canvas-tool pen; canvas-press 250 150; canvas-release 250 150"
        "; canvas-press 400 250; canvas-move 420 250; dump gesture; canvas-release 420 250"
        "; canvas-move 500 300; dump pen; canvas-tool move; dump pen; advance 20"
        "; click design-canvas 2; advance 20; dump vector-edit");
    // The pen's dump after the Move tool is null, which the script leaves out.
    ASSERT_EQ(dumps.size(), 3u);
    EXPECT_EQ(dumps[0]["name"], "pen-handle");
    const auto& pen = dumps[1];
    ASSERT_EQ(pen["points"].size(), 2u);
    EXPECT_EQ(pen["points"][0]["in"], nullptr);
    EXPECT_EQ(pen["points"][1]["out"], ordered_json::parse("[420.0, 250.0]"));
    EXPECT_EQ(pen["points"][1]["in"], ordered_json::parse("[380.0, 250.0]"));
    EXPECT_EQ(pen["preview"], ordered_json::parse("[500.0, 300.0]"));
    EXPECT_EQ(pen["closed"], false);
    const auto& edit = dumps[2];
    ASSERT_TRUE(edit.is_object()) << edit.dump();
    EXPECT_EQ(edit["node"], "Vector");
    EXPECT_EQ(edit["points"].size(), 2u);
    EXPECT_EQ(edit["selected"], nullptr);
    EXPECT_EQ(edit["handles"].size(), 0u);
}

}  // namespace
}  // namespace olvik::ui_test
