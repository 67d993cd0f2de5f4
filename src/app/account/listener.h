#pragma once
// The browser's way back into a sign-in: a listener on 127.0.0.1 that answers every request with a small
// page until the browser brings the service's one-time code, then the exchange of that code and the
// attempt's verifier for the session at the cloud API.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/account/account.h"
#include "design-core/base/result.h"
#include "design-file/secret.h"

namespace olvik::account {

template <typename T>
using Result = design_core::Result<T, std::string>;

// What the token exchange answers: the session token and who it belongs to.
struct Session {
    design_file::SecretBytes token;
    Profile profile;
};

// How long the listener waits, how often it looks at its cancel flag, and how much of a request it reads.
struct ListenerTiming {
    std::chrono::milliseconds deadline{900'000};  // the whole attempt
    std::chrono::milliseconds poll{100};          // between looks for a connection and at the cancel flag
    std::chrono::milliseconds head{5'000};        // for one request head, however it trickles in
    std::size_t read_size = 2048;
    std::size_t head_limit = 16384;
};

// A non-blocking TCP listener on 127.0.0.1 with a port the system chose; closed when dropped.
class Listener {
public:
    static Result<Listener> bind();
    Listener(Listener&& other) noexcept;
    Listener& operator=(Listener&& other) noexcept;
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener();

    int fd() const { return fd_; }
    std::uint16_t port() const { return port_; }
    void close();

private:
    Listener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Waits for the browser's callback, answers it, exchanges its code and closes the listener. The session,
// or the failure text for the account page.
Result<Session> wait_for_browser(Listener listener, const design_file::SecretBytes& verifier,
                                 const std::atomic<bool>& cancel, const ListenerTiming& timing = {});

// One answer on `connection`: the status ("200 OK", "404 Not Found") and the page holding `text`, escaped.
// A failing write is ignored.
void respond(int connection, std::string_view status, std::string_view text);
// The whole answer `respond` writes.
std::string response(std::string_view status, std::string_view text);

// The value of `name` in `query` as received (no decoding): the first "name=" piece decides, an empty
// value counts as none.
std::optional<std::string_view> param(std::string_view query, std::string_view name);

// POST {api_url}/auth/token with {"code":…,"verifier":…}: the session, or the failure text.
Result<Session> exchange(std::string_view code, const design_file::SecretBytes& verifier);

// The exchange's 200 reply: one object with "token" and the profile's "user" and "organization"; the
// token goes straight into its buffer. A failure names the problem and where it is, never the text.
Result<Session> read_session(std::span<const std::uint8_t> body);

}  // namespace olvik::account
