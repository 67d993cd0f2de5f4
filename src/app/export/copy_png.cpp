#include "app/export/copy_png.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/export/encode.h"
#include "design-core/ops/insert.h"

namespace olvik::exports {

namespace {

async::Task<async::Done> copy_job(RenderSource source, design_core::NodeId layer, float scale, NotifySink notify) {
    // A scale lowered by the pixel limit is accepted without a note.
    auto rendered = co_await render(source, layer, scale, true);
    auto fail = [&](const std::string& why) {
        if (notify) notify(NoticeKind::Error, "Could not copy as PNG: " + why);
    };
    if (!rendered.ok()) {
        fail(rendered.error());
        co_return async::Done{};
    }
    auto bytes = encode(std::move(rendered).value().picture, Format::Png);
    if (!bytes.ok()) {
        fail(bytes.error());
        co_return async::Done{};
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (clipboard == nullptr) {
        fail("no clipboard");
        co_return async::Done{};
    }
    // NOTE: Qt's clipboard has no image identifier; the PNG bytes alone tell images apart.
    auto* mime = new QMimeData;
    mime->setData("image/png", QByteArray(reinterpret_cast<const char*>(bytes.value().data()), qsizetype(bytes.value().size())));
    clipboard->setMimeData(mime);
    if (notify) notify(NoticeKind::Success, "Copied as PNG");
    co_return async::Done{};
}

}  // namespace

void copy_png(RenderSource source, std::span<const design_core::NodeId> selection, float export_scale,
              NotifySink notify) {
    std::vector<design_core::NodeId> layers = design_core::ops::normalize_selection(source.design.document, selection);
    if (layers.empty()) return;
    copy_job(std::move(source), layers.front(), export_scale, std::move(notify)).detach();
}

}  // namespace olvik::exports
