#pragma once
// The least of the window shell and the documents list that the agent side needs: windows, each with a
// Home page and a row of document tabs (one editor each), the front window, tab ids, the finished-work
// mark and the notices a window shows. A window is a window root that the list does not show, so the same
// list serves the program and its headless instance. UI thread only.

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

namespace olvik::workspace {

class Window;

// A window's tab row. Tab ids come from the documents list and are unique among open documents.
class Shell {
  public:
    struct Tab {
        std::uint64_t id = 0;
        EditorHandle editor;
    };

    const std::vector<Tab>& tabs() const { return tabs_; }
    // The id of the active document tab; nothing while Home is in front.
    std::optional<std::uint64_t> active() const { return active_; }
    // Brings a tab to the front and clears its finished-work mark.
    void activate(std::uint64_t id);
    void show_home() { active_.reset(); }
    void add(Tab tab);
    // Whether the tab is marked as finished by an agent.
    bool finished(std::uint64_t id) const;

  private:
    std::vector<Tab> tabs_;
    std::optional<std::uint64_t> active_;
};

// A window's root: its dialogs and notices are the root's layers (their lists serve the tests).
class Window : public kit::WindowRoot {
  public:
    Shell shell;

    void push_notice(NoticeKind kind, std::string message) { kit::notify(this, {kind, std::move(message)}); }
};

// One open document as the list reports it.
struct OpenDoc {
    QPointer<Window> window;
    Shell* shell = nullptr;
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

    // Opens a window with Home in front and makes it the front window.
    static Window* open_window();
    static Window* front();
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
