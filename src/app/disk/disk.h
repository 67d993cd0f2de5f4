#pragma once
// Whole-file reads with a size limit, and writes that a crash leaves old or new, never torn.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/base/result.h"

namespace olvik::file {

template <typename T>
using Result = design_core::Result<T, std::string>;
using design_core::Unit;

// Limits the callers pass.
inline constexpr std::uint64_t design_file_limit = 536870912;  // opening, imported pages
inline constexpr std::uint64_t media_limit = 268435456;        // pictures, media, fonts, agents' assets

// The bytes of the regular file at `path`, at most `limit` of them, read into one buffer of the file's
// size (a file that grows while it is read costs more). Blocking: run it off the UI thread.
// A path swapped for a FIFO or device after the check cannot hang it (opened non-blocking, checked again).
Result<std::vector<std::uint8_t>> read_bounded(std::string_view path, std::uint64_t limit);

// Replaces `path` with `bytes` through a fresh temporary sibling (exclusive creation, the target's
// permissions), flushed, renamed over it, then the folder flushed. A symbolic link is kept: the file it
// leads to is replaced.
// The first successful write into a folder in a process also removes the temporary files there that
// writers killed before renaming left behind: those of this user whose process is gone.
Result<Unit> write_atomic(std::string_view path, std::span<const std::uint8_t> bytes);

// An operating-system error as "{description} (os error N)", in English whatever the locale.
std::string os_error(int number);

// The default folder for designs: "Olvik" in the documents folder (made when missing; the documents
// folder itself if that fails), or without a documents folder "olvik/Designs" in the XDG data folder,
// made private. Never the shared temporary folder. With `make` false nothing is made: the folder it
// would be (a view that only shows it leaves the disk as it was).
Result<std::string> default_dir(bool make = true);

}  // namespace olvik::file
