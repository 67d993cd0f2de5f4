#pragma once
// The program-wide actions (quit, new design, open, new window, settings, and the update check's
// account page) and the close hook of every window the documents list opens, through which the window
// system's request to close a window asks about its changed designs first. UI thread only.

#include <QString>

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::documents {

// Installs the six handlers at the application's level, once at start-up before any window exists.
// `account_page` is the address `design::CheckForUpdates` opens (nothing when empty). The program
// ends itself (the last window closed, or a quit once every design was asked about), so Qt's own quit
// on the last window, which would close every window and ask again, is turned off; the windows still
// open when the loop ends are closed before the application goes.
void register_actions(QString account_page);
// The same with the maker's account page.
void register_actions();

// Answers the window system's close requests of `window` through `request_window_close`: the close
// goes ahead when it may close now, and is refused while its designs are asked about. A window the
// list does not hold closes.
void install_close_hook(kit::WindowRoot* window);

}  // namespace olvik::documents
