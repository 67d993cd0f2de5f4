#pragma once
// The update check: the release feed is read in the background and a newer release's version is recorded
// in the `Updates` global, which the window shell shows. Nothing is downloaded, installed or reported.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "design-core/base/result.h"

namespace olvik {

// The application global: the version text of a newer release, or nothing. Only ever set to a newer
// version, never cleared.
struct Updates {
    std::optional<std::string> available;
};

namespace updates {

struct Schedule {
    std::chrono::milliseconds first_check{10'000};
    std::chrono::milliseconds between_checks{21'600'000};  // after the previous check has finished
    std::string feed_base;  // scheme and host of the release server; empty: the loop never fetches
};

// What the program says of installing updates, in Settings and in the welcome.
inline constexpr std::string_view kInstallText =
    "Olvik doesn\u2019t install updates by itself yet. When a new version is out, the Update button in the tab "
    "bar says so.";

// The feed base this build was configured with (empty when none was).
std::string_view built_feed_base();

// The maker's account page that the Update button opens, "{host}/account" with the host this build was
// configured with; empty when none was.
std::string account_page();

// The feed's address: the base, "/appcast-", the processor architecture, ".xml".
std::string feed_address(std::string_view feed_base);

// The version the feed announces: the trimmed text of its first sparkle:shortVersionString element.
design_core::Result<std::string, std::string> feed_version(std::string_view body);

// Whether `candidate` is a later version than `current`, compared as dot-separated numbers.
bool newer(std::string_view candidate, std::string_view current);

// Fetches the feed (blocking; on a background thread) and answers its version or a message.
design_core::Result<std::string, std::string> fetch(std::string_view feed_base);

// Installs `Updates` empty and starts the check loop on the UI thread; it runs until the application ends.
void start(Schedule schedule = Schedule{std::chrono::milliseconds{10'000}, std::chrono::milliseconds{21'600'000},
                                        std::string(built_feed_base())});

}  // namespace updates
}  // namespace olvik
