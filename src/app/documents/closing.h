#pragma once
// The end of open designs: closing a tab, the other tabs of a window, a window or the whole program,
// each of which first offers every changed design to autosave and then to one save-or-discard question;
// renaming a design (and its file) from its tab; showing its file in the desktop's file manager.
//
// Every closing operation answers at once and waits for the person in a task of its own on the UI
// thread. The task owns the designs it asks about, so an editor lives on while it may still be asked
// about, even when its tab went away meanwhile. UI thread only.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/async/task.h"
#include "app/documents/list.h"

namespace olvik::documents {

// True from the moment a quit run starts until it is cancelled; a quit that finds it set does nothing.
extern std::atomic<bool> QUIT_ASKING;

// The question's texts, in the order of its buttons.
inline constexpr const char* kDiscardDetail = "Your changes will be lost if you don't save them.";
inline constexpr const char* kSaveAnswer = "Save";
inline constexpr const char* kDontSaveAnswer = "Don't Save";
inline constexpr const char* kCancelAnswer = "Cancel";
// "Do you want to save the changes you made to “{title}”?"
std::string discard_question(std::string_view title);

// For a changed design: autosave it when autosave may run, otherwise ask whether to save it, discard
// its changes or keep it open. True when the caller may close it: saved and not changed since, answered
// "Don't Save", or its window has gone. False when it must stay open.
async::Task<bool> confirm_discard_or_save(OpenDoc doc);

// Closes the tab: at once for an unchanged design and for Settings, after the question otherwise.
void close_tab(WindowHandle window, std::uint64_t id);
// Closes every other tab of the window in tab order: tabs without a design at once, then the designs
// one by one, the changed ones after the question; the first answer that keeps a design ends the run.
void close_other_tabs(WindowHandle window, std::uint64_t keep);
// True when the window may close now (no changed design in it): it has left the list. Otherwise false:
// a task asks about its designs and closes the window itself once every answer lets it.
bool request_window_close(WindowHandle window);
// Asks about every changed design of every window, then ends the program with status 0; nothing when a
// quit run is under way.
void quit();

// The title a typed rename gives: Unicode white space trimmed from both ends, then "/", ":", "\", C0
// controls and DEL replaced by "-".
std::string rename_title(std::string_view typed);
// Renames the design of the tab to the typed title; a saved design's file is renamed beside itself to
// "{title}.olvik", under the design's save lock, never replacing another file. Failures show as
// "Could not rename: {}" in `window`.
void rename(WindowHandle window, std::uint64_t id, std::string_view typed);
// Gives the design file `from` the path `to` as a rename does, never replacing another file, under the
// save lock of the design open on it (found through `documents`): its tab and the recent list follow.
// The save observers are not told: the caller keeps its own records. The failure's text, or none.
async::Task<std::optional<std::string>> move_design_file(std::shared_ptr<DocumentsSide> documents, std::string from,
                                                         std::string to);
// Shows the design's file in the file manager (the FileManager1 service on the session bus; without
// it, or when it fails, the folder opens with the desktop's handler). Nothing for a design never saved.
void reveal(WindowHandle window, std::uint64_t id);

// How the program ends: `QCoreApplication::exit`, which leaves the event loop without closing the
// windows one by one (that would ask again). Tests put a recorder in its place; an empty function
// puts `QCoreApplication::exit` back.
void set_program_exit(std::function<void(int status)> exit);
// Ends the program with `status` through the installed exit.
void exit_program(int status);

// Closes the window without asking and takes it out of the list; the program ends after the last one.
void end_window(WindowHandle window);

}  // namespace olvik::documents
