#pragma once
// Two path helpers used across the program: the user's documents folder and a path as users see it.

#include <optional>
#include <string>
#include <string_view>

namespace olvik::paths {

// The documents folder: XDG_DOCUMENTS_DIR of the user-dirs configuration ($XDG_CONFIG_HOME/user-dirs.dirs,
// else ~/.config/user-dirs.dirs), else "Documents" in the home folder; nothing without a home folder.
std::optional<std::string> documents();

// `path` with the home folder written "~" when it lies under it ("~" for the home folder itself).
std::string display(std::string_view path);

// The value of XDG_DOCUMENTS_DIR in the text of a user-dirs.dirs file, with "$HOME" replaced by `home`:
// a line XDG_DOCUMENTS_DIR="$HOME/..." or XDG_DOCUMENTS_DIR="/...", backslash escapes undone. The last
// such line counts; a value of another form, or none, gives nothing.
std::optional<std::string> documents_from_user_dirs(std::string_view text, std::string_view home);

}  // namespace olvik::paths
