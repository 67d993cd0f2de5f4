// The Export section under real input: the format and scale segments set the editor's own fields (no
// undo step, kept across selections), the export button's label counts the layers, Export writes the
// file chosen in the save dialog, Copy as PNG puts the layer on the clipboard at the chosen scale.

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>

#include "app/controls/push_button.h"
#include "app/inspector/exporting/export.h"
#include "app/support/qt_loop.h"
#include "sections_fixture.h"

namespace olvik {
namespace {

using design_core::NodeId;
using sections_test::SectionsTest;
using ui_test::settle;

class ExportSection : public SectionsTest {
  protected:
    void open_export(std::vector<std::string> selected) {
        add_html(
            R"(<div data-probe="a" style="width: 30px; height: 20px; background-color: #FF0000"></div>)"
            R"(<div data-probe="b" style="width: 10px; height: 10px; background-color: #00FF00"></div>)"
            R"(<div data-probe="c" style="width: 10px; height: 10px; background-color: #0000FF"></div>)");
        open({[](inspector::Inspector& i) { inspector::exporting::render_export(i); }}, std::move(selected),
             {280, 240});
    }
    // The index of the highlighted segment of a group, -1 for none.
    int lit(const char* group) {
        for (int i = 0; i < 4; ++i) {
            QWidget* segment = find(std::string(group) + "-" + std::to_string(i));
            if (segment && segment->property("highlighted").toBool()) return i;
        }
        return -1;
    }
    QString export_label() { return static_cast<controls::PushButton*>(find("export"))->label(); }
    // Runs the event loop until `done` holds, for at most the bound on hangs.
    bool wait_for(const std::function<bool()>& done) {
        const auto started = std::chrono::steady_clock::now();
        while (!done() && std::chrono::steady_clock::now() - started < testing::kHangBound) {
            settle();
            QTest::qWait(20);
        }
        return done();
    }
};

TEST_F(ExportSection, FormatAndScaleAreTheEditors) {
    open_export({"a"});
    EXPECT_EQ(lit("export-format"), 0) << "PNG on a new document";
    EXPECT_EQ(lit("export-scale"), 1) << "2x on a new document";
    EXPECT_EQ(static_cast<inspector::RowButton*>(find("export-scale-3"))->label(), QString::fromUtf8("4×"));
    EXPECT_EQ(static_cast<inspector::RowButton*>(find("export-format-3"))->label(), "React");
    click("export-format-2");
    EXPECT_EQ(editor_->export_format, export_::Format::Html);
    EXPECT_EQ(lit("export-format"), 2);
    EXPECT_NE(shown("export-scale-0"), nullptr) << "HTML keeps the scale row";
    click("export-scale-2");
    EXPECT_EQ(editor_->export_scale, 3.0f);
    EXPECT_EQ(lit("export-scale"), 2);
    click("export-scale-2");
    click("export-format-3");
    EXPECT_EQ(editor_->export_format, export_::Format::React);
    EXPECT_EQ(steps(), 0u) << "no click makes an undo step";
    select({"b"});
    EXPECT_EQ(lit("export-format"), 3) << "the choice survives a selection change";
    EXPECT_EQ(lit("export-scale"), 2);
    // A scale set elsewhere that is none of the four lights none.
    inspector::exporting::set_scale(*editor_, 1.5f);
    inspector_->render_now();
    EXPECT_EQ(lit("export-scale"), -1);
}

TEST_F(ExportSection, TheExportButtonCountsTheLayers) {
    open_export({"a"});
    EXPECT_EQ(export_label(), QString::fromUtf8("Export…"));
    select({"a", "b", "c"});
    EXPECT_EQ(export_label(), QString::fromUtf8("Export 3 Layers…"));
    select({"a", "b"});
    EXPECT_EQ(export_label(), QString::fromUtf8("Export 2 Layers…"));
    select({});
    EXPECT_EQ(shown("section-export"), nullptr);
}

TEST_F(ExportSection, ExportWritesTheChosenFile) {
    open_export({"a"});
    click("export-scale-0");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("red.png");
    click("export");
    ASSERT_TRUE(ui_test::choose_file(path).ok());
    ASSERT_TRUE(wait_for([&] { return QFile::exists(path) && QImage(path).width() > 0; }));
    const QImage written(path);
    EXPECT_EQ(written.size(), QSize(30, 20));
    EXPECT_EQ(written.pixelColor(15, 10), QColor(255, 0, 0));
}

TEST_F(ExportSection, CopyAtFourTimes) {
    open_export({"a"});
    click("export-scale-3");
    QGuiApplication::clipboard()->setText("before");
    click("copy-png");
    ASSERT_TRUE(wait_for([] { return QGuiApplication::clipboard()->mimeData()->hasFormat("image/png"); }));
    const QImage copied =
        QImage::fromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG");
    EXPECT_EQ(copied.size(), QSize(120, 80));
    EXPECT_EQ(steps(), 0u);
}

TEST_F(ExportSection, Pictures) {
    open_export({"a", "b", "c"});
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        settle();
        ui_test::shoot(&window(), std::string("export-") + (mode == kit::Mode::Dark ? "dark" : "light"));
    }
}

}  // namespace
}  // namespace olvik
