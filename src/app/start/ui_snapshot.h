#pragma once
// `--ui-snapshot`: the program's own window showing one design in a chosen state (a side-panel tab, added
// pages, Home, a settings page, a rename, the agent dialog, a welcome step, an update, an agent at work,
// the key set-up, a right-click menu, a selection), pictured with nobody at a screen and written as a PNG
// or JPEG file. The states are short words the command line collects from its options in their order;
// `read_ui_states` reads them once, and `ui_snapshot` puts the window into that state through the views'
// own operations, waits fixed times for it to settle and takes the picture.
//
// No documents list, settings file, autosave or save road exists in the mode: the design on disk is never
// written, and the account is signed out with nothing sent.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/async/task.h"
#include "app/editor/editor.h"
#include "app/onboarding/welcome.h"
#include "app/paper_client/link.h"
#include "app/workspace/workspace.h"
#include "design-core/base/geometry.h"
#include "design-core/document/node.h"

namespace olvik::kit {
class WindowRoot;
}

namespace olvik {

// The window's size in logical pixels.
struct UiSize {
    int width = 1280;
    int height = 800;
    bool operator==(const UiSize&) const = default;
};

// The largest window side; a larger one is cut to it.
inline constexpr int kUiSizeLimit = 8192;

// What the state words ask for. Where a kind may come more than once, the first counts ("size:", "tab:",
// "pages:", "settings:", "agent:", "welcome:", "update:", "right-click:"; of "paper-link:" the first that
// is a Paper link); unknown words are ignored without a message.
struct UiStates {
    UiSize size;                                    // "size:WxH"
    std::optional<workspace::LeftTab> tab;          // "tab:NAME": assets, theme, anything else layers
    std::optional<std::vector<std::string>> pages;  // "pages:A,B": names trimmed, appended in order
    bool home = false;                              // "home": the design gets no tab
    std::optional<std::string> settings;            // "settings:PAGE"
    bool rename_tab = false;                        // "rename-tab"
    std::optional<unsigned> agent_tab;              // "agent:N": the agent dialog on client tab N
    std::optional<welcome::Step> welcome;           // "welcome:STEP": key, saving, agents, else the first
    std::optional<std::string> update;              // "update:VERSION"
    bool agent_working = false;                     // "agent-working"
    bool onboarding = false;                        // "onboarding": the first key set-up
    std::optional<design_core::Point> right_click;  // "right-click:X,Y"
    bool paper = false;                             // "paper": Paper's selected frames imported
    std::optional<paper::Link> paper_link;          // "paper-link:LINK"
    std::vector<design_core::NodeId> selection;     // every word that is a node id, in order
    bool operator==(const UiStates&) const = default;
};

// The states of `words`. "size:" takes two 32-bit floats split at the first lower-case "x", no spaces;
// one that does not parse, is not finite or is under 1 leaves the default 1280 × 800, a side above
// 8,192 is cut to it, fractions round up. "right-click:" takes two 32-bit floats split at the first ",";
// a point that does not parse or is not finite is no click. "agent:" takes decimal digits with an
// optional leading "+" that fit in 32 bits; anything else opens no dialog.
UiStates read_ui_states(std::span<const std::string> words);

// What a test sees of a run: `before_capture` is called with the window just before its picture is taken.
struct UiSnapshotHooks {
    std::function<void(kit::WindowRoot&)> before_capture;
};

// Opens the window (at (0, 0) on the offscreen platform, else at (-20000, -20000)), puts it into the
// state `states` ask for (with `hide_panels`, both side panels of the design's workspace hidden) and
// returns the capture job: the fixed waits, the Paper imports, the selection, the right-click, then the
// picture written to `out` by its extension (png, jpg or jpeg in any letter case). The job's value is
// the run's status: 0, or 1 after "render failed: {}" or "could not save {}: {}" on the error stream.
// The window goes when the job ends or is dropped. UI thread only.
async::Task<int> ui_snapshot(EditorHandle editor, std::string out, std::vector<std::string> states,
                             bool hide_panels, UiSnapshotHooks hooks = {});

// The offscreen platform of a snapshot run, set before the application object exists: when the run
// chose no platform (or plain "offscreen"), one screen at (0, 0) reaching 1,024 pixels past the window's
// right and bottom edges, so that menus open where they are asked to (Qt's default 800 × 600 screen
// moves them away from the click). The screen's description is a temporary file, removed when this
// guard goes (after the application object has read it).
class SnapshotScreen {
  public:
    explicit SnapshotScreen(std::span<const std::string> states);
    ~SnapshotScreen();
    SnapshotScreen(const SnapshotScreen&) = delete;
    SnapshotScreen& operator=(const SnapshotScreen&) = delete;

  private:
    std::string file_;
};

}  // namespace olvik
