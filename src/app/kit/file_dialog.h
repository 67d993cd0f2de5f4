#pragma once
// The one road to a file chooser: every command that asks for files, a save path or a folder describes
// what it wants here. Where the desktop's portal runs (org.freedesktop.portal.FileChooser on the session
// bus) its chooser is asked, so the dialog is the desktop's own; otherwise Qt's dialog opens on the
// window, window-modal, in the program's palette, fonts and icons.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "app/async/oneshot.h"

class QWidget;

namespace olvik::kit {

enum class FileChoice : std::uint8_t {
    OpenFile,   // one existing file
    OpenFiles,  // one or more existing files
    SaveFile,   // a path to write, existing or not
    Folder,     // one existing folder
};

// A named set of glob patterns: "Olvik designs" with "*.olvik".
struct FileFilter {
    std::string name;
    std::vector<std::string> patterns;
    bool operator==(const FileFilter&) const = default;
};

FileFilter designs_filter();   // "Olvik designs": *.olvik
FileFilter pages_filter();     // "Web pages": *.html, *.htm
FileFilter components_filter();  // "Components": *.jsx, *.tsx, *.js, *.ts, *.mjs
FileFilter import_filter();    // "Pages and components": both of the above
FileFilter pictures_filter();  // "Pictures": png, jpeg, webp, gif, svg
FileFilter html_filter();      // "HTML files": *.html
FileFilter all_files_filter(); // "All files": *
// "PNG files" with "*.png" for a name ending ".png"; none for a name without an extension.
std::optional<FileFilter> filter_for_name(std::string_view name);

struct FileRequest {
    FileChoice choice = FileChoice::OpenFile;
    std::string title;   // the dialog's title, the command's name
    std::string accept;  // the accept button's label; empty: the chooser's own
    // What the chooser offers, the first chosen at first; "All files" is always offered after them (a
    // folder chooser takes none).
    std::vector<FileFilter> filters;
    std::filesystem::path folder;  // where it starts; empty: the chooser's own choice
    std::string name;              // the name a save chooser suggests
    QString object_name;           // the object name of Qt's dialog, by which tests find it
};

// The filters a request offers, in order: its own, then "All files" (none for a folder).
std::vector<FileFilter> offered_filters(const FileRequest& request);

// Asks for files on `parent`'s window and gives the chosen paths (as the bytes the system names them,
// in the order chosen). Nothing is sent when the choice is cancelled, the window goes first, or the
// portal goes away while it asks.
async::OneshotReceiver<std::vector<std::string>> choose_files(QWidget* parent, FileRequest request);
// The same for one path: the first chosen.
async::OneshotReceiver<std::string> choose_file(QWidget* parent, FileRequest request);

// Whether the desktop portal's name has an owner on the session bus now: the road `choose_files` tries
// first (a portal without a file chooser falls back to Qt's dialog).
bool portal_present();

}  // namespace olvik::kit
