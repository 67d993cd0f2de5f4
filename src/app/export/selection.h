#pragma once
// Export Selection: the selected layers written as files in the editor's export format, pictures (PNG,
// JPEG) at its export scale, standalone HTML pages, or React components beside the theme stylesheet they
// import. One layer goes through the save dialog under a suggested name, several into one chosen folder
// under names of their own; the work is one job on the UI thread that ends with one notification.

#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <QPointer>

#include "app/async/oneshot.h"
#include "app/editor/editor.h"
#include "app/export/copy_png.h"
#include "app/images/encode.h"
#include "app/kit/window_root.h"

namespace olvik::exports {

// A picture side is at most this many pixels; the file names and the warning say so.
inline constexpr int kMaxPictureSide = 8192;
// A base file name keeps at most this many characters.
inline constexpr std::size_t kMaxBaseName = 60;

// One candidate name for a layer called `name`: the `n`th (1 for the first) in `format` at the effective
// `scale`. "Card.png", "Card 2.png", "Card@1.5x.png", "Card 2@2x.png", "Card.html", "Card2.tsx".
std::string numbered_file_name(std::string_view name, int n, Format format, float scale);

// One name for each of `ids` in order, all different without regard to letter case. Picture names carry the
// scale each layer will really get (lowered where a side would pass `kMaxPictureSide`).
std::vector<std::string> file_names(const Editor& editor, std::span<const design_core::NodeId> ids, float scale,
                                    Format format);

// The chosen paths of a file dialog; a dropped sender is a cancelled dialog.
using ChosenPaths = async::OneshotReceiver<std::vector<std::string>>;

// The dialogs the command opens: the toolkit's own by default, a test's scripted answers otherwise.
struct ExportDialogs {
    // The save dialog in `folder` with `suggested` as the file name.
    std::function<ChosenPaths(QWidget* parent, const std::filesystem::path& folder, const std::string& suggested)>
        save_file;
    // The picker of one folder in `folder`, its accept button labelled `accept`.
    std::function<ChosenPaths(QWidget* parent, const std::filesystem::path& folder, const std::string& accept)>
        choose_folder;
};

// The toolkit's save dialog and folder picker.
ExportDialogs toolkit_dialogs();

// The command of a window: the editor's selection in its export format and scale, the outcome in `window`.
// An empty selection opens no dialog.
void export_selection(const EditorHandle& editor, QPointer<kit::WindowRoot> window);
// The same with the given dialogs, the outcome to `notify`.
void export_selection(const EditorHandle& editor, QPointer<kit::WindowRoot> window, const ExportDialogs& dialogs,
                      NotifySink notify);

}  // namespace olvik::exports
