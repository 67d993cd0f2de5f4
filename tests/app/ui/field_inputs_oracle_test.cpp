// Texts outside CSS's grammars typed into a Field of each kind of the Design panel, by real input: each is
// refused (the Field rings, the design keeps its page, no undo step) or written in one undo step, and the
// exported pages of the written ones lay out as Chromium lays them out, every box within half a pixel
// (label "oracle"; OLVIK_ORACLE=1, node with playwright-core).

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "chromium_boxes.h"
#include "app/export/html_export.h"
#include "app/inspector/field.h"
#include "panel_fixture.h"
#include "ui_test.h"

namespace olvik {
namespace {

using design_core::NodeId;
using panel_test::PanelFixture;
using ui_test::settle;

// A column holding a box, a flex row, a grid, a box that turns (left out of the compared boxes: a
// bounding rectangle turns with it) and a text.
constexpr const char* PAGE =
    R"(<div data-box="root" data-probe="root" style="display: flex; flex-direction: column; width: 600px;)"
    R"( gap: 4px; padding: 4px; background-color: #EEEEEE">)"
    R"(<div data-box="box" data-probe="box" style="width: 100px; height: 40px; padding: 2px;)"
    R"( background-color: #336699"></div>)"
    R"(<div data-box="row" data-probe="row" style="display: flex; gap: 2px; height: 30px">)"
    R"(<div data-box="grow" data-probe="grow" style="width: 20px; height: 10px; background-color: #993366"></div>)"
    R"(<div data-box="rest" data-probe="rest" style="width: 20px; height: 10px"></div></div>)"
    R"(<div data-box="grid" data-probe="grid" style="display: grid; grid-template-columns: 1fr 1fr; height: 20px">)"
    R"(<div data-box="g1" data-probe="g1"></div><div data-box="g2" data-probe="g2"></div>)"
    R"(<div data-box="g3" data-probe="g3"></div></div>)"
    R"(<div data-probe="spin" style="width: 30px; height: 10px; background-color: #663399"></div>)"
    R"(<p data-box="words" data-probe="words" style="width: 100px; height: 20px; margin: 0">Hi</p></div>)";

// Each name is an element of PAGE that carries both data-probe and data-box. A box added to the
// page is compared once it is listed here too.
const char* const BOXES[] = {"root", "box", "row", "grow", "rest", "grid", "g1", "g2", "g3", "words"};

class FieldInputs : public PanelFixture {
  protected:
    // Climbs from the line edit through its parents to the first inspector::Field, starting with
    // the widget itself. Gives null when there is no such ancestor or when the input is null.
    inspector::Field* field_of(QWidget* input) {
        for (QWidget* w = input; w != nullptr; w = w->parentWidget())
            if (auto* field = qobject_cast<inspector::Field*>(w)) return field;
        return nullptr;
    }
};

TEST_F(FieldInputs, OracleEachKindRefusesWithARingOrWritesChromiumsBox) {
    // Tests that the variable is present, not its value: OLVIK_ORACLE=0 runs the test as well.
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    // 41 sevens make about 7.8e40, past the largest float (about 3.4e38) though well within a
    // double.
    const std::string digits41(41, '7');
    // The order is shared with Row::outcomes, so a text added here needs a letter at the same
    // place in each row. The bare calc(-5px) is a case of its own: a field that refuses "-5px" may
    // still write it, because CSS clamps an out-of-range calc() rather than rejecting it.
    const std::vector<std::string> inputs = {"-5",  "-5px", "calc(-5px)", digits41, "1e9px",
                                             "abc", "12,5", "NaN",        "12px + 4"};
    struct Row {
        const char* kind;
        const char* field;
        // The element selected before typing, so that the panel shows the field.
        const char* probe;
        // For each input in order: R refused, W written.
        const char* outcomes;
    };
    // Reading "RRWRWRRRR" for field-w: "-5" and "-5px" are refused, calc(-5px) is written, the 41
    // digits are refused, 1e9px is written, and the last four are refused. Nine rows of nine texts
    // make 81 cases, of which 14 are written and so reach Chromium.
    const Row rows[] = {
        {"length", "field-letter-spacing", "words", "WWWRWRRRR"},
        {"non-negative length", "field-w", "box", "RRWRWRRRR"},
        {"non-negative length", "field-pad-x", "box", "RRWRWRRRR"},
        {"non-negative length", "field-gap", "row", "RRWRWRRRR"},
        {"number", "field-flex-grow", "grow", "RRRRRRRRR"},
        {"percent", "field-opacity", "box", "WRRRRRRRR"},
        {"angle", "field-rotate", "spin", "WRRRRRRRR"},
        {"colour", "field-text-color", "words", "RRRRRRRRR"},
        {"track list", "field-grid-template-columns", "grid", "RRWRWRRRR"},
    };
    // Deletes its files when it goes out of scope, so it has to live until Chromium has read the
    // pages.
    QTemporaryDir dir;
    // pages, traces and ours grow together, one entry for each written text, so index p means the
    // same case in all three.
    std::vector<QString> pages;
    std::vector<std::string> traces;
    std::vector<testing::NamedBoxes> ours;
    for (const Row& row : rows) {
        // Guards the indexing of outcomes below: a row with a letter too few would be read past
        // its text.
        ASSERT_EQ(std::string(row.outcomes).size(), inputs.size());
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            const std::string trace = std::string(row.kind) + " " + row.field + " <- " + inputs[i];
            SCOPED_TRACE(trace);
            // The page is rebuilt for each text, so that a value written in one round is not the
            // starting point of the next.
            clear();
            open(PAGE);
            select({row.probe});
            inspector_->render_now();
            settle();
            auto* input = qobject_cast<QLineEdit*>(shown(row.field));
            ASSERT_NE(input, nullptr) << row.field << " is not shown";
            const std::string before = page();
            const std::size_t was = depth();
            type_into(row.field, QString::fromStdString(inputs[i]));
            const bool written = row.outcomes[i] == 'W';
            // input was looked up before typing and is used again here, so this relies on the
            // commit leaving the line edit alive.
            inspector::Field* field = field_of(input);
            ASSERT_NE(field, nullptr);
            if (!written) {
                EXPECT_TRUE(field->error().has_value()) << "no ring";
                EXPECT_EQ(depth(), was) << "an undo step for a refused text";
                EXPECT_EQ(page(), before);
                ASSERT_TRUE(ui_test::key("escape").ok());
                settle();
                // A refused text adds no page, which is why pages is shorter than the list of
                // cases.
                continue;
            }
            EXPECT_FALSE(field->error().has_value()) << field->error().value_or(QString()).toStdString();
            EXPECT_EQ(depth(), was + 1);
            const QString file = dir.filePath(QStringLiteral("page-%1.html").arg(pages.size()));
            // The stream is a temporary: it is flushed and closed at the end of this statement,
            // before Chromium opens the file.
            std::ofstream(file.toStdString()) << exports::HtmlExport::of_layer(
                                                     exports::HtmlExportSource{editor_->document, editor_->images,
                                                                               editor_->web_fonts,
                                                                               editor_->default_family},
                                                     probe("root"))
                                                     .build();
            pages.push_back(file);
            traces.push_back(trace);
            testing::NamedBoxes mine;
            // The export holds the root layer alone, so our boxes are measured from the root's
            // corner. With the root's padding of 4px, "box" is expected at (4, 4) wherever the
            // root lies in the document.
            const design_core::Rect origin = box("root");
            for (const char* name : BOXES) {
                const design_core::Rect r = box(name);
                mine.push_back({name, design_core::Rect{r.x - origin.x, r.y - origin.y, r.w, r.h}});
            }
            ours.push_back(std::move(mine));
        }
    }
    // Without this, a table in which everything is refused would pass with nothing compared.
    ASSERT_FALSE(pages.empty());
    const auto boxes = testing::chromium_boxes(OLVIK_UI_ORACLES "/chromium_boxes.mjs", pages);
    ASSERT_TRUE(boxes);
    // The SCOPED_TRACE of the loop above has ended, so the stored trace is what names the failing
    // case.
    for (std::size_t p = 0; p < pages.size(); ++p) testing::expect_boxes_near((*boxes)[p], ours[p], traces[p]);
}

}  // namespace
}  // namespace olvik
