// Interface icons: drawn at device pixels like rsvg-convert draws the same bytes, every covered pixel in
// the tint's colour, and a missing path drawing nothing.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app/assets/app_assets.h"
#include "app/look/icons.h"
#include "qt_loop.h"

namespace olvik {
namespace {

// Draws several icons at three sizes and two scale factors and compares each with `rsvg-convert`'s
// picture of the same SVG bytes. Shape is judged by the mean difference in alpha, and colour by
// how close the well-covered pixels are to the tint. The reference is not tinted, so only its
// alpha is used.
class Icons : public testing::QtTest {};

// Gives a null image when the program is missing, fails or takes over 20 seconds; the caller's
// size check then reports it.
QImage rsvg(const QString& svg_file, int pixels) {
    QProcess convert;
    convert.start("rsvg-convert", {"-w", QString::number(pixels), "-h", QString::number(pixels), "-f", "png", svg_file});
    if (!convert.waitForFinished(20000) || convert.exitCode() != 0) return {};
    return QImage::fromData(convert.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_ARGB32);
}

TEST_F(Icons, DrawLikeRsvgInTheTintsColour) {
    QTemporaryDir dir;
    const QColor tint(30, 120, 200);
    for (const char* path : {"icons/check.svg", "icons/chevrons-up-down.svg", "icons/menu.svg", "icons/ellipsis.svg"}) {
        auto bytes = assets::installed().load(path);
        ASSERT_TRUE(bytes.ok()) << path;
        const QString file = dir.filePath("icon.svg");
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(reinterpret_cast<const char*>(bytes.value().data()), static_cast<qint64>(bytes.value().size()));
        // Closing flushes the bytes to disk before the other process reads the file. The next icon
        // reuses the name, and opening for writing truncates it.
        out.close();
        for (int size : {12, 14, 16}) {
            for (qreal dpr : {1.0, 2.0}) {
                const QPixmap drawn = kit::icon(path, size, tint, dpr);
                const int pixels = static_cast<int>(size * dpr);
                ASSERT_EQ(drawn.size(), QSize(pixels, pixels)) << path;
                EXPECT_EQ(drawn.devicePixelRatio(), dpr);
                const QImage ours = drawn.toImage().convertToFormat(QImage::Format_ARGB32);
                const QImage theirs = rsvg(file, pixels);
                ASSERT_EQ(theirs.size(), ours.size()) << "rsvg-convert ran";
                double difference = 0;
                for (int y = 0; y < pixels; ++y) {
                    for (int x = 0; x < pixels; ++x) {
                        const QColor o = ours.pixelColor(x, y);
                        difference += std::abs(o.alpha() - theirs.pixelColor(x, y).alpha());
                        // Where colour is stored premultiplied, one 8-bit step at alpha 64 comes
                        // back as about 4 (255 / 64), which is the limit below. Fainter pixels
                        // would be coarser still.
                        if (o.alpha() >= 64) {
                            EXPECT_LE(std::abs(o.red() - tint.red()), 4) << path << " " << x << "," << y;
                            EXPECT_LE(std::abs(o.blue() - tint.blue()), 4) << path << " " << x << "," << y;
                        }
                    }
                }
                // The mean is a share of full alpha: a 12 px icon at scale 1 has 144 pixels, so
                // the limit equals about 4.3 wholly different ones.
                EXPECT_LT(difference / (pixels * pixels) / 255, 0.03) << path << " at " << size << "x" << dpr;
            }
        }
    }
}

TEST_F(Icons, AMissingPathDrawsNothing) {
    EXPECT_TRUE(kit::icon("icons/not-there.svg", 16, Qt::black, 1).isNull());
    EXPECT_TRUE(kit::icon("icons/not-there.svg", 16, Qt::black, 2).isNull());
}

}  // namespace
}  // namespace olvik
