/*
 * Runs a node script over a list of pages and holds our layout against the boxes it prints. The
 * first function turns the script's output into an array with one entry per page, and the second
 * compares one such entry with our boxes. Both report through gtest.
 */
#include "chromium_boxes.h"

#include <QProcess>

#include <gtest/gtest.h>

#include "box-layout/geometry.h"

namespace olvik::testing {

std::optional<nlohmann::json> chromium_boxes(const QString& script, const std::vector<QString>& pages) {
    QProcess node;
    QStringList arguments{script};
    for (const QString& page : pages) arguments << page;
    node.start("node", arguments);
    // The three minutes cover all pages together. A script that could not be started ends up here
    // too.
    if (!node.waitForFinished(180000)) {
        ADD_FAILURE() << "the Chromium script did not finish";
        return std::nullopt;
    }
    if (node.exitCode() != 0) {
        ADD_FAILURE() << node.readAllStandardError().toStdString();
        return std::nullopt;
    }
    // With exceptions turned off, malformed output gives a discarded value, which the array check
    // below rejects.
    nlohmann::json boxes = nlohmann::json::parse(node.readAllStandardOutput().toStdString(), nullptr, false);
    if (!boxes.is_array() || boxes.size() != pages.size()) {
        ADD_FAILURE() << "the Chromium script gave no box list for each page";
        return std::nullopt;
    }
    return boxes;
}

void expect_boxes_near(const nlohmann::json& theirs, const NamedBoxes& ours, const std::string& page) {
    ASSERT_TRUE(theirs.contains("root")) << page;
    const auto& origin = theirs["root"];
    // Chromium reports a position from the page's origin in its layout units, which saturate at the end of
    // the layout range: a box that starts past it is reported there.
    auto as_reported = [](float from_root, float root) {
        // Past the limit the offset becomes the limit less the root's position, so adding the root
        // back gives exactly the limit.
        return root + from_root > box_layout::kLayoutLimit ? box_layout::kLayoutLimit - root : from_root;
    };
    for (const auto& [name, rect] : ours) {
        SCOPED_TRACE(page + ": " + name);
        ASSERT_TRUE(theirs.contains(name));
        const auto& c = theirs[name];
        EXPECT_NEAR(float(c[0]) - float(origin[0]), as_reported(rect.x, float(origin[0])), 0.5f);
        EXPECT_NEAR(float(c[1]) - float(origin[1]), as_reported(rect.y, float(origin[1])), 0.5f);
        EXPECT_NEAR(float(c[2]), rect.w, 0.5f);
        EXPECT_NEAR(float(c[3]), rect.h, 0.5f);
    }
}

}  // namespace olvik::testing
