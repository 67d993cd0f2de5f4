#include "design-mcp/server.h"

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <limits>
#include <list>
#include <mutex>
#include <optional>
#include <sstream>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "design-mcp/handler.h"
#include "design-mcp/protocol.h"
#include "design-mcp/socket_owner.h"
#include "design-mcp/thread_pool.h"

namespace design_mcp {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

namespace {

constexpr std::size_t body_limit = 4194304;
constexpr std::size_t header_limit = 16384;
// Connections served at once: up to 128 freely; beyond, a connection idle for longer than clients are
// told to keep it gives its slot up first, and at 256 a new one is refused.
constexpr int max_connections = 128;
constexpr int hard_connections = 256;
// Told to clients in `Keep-Alive: timeout=5` (RFC 9112 §9.3 leaves the hint to the server): those
// that follow it close an idle connection before the server would take it back, so they never send on
// a connection being closed.
constexpr auto keep_alive_hint = 5s;
constexpr std::size_t call_threads = 64;
constexpr auto request_time = 30s;
constexpr auto idle_time = 60s;
constexpr auto call_grace = 1s;
constexpr auto linger_time = 2s;
constexpr std::size_t linger_limit = 2 * body_limit;

std::string_view sv(beast::string_view text) {
    return {text.data(), text.size()};
}

// Carries finished calls back onto the I/O threads while the I/O context lives, and drops them after.
class Mailbox {
  public:
    template <typename Deliver>
    void post(Deliver deliver) {
        std::lock_guard lock(mutex_);
        if (open_) deliver();
    }
    void close() {
        std::lock_guard lock(mutex_);
        open_ = false;
    }

  private:
    std::mutex mutex_;
    bool open_ = true;
};

bool visible_ascii(std::string_view text) {
    for (unsigned char c : text)
        if (c < 0x20 || c > 0x7E) return false;
    return true;
}

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

bool valid_port(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) return false;
    unsigned value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value <= 65535;
}

// The host of an authority "host[:port]" or "[v6]:port" (RFC 3986 §3.2.2), or nothing when malformed.
std::optional<std::string_view> authority_host(std::string_view authority) {
    std::string_view host, rest;
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
        rest = authority.substr(close + 1);
    } else {
        auto colon = authority.find(':');
        host = authority.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : authority.substr(colon);
    }
    if (host.empty()) return std::nullopt;
    for (char c : host)
        if (c == '/' || c == '?' || c == '#' || c == '@' || c == ' ' ||
            (c == ':' && authority.front() != '['))
            return std::nullopt;
    if (!rest.empty() && (rest.front() != ':' || !valid_port(rest.substr(1)))) return std::nullopt;
    return host;
}

bool loopback_host(std::string_view host) {
    return iequals(host, "localhost") || host == "127.0.0.1" || host == "::1";
}

struct Refusal {
    http::status status;
    std::string_view text;
};

// A request target (RFC 9112 §3.2): origin-form "/path?query", or absolute-form "scheme://authority/path".
struct Target {
    std::optional<std::string_view> scheme;  // absolute-form only
    std::string_view authority;
    std::string_view path;  // without the query
};

Target split_target(std::string_view target) {
    Target split;
    auto separator = target.find("://");
    if (!target.starts_with('/') && separator != std::string_view::npos && separator > 0 &&
        target.substr(0, separator).find('/') == std::string_view::npos) {
        split.scheme = target.substr(0, separator);
        target.remove_prefix(separator + 3);
        auto end = target.find_first_of("/?#");
        split.authority = target.substr(0, end);
        target = end == std::string_view::npos || target[end] != '/' ? std::string_view("/") : target.substr(end);
    }
    split.path = target.substr(0, target.find('?'));
    return split;
}

const Refusal invalid_host{http::status::bad_request, "Bad Request: Invalid Host header"};

// The Host check (RFC 9110 §7.2): the DNS-rebinding guard of MCP 2025-11-25, Transports, security warning.
std::optional<Refusal> check_host(const http::request_header<>& request) {
    // RFC 9112 §3.2: more than one Host field line is a 400, whatever they say.
    if (request.count(http::field::host) > 1) return invalid_host;
    Target target = split_target(sv(request.target()));
    // RFC 9112 §3.2.2: an absolute-form target names the host itself; here it may only name this one.
    if (target.scheme) {
        if (!iequals(*target.scheme, "http") || !visible_ascii(target.authority)) return invalid_host;
        auto name = authority_host(target.authority);
        if (!name || !loopback_host(*name)) return invalid_host;
    }
    auto host = request.find(http::field::host);
    if (host == request.end()) {
        if (!target.scheme) return Refusal{http::status::bad_request, "Bad Request: missing Host header"};
        return std::nullopt;
    }
    std::string_view host_header = sv(host->value());
    if (!visible_ascii(host_header))
        return Refusal{http::status::bad_request, "Bad Request: Invalid Host header encoding"};
    auto name = authority_host(trim(host_header));
    if (!name) return invalid_host;
    if (!loopback_host(*name))
        return Refusal{http::status::forbidden, "Forbidden: Host header is not allowed"};
    return std::nullopt;
}

// The port of an authority "host[:port]" already read by `authority_host`: the scheme's default (80 for
// http) when it names none.
unsigned authority_port(std::string_view authority) {
    const std::size_t close = authority.front() == '[' ? authority.find(']') : 0;
    const std::size_t colon = authority.find(':', close);
    if (colon == std::string_view::npos || colon + 1 == authority.size()) return 80;
    unsigned value = 0;
    for (char c : authority.substr(colon + 1)) value = value * 10 + static_cast<unsigned>(c - '0');
    return value;
}

// The Origin check (RFC 6454 §7): a browser page may reach the server only from the server's own origin,
// "http://127.0.0.1:{port}" or "http://localhost:{port}"; a page of any other origin, another loopback
// server's too, is refused.
std::optional<Refusal> check_origin(const http::request_header<>& request, std::uint16_t own_port) {
    auto origin = request.find(http::field::origin);
    if (origin == request.end()) return std::nullopt;
    if (request.count(http::field::origin) > 1)
        return Refusal{http::status::forbidden, "Forbidden: Invalid Origin header"};
    std::string_view text = trim(sv(origin->value()));
    if (!visible_ascii(text))
        return Refusal{http::status::forbidden, "Forbidden: Invalid Origin header encoding"};
    if (text == "null") return Refusal{http::status::forbidden, "Forbidden: Origin header is not allowed"};
    auto separator = text.find("://");
    if (separator == std::string_view::npos || separator == 0)
        return Refusal{http::status::forbidden, "Forbidden: Invalid Origin header"};
    std::string_view scheme = text.substr(0, separator);
    const std::string_view authority = text.substr(separator + 3);
    auto host = authority_host(authority);
    if (!host) return Refusal{http::status::forbidden, "Forbidden: Invalid Origin header"};
    if (!iequals(scheme, "http") || !(iequals(*host, "localhost") || *host == "127.0.0.1") || own_port == 0 ||
        authority_port(authority) != own_port)
        return Refusal{http::status::forbidden, "Forbidden: Origin header is not allowed"};
    return std::nullopt;
}

// Whether a header's comma-separated media types include `type` (parameters ignored).
bool lists_media_type(std::string_view header, std::string_view type) {
    while (!header.empty()) {
        auto comma = header.find(',');
        std::string_view item = header.substr(0, comma);
        item = trim(item.substr(0, item.find(';')));
        if (iequals(item, type)) return true;
        if (comma == std::string_view::npos) break;
        header.remove_prefix(comma + 1);
    }
    return false;
}

std::optional<Refusal> check_post(const http::request_header<>& request) {
    std::string_view accept = sv(request[http::field::accept]);
    if (!lists_media_type(accept, "application/json") || !lists_media_type(accept, "text/event-stream"))
        return Refusal{http::status::not_acceptable,
                       "Not Acceptable: Client must accept both application/json and text/event-stream"};
    std::string_view content_type = sv(request[http::field::content_type]);
    if (!iequals(trim(content_type.substr(0, content_type.find(';'))), "application/json"))
        return Refusal{http::status::unsupported_media_type,
                       "Unsupported Media Type: Content-Type must be application/json"};
    auto version = request.find("MCP-Protocol-Version");
    if (version != request.end() && !is_known_version(trim(sv(version->value()))))
        return Refusal{http::status::bad_request, "Bad Request: Unsupported protocol version"};
    return std::nullopt;
}

const std::string keep_alive_header =
    "timeout=" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(keep_alive_hint).count());

const std::string payload_too_large =
    "Payload Too Large: request body exceeds " + std::to_string(body_limit) + " bytes";

class Session;

// The connection cap. A slot is taken before a connection is served and given back when it ends. Past
// `max_connections`, the connection that has waited longest for its next request gives its slot to the
// new one when it has waited longer than `keep_alive_hint` (its client was told to close it by then);
// else the new one is served over the cap, up to `hard_connections`. So idle keep-alive connections
// never keep a client out, and a burst of clients connecting at once is served.
class Slots {
  public:
    using Idle = std::list<std::weak_ptr<Session>>;

    // Takes a slot, from a connection idle past the hint when the cap is reached; false at the hard limit.
    bool take();
    // The slot of a connection that ends; nothing when it gave its slot up already.
    void release(Session& session);
    // A connection now waits for its next request, and may be asked to give its slot up meanwhile.
    void park(Session& session);
    // The connection's next request has begun; false when it gave its slot up in the meantime.
    bool unpark(Session& session);

  private:
    std::mutex mutex_;
    int taken_ = 0;
    Idle idle_;  // oldest first
};

}  // namespace

struct HttpServer::State {
    State(ServerIdentity identity, std::shared_ptr<ToolHost> host)
        : handler(std::make_shared<const Handler>(std::move(identity.instructions), std::move(identity.name),
                                                  std::move(identity.version), std::move(host))) {}

    std::shared_ptr<const Handler> handler;
    // Tool calls: up to 64 at once, then in order.
    std::shared_ptr<ThreadPool> pool = ThreadPool::make(call_threads, "mcp-call");
    std::shared_ptr<Mailbox> mailbox = std::make_shared<Mailbox>();
    Slots slots;
    uid_t uid = ::geteuid();
    std::uint16_t port = 0;

    std::mutex stop_mutex;
    std::condition_variable stop_signal;
    bool stop_requested = false;
    std::promise<void> finished;

    // Declared last: its destruction ends the sessions, which use the members above.
    asio::io_context ioc{2};
    // On a strand of its own, so that closing it from stop() never races an accept completion.
    tcp::acceptor acceptor{asio::make_strand(ioc)};
    std::thread thread;

    void accept();
    void admit(tcp::socket socket);
    void serve();
};

namespace {

class Session : public std::enable_shared_from_this<Session> {
  public:
    // `socket` already holds a slot of `server`.
    Session(HttpServer::State& server, tcp::socket socket) : server_(server), stream_(std::move(socket)) {}
    ~Session() { server_.slots.release(*this); }

    void start() { wait_for_request(); }

    // Closes this idle connection, whose slot went to a new one.
    void give_up() {
        asio::post(stream_.get_executor(), [self = shared_from_this()] { self->close(); });
    }

  private:
    friend class Slots;

    // An idle connection waits for the first byte of its next request; then the whole request has 30 s.
    void wait_for_request() {
        if (buffer_.size() > 0) return read_header();
        stream_.expires_after(idle_time);
        server_.slots.park(*this);
        stream_.async_read_some(buffer_.prepare(4096),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    if (!self->server_.slots.unpark(*self) || ec) return self->close();
                                    self->buffer_.commit(n);
                                    self->read_header();
                                });
    }

    void read_header() {
        stream_.expires_after(request_time);
        parser_.emplace();
        parser_->header_limit(header_limit);
        // The body limit is checked after the Host and Origin checks, which come first (on_header).
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        http::async_read_header(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_header(ec); });
    }

    void on_header(beast::error_code ec) {
        if (ec == http::error::header_limit || ec == http::error::buffer_overflow)
            return refuse(http::status::request_header_fields_too_large, "Request Header Fields Too Large");
        if (ec == http::error::end_of_stream || ec == beast::error::timeout ||
            ec == asio::error::operation_aborted || ec == asio::error::connection_reset)
            return close();
        if (ec) return refuse(http::status::bad_request, "Bad Request");
        const auto& request = parser_->get();
        std::string_view path = split_target(sv(request.target())).path;
        bool has_body = parser_->chunked() || parser_->content_length().value_or(0) > 0;
        if (path == "/health") {
            if (request.method() != http::verb::get)
                return reply(http::status::method_not_allowed, "Method Not Allowed", "GET", !has_body);
            return reply(http::status::ok, "Olvik MCP server", "", !has_body);
        }
        if (path != "/mcp") return reply(http::status::not_found, "", "", !has_body);
        std::optional<Refusal> refusal = check_host(request);
        if (!refusal) {
            beast::error_code local_error;
            const tcp::endpoint local = stream_.socket().local_endpoint(local_error);
            refusal = check_origin(request, local_error ? 0 : local.port());
        }
        if (!refusal && request.method() != http::verb::post)
            return reply(http::status::method_not_allowed, "Method Not Allowed", "POST", !has_body);
        if (!refusal) refusal = check_post(request);
        if (refusal) return reply(refusal->status, refusal->text, "", !has_body);
        if (parser_->content_length() && *parser_->content_length() > body_limit)
            return reply(http::status::payload_too_large, payload_too_large, "", false);
        parser_->body_limit(body_limit);
        http::async_read(
            stream_, buffer_, *parser_,
            [self = shared_from_this()](beast::error_code ec, std::size_t) { self->on_body(ec); });
    }

    void on_body(beast::error_code ec) {
        if (ec == http::error::body_limit)
            return reply(http::status::payload_too_large, payload_too_large, "", false);
        if (ec) return close();
        keep_alive_ = parser_->get().keep_alive();
        auto parsed = parse_json(parser_->get().body());
        parser_.reset();
        if (!parsed) return answer_unreadable(parsed.error());
        Message message = classify(std::move(parsed).value());
        if (message.kind == Message::Kind::Invalid) return answer_unreadable(message.fault);
        if (message.kind != Message::Kind::Request) return reply(http::status::accepted, "", "", keep_alive_);
        auto dispatch = server_.handler->dispatch(message);
        if (dispatch.response) return reply_json(std::move(*dispatch.response));
        run_call(std::move(*dispatch.call));
    }

    void answer_unreadable(const std::string& why) {
        reply(http::status::unsupported_media_type, "fail to deserialize request body " + why, "",
              keep_alive_);
    }

    // A tool call blocks one of the call threads; the connection waits with no time limit.
    void run_call(ToolCall call) {
        stream_.expires_never();
        // The pending wait keeps the session alive until the answer comes; only the I/O context holds it,
        // so a session never outlives the context even when a call outlives the server.
        call_wait_.expires_at(asio::steady_timer::time_point::max());
        call_wait_.async_wait([self = shared_from_this()](beast::error_code) {});
        std::weak_ptr<Session> weak = shared_from_this();
        ordered_json id = call.id;
        try {
            server_.pool->submit([handler = server_.handler, mailbox = server_.mailbox, weak,
                                  call = std::move(call)]() mutable {
                std::string response = handler->run(std::move(call));
                mailbox->post([&] {
                    if (auto self = weak.lock()) {
                        auto executor = self->stream_.get_executor();
                        asio::post(executor, [self, response = std::move(response)]() mutable {
                            self->call_wait_.cancel();
                            self->reply_json(std::move(response));
                        });
                    }
                });
            });
        } catch (const std::system_error& e) {
            call_wait_.cancel();
            reply_json(
                error_response(id, internal_error, std::string("cannot run the tool call: ") + e.what()));
        }
    }

    void reply_json(std::string body) {
        auto response = std::make_shared<http::response<http::string_body>>(http::status::ok, 11);
        response->set(http::field::content_type, "application/json");
        response->body() = std::move(body);
        send(std::move(response), keep_alive_);
    }

    void reply(http::status status, std::string_view text, std::string_view allow, bool keep_alive) {
        auto response = std::make_shared<http::response<http::string_body>>(status, 11);
        if (!text.empty()) response->set(http::field::content_type, "text/plain; charset=utf-8");
        if (!allow.empty()) response->set(http::field::allow, beast::string_view(allow.data(), allow.size()));
        response->body() = std::string(text);
        if (keep_alive && parser_) keep_alive = parser_->get().keep_alive();
        send(std::move(response), keep_alive);
    }

    // Answers a request that cannot be read, then closes.
    void refuse(http::status status, std::string_view text) {
        parser_.reset();
        reply(status, text, "", false);
    }

    void send(std::shared_ptr<http::response<http::string_body>> response, bool keep_alive) {
        response->keep_alive(keep_alive);
        if (keep_alive) response->set(http::field::keep_alive, keep_alive_header);
        response->prepare_payload();
        parser_.reset();
        stream_.expires_after(request_time);
        http::async_write(
            stream_, *response,
            [self = shared_from_this(), response, keep_alive](beast::error_code ec, std::size_t) {
                if (ec) return self->close();
                if (!keep_alive) return self->linger_close();
                self->wait_for_request();
            });
    }

    // Closing with a request body still arriving would reset the connection and could destroy the
    // answer before the client reads it: end our side, then read and drop what comes for a while.
    void linger_close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
        stream_.expires_after(linger_time);
        drain();
    }

    void drain() {
        stream_.async_read_some(asio::buffer(discard_),
                                [self = shared_from_this()](beast::error_code ec, std::size_t n) {
                                    self->drained_ += n;
                                    if (ec || self->drained_ > linger_limit) return self->close();
                                    self->drain();
                                });
    }

    void close() {
        beast::error_code ignored;
        stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        stream_.close();
    }

    HttpServer::State& server_;
    beast::tcp_stream stream_;
    beast::flat_buffer buffer_;
    asio::steady_timer call_wait_{stream_.get_executor()};
    std::array<char, 16384> discard_;
    std::size_t drained_ = 0;
    std::optional<http::request_parser<http::string_body>> parser_;
    bool keep_alive_ = true;
    // Guarded by the server's Slots.
    bool counted_ = true;
    std::optional<Slots::Idle::iterator> parked_;
    std::chrono::steady_clock::time_point parked_at_;
};

bool Slots::take() {
    // Declared before the lock: should it hold the last reference, the session's end (which releases
    // its slot under the same lock) comes after the lock is let go.
    std::shared_ptr<Session> oldest;
    std::lock_guard lock(mutex_);
    if (taken_ < max_connections) {
        ++taken_;
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    Session* evicted = nullptr;
    for (auto it = idle_.begin(); it != idle_.end(); ++it) {
        // An entry whose session is being destroyed leaves with that session's release.
        oldest = it->lock();
        if (!oldest) continue;
        // Oldest first: when this one is not past the hint, none is.
        if (now - oldest->parked_at_ < keep_alive_hint) break;
        idle_.erase(it);
        evicted = oldest.get();
        break;
    }
    if (!evicted) {
        if (taken_ >= hard_connections) return false;
        ++taken_;
        return true;
    }
    // The slot passes from the idle connection to the new one.
    evicted->parked_.reset();
    evicted->counted_ = false;
    evicted->give_up();
    return true;
}

void Slots::release(Session& session) {
    std::lock_guard lock(mutex_);
    if (session.parked_) idle_.erase(*session.parked_);
    session.parked_.reset();
    if (session.counted_) --taken_;
    session.counted_ = false;
}

void Slots::park(Session& session) {
    std::lock_guard lock(mutex_);
    if (!session.counted_) return;
    session.parked_ = idle_.insert(idle_.end(), session.weak_from_this());
    session.parked_at_ = std::chrono::steady_clock::now();
}

bool Slots::unpark(Session& session) {
    std::lock_guard lock(mutex_);
    if (session.parked_) idle_.erase(*session.parked_);
    session.parked_.reset();
    return session.counted_;
}

// Whether the peer of `socket` runs as `uid`, by the kernel's socket table.
bool peer_is_user(const tcp::socket& socket, uid_t uid) {
    beast::error_code ec;
    auto local = socket.local_endpoint(ec);
    if (ec) return false;
    auto remote = socket.remote_endpoint(ec);
    if (ec || !remote.address().is_v4()) return false;
    // The peer's socket has the peer's address as its own and ours as its remote.
    auto owner = connected_socket_owner({remote.address().to_v4().to_uint(), remote.port()},
                                        {local.address().to_v4().to_uint(), local.port()});
    return owner.ok() && *owner == uid;
}

std::string closing_answer(http::status status, std::string_view text) {
    http::response<http::string_body> response(status, 11);
    response.set(http::field::content_type, "text/plain; charset=utf-8");
    response.body() = std::string(text);
    response.keep_alive(false);
    response.prepare_payload();
    std::ostringstream out;
    out << response;
    return out.str();
}

// Answers a connection that is not served with one write that never waits, and closes it: nothing of
// its request is read, and it holds no slot and no timer.
void refuse_at_once(tcp::socket& socket, const std::string& answer) {
    beast::error_code ignored;
    socket.non_blocking(true, ignored);
    socket.write_some(asio::buffer(answer), ignored);
    socket.shutdown(tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

}  // namespace

void HttpServer::State::accept() {
    acceptor.async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (!ec) admit(std::move(socket));
        accept();
    });
}

void HttpServer::State::admit(tcp::socket socket) {
    static const std::string other_user =
        closing_answer(http::status::forbidden, "Forbidden: connection from another user");
    static const std::string too_many =
        closing_answer(http::status::service_unavailable, "Service Unavailable: too many connections");
    // Another user's connections never count against the cap.
    if (!peer_is_user(socket, uid)) return refuse_at_once(socket, other_user);
    if (!slots.take()) return refuse_at_once(socket, too_many);
    beast::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    std::make_shared<Session>(*this, std::move(socket))->start();
}

void HttpServer::State::serve() {
    name_this_thread("mcp-http");
    std::vector<std::thread> workers;
    for (int i = 0; i < 2; ++i) {
        workers.emplace_back([this] {
            name_this_thread("mcp-http-io");
            ioc.run();
        });
    }
    {
        std::unique_lock lock(stop_mutex);
        stop_signal.wait(lock, [&] { return stop_requested; });
    }
    ioc.stop();
    for (auto& worker : workers) worker.join();
    mailbox->close();
    pool->close(std::chrono::steady_clock::now() + call_grace);
    finished.set_value();
}

HttpServer::HttpServer(std::shared_ptr<State> state) : state_(std::move(state)) {}
HttpServer::HttpServer(HttpServer&&) noexcept = default;
HttpServer& HttpServer::operator=(HttpServer&& other) noexcept {
    if (this != &other) {
        stop();
        state_ = std::move(other.state_);
    }
    return *this;
}
HttpServer::~HttpServer() {
    stop();
}

std::uint16_t HttpServer::port() const {
    return state_->port;
}

Result<HttpServer> HttpServer::start(std::uint16_t port, ServerIdentity identity,
                                     std::shared_ptr<ToolHost> host) {
    auto state = std::make_shared<State>(std::move(identity), std::move(host));
    unsigned last = std::min<unsigned>(port + 9u, 65535u);
    beast::error_code error;
    for (unsigned candidate = port; candidate <= last; ++candidate) {
        tcp::acceptor acceptor(asio::make_strand(state->ioc));
        tcp::endpoint endpoint(asio::ip::address_v4::loopback(), static_cast<std::uint16_t>(candidate));
        error.clear();
        if (!acceptor.open(endpoint.protocol(), error) &&
            !acceptor.set_option(tcp::acceptor::reuse_address(true), error) &&
            !acceptor.bind(endpoint, error) &&
            !acceptor.listen(asio::socket_base::max_listen_connections, error)) {
            state->acceptor = std::move(acceptor);
            break;
        }
    }
    if (!state->acceptor.is_open()) return err(error.message());
    state->port = state->acceptor.local_endpoint(error).port();
    if (error) return err(error.message());
    state->accept();
    try {
        state->thread = std::thread([raw = state.get()] { raw->serve(); });
    } catch (const std::system_error& e) {
        return err(std::string(e.what()));
    }
    return HttpServer(std::move(state));
}

void HttpServer::stop() {
    if (!state_) return;
    std::shared_ptr<State> state = std::move(state_);
    // Close the listener on its own thread of the I/O context, so new connections are refused at once.
    std::promise<void> closed;
    asio::dispatch(state->acceptor.get_executor(), [&] {
        beast::error_code ignored;
        state->acceptor.close(ignored);
        closed.set_value();
    });
    closed.get_future().wait_for(200ms);
    {
        std::lock_guard lock(state->stop_mutex);
        state->stop_requested = true;
    }
    state->stop_signal.notify_all();
    // A thread still running during static destruction is undefined behaviour: join, unless the serving
    // thread is stuck past the grace for tool calls, in which case it keeps the state alive itself.
    if (state->finished.get_future().wait_for(call_grace + 100ms) == std::future_status::ready) {
        state->thread.join();
    } else {
        state->thread.detach();
        // The detached thread needs the state: keep it until the process ends.
        new std::shared_ptr<State>(std::move(state));
    }
}

}  // namespace design_mcp
