/*
 * Copies a selection to the clipboard as PNG and checks both the picture and the notice given to
 * the user. The copy finishes later, through the Qt event loop, so the test waits for its callback
 * before reading the clipboard. The copied pixels are compared with a direct render of the same
 * layer. Further calls cover a selection with nothing to copy and a layer that cannot be rendered.
 */
#include "app/export/copy_png.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "paint_fixture.h"
#include "app/support/qt_loop.h"

namespace olvik::exports {
namespace {

using design_core::NodeId;

// Holds what the callback last reported; an empty optional means that it has not been called.
struct Notice {
    NoticeKind kind;
    std::string text;
};

class CopyPng : public testing::QtTest {};

const char* kPage =
    "<div data-cell=\"outer\" data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 40px; height: 20px; "
    "background-color: #06c\"><div data-cell=\"inner\" style=\"width: 10px; height: 10px; background-color: red; "
    "filter: blur(1px)\"></div></div>";

TEST_F(CopyPng, TheClipboardHoldsTheOuterLayer) {
    auto page = olvik::testing::lay_out_page(kPage);
    ASSERT_TRUE(page.ok());
    effects::EffectStore store;
    effects::EffectContext design(page.value()->document, *page.value()->layout, store);
    // The inner node comes first but lies within the outer one, so the outer layer is what must be
    // copied. The expected picture below is therefore rendered from selection[1].
    std::vector<NodeId> selection{*olvik::testing::find_cell(page.value()->document, "inner"),
                                  *olvik::testing::find_cell(page.value()->document, "outer")};
    std::optional<Notice> notice;
    copy_png(RenderSource{design, {}, {}}, selection, 2, [&](NoticeKind k, std::string t) { notice = Notice{k, t}; });
    ASSERT_TRUE(olvik::testing::run_until([&] { return notice.has_value(); }));
    EXPECT_EQ(notice->kind, NoticeKind::Success);
    EXPECT_EQ(notice->text, "Copied as PNG");
    QByteArray png = QGuiApplication::clipboard()->mimeData()->data("image/png");
    // Brings the decoded PNG to the byte order of the rendered pixels, so that whole rows can be
    // compared as memory.
    QImage copied = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_RGBA8888);
    ASSERT_FALSE(copied.isNull());
    auto task = render(RenderSource{design, {}, {}}, selection[1], 2, true);
    auto expected = olvik::testing::run_task(task);
    ASSERT_TRUE(expected.ok());
    ASSERT_EQ(copied.width(), int(expected.value().picture.width));
    ASSERT_EQ(copied.height(), int(expected.value().picture.height));
    // The rendered pixels are one block without gaps, so row y starts at y × width × 4, while
    // QImage hands out its rows one by one.
    for (int y = 0; y < copied.height(); ++y) {
        ASSERT_EQ(0, std::memcmp(copied.constScanLine(y), &expected.value().picture.pixels[std::size_t(y) * copied.width() * 4],
                                 std::size_t(copied.width()) * 4))
            << "row " << y;
    }

    // A failed render reports and leaves the clipboard as it was; an empty selection does nothing.
    QGuiApplication::clipboard()->setText("kept");
    // Cleared so that a notice seen from here on can only come from the calls below.
    notice.reset();
    std::vector<NodeId> gone{NodeId{9999}};
    copy_png(RenderSource{design, {}, {}}, gone, 2, [&](NoticeKind k, std::string t) { notice = Notice{k, t}; });
    // Node 9999 is not in the document, so nothing is left to copy and no notice is given.
    EXPECT_FALSE(notice);
    design_core::Document& document = page.value()->document;
    NodeId loose = document.create("div", {}, design_core::Content::children());
    // The layout is deliberately not run again: the node exists but has no box, which makes the
    // render fail instead of the selection being empty.
    document.attach(loose, std::nullopt, std::nullopt, {0, 0});  // in the document, never laid out
    std::vector<NodeId> unlaid{loose};
    copy_png(RenderSource{design, {}, {}}, unlaid, 2, [&](NoticeKind k, std::string t) { notice = Notice{k, t}; });
    ASSERT_TRUE(olvik::testing::run_until([&] { return notice.has_value(); }));
    EXPECT_EQ(notice->kind, NoticeKind::Error);
    EXPECT_EQ(notice->text, "Could not copy as PNG: layer has no layout");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "kept");
}

}  // namespace
}  // namespace olvik::exports
