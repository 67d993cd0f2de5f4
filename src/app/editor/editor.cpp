#include "app/editor/editor.h"
#include "app/shaders/worker.h"

#include <QCoreApplication>

#include "app/async/executor.h"
#include "app/images/texture_sinks.h"
#include "design-core/base/check.h"

namespace olvik {

struct Editor::Listeners {
    struct Slot {
        std::function<void(EditorEvent)> on_event;
        std::function<void()> on_notify;
        bool alive = true;
    };
    std::vector<std::shared_ptr<Slot>> entries;

    Subscription add(std::shared_ptr<Slot> slot, const std::shared_ptr<Listeners>& self) {
        entries.push_back(slot);
        return Subscription([weak = std::weak_ptr<Listeners>(self), slot] {
            slot->alive = false;
            if (auto listeners = weak.lock()) std::erase(listeners->entries, slot);
        });
    }
};

namespace {

// The last strong handle must not be dropped inside a task the editor owns (dropping the editor drops
// the task's own frame), so a task hands its handle to the event loop instead.
void release_later(EditorHandle editor) {
    async::post_to_ui([editor = std::move(editor)]() mutable { editor.reset(); });
}

async::Task<async::Done> listen(WeakEditor weak, async::Receiver<Wake> wake) {
    for (;;) {
        auto receiving = wake.recv();  // a named awaiter: g++ 12 may destroy co_await temporaries twice
        if (!co_await receiving) co_return async::Done{};
        EditorHandle editor = weak.lock();
        if (!editor) co_return async::Done{};
        QPointer<QWidget> window;
        {
            Editor::Update update(*editor);
            editor->emit_event(EditorEvent::ResourcesLoaded);
            window = editor->window;
        }
        if (window) window->update();
        release_later(std::move(editor));
    }
}

}  // namespace

std::string default_family_for(const std::vector<std::string>& installed) {
    for (const std::string& name : installed)
        if (name == "Inter") return "Inter, system-ui, sans-serif";
    return "system-ui, sans-serif";
}

text::TextSystem& process_text_system() {
    static text::TextSystem* system = new text::TextSystem();
    return *system;
}

namespace {
std::optional<std::vector<std::string>>& font_names_cache() {
    static std::optional<std::vector<std::string>> names;
    return names;
}
}  // namespace

const std::vector<std::string>& process_font_names() {
    auto& names = font_names_cache();
    if (!names) names = installed_font_names(process_text_system());
    return *names;
}

void forget_process_font_names() { font_names_cache().reset(); }

// ---- Construction and release ----

Editor::Editor(EditorSetup setup, std::pair<async::Sender<Wake>, async::Receiver<Wake>> wake)
    : shader_wake(std::move(wake.first)), listeners_(std::make_shared<Listeners>()) {
    check_thread();
    // Fonts and the default family.
    std::vector<std::string> names = setup.installed_fonts ? std::move(*setup.installed_fonts) : process_font_names();
    default_family = default_family_for(names);
    fonts.set_installed(std::move(names));
    // The document (made by the member's initialiser): a new editor has no unsaved changes.
    saved_revision = document.version();
    // The image store is in place; the listener's end of the wake channel is taken in `create`. The
    // shader store renders on a thread of its own and wakes the listener through the channel.
    wake_receiver_ = std::move(wake.second);
    images.shaders.set_worker([](images::ShaderWorkerArgs args) { return shaders::start_worker(std::move(args)); });
    images.shaders.set_wake([sender = shader_wake] { (void)sender.try_send(Wake{}); });
}

EditorHandle Editor::create(EditorSetup setup) {
    auto wake = async::channel<Wake>(1);
    EditorHandle editor(new Editor(std::move(setup), std::move(wake)), [](Editor* e) {
        if (e->release_hook) e->release_hook();
        delete e;
    });
    editor->self_ = editor;
    // The listener task.
    editor->listener = listen(editor, std::move(*editor->wake_receiver_));
    editor->wake_receiver_.reset();
    editor->listener.start();
    // The release hook: every image retires, and the windows drop their textures when this turn ends.
    editor->release_hook = [e = editor.get()] { images::retire_in_windows(e->retire_all_images()); };
    // The layout engine, whose default family is fixed whatever `default_family` became.
    editor->layout = std::make_unique<design_core::LayoutEngine>("system-ui, sans-serif");
    // The other fields keep their initial values.
    return editor;
}

Editor::~Editor() = default;

void Editor::check_thread() const {
    OLVIK_CHECK(QCoreApplication::instance() == nullptr || async::on_ui_thread(),
                "the editor is used on the UI thread only");
}

// ---- Entity ----

Editor::Update::Update(Editor& editor) : editor_(editor) {
    editor_.check_thread();
    ++editor_.depth_;
}

Editor::Update::~Update() {
    if (--editor_.depth_ == 0) editor_.flush();
}

void Editor::emit_event(EditorEvent event) {
    Update update(*this);
    effects_queue_.push_back({false, event});
}

void Editor::notify() {
    Update update(*this);
    // Notifications in a row make one call.
    if (!effects_queue_.empty() && effects_queue_.back().is_notify) return;
    effects_queue_.push_back({true, EditorEvent::Changed});
}

Subscription Editor::subscribe(std::function<void(EditorEvent)> on_event) {
    auto slot = std::make_shared<Listeners::Slot>();
    slot->on_event = std::move(on_event);
    return listeners_->add(std::move(slot), listeners_);
}

Subscription Editor::observe(std::function<void()> on_notify) {
    auto slot = std::make_shared<Listeners::Slot>();
    slot->on_notify = std::move(on_notify);
    return listeners_->add(std::move(slot), listeners_);
}

void Editor::flush() {
    // A subscriber that opens an update of its own while this loop runs queues behind it.
    if (delivering_) return;
    // A subscriber may drop the last other handle; the editor stays until the loop is done.
    EditorHandle keep = self_.lock();
    delivering_ = true;
    while (!effects_queue_.empty()) {
        const Effect effect = effects_queue_.front();
        effects_queue_.pop_front();
        const auto entries = listeners_->entries;
        for (const auto& slot : entries) {
            if (!slot->alive) continue;
            if (effect.is_notify && slot->on_notify) slot->on_notify();
            if (!effect.is_notify && slot->on_event) slot->on_event(effect.event);
        }
    }
    delivering_ = false;
}

// ---- Small state ----

void Editor::set_tool(Tool next) {
    Update update(*this);
    if (tool == next) return;
    tool = next;
    emit_event(EditorEvent::ToolChanged);
    notify();
}

void Editor::mark_agent_touched(const std::vector<design_core::NodeId>& ids) {
    Update update(*this);
    const Instant at = now();
    for (design_core::NodeId id : ids) agent.touched[id] = at;
}

void Editor::record_frame(float frame_paint_ms, float fps_now) {
    Update update(*this);
    ++frames;
    fps = fps_now;
    paint_ms = frame_paint_ms;
    const float decayed = peak_paint_ms * 0.99f;
    peak_paint_ms = frame_paint_ms > decayed ? frame_paint_ms : decayed;  // NaN keeps the decayed peak
}

}  // namespace olvik
