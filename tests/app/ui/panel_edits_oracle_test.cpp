// Seeded random edits through the Design panel on generated flex pages, by real input: values typed,
// stepped by the arrow keys, scrubbed on a caption, alignment cells picked, tokens linked from a Field's
// token menu and detached. Each edit that changes the design is one undo step (one that changes nothing
// is none), undoing them all gives the generated page back, and the exported page's boxes are Chromium's
// within half a pixel (label "oracle"; OLVIK_ORACLE=1, node with playwright-core).

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chromium_boxes.h"
#include "app/export/html_export.h"
#include "app/inspector/token_list.h"
#include "panel_fixture.h"
#include "ui_test.h"

namespace olvik {
namespace {

using design_core::NodeId;
using panel_test::PanelFixture;
using ui_test::click;
using ui_test::settle;

constexpr int CHILDREN = 4;

// A flex frame of `CHILDREN` boxes, its direction, sizes, padding and gap drawn from `random`.
std::string generated_page(std::mt19937& random) {
    const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const char* directions[] = {"row", "column"};
    std::string html = "<div data-box=\"root\" data-probe=\"root\" style=\"display: flex; flex-direction: " +
                       std::string(directions[pick(0, 1)]) + "; width: " + std::to_string(pick(200, 420)) +
                       "px; padding: " + std::to_string(pick(0, 16)) + "px; gap: " + std::to_string(pick(0, 12)) +
                       "px; background: #eeeeee\">";
    for (int i = 0; i < CHILDREN; ++i)
        html += "<div data-box=\"b" + std::to_string(i) + "\" data-probe=\"b" + std::to_string(i) +
                "\" style=\"width: " + std::to_string(pick(10, 90)) + "px; height: " + std::to_string(pick(10, 60)) +
                "px; padding: " + std::to_string(pick(0, 6)) + "px; background: #336699\"></div>";
    return html + "</div>";
}

class PanelRandomEdits : public PanelFixture {
  protected:
    QLineEdit* input(const QString& id) { return qobject_cast<QLineEdit*>(shown(id)); }
    void add_tokens() {
        auto done = editor_->edit_theme([](design_core::Document& doc) -> design_core::Result<design_core::Unit, std::string> {
            design_core::Theme theme = doc.theme();
            theme.set("--spacing-2", "8px");
            theme.set("--spacing-6", "24px");
            doc.set_theme(theme);
            return design_core::Unit{};
        });
        ASSERT_TRUE(done.ok());
        settle();
    }

    // One edit of `kind` on the selection's Field `field`, by real input.
    void edit(int kind, const QString& field, std::mt19937& random) {
        const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        QLineEdit* in = input(field);
        ASSERT_NE(in, nullptr) << field.toStdString();
        switch (kind) {
            case 0:  // typed
                type_into(field, QString::number(pick(0, 80)) + "px");
                break;
            case 1: {  // stepped
                click(in);
                settle();
                const bool up = pick(0, 1) == 1;
                const int presses = pick(1, 3);
                for (int i = 0; i < presses; ++i) ASSERT_TRUE(ui_test::key(up ? "up" : "shift-down").ok());
                ASSERT_TRUE(ui_test::key("enter").ok());
                break;
            }
            case 2: {  // scrubbed
                QWidget* caption = shown(field + "-caption");
                ASSERT_NE(caption, nullptr);
                const QPoint from(caption->width() / 2, caption->height() / 2);
                const int dx = pick(-12, 12);
                ui_test::press(caption, Qt::LeftButton, from);
                for (int i = 1; i <= 4; ++i) ui_test::hover(caption, from + QPoint(dx * i / 4, 0));
                ui_test::release(caption, Qt::LeftButton, from + QPoint(dx, 0));
                break;
            }
            case 3: {  // a token picked from the Field's menu, or detached when linked
                const QString token = "token-" + field.mid(QStringLiteral("field-").size());
                QWidget* button = shown(token);
                if (button == nullptr) return type_into(field, QString::number(pick(0, 80)) + "px");
                click(button);
                settle();
                auto* menu = button->findChild<inspector::TokenList*>(token + "-menu");
                ASSERT_NE(menu, nullptr);
                ASSERT_TRUE(menu->isVisible());
                // Down from the top: the first tokens; Up from nowhere: the last entry, "Detach" when linked.
                const bool detach = menu->offers_detach() && pick(0, 1) == 1;
                const int downs = pick(1, 2);
                if (detach) {
                    ASSERT_TRUE(ui_test::key("up").ok());
                } else {
                    for (int i = 0; i < downs; ++i) ASSERT_TRUE(ui_test::key("down").ok());
                }
                ASSERT_TRUE(ui_test::key("enter").ok());
                break;
            }
            default: {  // an alignment cell of the frame picked
                const QString cell = QStringLiteral("align-%1-%2").arg(pick(0, 2)).arg(pick(0, 2));
                if (QWidget* target = shown(cell)) click(target);
                break;
            }
        }
        settle();
    }
};

TEST_F(PanelRandomEdits, OracleSeededEditsAreOneStepEachAndExportChromiumsBoxes) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    add_tokens();
    QTemporaryDir dir;
    std::vector<QString> pages;
    std::vector<testing::NamedBoxes> ours;
    std::set<int> kinds_that_wrote;
    int links = 0, detaches = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        open(generated_page(random));
        const std::string generated = page();
        const std::size_t start = depth();
        std::size_t steps = 0;
        for (int round = 0; round < 16; ++round) {
            clock_->advance(std::chrono::seconds(10));
            const bool frame = pick(0, 2) == 0;
            const std::string target = frame ? "root" : "b" + std::to_string(pick(0, CHILDREN - 1));
            select({target});
            inspector_->render_now();
            settle();
            std::vector<QString> fields{"field-w", "field-h", "field-pad-x", "field-pad-y"};
            if (frame) fields.push_back("field-gap");
            const QString field = fields[std::size_t(pick(0, int(fields.size()) - 1))];
            const int kind = frame ? pick(0, 4) : pick(0, 3);
            SCOPED_TRACE(target + " " + field.toStdString() + " kind " + std::to_string(kind));
            const std::string before = page();
            const std::size_t was = depth();
            edit(kind, field, random);
            if (HasFatalFailure()) return;
            const std::string after = page();
            const bool changed = after != before;
            EXPECT_EQ(depth(), was + (changed ? 1 : 0));
            if (changed) kinds_that_wrote.insert(kind);
            const auto linked = [](const std::string& html) { return std::count(html.begin(), html.end(), '(') ; };
            if (kind == 3 && changed) (after.find("var(") != std::string::npos && linked(after) > linked(before) ? links : detaches)++;
            steps += depth() - was;
            // The focus goes back to the panel's own for the next edit.
            if (QWidget* focus = QApplication::focusWidget(); focus != nullptr && qobject_cast<QLineEdit*>(focus))
                ASSERT_TRUE(ui_test::key("escape").ok());
            inspector_->setFocus(Qt::OtherFocusReason);
            settle();
        }
        EXPECT_GT(steps, 8u);
        const NodeId root = probe("root");
        const std::string edited = page();
        // The export of the frame, and the boxes the canvas gives it and its children.
        const QString file = dir.filePath(QStringLiteral("page-%1.html").arg(seed));
        std::ofstream(file.toStdString()) << exports::HtmlExport::of_layer(
                                                 exports::HtmlExportSource{editor_->document, editor_->images,
                                                                           editor_->web_fonts, editor_->default_family},
                                                 root)
                                                 .build();
        pages.push_back(file);
        testing::NamedBoxes mine;
        const design_core::Rect origin = box("root");
        mine.push_back({"root", origin});
        for (int i = 0; i < CHILDREN; ++i) mine.push_back({"b" + std::to_string(i), box("b" + std::to_string(i))});
        for (auto& [name, rect] : mine) rect = design_core::Rect{rect.x - origin.x, rect.y - origin.y, rect.w, rect.h};
        ours.push_back(std::move(mine));
        // Every step undone: the generated page again; then redone, for the export above.
        for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(editor_->undo());
        settle();
        EXPECT_EQ(depth(), start);
        EXPECT_EQ(page(), generated);
        for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(editor_->redo());
        settle();
        EXPECT_EQ(page(), edited);
        // The next seed on an empty design.
        clear();
    }
    // Every kind of edit wrote, and tokens were both linked and detached.
    EXPECT_EQ(kinds_that_wrote.size(), 5u);
    EXPECT_GT(links, 0);
    EXPECT_GT(detaches, 0);
    const auto boxes = testing::chromium_boxes(OLVIK_UI_ORACLES "/chromium_boxes.mjs", pages);
    ASSERT_TRUE(boxes);
    for (std::size_t p = 0; p < pages.size(); ++p) testing::expect_boxes_near((*boxes)[p], ours[p], "page " + std::to_string(p + 1));
}

}  // namespace
}  // namespace olvik
