/*
 * Two entry points reduce the selection to its topmost layers and start a render of the first, one
 * from a ready render source and one from an open editor. Both hand the unfinished render to one
 * shared coroutine, which awaits it, encodes the picture and fills the clipboard last, so each
 * failure exits before the clipboard is touched.
 */
#include "app/export/copy_png.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include "app/export/editor_render.h"
#include "app/export/notify.h"
#include "app/images/encode.h"
#include "design-core/ops/insert.h"

namespace olvik::exports {

namespace {

// `rendering`: the render of the layer, started by the job.
async::Task<async::Done> copy_job(async::Task<design_core::Result<Rendered, std::string>> rendering,
                                  NotifySink notify) {
    // A scale lowered by the pixel limit is accepted without a note.
    auto rendered = co_await std::move(rendering);
    // An empty sink is allowed: the job then runs the same way without reporting.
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
    // QByteArray copies the bytes here, so the clipboard data outlives the encoded buffer, which
    // dies with the coroutine.
    mime->setData("image/png", QByteArray(reinterpret_cast<const char*>(bytes.value().data()), qsizetype(bytes.value().size())));
    // The clipboard takes ownership of the object, so it must not be deleted here.
    clipboard->setMimeData(mime);
    if (notify) notify(NoticeKind::Success, "Copied as PNG");
    co_return async::Done{};
}

}  // namespace

void copy_png(RenderSource source, std::span<const design_core::NodeId> selection, float export_scale,
              NotifySink notify) {
    // The layers are picked before the source is moved into the render below.
    std::vector<design_core::NodeId> layers = design_core::ops::normalize_selection(source.design.document, selection);
    if (layers.empty()) return;
    copy_job(render(std::move(source), layers.front(), export_scale, true), std::move(notify)).detach();
}

void copy_png(const EditorHandle& editor, QPointer<kit::WindowRoot> window) {
    std::vector<design_core::NodeId> layers = design_core::ops::normalize_selection(editor->document, editor->selection);
    if (layers.empty()) return;
    // The window is captured as a QPointer, which turns null if the window is destroyed while the
    // job runs.
    copy_job(render(editor, layers.front(), editor->export_scale, true),
             [window](NoticeKind kind, std::string text) { notify(window, kind, std::move(text)); })
        .detach();
}

}  // namespace olvik::exports
