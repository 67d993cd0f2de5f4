#pragma once
// The documents list: every window the program opened with the tabs it shows, the counter of tab ids
// (the document ids of the whole program: agents see "d1", "d2", ...), the window the person works in,
// and whether this is the windowed program, in which autosave may run. The list owns no design: each
// window's content (its Shell) owns its tabs, each tab its editor; the list holds handles only.
//
// Changes of windows and their tabs are deferred steps: they run once the current event has been handled,
// and a step for a window that has gone does nothing. List fields change at once. UI thread only.

#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "app/async/task.h"
#include "app/documents/window_tabs.h"
#include "app/editor/editor.h"
#include "app/kit/window_lookup.h"
#include "app/kit/window_root.h"
#include "app/kit/window_side.h"

namespace olvik::documents {

// Windows as the list names them, and which window a widget lies in: the window lookup, which the key
// set-up and the other dialogs stand on too.
using kit::handle_of;
using kit::root_of;
using kit::WindowHandle;

// A registered window and its content, the tabs.
struct WindowEntry {
    WindowHandle window;
    QPointer<WindowTabs> tabs;
};

// One open design: the window whose tabs show it, its editor and its tab id.
struct OpenDoc {
    WindowHandle window;
    EditorHandle editor;
    std::uint64_t id = 0;
};

// The application global. Its fields are the list; the operations below read and change it.
struct Documents {
    // Every window `open_window` made, in the order of creation; an entry leaves only through `forget`.
    std::vector<WindowEntry> registered;
    // The last tab id handed out; design tabs and the Settings tab draw from it.
    std::uint64_t next_id = 0;
    // The window the person works in: the last one the desktop activated, that `open_window` made or
    // that `activate_doc` brought forward.
    std::optional<WindowHandle> front_window;
    // Set by the windowed start-up right after it installs the list.
    bool windowed = false;
    // New designs whose tab is still to be added to their window. They count as open, and as the
    // front tab of their window, from the moment `new_document` answers.
    std::vector<OpenDoc> pending;

    // Installs an empty list in place of any other.
    static void install();
    // The registered windows that are still open, in the order of creation; closed ones are left out
    // (not removed). Empty without a list.
    static std::vector<WindowEntry> windows();
    // The window new things go to: the front window when it is still open, else the newest open one.
    static std::optional<WindowEntry> front();
    // Every open design, window by window, each window's tabs in order; Home and Settings never.
    static std::vector<OpenDoc> all();
    static std::optional<OpenDoc> by_id(std::uint64_t id);
    // The design showing in the front window; nothing while it shows Home or Settings.
    static std::optional<OpenDoc> active();
    static void set_active(WindowHandle window);
    // Drops the window from the list (the front mark with it when it named that window).
    static void forget(WindowHandle window);
    static bool is_windowed();
    static void set_windowed(bool windowed);
    // Closes every window the list made at once (forgotten ones too), without asking, and empties the
    // list: a clean slate for tests.
    static void close_all();
};

// The program's application identifier, the desktop file name of its windows.
inline constexpr std::string_view kApplicationId = "app.olvik.Olvik";

// A new window showing its content on Home, made the front window: 1440 × 900 centred on the primary
// screen, or at the front window's size 28 px right and down of it. Shown and activated, no minimum
// size. Nothing when it cannot be made. Installs a list when none is installed.
std::optional<WindowEntry> open_window();

// A new empty design in a new tab of the front window (a new window when none is open). The answer
// comes at once, the tab is added once the current event has been handled; the caller may fill the
// editor before. Nothing when no window opens.
std::optional<OpenDoc> new_document();
// Raises the design's window (best effort where the desktop decides, such as Wayland) and shows its
// tab; the window becomes the front window at once.
void activate_doc(const OpenDoc& doc);
// Takes the tab out of the window; the window stays open, on Home after its last tab.
void remove_tab(WindowHandle window, std::uint64_t id);
// Shows a notice in the window, or in the front window when none is given; dropped without a window.
void notify(std::optional<WindowHandle> window, kit::Notice notice);
// Closes the window without asking.
void close_window(WindowHandle window);
// The Settings tab in the front window (a new window when none is open); uses up a tab id even when
// the window has its Settings tab already.
void open_settings();
// The open design whose file is `path`: equal as paths, or equal once both are made canonical.
std::optional<OpenDoc> open_doc_for(std::string_view path);
// The candidate when its design is untouched (no file, no name, no layers, no unsaved change), else a
// new design.
std::optional<OpenDoc> reuse_or_new(const std::optional<OpenDoc>& candidate);

// Resumes once the window steps queued until now have run, so that what they change shows in the
// answers of the list (a tab brought to the front by `activate_doc`).
async::Task<async::Done> steps_done();

// The window as the documents code reaches it (notices, the prompt, its root, whether a file is open in
// the list); null for none or a window that has gone.
std::shared_ptr<WindowSide> window_side(std::optional<WindowHandle> window);
// The same for any window root, of the list or not.
std::shared_ptr<WindowSide> window_side(kit::WindowRoot* root);
// The list and its windows as opening sees them.
std::shared_ptr<DocumentsSide> documents_side();

}  // namespace olvik::documents
