#pragma once
// `Workspace`: the frame of one open design inside a document tab. It owns the design's views (the
// canvas, the pages, layers, theme and assets panels and the inspector, all over the one editor),
// remembers which side panels show and which tab the left panel has open, flashes the zoom indicator
// after every change of the editor's zoom, and saves the design 1.5 s after the last change of its
// document while autosave may run. Its fifteen actions are handled on the workspace itself, so keys, menu
// entries and dispatches from anywhere inside it reach them.
//
// Everything runs on the UI thread; the export's build and write run in the background and come back
// through a weak handle. Timers run on the application's clock.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/async/clock.h"
#include "app/editor/editor.h"

class QLabel;
class QSplitter;
class QStackedWidget;
class QToolButton;

namespace olvik::canvas {
class CanvasView;
}
namespace olvik::controls {
class IconButton;
}
namespace olvik::documents {
class AutosaveSlot;
}
namespace olvik::inspector {
class Inspector;
}
namespace olvik::kit {
class WindowRoot;
}
namespace olvik::layers {
class LayersPanel;
}
namespace olvik::pages {
class PagesPanel;
}
namespace olvik::assets_panel {
class AssetsPanel;
}
namespace olvik::theme_panel {
class ThemePanel;
}

namespace olvik::workspace {

class CanvasArea;
using controls::IconButton;

// The tabs of the left panel, in their order.
enum class LeftTab : std::uint8_t { Layers = 0, Theme = 1, Assets = 2 };
inline constexpr LeftTab left_tabs[] = {LeftTab::Layers, LeftTab::Theme, LeftTab::Assets};
// "Layers", "Theme", "Assets".
std::string_view label(LeftTab tab);

// The zoom steps and the indicator's timing.
inline constexpr float zoom_in_factor = 1.25f;
inline constexpr float zoom_out_factor = 0.8f;
inline constexpr std::chrono::milliseconds zoom_flash_duration{900};
// The clearing task waits 20 ms longer than the indicator shows, so the frame it asks for is past the deadline.
inline constexpr std::chrono::milliseconds zoom_flash_clear{920};
inline constexpr float artboard_width = 1440;
inline constexpr float artboard_height = 1024;

// The file an HTML export goes to: a name without an extension (no dot after its first character) gets
// ".html"; any other is kept.
std::string with_html_extension(std::string path);
// The export's name: the file stem of the path, "Design" when it has no file name.
std::string export_name(std::string_view path);

class Workspace : public QWidget {
  public:
    // The workspace of `editor` in `window`, made once per document tab by the shell.
    Workspace(EditorHandle editor, kit::WindowRoot* window, QWidget* parent = nullptr);
    ~Workspace() override;

    const EditorHandle& editor() const { return editor_; }
    kit::WindowRoot* window_root() const { return window_.data(); }
    canvas::CanvasView* canvas() const { return canvas_; }
    pages::PagesPanel* pages() const { return pages_; }
    layers::LayersPanel* layers() const { return layers_; }
    theme_panel::ThemePanel* theme_panel() const { return theme_panel_; }
    assets_panel::AssetsPanel* assets() const { return assets_; }
    inspector::Inspector* inspector() const { return inspector_; }

    bool show_layers() const { return show_layers_; }
    bool show_inspector() const { return show_inspector_; }
    LeftTab left_tab() const { return left_tab_; }
    std::optional<async::Instant> zoom_flash_until() const { return zoom_flash_until_; }
    // Whether the zoom indicator shows now, and what it says ("125%").
    bool zoom_flashing() const;
    QString zoom_text() const;
    // Whether an autosave waits for its delay.
    bool autosave_pending() const;

    // ---- Action handlers ----
    void zoom_in();
    void zoom_out();
    void zoom_to_100();
    void save(bool save_as);
    void export_html();
    void import_from_paper();
    void import_html();
    void export_selection();
    void copy_as_png();
    void add_artboard();
    void toggle_layers();
    void toggle_inspector();
    void toggle_ui();
    void toggle_fps();

    // ---- Handlers of the workspace's own controls ----
    void choose_left_tab(LeftTab tab);
    void choose_tool(Tool tool);
    // The inspector's hide button.
    void hide_inspector();

    // Shows the zoom indicator until 0.9 s from now.
    void flash_zoom();

    // Brings the panels, the floating toggles, the tool bar, the tooltips and the zoom label in line with
    // the fields and the editor; the layers and theme panels catch up while they show. It makes and
    // removes no widget, and running it twice changes nothing the second time.
    void sync();
    // A sync at the next turn of the event loop; repeated requests before it make one.
    void request_sync();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void build_views();
    // The tree around the views (layout.cpp).
    void build_layout();
    void register_actions();
    void remember_widths();

    EditorHandle editor_;
    QPointer<kit::WindowRoot> window_;
    canvas::CanvasView* canvas_ = nullptr;
    pages::PagesPanel* pages_ = nullptr;
    layers::LayersPanel* layers_ = nullptr;
    theme_panel::ThemePanel* theme_panel_ = nullptr;
    assets_panel::AssetsPanel* assets_ = nullptr;
    inspector::Inspector* inspector_ = nullptr;
    bool show_layers_ = true;
    bool show_inspector_ = true;
    LeftTab left_tab_ = LeftTab::Layers;
    float last_zoom_ = 1.0f;
    std::optional<async::Instant> zoom_flash_until_;
    std::shared_ptr<async::Clock> zoom_flash_clock_;
    async::TimerId zoom_flash_task_ = 0;
    // Dropping the slot cancels a waiting save; one already handed to the save queue runs on.
    std::unique_ptr<documents::AutosaveSlot> autosave_task_;
    std::vector<Subscription> subscriptions_;
    bool sync_requested_ = false;
    bool shown_once_ = false;

    QSplitter* group_ = nullptr;
    QWidget* left_ = nullptr;
    QStackedWidget* left_body_ = nullptr;
    std::vector<QWidget*> tab_buttons_;  // in the order of `left_tabs`
    IconButton* header_toggle_ = nullptr;
    CanvasArea* canvas_area_ = nullptr;
    QWidget* toolbar_ = nullptr;
    std::vector<QWidget*> tool_buttons_;  // in the tool bar's order
    IconButton* shaders_ = nullptr;
    QWidget* float_left_ = nullptr;
    IconButton* float_toggle_ = nullptr;
    QWidget* float_inspector_ = nullptr;
    IconButton* inspector_toggle_ = nullptr;
    QLabel* zoom_label_ = nullptr;
    // The panels' widths, kept while they are hidden.
    int left_width_ = 248;
    int inspector_width_ = 272;
};

}  // namespace olvik::workspace
