#pragma once
// The documents list: the windows, each a window root holding a Shell (Home, document tabs, Settings),
// the front window, tab ids and the notices a window shows. UI thread only.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/documents/window_side.h"
#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/shell/shell.h"

namespace olvik::workspace {

// A window of the list: a window root whose content is the window's Shell; its dialogs and notices are
// the root's layers (their lists serve the tests).
class Window : public kit::WindowRoot {
  public:
    Window();
    shell::Shell& shell() const { return *shell_; }

    void push_notice(NoticeKind kind, std::string message) { kit::notify(this, {kind, std::move(message)}); }

  private:
    shell::Shell* shell_;
};

// One open document as the list reports it.
struct OpenDoc {
    QPointer<Window> window;
    shell::Shell* shell = nullptr;
    EditorHandle editor;
    std::uint64_t id = 0;
};

class Documents {
  public:
    // Every open document, window by window in the order the windows were opened, tabs in order.
    static std::vector<OpenDoc> all();
    static std::optional<OpenDoc> by_id(std::uint64_t id);
    // The document in the active tab of the front window; nothing without a window or with Home in front.
    static std::optional<OpenDoc> active();

    // Opens a window (1440 × 900, centred, shown) with Home in front and makes it the front window.
    static Window* open_window();
    static Window* front();
    // Makes `window` the front window (nothing for a window the list does not hold).
    static void set_active(const QWidget* window);
    // A fresh tab id: one more than the last one handed out, the first being 1.
    static std::uint64_t take_id();
    static const std::vector<std::unique_ptr<Window>>& windows();
    // Closes one window with its tabs; the front window becomes the newest one left.
    static void close_window(Window* window);
    // Closes every window (the documents go with them).
    static void close_all();
    // Set by the windowed start-up right after the list is made; autosave runs only while it is.
    static bool windowed();
    static void set_windowed(bool windowed);
};

// The window as the documents code reaches it (notifications, the open-file test); null for no window.
std::shared_ptr<WindowSide> window_side(Window* window);

// Brings the document's window to the front and selects its tab.
void activate_doc(const OpenDoc& doc);
// An empty document in a new tab of the front window (a new window when none is open), made the
// window's active tab.
std::optional<OpenDoc> new_document();
// The open document whose file is `path`.
std::optional<OpenDoc> open_doc_for(std::string_view path);

// The list and its windows as opening sees them: the unlock dialog on the host tab's window, the file
// dialog on the front window.
std::shared_ptr<DocumentsSide> documents_side();

}  // namespace olvik::workspace
