#include "app/panels/row_drag.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>

#include <charconv>

#include "app/controls/underlay.h"
#include "app/look/theme.h"

namespace olvik::panels {

namespace {

QString label_format(const char* mime) {
    return QStringLiteral("%1;label").arg(mime);
}

}  // namespace

DraggedRow DraggedRow::of(const EditorHandle& editor, std::uint64_t key, std::string label) {
    return DraggedRow{std::move(label), key, reinterpret_cast<std::uintptr_t>(editor.get()),
                      QCoreApplication::applicationPid()};
}

bool from_editor(std::uint64_t editor, std::int64_t process, const EditorHandle& handle) {
    return process == QCoreApplication::applicationPid() &&
           editor == reinterpret_cast<std::uintptr_t>(handle.get());
}

QMimeData* DraggedRow::to_mime(const char* mime) const {
    auto* data = new QMimeData;
    const std::string text = std::to_string(process) + ' ' + std::to_string(editor) + ' ' + std::to_string(key);
    data->setData(mime, QByteArray::fromStdString(text));
    data->setData(label_format(mime), QByteArray::fromStdString(label));
    return data;
}

std::optional<DraggedRow> DraggedRow::from_mime(const QMimeData* data, const char* mime) {
    if (data == nullptr || !data->hasFormat(mime)) return std::nullopt;
    const QList<QByteArray> parts = data->data(mime).split(' ');
    if (parts.size() != 3) return std::nullopt;
    DraggedRow row;
    const auto read = [](const QByteArray& text, auto& value) {
        auto [end, ec] = std::from_chars(text.constData(), text.constData() + text.size(), value);
        return ec == std::errc() && end == text.constData() + text.size();
    };
    if (!read(parts[0], row.process) || !read(parts[1], row.editor) || !read(parts[2], row.key))
        return std::nullopt;
    row.label = data->data(label_format(mime)).toStdString();
    return row;
}

QPixmap drag_preview(const QString& label, qreal dpr) {
    const kit::Theme& theme = kit::theme();
    QFont font = QApplication::font();
    font.setPixelSize(12);
    const QFontMetrics metrics(font);
    const QString text = metrics.elidedText(label, Qt::ElideRight, 240);
    const int margin = kit::MEDIUM_SHADOW_MARGIN;
    const QSize box(metrics.horizontalAdvance(text) + 2 * 8 + 2, metrics.height() + 2 * 4 + 2);
    QPixmap picture((box + QSize(2 * margin, 2 * margin)) * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF rect(margin, margin, box.width(), box.height());
    kit::paint_medium_shadow(painter, rect, 6);
    QPainterPath shape;
    shape.addRoundedRect(rect.adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
    painter.fillPath(shape, kit::qcolor(theme.popover));
    painter.strokePath(shape, QPen(kit::qcolor(theme.border), 1));
    painter.setFont(font);
    painter.setPen(kit::qcolor(theme.popover_foreground));
    painter.drawText(rect, Qt::AlignCenter, text);
    return picture;
}

}  // namespace olvik::panels
