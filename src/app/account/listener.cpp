/*
 * Waits on a loopback port for the browser to come back from signing in, and trades the code it
 * brings for a session. `Listener::bind` opens the port, and `wait_for_browser` accepts
 * connections one at a time. For each, `read_head` collects the request, `callback_query` cuts out
 * the query, and `decide` turns it into an error or calls `exchange`. `exchange` posts the code
 * with the verifier and has `SessionReader` read the reply. The browser is answered last, so its
 * page shows the real outcome. Requests that are not a sign-in answer get a 404 and the wait goes
 * on.
 */
#include "app/account/listener.h"

#include <QString>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/net/api.h"

namespace olvik::account {
namespace {

using design_core::err;
using design_file::SecretBytes;
using Clock = std::chrono::steady_clock;

// The text is copied at once because a later strerror call may overwrite its buffer.
std::string os_error(int code) { return std::strerror(code); }

// Looks at each input character once, so the "&" of an inserted entity is not escaped again: "a<b"
// becomes "a&lt;b". Error texts can carry words from the service or the query, and this keeps them
// from being read as markup.
std::string escape_html(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

constexpr std::string_view signed_in_text = "You're signed in. Go back to Olvik; you can close this tab.";

// ---- The exchange's reply, read without a parser that keeps its own copies of the token ----

class SessionReader {
public:
    // Only borrows the bytes, so the body must outlive the reader.
    explicit SessionReader(std::span<const std::uint8_t> text) : at_(text.data()), end_(text.data() + text.size()) {}

    // Reads one object and writes straight into `session`; the token's bytes go into its
    // SecretBytes one by one and pass through no std::string. The three known keys may come in any
    // order, others are skipped, and all three must have been seen by the end.
    Result<Session> read() {
        Session session;
        bool token = false, user = false, organization = false;
        skip_space();
        if (!expect('{', "expected an object")) return failure();
        skip_space();
        if (peek() == '}') {
            next();
        } else {
            for (;;) {
                skip_space();
                std::string key;
                if (peek() != '"') return fail("expected a key");
                if (!string_into([&](char c) { key += c; return true; })) return failure();
                skip_space();
                if (!expect(':', "expected ':'")) return failure();
                skip_space();
                if (key == "token") {
                    // A repeated key is refused because values are appended: a second token would
                    // be joined to the first instead of replacing it.
                    if (token) return fail("duplicate field `token`");
                    token = true;
                    if (peek() != '"') return fail("invalid type: expected a string for `token`");
                    bool stored = true;
                    if (!string_into([&](char c) { return stored = session.token.append(std::string_view(&c, 1)); }))
                        return failure();
                    if (!stored) return fail("out of memory");
                } else if (key == "user") {
                    if (user) return fail("duplicate field `user`");
                    user = true;
                    if (!fields({{"email", &session.profile.user.email}}, "user")) return failure();
                } else if (key == "organization") {
                    if (organization) return fail("duplicate field `organization`");
                    organization = true;
                    if (!fields({{"id", &session.profile.organization.id}, {"name", &session.profile.organization.name}},
                                "organization"))
                        return failure();
                } else if (!skip_value(0)) {
                    return failure();
                }
                skip_space();
                // After a comma the loop demands another key, so `{"a":1,}` fails with "expected a
                // key".
                if (peek() == ',') {
                    next();
                    continue;
                }
                if (!expect('}', "expected ',' or '}'")) return failure();
                break;
            }
        }
        skip_space();
        if (at_ != end_) return fail("trailing characters");
        // Checked last, so a syntax error is reported in preference to a missing field.
        for (auto [seen, name] : {std::pair{token, "token"}, {user, "user"}, {organization, "organization"}})
            if (!seen) return fail(std::string("missing field `") + name + "`");
        return session;
    }

private:
    using Field = std::pair<const char*, std::string*>;

    // Returns -1 at the end, which no byte can equal, since bytes are read as 0 to 255. Callers
    // can compare without checking for the end first.
    int peek() const { return at_ < end_ ? *at_ : -1; }
    // Every step forward goes through here, which keeps line and column right for error texts.
    // Columns count bytes, so a two-byte character moves the column by two. At the end it does
    // nothing.
    void next() {
        if (at_ >= end_) return;
        if (*at_ == '\n') {
            ++line_;
            column_ = 1;
        } else {
            ++column_;
        }
        ++at_;
    }
    void skip_space() {
        while (peek() == ' ' || peek() == '\t' || peek() == '\n' || peek() == '\r') next();
    }
    bool expect(char c, const char* problem) {
        if (peek() != c) return fail_(problem);
        next();
        return true;
    }
    bool fail_(std::string problem) {
        if (problem_.empty()) {
            if (at_ >= end_ && problem.rfind("missing", 0) != 0) problem = "unexpected end of input";
            problem_ = problem + " at line " + std::to_string(line_) + " column " + std::to_string(column_);
        }
        return false;
    }
    Result<Session> fail(std::string problem) {
        fail_(std::move(problem));
        return failure();
    }
    Result<Session> failure() { return err(problem_); }

    // An object of string fields, each required once; other keys skipped.
    bool fields(std::initializer_list<Field> wanted, const char* owner) {
        if (peek() != '{') return fail_(std::string("invalid type: expected an object for `") + owner + "`");
        next();
        // One flag for each entry of `wanted`, in the same order; the index found for a key
        // selects both its flag and its target string.
        std::vector<bool> seen(wanted.size(), false);
        skip_space();
        if (peek() == '}') {
            next();
        } else {
            for (;;) {
                skip_space();
                std::string key;
                if (peek() != '"') return fail_("expected a key");
                if (!string_into([&](char c) { key += c; return true; })) return false;
                skip_space();
                if (!expect(':', "expected ':'")) return false;
                skip_space();
                std::size_t index = 0;
                // Leaves `index` at the position of the key, or at `wanted.size()` for an unknown
                // one. For the organization, "name" gives 1 and "city" gives 2, which is skipped.
                for (const Field& field : wanted) {
                    if (key == field.first) break;
                    ++index;
                }
                if (index < wanted.size()) {
                    if (seen[index]) return fail_("duplicate field `" + key + "`");
                    seen[index] = true;
                    if (peek() != '"') return fail_("invalid type: expected a string for `" + key + "`");
                    std::string* into = (wanted.begin() + index)->second;
                    if (!string_into([&](char c) { *into += c; return true; })) return false;
                } else if (!skip_value(1)) {
                    return false;
                }
                skip_space();
                if (peek() == ',') {
                    next();
                    continue;
                }
                if (!expect('}', "expected ',' or '}'")) return false;
                break;
            }
        }
        std::size_t index = 0;
        for (const Field& field : wanted)
            if (!seen[index++]) return fail_(std::string("missing field `") + field.first + "`");
        return true;
    }

    // Writes one code point as one to four UTF-8 bytes. U+00E9 takes the second branch: 0xC0 | 3
    // is C3 and 0x80 | 0x29 is A9. Surrogates must have been joined or refused before the call.
    // Once `ok` is false no further byte is offered.
    void put_utf8(std::uint32_t code, const std::function<bool(char)>& out, bool& ok) {
        auto put_byte = [&](std::uint32_t byte) { ok = ok && out(static_cast<char>(byte)); };
        if (code < 0x80) {
            put_byte(code);
        } else if (code < 0x800) {
            put_byte(0xC0 | (code >> 6));
            put_byte(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            put_byte(0xE0 | (code >> 12));
            put_byte(0x80 | ((code >> 6) & 0x3F));
            put_byte(0x80 | (code & 0x3F));
        } else {
            put_byte(0xF0 | (code >> 18));
            put_byte(0x80 | ((code >> 12) & 0x3F));
            put_byte(0x80 | ((code >> 6) & 0x3F));
            put_byte(0x80 | (code & 0x3F));
        }
    }

    // Reads exactly four hexadecimal digits of either case, the first being the highest: "00e9"
    // runs through 0, 0, 14 and 233.
    bool hex4(std::uint32_t& value) {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            int c = peek();
            int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) return fail_("invalid escape");
            value = value * 16 + static_cast<std::uint32_t>(digit);
            next();
        }
        return true;
    }

    // A string, its characters handed to `out` one byte at a time, escapes resolved.
    bool string_into(const std::function<bool(char)>& out) {
        next();  // the opening quote
        bool ok = true;
        for (;;) {
            int c = peek();
            if (c < 0) return fail_("unexpected end of input");
            if (c == '"') {
                next();
                return ok;
            }
            if (c < 0x20) return fail_("control character in a string");
            if (c != '\\') {
                // After `out` has refused a byte it is not called again, but reading goes on to
                // the closing quote and the result is then false.
                ok = ok && out(static_cast<char>(c));
                next();
                continue;
            }
            next();
            int e = peek();
            // Steps past the letter before looking at it, so an escape error is placed one column
            // after it. If the text ended at the backslash, `e` is -1 and takes the default
            // branch.
            next();
            switch (e) {
                case '"': ok = ok && out('"'); break;
                case '\\': ok = ok && out('\\'); break;
                case '/': ok = ok && out('/'); break;
                case 'b': ok = ok && out('\b'); break;
                case 'f': ok = ok && out('\f'); break;
                case 'n': ok = ok && out('\n'); break;
                case 'r': ok = ok && out('\r'); break;
                case 't': ok = ok && out('\t'); break;
                case 'u': {
                    std::uint32_t code = 0;
                    if (!hex4(code)) return false;
                    // A first half must be followed at once by an escaped second half, since
                    // neither is a character alone.
                    if (code >= 0xD800 && code < 0xDC00) {
                        std::uint32_t low = 0;
                        if (peek() != '\\') return fail_("lone surrogate in a string");
                        next();
                        if (peek() != 'u') return fail_("lone surrogate in a string");
                        next();
                        if (!hex4(low)) return false;
                        if (low < 0xDC00 || low >= 0xE000) return fail_("lone surrogate in a string");
                        // Each half carries ten bits. For D83D and DE00 that is 0x10000 + (0x3D <<
                        // 10) + 0x200 = 0x1F600, which `put_utf8` writes as F0 9F 98 80.
                        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                    } else if (code >= 0xDC00 && code < 0xE000) {
                        return fail_("lone surrogate in a string");
                    }
                    put_utf8(code, out, ok);
                    break;
                }
                default: return fail_("invalid escape");
            }
        }
    }

    bool digits() {
        if (peek() < '0' || peek() > '9') return fail_("invalid number");
        while (peek() >= '0' && peek() <= '9') next();
        return true;
    }

    // Does not look at what follows the word: "truex" passes here, and the caller then fails on
    // the "x" where it wants a comma or a closing bracket.
    bool literal(std::string_view word) {
        for (char c : word) {
            if (peek() != c) return fail_("expected value");
            next();
        }
        return true;
    }

    // Any value, read and dropped; nesting is bounded.
    bool skip_value(int depth) {
        // Each level of nesting is a recursive call, so without a limit a long run of "[" could
        // exhaust the stack. Counting from depth 0, 65 arrays inside one another pass if the
        // innermost is empty; a value inside it would be at depth 65 and fails.
        if (depth > 64) return fail_("recursion limit exceeded");
        int c = peek();
        if (c == '"') return string_into([](char) { return true; });
        if (c == '{' || c == '[') {
            const char close = c == '{' ? '}' : ']';
            next();
            skip_space();
            if (peek() == close) {
                next();
                return true;
            }
            for (;;) {
                skip_space();
                // Objects and arrays share this loop; only an object has a key and colon before
                // each value.
                if (close == '}') {
                    if (peek() != '"') return fail_("expected a key");
                    if (!string_into([](char) { return true; })) return false;
                    skip_space();
                    if (!expect(':', "expected ':'")) return false;
                    skip_space();
                }
                if (!skip_value(depth + 1)) return false;
                skip_space();
                // A comma calls for another value, so `[1,]` fails with "expected value" at the
                // bracket.
                if (peek() == ',') {
                    next();
                    continue;
                }
                return expect(close, close == '}' ? "expected ',' or '}'" : "expected ',' or ']'");
            }
        }
        if (c == 't') return literal("true");
        if (c == 'f') return literal("false");
        if (c == 'n') return literal("null");
        if (c == '-' || (c >= '0' && c <= '9')) {
            if (c == '-') next();
            // A leading zero stands alone, as JSON demands: in "01" the number ends after the 0
            // and the caller refuses the 1.
            if (peek() == '0') {
                next();
            } else if (!digits()) {
                return false;
            }
            if (peek() == '.') {
                next();
                if (!digits()) return false;
            }
            if (peek() == 'e' || peek() == 'E') {
                next();
                if (peek() == '+' || peek() == '-') next();
                if (!digits()) return false;
            }
            return true;
        }
        return fail_("expected value");
    }

    const std::uint8_t* at_;
    const std::uint8_t* end_;
    // Where reading stands: the next character's line and column.
    int line_ = 1;
    int column_ = 1;
    // Empty until something fails.
    std::string problem_;
};

// ---- The request head ----

enum class Read { Head, Failed, Cancelled };

// Reads a request head within the head's deadline, looking at the cancel flag at every poll step.
Read read_head(int connection, const std::atomic<bool>& cancel, const ListenerTiming& timing, std::string& head) {
    // One deadline for the whole head, not one per read, so a peer that sends a byte now and then
    // cannot stretch it.
    const auto until = Clock::now() + timing.head;
    std::string chunk(timing.read_size, '\0');
    for (;;) {
        if (cancel) return Read::Cancelled;
        // Rounded up, so that a remaining 0.4 ms counts as 1 ms; rounding down would give 0 and
        // end the wait early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        if (left.count() <= 0) return Read::Failed;
        pollfd ready{connection, POLLIN, 0};
        // Waits no longer than one poll step, so a cancel is noticed within about that time even
        // when the peer sends nothing. A timeout or an interrupted call just goes round again.
        const int got = ::poll(&ready, 1, static_cast<int>(std::min(left, timing.poll).count()));
        if (got < 0 && errno != EINTR) return Read::Failed;
        if (got <= 0) continue;
        const ssize_t n = ::recv(connection, chunk.data(), chunk.size(), 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            return Read::Failed;
        }
        // What has arrived so far is passed on as it is; if that is nothing, `callback_query`
        // finds no request line and the answer is a 404.
        if (n == 0) return Read::Head;  // the peer closed
        head.append(chunk.data(), static_cast<std::size_t>(n));
        // Only the request line matters, so reading stops at the first line break. The size is
        // checked after appending, so the head can pass the limit by up to one chunk less a byte.
        if (head.find("\r\n") != std::string::npos || head.size() >= timing.head_limit) return Read::Head;
    }
}

// The query of a callback request line ("GET /callback?{query} ..."), or none.
std::optional<std::string> callback_query(const std::string& head) {
    // Malformed bytes become U+FFFD here, so the query handed on is valid UTF-8.
    const QString decoded = QString::fromUtf8(head.data(), qsizetype(head.size()));
    std::string line = decoded.section(QLatin1Char('\n'), 0, 0).toStdString();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("GET ", 0) != 0) return std::nullopt;
    // The target runs to the next space, or to the end of the line if there is none. In "GET
    // /callback?code=abc HTTP/1.1" that space is at 22, so 18 characters are taken and the query
    // is "code=abc".
    std::string target = line.substr(4, line.find(' ', 4) == std::string::npos ? std::string::npos : line.find(' ', 4) - 4);
    constexpr std::string_view callback = "/callback?";
    if (target.rfind(callback, 0) != 0) return std::nullopt;
    return target.substr(callback.size());
}

void answer_and_close(int connection, std::string_view status, std::string_view text) {
    respond(connection, status, text);
    ::close(connection);
}

// Whether an error value reads as an error code (letters, digits, "_" and "-", at most 64 of them) and
// may be shown; any other text is the page's own words and is not.
bool error_code(std::string_view value) {
    if (value.empty() || value.size() > 64) return false;
    return std::all_of(value.begin(), value.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

// Whether a callback query is an answer to the sign-in at all: one with neither a code nor an error is
// not, and the listener waits on.
bool answers_sign_in(std::string_view query) { return param(query, "code") || param(query, "error"); }

// An error is looked at before the code and wins when both are present, so no exchange is made
// then. Values are compared and passed on as they stand in the query, with no percent-decoding.
Result<Session> decide(std::string_view query, const SecretBytes& verifier) {
    const std::optional<std::string_view> code = param(query, "code");
    const std::optional<std::string_view> error = param(query, "error");
    if (error && *error == "cancelled") return err(std::string("Signing in was cancelled."));
    if (error && error_code(*error)) return err("Signing in didn't work (" + std::string(*error) + "). Try again.");
    if (error) return err(std::string("Signing in didn't work. Try again."));
    if (code) return exchange(*code, verifier);
    // For a query with neither value, which `wait_for_browser` already turns away before calling
    // here.
    return err(std::string("The browser came back without a sign-in. Try again."));
}

}  // namespace

// ---- Listener ----

Result<Listener> Listener::bind() {
    // Non-blocking, because `wait_for_browser` relies on accept returning at once when nobody has
    // connected; a blocking accept would keep it from seeing the cancel flag.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return err(os_error(errno));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Loopback only, so other machines cannot connect. Port 0 lets the system choose a free port,
    // which getsockname then reads back.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // Saved before the socket is closed, since close may change errno.
        const int code = errno;
        ::close(fd);
        return err(os_error(code));
    }
    return Listener(fd, ntohs(address.sin_port));
}

// The source is left with -1, so its destructor does not close the descriptor that now belongs
// here.
Listener::Listener(Listener&& other) noexcept : fd_(other.fd_), port_(other.port_) { other.fd_ = -1; }

Listener& Listener::operator=(Listener&& other) noexcept {
    if (this != &other) {
        // The socket held so far is closed first, or its descriptor would leak when overwritten.
        close();
        fd_ = other.fd_;
        port_ = other.port_;
        other.fd_ = -1;
    }
    return *this;
}

Listener::~Listener() { close(); }

// May be called repeatedly: after the first time the descriptor is -1 and nothing is closed.
void Listener::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// ---- Waiting ----

Result<Session> wait_for_browser(Listener listener, const SecretBytes& verifier, const std::atomic<bool>& cancel,
                                 const ListenerTiming& timing) {
    // The listener was passed by value, so the port is closed on every way out of this function.
    const auto deadline = Clock::now() + timing.deadline;
    while (!cancel) {
        // On Linux the accepted socket does not inherit the non-blocking flag, so the sends in
        // `respond` wait for room instead of failing with EAGAIN.
        const int connection = ::accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) {
            // None of these ends the wait: nobody has connected yet, a signal came in between, or
            // a peer left before it was accepted.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) {
                if (Clock::now() > deadline) return err(std::string("Signing in took too long. Try again."));
                std::this_thread::sleep_for(timing.poll);
                continue;
            }
            return err("Couldn't hear back from the browser: " + os_error(errno));
        }
        std::string head;
        const Read read = read_head(connection, cancel, timing, head);
        if (read == Read::Cancelled) {
            ::close(connection);
            break;
        }
        const std::optional<std::string> query = read == Read::Head ? callback_query(head) : std::nullopt;
        // Browsers also ask for things such as an icon, and a head that failed to arrive lands
        // here too. Each gets a 404, and the real callback can still follow.
        if (!query || !answers_sign_in(*query)) {
            answer_and_close(connection, "404 Not Found", "Nothing here.");
            continue;
        }
        // The exchange runs while the browser waits on the open connection, because the page it
        // gets depends on the result.
        Result<Session> outcome = decide(*query, verifier);
        answer_and_close(connection, "200 OK",
                         outcome.ok() ? std::string(signed_in_text) : outcome.error() + " Go back to Olvik to start again.");
        return outcome;
    }
    return err(std::string("Cancelled."));
}

// Only `text` is escaped; `status` goes into the head as given. Content-Length is taken from the
// finished page, since escaping makes the text longer: one "<" adds four bytes.
std::string response(std::string_view status, std::string_view text) {
    const std::string page =
        "<!doctype html><meta charset=utf-8><title>Olvik</title><p style=\"font:15px/1.5 -apple-system,system-ui,"
        "sans-serif;margin:20vh auto;max-width:28em;padding:0 16px\">" +
        escape_html(text) + "</p>";
    return "HTTP/1.1 " + std::string(status) +
           "\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " + std::to_string(page.size()) +
           "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + page;
}

void respond(int connection, std::string_view status, std::string_view text) {
    const std::string answer = response(status, text);
    std::size_t sent = 0;
    while (sent < answer.size()) {
        // May take only part of the answer, hence the loop. Without MSG_NOSIGNAL a browser that
        // has closed the tab would raise SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(connection, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        // Gives up quietly: the outcome is already decided and does not depend on the page
        // arriving.
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

// Walks the pieces between "&" and returns the first value whose whole name matches, as a view
// that lives only as long as the query's text. For "code" in "codes=1&code=ab" the first piece has
// "s" where "=" must be, so it is dropped and "ab" is returned. A first match with an empty value
// ends the search.
std::optional<std::string_view> param(std::string_view query, std::string_view name) {
    while (true) {
        const std::size_t amp = query.find('&');
        const std::string_view piece = query.substr(0, amp);
        if (piece.size() > name.size() && piece.substr(0, name.size()) == name && piece[name.size()] == '=') {
            const std::string_view value = piece.substr(name.size() + 1);
            if (value.empty()) return std::nullopt;
            return value;
        }
        if (amp == std::string_view::npos) return std::nullopt;
        query.remove_prefix(amp + 1);
    }
}

// ---- The exchange ----

Result<Session> exchange(std::string_view code, const SecretBytes& verifier) {
    // The body is built where it can be wiped: it carries the verifier.
    SecretBytes body;
    // The dump adds the quotes and escapes what needs it, so a code holding a quote stays one JSON
    // string.
    const std::string quoted_code = nlohmann::json(std::string(code)).dump(-1, ' ', false,
                                                                           nlohmann::json::error_handler_t::replace);
    // The && chain stops at the first append that fails, so a partial body is not sent. The
    // verifier goes in unescaped and must therefore hold no character that JSON has to escape.
    bool built = body.append("{\"code\":") && body.append(quoted_code) && body.append(",\"verifier\":\"") &&
                 body.append(verifier.text()) && body.append("\"}");
    if (!built) return err(std::string("Couldn't reach Olvik: out of memory"));
    net::ApiBody request{.content_type = "application/json", .bytes = net::Bytes(body.data(), body.data() + body.size())};
    // No bearer is passed, since the session token is what this request is to bring.
    auto reply = net::api("POST", api_url() + "/auth/token", std::nullopt, std::nullopt, request);
    // `request` holds a second copy of the verifier outside `body`, so it is wiped here, before
    // any of the returns below.
    design_file::wipe(request.bytes.data(), request.bytes.size());
    if (!reply.ok()) return err("Couldn't reach Olvik: " + reply.error());
    net::ApiReply& got = reply.value();
    // The reply may hold the token, so its bytes are wiped on every return from here on. `wipe` is
    // declared after `reply` and so destroyed before it, while the bytes still exist.
    struct Wipe {
        net::Bytes& bytes;
        ~Wipe() { design_file::wipe(bytes.data(), bytes.size()); }
    } wipe{got.body};
    if (got.status == 200) {
        auto session = read_session(got.body);
        if (!session.ok()) return err("Unexpected answer from Olvik: " + session.error());
        return session;
    }
    // Only answers other than 200 reach this general parser, which makes its own copies of
    // strings; a session goes through `SessionReader` above. With exceptions off, a body that is
    // not JSON gives a discarded value, which is no object, and the status number is reported
    // instead.
    const nlohmann::json json = nlohmann::json::parse(got.body.begin(), got.body.end(), nullptr, false);
    if (json.is_object()) {
        const auto message = json.find("message");
        if (message != json.end() && message->is_string()) return err(message->get<std::string>());
    }
    return err("Olvik answered " + std::to_string(got.status) + ".");
}

Result<Session> read_session(std::span<const std::uint8_t> body) { return SessionReader(body).read(); }

}  // namespace olvik::account
