#pragma once
// `Editor`: the editing state of one open design. It owns the document, its layout engine and the
// stores that layout and painting need, and every view and agent tool changes the document only
// through its operations. After each change it emits an `EditorEvent` and notifies its observers.
//
// The editor is an entity: it is reached through a shared handle (`Editor::create`), background work
// holds weak handles, and it changes only on the UI thread inside an update. Every public operation is
// an update of its own; updates nest, and the events and notifications they raise are queued and
// delivered in order when the outermost update ends, so no subscriber ever sees a half-done operation.
// When the last handle goes, the release hook retires every image before the fields are dropped.

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/async/channel.h"
#include "app/async/mutex.h"
#include "app/async/task.h"
#include "app/editor/agent.h"
#include "app/editor/camera.h"
#include "app/editor/image_job.h"
#include "app/editor/shader_fills.h"
#include "app/effects/store.h"
#include "app/text/font_resolver.h"
#include "app/text/shaper.h"
#include "app/text/web_font.h"
#include "design-core/components/reconcile.h"
#include "design-core/document/document.h"
#include "design-core/layout/engine.h"
#include "design-file/key.h"
#include "images/image_store.h"

namespace olvik {

enum class EditorEvent : std::uint8_t { Changed, SelectionChanged, ToolChanged, LayoutChanged, ResourcesLoaded };

enum class Tool : std::uint8_t { Move, Hand, Frame, Rectangle, Ellipse, Line, Pen, Text };

namespace export_ {
enum class Format : std::uint8_t { Png, Jpg, Html, React };
}

// Ends a subscription when dropped.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, {})) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            end();
            cancel_ = std::exchange(other.cancel_, {});
        }
        return *this;
    }
    ~Subscription() { end(); }

  private:
    void end() {
        if (cancel_) std::exchange(cancel_, {})();
    }
    std::function<void()> cancel_;
};

// The undo-grouping record of the last keyed `begin_edit`.
struct LastEdit {
    std::string key;
    Instant at;
    std::uint64_t checkpoints = 0;
};

// An empty message on the shader store's wake channel.
struct Wake {};

// The file key a design is sealed with and the keyring generation it was derived or adopted under
// (0: a key that does not come from the keyring). Saves reuse it while the generation stands.
struct KeySlot {
    design_file::FileKey key;
    std::uint64_t generation = 0;
};

class Editor;
using EditorHandle = std::shared_ptr<Editor>;
using WeakEditor = std::weak_ptr<Editor>;

// What a new editor takes from its surroundings; tests replace the installed font names.
struct EditorSetup {
    // The installed family names; none: asked of the process's text system.
    std::optional<std::vector<std::string>> installed_fonts;
};

class Editor {
  public:
    // An editor with a new document, on the UI thread.
    static EditorHandle create(EditorSetup setup = {});

    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;
    ~Editor();

    // ---- Entity ----
    // An update of the editor: events and notifications raised inside are delivered when the outermost
    // update ends. Operations open their own; callers that make several changes open one around them.
    class Update {
      public:
        explicit Update(Editor& editor);
        ~Update();
        Update(const Update&) = delete;
        Update& operator=(const Update&) = delete;

      private:
        Editor& editor_;
    };
    // Inside an update: what the editor holds may be half changed, so views show what they last showed.
    bool updating() const { return depth_ > 0; }
    void emit_event(EditorEvent event);
    void notify();
    Subscription subscribe(std::function<void(EditorEvent)> on_event);
    Subscription observe(std::function<void()> on_notify);
    WeakEditor weak() const { return self_; }
    // The editor's monotonic time: the application's clock.
    Instant now() const { return async::now(); }

    // ---- Edit transactions and undo grouping ----
    bool begin_edit(std::optional<std::string_view> key);
    void changed();
    bool undo();
    bool redo();
    void revert_mcp_change();
    std::vector<std::string> set_styles(const std::vector<design_core::NodeId>& ids,
                                        const std::vector<std::pair<std::string, std::string>>& declarations);
    void set_styles_merged(const std::vector<design_core::NodeId>& ids,
                           const std::vector<std::pair<std::string, std::string>>& declarations,
                           std::optional<std::string_view> key);
    void set_styles_each(
        const std::vector<std::pair<design_core::NodeId, std::vector<std::pair<std::string, std::string>>>>& items,
        std::optional<std::string_view> key);
    using ThemeChange = std::function<design_core::Result<design_core::Unit, std::string>(design_core::Document&)>;
    design_core::Result<design_core::Unit, std::string> edit_theme(const ThemeChange& change);
    design_core::Result<design_core::Unit, std::string> edit_theme_merged(std::optional<std::string_view> key,
                                                                          const ThemeChange& change);
    void edit_shaders(const std::vector<design_core::NodeId>& ids, std::optional<std::string_view> key,
                      const std::function<void(ShaderSpec&)>& change);
    void edit_instances(bool detach);
    void remove_shaders(const std::vector<design_core::NodeId>& ids);
    // Replaces the node's shader attributes by those of the spec, keeping its other attributes.
    void set_shader_spec(design_core::NodeId id, const ShaderSpec& spec);
    void set_tool(Tool tool);

    // ---- Structural edits ----
    bool is_locked(design_core::NodeId id) const;
    void delete_selection();
    void nudge(float dx, float dy);
    void reorder_selection(std::uint8_t direction);
    void reparent(const std::vector<design_core::NodeId>& ids, std::optional<design_core::NodeId> parent,
                  std::optional<std::size_t> index);
    void toggle_hidden(const std::vector<design_core::NodeId>& ids);
    void toggle_locked(const std::vector<design_core::NodeId>& ids);
    void insert_instance(std::string_view component);
    void set_vector_paint(const std::vector<design_core::NodeId>& ids, std::string_view property,
                          std::string_view value, std::optional<std::string_view> key);

    // ---- Pages, title and token usage ----
    std::size_t add_page();
    void delete_page(std::size_t index);
    void rename_page(std::size_t index, std::string_view name);
    void move_page(std::size_t from, std::size_t to);
    void show_page(std::size_t index);
    void duplicate_page(std::size_t index);
    void move_to_page(const std::vector<design_core::NodeId>& ids, std::size_t page);
    void move_selection_to_page(std::size_t page);
    std::string title() const;
    std::unordered_map<std::string, std::vector<design_core::NodeId>> token_usage() const;

    // ---- Selection ----
    void select(std::vector<design_core::NodeId> ids);
    std::vector<design_core::NodeId> on_current_page(std::vector<design_core::NodeId> ids) const;
    void toggle_selected(design_core::NodeId id);
    void select_parent();
    void select_main();
    void select_all();

    // ---- Camera and zoom ----
    void zoom_to_fit(std::optional<std::vector<design_core::NodeId>> nodes = std::nullopt);
    void set_zoom(float zoom);
    std::optional<design_core::Rect> content_bounds(const std::vector<design_core::NodeId>& ids) const;
    std::optional<design_core::Rect> selection_bounds() const;
    // Is the layout of the document's present state laid out?
    bool layout_current() const;

    // ---- Layout upkeep, fonts and cache reset ----
    void ensure_layout();
    // The layout a canvas frame needs. A large design whose layout is not complete lays out first the
    // roots expected to meet `view` (canvas units), and, in a frame that had none of those to lay out,
    // the next of the others in a slice of about `budget_ms`; agents and exports still call
    // `ensure_layout`, which waits for the whole. Whether roots still wait, so that another frame follows.
    bool ensure_layout_for_view(design_core::Rect view, float budget_ms);
    void add_web_fonts(std::vector<WebFont> fonts);
    void reset_caches();
    std::pair<std::shared_ptr<int>, std::shared_ptr<int>> load_export_images();

    // ---- Image jobs ----
    void request_images();
    // Whether the walk of `request_images` would find no picture and leave the queue as it stands.
    bool page_still_needs_no_images() const;
    void queue_image(ImageJob job);
    void start_image_jobs();
    std::vector<images::SharedImage> retire_all_images();
    std::vector<images::SharedImage> retire_image_atlas();
    std::vector<images::SharedImage> take_retired_images();

    // ---- Agent activity ----
    void mark_agent_touched(const std::vector<design_core::NodeId>& ids);

    // ---- Frame statistics ----
    // One painted frame: its paint time and the frames painted within the last second.
    void record_frame(float paint_ms, float fps_now);

    // ---- Fields, in the order they are dropped ----
    design_core::Document document;
    std::unique_ptr<design_core::LayoutEngine> layout;
    ShapeCache shapes;
    FontResolver fonts;
    images::ImageStore images;
    effects::EffectStore effects;
    std::vector<design_core::NodeId> selection;
    std::optional<std::filesystem::path> path;
    std::optional<std::string> name;
    std::optional<KeySlot> key_slot;
    AgentActivity agent;
    std::string default_family;
    std::optional<std::vector<design_core::NodeId>> pending_fit;
    std::vector<WebFont> web_fonts;
    std::optional<LastEdit> last_edit;
    design_core::components::Baseline baselines;
    std::unordered_map<std::uint64_t, Camera> cameras;
    std::vector<async::Task<async::Done>> image_tasks;
    std::deque<ImageJob> image_queue;
    std::unordered_set<ImageJob, ImageJobHash> queued_images;
    std::unordered_set<ImageJob, ImageJobHash> wanted_images;
    // The document version and the page's roots of the last walk for pictures, by which an edit of a page
    // that needed none is checked from the change record alone; none before the first walk.
    std::optional<std::uint64_t> images_walked_at;
    std::vector<design_core::NodeId> images_walked_roots;
    std::shared_ptr<async::AsyncMutex> save_lock = std::make_shared<async::AsyncMutex>();
    // The sending end that the shader store's background work clones; the listener holds the other end.
    async::Sender<Wake> shader_wake;
    async::Task<async::Done> listener;
    std::function<void()> release_hook;

    std::optional<design_core::NodeId> hovered;
    std::optional<Instant> zoomed_at;
    std::uint64_t saved_revision = 0;
    // Raised by every reset_caches, that is every time the document is replaced; a save compares it to
    // notice that the document it was asked to save is gone.
    std::uint64_t reset_count = 0;
    Viewport viewport;
    std::uint64_t frames = 0;
    float layout_ms = 0;
    // The roots the next slice of a layout laid out in view first takes, learned from the last slice.
    std::size_t layout_slice_roots = 1;
    float paint_ms = 0;
    float peak_paint_ms = 0;
    float fps = 0;
    std::uint64_t camera_page = 1;
    std::uint64_t assets_seen = UINT64_MAX;
    // The image sources a save embeds, each once in document order, as of the document's assets revision
    // `assets_revision` (which moves with every change of a source and of the tree): kept between saves.
    struct SaveSources {
        std::uint64_t assets_revision = UINT64_MAX;
        std::vector<std::string> sources;
    };
    mutable SaveSources save_sources;
    std::uint64_t images_in_flight = 0;
    std::uint64_t image_generation = 0;
    // Whether exports wait until every picture has loaded; the command-line render run, which waits for
    // pictures only so long, turns it off to render with those that arrived.
    bool exports_wait_for_images = true;
    QPointer<QWidget> window;
    Camera camera;
    float export_scale = 2.0f;
    bool show_fps = false;
    bool continuous_redraw = false;
    // Set when an agent finished its work while the document was not in front; the tab shows it until
    // the tab is activated.
    bool finished_work = false;
    bool restoring = false;
    export_::Format export_format = export_::Format::Png;
    Tool tool = Tool::Move;
    ShaderFills shader_fills = ShaderFills::from_catalog();

  private:
    struct Listeners;

    Editor(EditorSetup setup, std::pair<async::Sender<Wake>, async::Receiver<Wake>> wake);
    void flush();
    void check_thread() const;
    // Mergeable and fresh step endings.
    void end_step(bool took);
    void end_fresh_step();
    // Drops a step this edit took when its writes changed nothing; true when it did.
    bool end_if_unwritten(bool took, bool unwritten);
    // Swaps the page cameras when the current page changed.
    void swap_cameras();
    void apply_image_result(ImageJob job, std::uint64_t generation,
                            design_core::Result<std::pair<images::SharedImage, images::NaturalSize>, std::string> result,
                            images::SharedBytes bytes);
    void apply_shader_result(ImageJob job, std::uint64_t generation,
                             design_core::Result<::shaders::ImageData, std::string> result);
    void finish_job(const ImageJob& job);
    void prune_stores();
    // Runs `lay_out` with the toolkit's shaper and the picture store's sizes, the stores following the
    // assets first when they moved; a layout that ran tells its time and emits its event.
    void run_layout(const std::function<void(design_core::TextShaper&, design_core::ReplacedSizes&)>& lay_out);

    WeakEditor self_;
    std::optional<async::Receiver<Wake>> wake_receiver_;
    std::shared_ptr<Listeners> listeners_;
    struct Effect {
        bool is_notify = false;
        EditorEvent event = EditorEvent::Changed;
    };
    std::deque<Effect> effects_queue_;
    int depth_ = 0;
    bool delivering_ = false;
};

// "Inter, system-ui, sans-serif" when a family is named exactly "Inter", else "system-ui, sans-serif".
std::string default_family_for(const std::vector<std::string>& installed);

// The text system of the process, which shapes every editor's text.
text::TextSystem& process_text_system();
// Its installed family names, asked once and again after fonts are added.
const std::vector<std::string>& process_font_names();
void forget_process_font_names();

}  // namespace olvik
