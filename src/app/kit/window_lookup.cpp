#include "app/kit/window_lookup.h"

#include <QTimer>

#include <string>
#include <unordered_map>
#include <utility>

#include "app/kit/prompt.h"

namespace olvik::kit {

namespace {

// Every window root registered, by handle. Entries of closed windows are dropped as new windows come; a
// handle that is not here names a closed window.
std::unordered_map<std::uint64_t, QPointer<WindowRoot>>& roots() {
    static std::unordered_map<std::uint64_t, QPointer<WindowRoot>> table;
    return table;
}
std::uint64_t last_handle = 0;

// A window as the code showing things in it sees it: its notices (shown once the current event has been
// handled), its platform prompt and its root.
class RootWindow final : public WindowSide {
  public:
    RootWindow(WindowRoot* root, std::function<bool(std::string_view)> is_open)
        : root_(root), is_open_(std::move(is_open)) {}
    bool alive() const override { return !root_.isNull(); }
    void notify(NoticeKind kind, std::string text) override {
        if (root_.isNull()) return;
        QTimer::singleShot(0, root_.data(), [root = root_, notice = Notice{kind, std::move(text)}] {
            if (root) kit::notify(root.data(), notice);
        });
    }
    void notify_with(NoticeKind kind, std::string text, NoticeAction action) override {
        if (root_.isNull()) return;
        QTimer::singleShot(0, root_.data(),
                           [root = root_, notice = Notice{kind, std::move(text), std::move(action)}] {
                               if (root) kit::notify(root.data(), notice);
                           });
    }
    // After the notices asked for before it.
    void withdraw(std::string_view text) override {
        if (root_.isNull()) return;
        QTimer::singleShot(0, root_.data(), [root = root_, text = std::string(text)] {
            if (root) kit::withdraw(root.data(), text);
        });
    }
    void prompt(PromptLevel level, std::string message, std::string detail, std::vector<std::string> answers,
                std::function<void(std::optional<int>)> answered) override {
        kit::prompt(root_.data(), level, std::move(message), std::move(detail), std::move(answers),
                    std::move(answered));
    }
    bool is_open(std::string_view path) const override { return is_open_ && is_open_(path); }
    void redraw_all() override {}
    WindowRoot* root() const override { return root_.data(); }

  private:
    QPointer<WindowRoot> root_;
    std::function<bool(std::string_view)> is_open_;
};

}  // namespace

WindowHandle register_window(WindowRoot* root) {
    std::erase_if(roots(), [](const auto& entry) { return entry.second.isNull(); });
    const WindowHandle window{++last_handle};
    roots().emplace(window.id, root);
    return window;
}

WindowRoot* root_of(WindowHandle window) {
    auto found = roots().find(window.id);
    return found == roots().end() ? nullptr : found->second.data();
}

std::optional<WindowHandle> handle_of(const QWidget* widget) {
    if (widget == nullptr) return std::nullopt;
    const QWidget* top = widget->window();
    for (const auto& [id, root] : roots()) {
        if (!root.isNull() && (root.data() == widget || root.data() == top)) return WindowHandle{id};
    }
    return std::nullopt;
}

std::vector<QPointer<WindowRoot>> registered_roots() {
    std::vector<QPointer<WindowRoot>> open;
    for (const auto& [id, root] : roots()) {
        if (!root.isNull()) open.push_back(root);
    }
    return open;
}

std::shared_ptr<WindowSide> window_side_of(WindowRoot* root, std::function<bool(std::string_view)> is_open) {
    if (root == nullptr) return nullptr;
    return std::make_shared<RootWindow>(root, std::move(is_open));
}

}  // namespace olvik::kit
