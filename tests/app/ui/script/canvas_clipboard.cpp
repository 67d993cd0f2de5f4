// The clipboard and drops of the `canvas` target:
//   clipboard-set MIME=FILE...    one clipboard item holding each file's bytes under its type ("text/uri-list"
//                                 takes the file's lines as addresses, "text/plain" its text)
//   canvas-paste                  the canvas's Paste, as its key gives it
//   canvas-drop PATH... at X Y    the files dragged in from outside and dropped at view point X, Y
// Dumps: "last-copy" (the canvas's latest copied text and the names of the layers it copied), "clipboard-hashes"
// (each format of the clipboard item with its size and SHA-256), "copied-images" (the copy's text length
// and each source with its size and SHA-256, or null).
#include <QApplication>
#include <QClipboard>
#include <QCryptographicHash>
#include <QFile>
#include <QMimeData>
#include <QUrl>

#include "app/canvas/canvas_view.h"
#include "app/clipboard/copied_images.h"
#include "input.h"
#include "script.h"

namespace olvik::ui_script {
namespace {

Result<canvas::CanvasView*> canvas_view() {
    Result<QWidget*> found = element("design-canvas");
    if (!found.ok()) return design_core::err(found.error());
    auto* view = dynamic_cast<canvas::CanvasView*>(found.value());
    if (view == nullptr) return design_core::err("design-canvas is not a canvas");
    return view;
}

std::string sha256(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
}

const StepRegistration clipboard_set(
    "clipboard-set", "clipboard-set MIME=FILE...", [](Run&, const Args& args) -> Result<Json> {
        if (args.empty()) return design_core::err("clipboard-set needs MIME=FILE");
        auto data = std::make_unique<QMimeData>();
        for (const std::string& arg : args) {
            const std::size_t equals = arg.find('=');
            if (equals == std::string::npos) return design_core::err("not MIME=FILE: \"" + arg + "\"");
            const QString mime = QString::fromStdString(arg.substr(0, equals));
            QFile file(QString::fromStdString(arg.substr(equals + 1)));
            if (!file.open(QIODevice::ReadOnly)) return design_core::err("could not read " + arg.substr(equals + 1));
            const QByteArray bytes = file.readAll();
            if (mime == "text/uri-list") {
                QList<QUrl> urls;
                for (const QByteArray& line : bytes.split('\n'))
                    if (!line.trimmed().isEmpty()) urls.push_back(QUrl(QString::fromUtf8(line.trimmed())));
                data->setUrls(urls);
            } else if (mime == "text/plain") {
                data->setText(QString::fromUtf8(bytes));
            } else {
                data->setData(mime, bytes);
            }
        }
        QApplication::clipboard()->setMimeData(data.release());
        ui_test::settle();
        return Json();
    });

const StepRegistration paste_step("canvas-paste", "canvas-paste", [](Run&, const Args&) -> Result<Json> {
    auto view = canvas_view();
    if (!view.ok()) return design_core::err(view.error());
    view.value()->setFocus(Qt::OtherFocusReason);
    auto pressed = ui_test::key("secondary-v");
    if (!pressed.ok()) return design_core::err(pressed.error());
    ui_test::settle();
    return Json();
});

const StepRegistration drop_step(
    "canvas-drop", "canvas-drop PATH... at X Y", [](Run&, const Args& args) -> Result<Json> {
        auto view = canvas_view();
        if (!view.ok()) return design_core::err(view.error());
        const auto at = std::find(args.begin(), args.end(), std::string("at"));
        if (at == args.begin() || std::distance(at, args.end()) != 3)
            return design_core::err("canvas-drop needs paths, then \"at X Y\"");
        Result<int> x = parse_int(*(at + 1), "x"), y = parse_int(*(at + 2), "y");
        if (!x.ok() || !y.ok()) return design_core::err(!x.ok() ? x.error() : y.error());
        QMimeData data;
        QList<QUrl> urls;
        for (auto path = args.begin(); path != at; ++path) {
            const QString text = QString::fromStdString(*path);
            urls.push_back(text.contains("://") ? QUrl(text) : QUrl::fromLocalFile(text));
        }
        data.setUrls(urls);
        const bool accepted = ui_test::drop(view.value(), data, QPoint(x.value(), y.value()));
        ui_test::settle();
        return Json{{"accepted", accepted}};
    });

const DumpRegistration last_copy_dump("last-copy", [](Run&, const Args&) -> Result<Json> {
    auto view = canvas_view();
    if (!view.ok()) return design_core::err(view.error());
    const auto& copied = view.value()->last_copy();
    if (!copied) return Json();
    Json names = Json::array();
    for (design_core::NodeId id : copied->second) {
        const design_core::Node* node = view.value()->editor()->document.get(id);
        names.push_back(node ? Json(node->display_name()) : Json());
    }
    return Json{{"text", copied->first}, {"layers", names}};
});

const DumpRegistration clipboard_dump("clipboard-hashes", [](Run&, const Args&) -> Result<Json> {
    Json formats = Json::array();
    if (const QMimeData* data = QApplication::clipboard()->mimeData()) {
        for (const QString& format : data->formats()) {
            const QByteArray bytes = data->data(format);
            formats.push_back(Json{{"format", format.toStdString()}, {"size", bytes.size()}, {"sha256", sha256(bytes)}});
        }
    }
    return Json{{"formats", formats}};
});

const DumpRegistration copied_images_dump("copied-images", [](Run&, const Args&) -> Result<Json> {
    auto record = clipboard::copied_images();
    if (!record) return Json();
    Json images = Json::array();
    for (const auto& [source, bytes] : record->images) {
        const QByteArray view(reinterpret_cast<const char*>(bytes->data()), qsizetype(bytes->size()));
        images.push_back(Json{{"source", source}, {"size", bytes->size()}, {"sha256", sha256(view)}});
    }
    return Json{{"text_length", record->text.size()}, {"images", images}};
});

}  // namespace
}  // namespace olvik::ui_script
