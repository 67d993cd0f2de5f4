#include "app/workspace/workspace.h"


#include <cmath>
#include <filesystem>
#include <span>

#include "app/actions/keymap.h"
#include "app/actions/vocabulary.h"
#include "app/async/executor.h"
#include "app/async/oneshot.h"
#include "app/async/task.h"
#include "app/async/task_target.h"
#include "app/canvas/canvas_view.h"
#include "app/controls/push_button.h"
#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/documents/list.h"
#include "app/documents/save.h"
#include "app/export/copy_png.h"
#include "app/export/html_export.h"
#include "app/export/selection.h"
#include "app/file/import.h"
#include "app/inspector/inspector.h"
#include "app/kit/file_dialog.h"
#include "app/kit/prompt.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/panels/assets_panel.h"
#include "app/panels/layers_panel.h"
#include "app/panels/pages_panel.h"
#include "app/panels/theme_panel.h"
#include "app/paper/import.h"
#include "app/settings/settings.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"

namespace olvik::workspace {

namespace {

void show_notice(const QPointer<kit::WindowRoot>& window, NoticeKind kind, std::string text) {
    if (async::window_unavailable(window.data())) return;
    kit::notify(window.data(), {kind, std::move(text)});
}

async::Task<async::Done> import_task(async::OneshotReceiver<std::vector<std::string>> chosen, WeakEditor weak,
                                     std::shared_ptr<WindowSide> window) {
    auto paths = co_await chosen;
    EditorHandle editor = weak.lock();
    if (!paths.ok() || paths.value().empty() || !editor) co_return async::Done{};
    file::import_files(std::move(editor), std::move(paths).value(), std::nullopt, std::move(window));
    co_return async::Done{};
}

// What the background step of an export hands back: nothing, or the message of a failed write.
using ExportOutcome = std::optional<std::string>;

async::Task<async::Done> export_task(async::OneshotReceiver<std::vector<std::string>> chosen,
                                     QPointer<Workspace> self, QPointer<kit::WindowRoot> window) {
    auto answer = co_await chosen;
    if (!answer.ok() || answer.value().empty()) co_return async::Done{};
    const std::string picked = answer.value().front();
    const std::string path = with_html_extension(picked);
    // The dialog confirmed replacing the file it was given, not the one the extension turned it into.
    std::error_code error;
    if (path != picked && std::filesystem::exists(path, error)) {
        auto replace = kit::ask(window.data(), PromptLevel::Warning,
                                "\u201c" + file::file_name(path) + "\u201d already exists. Do you want to replace it?", "",
                                {"Replace", "Cancel"});
        auto replied = co_await replace;
        if (!replied.ok() || replied.value() != 0) co_return async::Done{};
    }
    if (!self) co_return async::Done{};

    // The snapshot, pictures and fonts are taken now, so later edits do not reach the file being written.
    const EditorHandle& editor = self->editor();
    const std::vector<design_core::NodeId> layers =
        design_core::ops::normalize_selection(editor->document, editor->selection);
    auto prepared = std::make_shared<exports::HtmlExport>(exports::HtmlExport::artboards(
        exports::HtmlExportSource{editor->document, editor->images, editor->web_fonts, editor->default_family}, layers,
        export_name(path)));
    // NOTE: the awaitable is a named local: GCC 12 destroys some temporaries of a co_await expression twice.
    auto writing = async::background([prepared, path]() -> ExportOutcome {
        const std::string page = std::move(*prepared).build();
        auto written = file::write_atomic(
            path, std::span(reinterpret_cast<const std::uint8_t*>(page.data()), page.size()));
        if (!written.ok()) return written.error();
        return std::nullopt;
    });
    ExportOutcome outcome = co_await writing;
    if (!self) co_return async::Done{};
    if (outcome) show_notice(window, NoticeKind::Error, "Could not export: " + *outcome);
    else show_notice(window, NoticeKind::Success, "Exported " + file::display(path));
    co_return async::Done{};
}

}  // namespace

std::string_view label(LeftTab tab) {
    switch (tab) {
    case LeftTab::Layers: return "Layers";
    case LeftTab::Theme: return "Theme";
    case LeftTab::Assets: return "Assets";
    }
    return "Layers";
}

std::string with_html_extension(std::string path) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (name.find('.', 1) == std::string::npos) path += ".html";
    return path;
}

std::string export_name(std::string_view path) {
    const std::filesystem::path file(path);
    if (!file.has_filename()) return "Design";
    const std::string stem = file.stem().string();
    return stem.empty() ? "Design" : stem;
}

Workspace::Workspace(EditorHandle editor, kit::WindowRoot* window, QWidget* parent)
    : QWidget(parent), editor_(std::move(editor)), window_(window) {
    setObjectName("workspace-root");
    // The editor learns the window that shows it.
    {
        Editor::Update update(*editor_);
        editor_->window = window;
    }
    build_views();
    register_actions();
    // The keyboard goes to the canvas, now when the workspace is in its window already, else when it
    // first shows.
    if (!canvas_->hasFocus()) canvas_->setFocus(Qt::OtherFocusReason);
    // The zoom as it is now shows no indicator.
    last_zoom_ = editor_->camera.zoom;
    sync();
}

Workspace::~Workspace() {
    if (zoom_flash_clock_) zoom_flash_clock_->cancel(zoom_flash_task_);
    subscriptions_.clear();
}

void Workspace::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_once_) return;
    shown_once_ = true;
    if (!canvas_->hasFocus()) canvas_->setFocus(Qt::OtherFocusReason);
}

void Workspace::build_views() {
    // The canvas, which takes the keyboard focus.
    canvas_ = new canvas::CanvasView(editor_, nullptr);
    if (canvas_->focusPolicy() == Qt::NoFocus) canvas_->setFocusPolicy(Qt::StrongFocus);

    // The zoom observer and the change handler: a change of the document restarts the autosave.
    subscriptions_.push_back(editor_->observe([this] {
        const float zoom = editor_->camera.zoom;
        // NOTE: written as a negated equality so that a NaN zoom counts as a change.
        if (!(zoom == last_zoom_)) {
            last_zoom_ = zoom;
            flash_zoom();
        }
        request_sync();
    }));
    autosave_task_ = documents::AutosaveSlot::connect_to(editor_, documents::window_side(window_.data()));

    // 4 to 9. The panels and the inspector, each given the canvas to hand the focus back to.
    const QPointer<QWidget> focus(canvas_);
    layers_ = new layers::LayersPanel(editor_, focus);
    pages_ = new pages::PagesPanel(editor_, focus);
    theme_panel_ = new theme_panel::ThemePanel(editor_);
    assets_ = new assets_panel::AssetsPanel(editor_);
    inspector_ = new inspector::Inspector(editor_, focus, [self = QPointer<Workspace>(this)] {
        if (self) self->hide_inspector();
    }, window_.data());

    // The frame around them.
    build_layout();
}

void Workspace::register_actions() {
    // Canvas keys work wherever the focus is in the tab, unless the focused widget takes them.
    actions::set_key_canvas(this, canvas_);
    actions::on<design::ZoomIn>(this, [this] { zoom_in(); });
    actions::on<design::ZoomOut>(this, [this] { zoom_out(); });
    actions::on<design::ZoomTo100>(this, [this] { zoom_to_100(); });
    actions::on<design::Save>(this, [this] { save(false); });
    actions::on<design::SaveAs>(this, [this] { save(true); });
    actions::on<design::ExportHtml>(this, [this] { export_html(); });
    actions::on<design::ImportFromPaper>(this, [this] { import_from_paper(); });
    actions::on<design::ImportHtml>(this, [this] { import_html(); });
    actions::on<design::ExportSelection>(this, [this] { export_selection(); });
    actions::on<design::CopyAsPng>(this, [this] { copy_as_png(); });
    actions::on<design::AddArtboard>(this, [this] { add_artboard(); });
    actions::on<design::ToggleLayers>(this, [this] { toggle_layers(); });
    actions::on<design::ToggleInspector>(this, [this] { toggle_inspector(); });
    actions::on<design::ToggleUi>(this, [this] { toggle_ui(); });
    actions::on<design::ToggleFps>(this, [this] { toggle_fps(); });
}

bool Workspace::zoom_flashing() const {
    return zoom_flash_until_ && zoom_flash_clock_ && zoom_flash_clock_->now() < *zoom_flash_until_;
}

QString Workspace::zoom_text() const {
    return QStringLiteral("%1%").arg(static_cast<long long>(std::lround(double(editor_->camera.zoom) * 100.0)));
}

bool Workspace::autosave_pending() const { return autosave_task_ && autosave_task_->pending(); }

// ---- Zoom ----

void Workspace::zoom_in() { editor_->set_zoom(editor_->camera.zoom * zoom_in_factor); }

void Workspace::zoom_out() { editor_->set_zoom(editor_->camera.zoom * zoom_out_factor); }

// NOTE: zoom × (1 / zoom) misses 1 in single precision after some steps (seven zoom-outs give 0.99999994),
// so 100 % is set, not multiplied to.
void Workspace::zoom_to_100() { editor_->set_zoom(1.0f); }

void Workspace::flash_zoom() {
    std::shared_ptr<async::Clock> clock = async::shared_clock();
    zoom_flash_until_ = clock->now() + zoom_flash_duration;
    if (zoom_flash_clock_) zoom_flash_clock_->cancel(zoom_flash_task_);
    zoom_flash_clock_ = clock;
    // The timer's context is the workspace: once it is gone the callback never runs.
    zoom_flash_task_ = clock->after(zoom_flash_clear, this, [this] {
        zoom_flash_task_ = 0;
        zoom_flash_until_.reset();
        sync();
    });
}

// ---- Routed commands ----

void Workspace::save(bool save_as) {
    documents::save_detached(editor_, documents::window_side(window_.data()), save_as);
}

void Workspace::import_from_paper() {
    file::import_from_paper(editor_, documents::window_side(window_.data()));
}

void Workspace::export_selection() { exports::export_selection(editor_, window_); }

void Workspace::copy_as_png() {
    exports::copy_png(editor_, window_);
}

void Workspace::import_html() {
    kit::FileRequest request;
    request.choice = kit::FileChoice::OpenFiles;
    request.title = "Import";
    request.accept = "Import";
    request.filters = {kit::import_filter(), kit::pages_filter(), kit::components_filter()};
    import_task(kit::choose_files(window_.data(), std::move(request)), editor_->weak(),
                documents::window_side(window_.data()))
        .detach();
}

void Workspace::export_html() {
    const std::string title = editor_->title();
    const std::filesystem::path folder = Settings::folder();
    kit::FileRequest request;
    request.choice = kit::FileChoice::SaveFile;
    request.title = "Export Artboards as HTML";
    request.filters = {kit::html_filter()};
    request.folder = folder;
    request.name = title + " export.html";
    export_task(kit::choose_files(window_.data(), std::move(request)), QPointer<Workspace>(this), window_).detach();
}

// ---- Edits ----

void Workspace::add_artboard() {
    Editor& editor = *editor_;
    Editor::Update update(editor);
    // One undo step.
    editor.document.checkpoint();
    // Right of what is laid out; the layout is brought up to date first so that it is what the page shows.
    editor.ensure_layout();
    const design_core::Point at = design_core::ops::next_free_position(editor.document.roots(), editor.layout->results());
    // Named after its place among the artboards, in the design's default font.
    const std::string name = "Artboard " + std::to_string(editor.document.roots().size() + 1);
    const std::string css = "font-family: " + editor.default_family;
    // The artboard.
    const auto made = design_core::ops::create_artboard(editor.document, name, artboard_width, artboard_height, at, css);
    // Selected and shown.
    editor.changed();
    editor.select({made.first});
    editor.zoom_to_fit(std::vector<design_core::NodeId>{made.first});
}

// ---- Panels ----

void Workspace::toggle_layers() {
    show_layers_ = !show_layers_;
    sync();
}

void Workspace::toggle_inspector() {
    show_inspector_ = !show_inspector_;
    sync();
}

void Workspace::toggle_ui() {
    const bool show = !(show_layers_ && show_inspector_);
    show_layers_ = show;
    show_inspector_ = show;
    sync();
}

void Workspace::toggle_fps() {
    Editor::Update update(*editor_);
    editor_->show_fps = !editor_->show_fps;
    editor_->notify();
}

void Workspace::hide_inspector() {
    show_inspector_ = false;
    sync();
}

void Workspace::choose_left_tab(LeftTab tab) {
    left_tab_ = tab;
    sync();
}

void Workspace::choose_tool(Tool tool) {
    if (editor_->tool != tool) editor_->set_tool(tool);
}

}  // namespace olvik::workspace
