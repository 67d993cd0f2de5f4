#pragma once
// Opening designs in the windowed program: a file read and classified off the UI thread, a page
// imported, a sealed file opened with the key in force or one typed into the unlock dialog, then placed
// in an untouched empty tab or a new one; and the Open action's dialog. Also the tests opening makes
// before it places a design: whether an open design already has the file, and whether a tab is
// untouched enough to receive it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/async/task.h"
#include "app/kit/window_side.h"

namespace olvik::documents {

// Whether a design saved at `open_path` is the file at `asked`: equal as paths, or else both made
// canonical (absolute, links resolved) now and equal. A path that cannot be made canonical matches only
// as a path.
bool same_document_file(std::string_view open_path, std::string_view asked);

// What the untouched-tab test reads of a tab's editor.
struct TabState {
    bool has_path = false;
    bool has_name = false;
    bool has_layers = false;
    std::uint64_t revision = 0;
    std::uint64_t saved_revision = 0;
};

// No file, no stored name, no layers and no unsaved change: an empty design that a file may fill.
bool untouched(const TabState& tab);
bool untouched(const Editor& editor);

// The candidate if its design is still untouched, else a new design tab; nothing when no window opens.
std::optional<DocTab> reuse_or_new(DocumentsSide& side, const std::optional<DocTab>& candidate);

// Opens one path: the tab that shows it already is activated; otherwise the file is read and made a
// design in a tab, or an error notice "Could not open: {}" says why not. A sealed design joins the
// recent files. Runs on the UI thread; the read, import, unsealing and preparation run in the
// background.
async::Task<async::Done> open_path(std::string path, std::shared_ptr<DocumentsSide> side);

// The Open action: the platform's file dialog, then each chosen file opened in turn, one after the
// other. Returns at once.
void open_dialog(std::shared_ptr<DocumentsSide> side);

}  // namespace olvik::documents
