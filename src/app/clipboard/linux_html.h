#pragma once
// HTML that another program put on the clipboard. The toolkit hands the program the clipboard's plain text
// and pictures but not the "text/html" flavour that browsers and design tools add when part of a page is
// copied; that flavour is asked of the desktop's own clipboard tools, `wl-paste` on Wayland and `xclip` on
// X11. Every failure (no display, no tool, a failing, hanging or odd tool, no HTML) gives nothing, and the
// caller falls back to its other paste sources.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace olvik::clipboard {

using Bytes = std::vector<std::uint8_t>;

// How long one tool run may take before its process group is killed.
inline constexpr std::chrono::milliseconds kToolLimit{2000};
// The most output a tool run may give: the page import's own read limit.
inline constexpr std::size_t kOutputLimit = std::size_t{512} << 20;

// The clipboard's HTML, or nothing. Reads `WAYLAND_DISPLAY` and `DISPLAY` from the environment and makes at
// most three tool runs, one after the other, each within `kToolLimit`. Never on the UI thread: it blocks,
// and on X11 a clipboard that one of the program's own windows owns is served by that thread.
std::optional<std::string> read_html();

// The standard output of `program` (looked up on the search path) run with `arguments`, when it ended with
// status 0 and closed its output within `limit`; else nothing. Its standard input is the null device, its
// standard error is discarded, it inherits no other descriptor and runs in a process group of its own, which
// is killed at the limit or once the output passes `kOutputLimit`. The calling thread waits; no other
// thread is made and none is left behind.
std::optional<Bytes> run(const std::string& program, const std::vector<std::string>& arguments,
                         std::chrono::milliseconds limit = kToolLimit);

// The text of a tool's output: UTF-16 after a byte order mark FF FE or FE FF (a final odd byte ignored,
// unpaired surrogates U+FFFD), else UTF-8 (a leading byte order mark dropped, invalid sequences U+FFFD);
// NULs at the end removed. Nothing when what is left is empty or only white space; otherwise the text as
// it is, untrimmed.
std::optional<std::string> linux_markup(std::span<const std::uint8_t> bytes);

}  // namespace olvik::clipboard
