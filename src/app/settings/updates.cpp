/*
 * Looks for a newer release for as long as the program runs. start installs an empty Updates
 * global and detaches check_loop, which after a first delay repeats one round: fetch the feed in
 * the background, compare its version with the running one and, if it is newer, replace the global
 * and repaint the windows. The loop uses Globals, so it has to resume on the UI thread after each
 * wait.
 */
#include "app/settings/updates.h"

#include <QApplication>
#include <QWidget>

#include <charconv>
#include <cstdint>
#include <vector>

#include "app/async/executor.h"
#include "app/async/task.h"
#include "app/async/timer.h"
#include "app/net/api.h"
#include "app/program/globals.h"
#include "app/program/version.h"
#include "design-core/css/quote.h"
#include "design-core/css/value.h"

namespace olvik::updates {

namespace {

constexpr std::string_view kOpen = "<sparkle:shortVersionString>";
constexpr std::string_view kClose = "</sparkle:shortVersionString>";

#if defined(__x86_64__)
constexpr std::string_view kArchitecture = "x86_64";
#elif defined(__aarch64__)
constexpr std::string_view kArchitecture = "aarch64";
#else
constexpr std::string_view kArchitecture = "unknown";
#endif

// Every invalid UTF-8 byte becomes U+FFFD.
std::string decode_lossy(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    // decode_utf8 has to advance pos even on an invalid byte, as nothing else moves the loop on.
    for (std::size_t pos = 0; pos < bytes.size();) design_core::append_utf8(text, design_core::decode_utf8(bytes, pos));
    return text;
}

// A piece of a version: an optional "+" and ASCII digits, as an unsigned 64-bit number; anything else is 0.
std::uint64_t piece_value(std::string_view piece) {
    if (piece.starts_with('+')) piece.remove_prefix(1);
    if (piece.empty()) return 0;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // The whole piece must be digits: 3rc1 stops at the r and counts as 0, as does a number too
    // large for 64 bits.
    if (error != std::errc() || end != piece.data() + piece.size()) return 0;
    return value;
}

// 1.10 gives {1, 10}, an empty text gives {0}, and a trailing dot adds a 0.
std::vector<std::uint64_t> version_numbers(std::string_view version) {
    std::vector<std::uint64_t> numbers;
    for (std::size_t start = 0;;) {
        std::size_t dot = version.find('.', start);
        numbers.push_back(piece_value(version.substr(start, dot == std::string_view::npos ? dot : dot - start)));
        if (dot == std::string_view::npos) return numbers;
        start = dot + 1;
    }
}

// The schedule is taken by value so that it lives on in the coroutine after start has returned.
async::Task<async::Done> check_loop(Schedule schedule) {
    const std::string_view version_text = olvik::version();
    co_await async::sleep_for(schedule.first_check);
    for (;;) {
        if (!schedule.feed_base.empty()) {
            // NOTE: the job is a named local: g++ 12 destroys a capturing lambda's temporaries in a co_await
            // expression twice.
            auto job = async::background([base = schedule.feed_base] { return fetch(base); });
            auto version = co_await job;
            // A failed fetch is not reported: the global stays as it was and the next round tries
            // again.
            if (version.ok() && newer(version.value(), version_text)) {
                Globals& globals = Globals::of_app();
                globals.set(Updates{version.value()});
                for (QWidget* window : QApplication::topLevelWidgets()) window->update();
            }
        }
        co_await async::sleep_for(schedule.between_checks);
    }
}

}  // namespace

std::string_view built_feed_base() { return OLVIK_RELEASE_FEED; }

std::string account_page() {
    const std::string_view host = OLVIK_ACCOUNT_HOST;
    if (host.empty()) return {};
    return std::string(host) + "/account";
}

std::string feed_address(std::string_view feed_base) {
    std::string address(feed_base);
    address += "/appcast-";
    address += kArchitecture;
    address += ".xml";
    return address;
}

design_core::Result<std::string, std::string> feed_version(std::string_view body) {
    std::string text = decode_lossy(body);
    // This is a plain text search, not an XML parse: the first element with exactly this opening
    // tag decides, and later ones are not looked at.
    std::size_t open = text.find(kOpen);
    if (open == std::string::npos) return design_core::err(std::string("the feed lists no release"));
    std::size_t start = open + kOpen.size();
    std::size_t close = text.find(kClose, start);
    if (close == std::string::npos) return design_core::err(std::string("the feed lists no release"));
    return std::string(design_core::trim_ws(std::string_view(text).substr(start, close - start)));
}

bool newer(std::string_view candidate, std::string_view current) {
    // Lexicographic order of the number lists, a longer list greater when all shared places are equal.
    return version_numbers(current) < version_numbers(candidate);
}

design_core::Result<std::string, std::string> fetch(std::string_view feed_base) {
    auto body = net::get_as(feed_address(feed_base));
    if (!body.ok()) return design_core::err(std::move(body).error());
    const net::Bytes& bytes = body.value();
    return feed_version(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void start(Schedule schedule) {
    Globals::of_app().set(Updates{});
    // The loop has no end and nothing holds its task, so each further call of start would add
    // another loop.
    check_loop(std::move(schedule)).detach();
}

}  // namespace olvik::updates
