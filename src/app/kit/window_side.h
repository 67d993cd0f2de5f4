#pragma once
// What the documents code asks of the window that shows a design (notifications, the platform prompt,
// whether a file is open in any tab, redraws) and of the documents list when it opens designs. The
// window shell implements them; tests use fakes.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/async/oneshot.h"
#include "app/kit/unlocked.h"

namespace olvik::kit {
class WindowRoot;
}

namespace olvik {

enum class NoticeKind { Plain, Success, Warning, Error };
// The one thing a notice may offer besides closing it ("Try Again"): its label and what it does. The
// notice stays after the action runs; whoever shows it withdraws it once its cause has ended.
struct NoticeAction {
    std::string label;
    std::function<void()> run;
};
// `Destructive`: a warning whose last answer deletes something; that button takes the danger colour.
enum class PromptLevel { Info, Warning, Critical, Destructive };

class WindowSide {
public:
    virtual ~WindowSide() = default;

    // False once the window has closed; later work for it is dropped.
    virtual bool alive() const = 0;
    virtual void notify(NoticeKind kind, std::string text) = 0;
    // A notice offering `action`; a window that shows no actions shows the text alone.
    virtual void notify_with(NoticeKind kind, std::string text, NoticeAction action) {
        (void)action;
        notify(kind, std::move(text));
    }
    // Takes back the notices showing `text` (their cause has ended); nothing when none shows.
    virtual void withdraw(std::string_view text) { (void)text; }
    // Shows the platform prompt; `answered` gets the index of the chosen answer once, or nothing when
    // the prompt went away without one.
    virtual void prompt(PromptLevel level, std::string message, std::string detail, std::vector<std::string> answers,
                        std::function<void(std::optional<int>)> answered) = 0;
    // Whether a design open in any window has this file (the documents list's open-document lookup).
    virtual bool is_open(std::string_view path) const = 0;
    // Asks every window to draw again.
    virtual void redraw_all() = 0;
    // The window's root view, on which its dialogs open; null once the window has gone, and for a
    // window that has no view.
    virtual kit::WindowRoot* root() const { return nullptr; }
};

}  // namespace olvik

namespace olvik {

class Editor;

// One open design as the documents list names it: its tab id, its editor and the window showing it.
struct DocTab {
    std::uint64_t id = 0;
    std::shared_ptr<Editor> editor;
    std::shared_ptr<WindowSide> window;
};

// What opening asks of the documents list and its windows. Changes of windows and tabs are the list's
// own (deferred to the end of the update); every call is on the UI thread. The window shell implements
// it; tests use a fake with tabs as records.
class DocumentsSide {
public:
    virtual ~DocumentsSide() = default;

    // The open design whose file is `path` (compared as paths, then in canonical form).
    virtual std::optional<DocTab> open_doc_for(std::string_view path) = 0;
    // The design tab showing in the front window; nothing while Home or Settings shows.
    virtual std::optional<DocTab> active() = 0;
    // A new empty design tab in the front window, or in a new window; nothing when no window opens.
    virtual std::optional<DocTab> new_document() = 0;
    // Raises the design's window and selects its tab.
    virtual void activate(const DocTab& tab) = 0;
    // Shows a notice in the tab's window, or in the front window when none is given; dropped without one.
    virtual void notify(const DocTab* in, NoticeKind kind, std::string text) = 0;
    // The unlock request: asks for the sealed file's key in the host's window, or in the front window
    // (a new one when none is open) without a host; the key dialog there tries what the user types. The
    // unlocked design comes once (nothing for a cancel), or the channel closes without one. Nothing when
    // the window has gone or none can open.
    using UnlockAnswer = std::optional<UnlockedDesign>;
    virtual std::optional<async::OneshotReceiver<UnlockAnswer>> ask_unlock(
        const DocTab* host, std::string name, std::shared_ptr<const std::vector<std::uint8_t>> sealed) = 0;
    // The platform's file-open dialog (files, several at once, "Open"): the chosen paths in its order,
    // empty or closed when cancelled or not shown.
    virtual async::OneshotReceiver<std::vector<std::string>> choose_files() = 0;
};

}  // namespace olvik
