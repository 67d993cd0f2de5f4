// A text block asks for the size of the layout it paints: over texts, interface fonts and sizes, the block
// at its size hint paints every word on the lines an unbounded layout gives, pixel for pixel as a
// QTextLayout of its own draws them.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

#include "app/kit/window_root.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

// The width at which a block is expected to stop growing, in logical pixels. A text whose
// unwrapped width rounds up to exactly 480 still counts as fitting; from 481 on it must wrap.
constexpr int kWidest = 480;

// The text as a layout that never wraps: one line per paragraph.
struct Unwrapped {
    qreal width = 0;
    qreal height = 0;
    int lines = 0;
};

// Lays the text out by hand and leaves the layout finished, so the caller can draw the very lines
// it measured. Width is the widest line and height the sum of the lines: three lines of 17 give a
// height of 51.
Unwrapped unwrapped(QTextLayout& layout) {
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    Unwrapped result;
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(1e6);  // never reached: the line holds its whole paragraph
        // Each line starts where the ones before it end; left at the default position they would
        // be drawn over one another.
        line.setPosition(QPointF(0, result.height));
        result.height += line.height();
        result.width = std::max(result.width, line.naturalTextWidth());
        ++result.lines;
    }
    layout.endLayout();
    return result;
}

// A picture for a size in logical pixels: 100×20 at ratio 2 holds 200×40 pixels, while painters
// keep using logical coordinates. The fill matters because a new QImage's pixels are uninitialised
// and would make the comparison random.
QImage blank(QSize size, qreal ratio) {
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

TEST(TextBlockSize, IsTheSizeOfTheLayoutItPaints) {
    application();
    const qreal ratio = qApp->devicePixelRatio();
    const char* const texts[] = {
        "Sketch a mobile sign-in screen in Olvik",
        "Turn the selected layer in Olvik into a reusable component",
        "Build a pricing card in Olvik and screenshot it to check the spacing",
        "Settings",
        "fi fl ffi: ligatures, kerning AV To Wa",
        "Ünïcödé — “quotes” and dashes … end",
        "a\u2028two-line text\u2028in three lines",
    };
    for (const char* family : {"Noto Sans", "DejaVu Sans"}) {
        QFont font(family);
        // QFontInfo names the font actually matched, so a silent substitute stops the test here
        // instead of being measured.
        ASSERT_EQ(QFontInfo(font).family(), family) << family << " is not installed";
        for (int pixels = 12; pixels <= 15; ++pixels) {
            font.setPixelSize(pixels);
            for (const char* text : texts) {
                SCOPED_TRACE(std::string(family) + " " + std::to_string(pixels) + "px: " + text);
                kit::TextBlock block(QString::fromUtf8(text));
                block.setFont(font);
                QTextLayout reference(block.text(), font);
                const Unwrapped natural = unwrapped(reference);
                const QSize hint = block.sizeHint();
                if (std::ceil(natural.width) > kWidest) {
                    // Wider than a block grows: it wraps at the widest.
                    EXPECT_EQ(hint.width(), kWidest);
                    EXPECT_EQ(hint.height(), block.heightForWidth(kWidest));
                    // The unwrapped reference has other lines than a wrapped block, so there is no
                    // picture to compare.
                    continue;
                }
                EXPECT_GE(hint.width(), std::ceil(natural.width));
                EXPECT_LE(hint.width(), std::ceil(natural.width) + 1);
                EXPECT_EQ(hint.height(), static_cast<int>(std::ceil(natural.height)))
                    << "the block wraps onto more lines than " << natural.lines;

                block.resize(hint);
                QImage painted = blank(hint, ratio);
                // DrawChildren alone leaves out the window background, which the reference picture
                // does not have either.
                block.render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
                QImage expected = blank(hint, ratio);
                {
                    // The scope ends the painter before the picture is compared.
                    QPainter painter(&expected);
                    painter.setPen(block.palette().color(block.foregroundRole()));
                    reference.draw(&painter, QPointF(0, 0));
                }
                EXPECT_TRUE(painted == expected) << "the block's picture differs from its unwrapped layout's";
            }
        }
    }
}

TEST(TextBlockSize, ALongTextWrapsAtTheWidestAndAsksForItsLines) {
    application();
    QFont font("Noto Sans");
    font.setPixelSize(13);
    QString text;
    for (int i = 0; i < 30; ++i) text += "measured as painted ";
    kit::TextBlock block(text.trimmed());
    block.setFont(font);
    const QSize hint = block.sizeHint();
    EXPECT_EQ(hint.width(), kWidest);
    EXPECT_EQ(hint.height(), block.heightForWidth(kWidest));
    // Guards the equality above, which a block of a single line would also meet.
    EXPECT_GT(hint.height(), 3 * QFontMetrics(font).height());
}

}  // namespace
}  // namespace olvik::ui_test
