/*
 * Draws an SVG asset as a one-colour pixmap and keeps the result for later calls. `icon` first
 * turns away paths that already failed, then looks among the kept pictures, and only then loads,
 * renders, shrinks and tints. Pictures and failed paths share one object without a lock, so calls
 * belong on one thread. Both are cleared together, which gives a path that failed another try with
 * new assets.
 */
#include "app/look/icons.h"

#include <QCache>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <QtDebug>

#include <cmath>

#include "app/assets/app_assets.h"

namespace olvik::kit {

namespace {

constexpr int CACHE_BYTES = 8 * 1024 * 1024;
constexpr int SUPERSAMPLE = 4;

struct Caches {
    QCache<QString, QPixmap> pictures{CACHE_BYTES};
    QSet<QString> missing;  // paths logged once, and never loaded again
};

Caches& caches() {
    static Caches instance;
    return instance;
}

}  // namespace

QPixmap icon(std::string_view path, int size, QColor colour, qreal dpr) {
    Caches& c = caches();
    const QString name = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    if (c.missing.contains(name)) return {};
    // 14 px at a ratio of 1.25 is 17.5, which rounds to 18 device pixels; the floor of 1 keeps the
    // images below from being empty.
    const int device = std::max(1, static_cast<int>(std::lround(size * dpr)));
    const QString key = QStringLiteral("%1|%2|%3").arg(name).arg(device).arg(colour.rgba(), 8, 16, QLatin1Char('0'));
    if (const QPixmap* cached = c.pictures.object(key)) return *cached;

    auto bytes = assets::installed().load(path);
    QSvgRenderer renderer;
    if (bytes.ok()) {
        // Wraps the loaded bytes without copying them, so `bytes` has to stay alive while the
        // renderer parses.
        renderer.load(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.value().data()),
                                              static_cast<qsizetype>(bytes.value().size())));
    }
    if (!bytes.ok() || !renderer.isValid()) {
        c.missing.insert(name);
        qWarning().noquote() << "icon" << name << "could not be drawn:"
                             << (bytes.ok() ? QStringLiteral("not a valid SVG") : QString::fromStdString(bytes.error()));
        return {};
    }
    // Drawn four times as large and averaged down: Qt's rasteriser alone is coarse on strokes a pixel
    // or two wide, which is what these icons are at 12 to 16 px.
    QImage large(device * SUPERSAMPLE, device * SUPERSAMPLE, QImage::Format_ARGB32_Premultiplied);
    large.fill(Qt::transparent);
    {
        QPainter painter(&large);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(0, 0, large.width(), large.height()));
    }
    QImage image = large.scaled(device, device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    {
        // Keep the drawing's coverage, give it the one colour.
        QPainter painter(&image);
        // SourceIn scales the colour by the alpha already in the image: half coverage under a
        // half-transparent colour ends at alpha 0.25.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), colour);
    }
    auto* picture = new QPixmap(QPixmap::fromImage(std::move(image)));
    picture->setDevicePixelRatio(dpr);
    // Copied before the insert, because the cache then owns `picture` and deletes it at once if
    // its cost exceeds the whole budget. A 16 px icon costs 16 × 16 × 4 = 1,024 bytes.
    QPixmap result = *picture;
    c.pictures.insert(key, picture, device * device * 4);
    return result;
}

void clear_icon_cache() {
    caches().pictures.clear();
    caches().missing.clear();
}

}  // namespace olvik::kit
