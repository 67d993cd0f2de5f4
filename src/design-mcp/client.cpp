#include "design-mcp/client.h"

#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include "design-mcp/protocol.h"
#include "design-mcp/socket_owner.h"

namespace design_mcp {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

void Exchange::cancel(std::string reason) {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    reason_ = std::move(reason);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
}

bool Exchange::cancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

std::optional<std::int64_t> Exchange::request_id() const {
    std::lock_guard lock(mutex_);
    return request_id_;
}

bool Exchange::attach(int fd) {
    std::lock_guard lock(mutex_);
    if (cancelled_) return false;
    fd_ = fd;
    return true;
}

void Exchange::detach() {
    std::lock_guard lock(mutex_);
    fd_ = -1;
}

namespace {

std::string_view sv(beast::string_view text) {
    return {text.data(), text.size()};
}

// The event stream format (WHATWG HTML §9.2.6): fields per line, an empty line dispatches the event.
class EventStream {
  public:
    struct Event {
        std::string type;
        std::string data;
    };

    template <typename OnEvent>
    bool feed(std::string_view bytes, OnEvent on_event) {
        for (char c : bytes) {
            if (c == '\n' || c == '\r') {
                if (c == '\n' && last_was_cr_) {
                    last_was_cr_ = false;
                    continue;
                }
                last_was_cr_ = c == '\r';
                if (line_.empty()) {
                    if (dispatch(on_event)) return true;
                } else {
                    field(line_);
                    line_.clear();
                }
            } else {
                last_was_cr_ = false;
                line_ += c;
            }
        }
        return false;
    }

    std::optional<unsigned> retry_ms;
    std::string last_event_id;

  private:
    void field(std::string_view line) {
        if (line.front() == ':') return;  // a comment
        auto colon = line.find(':');
        std::string_view name = line.substr(0, colon), value;
        if (colon != std::string_view::npos) {
            value = line.substr(colon + 1);
            if (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        }
        if (name == "data") {
            data_ += value;
            data_ += '\n';
        } else if (name == "event") {
            type_ = value;
        } else if (name == "id") {
            if (value.find('\0') == std::string_view::npos) last_event_id = value;
        } else if (name == "retry") {
            unsigned ms = 0;
            bool digits = !value.empty();
            for (char c : value)
                digits = digits && c >= '0' && c <= '9', ms = ms * 10 + static_cast<unsigned>(c - '0');
            if (digits) retry_ms = ms;
        }
    }

    template <typename OnEvent>
    bool dispatch(OnEvent& on_event) {
        std::string type = type_.empty() ? "message" : type_;
        type_.clear();
        if (data_.empty()) return false;
        data_.pop_back();
        Event event{std::move(type), std::move(data_)};
        data_.clear();
        return on_event(event);
    }

    std::string line_, data_, type_;
    bool last_was_cr_ = false;
};

Err<std::string> send_error(const std::string& what) {
    return err("Transport send error: " + what);
}

using Clock = std::chrono::steady_clock;
using Deadline = std::optional<Clock::time_point>;

// Waits until `fd` is ready for `events` or the deadline passes (false, with `ec` timed_out). Readiness
// includes a hang-up or an error, which the read or write that follows reports.
bool wait_for(int fd, short events, const Deadline& deadline, beast::error_code& ec) {
    if (!deadline) return true;
    for (;;) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd ready{fd, events, 0};
        int got = ::poll(&ready, 1, static_cast<int>(std::min<long long>(left, 60000)));
        if (got > 0) return true;
        if (got < 0 && errno != EINTR) {
            ec = beast::error_code(errno, boost::system::system_category());
            return false;
        }
    }
    ec = asio::error::timed_out;
    return false;
}

// A blocking socket whose every wait ends at the exchange's deadline.
class TimedStream {
  public:
    using executor_type = tcp::socket::executor_type;
    TimedStream(tcp::socket& socket, Deadline deadline) : socket_(socket), deadline_(deadline) {}
    executor_type get_executor() { return socket_.get_executor(); }

    template <typename Buffers>
    std::size_t read_some(const Buffers& buffers, beast::error_code& ec) {
        if (!wait_for(socket_.native_handle(), POLLIN, deadline_, ec)) return 0;
        return socket_.read_some(buffers, ec);
    }
    template <typename Buffers>
    std::size_t read_some(const Buffers& buffers) {
        beast::error_code ec;
        std::size_t n = read_some(buffers, ec);
        if (ec) boost::throw_exception(boost::system::system_error(ec));
        return n;
    }
    template <typename Buffers>
    std::size_t write_some(const Buffers& buffers, beast::error_code& ec) {
        if (!wait_for(socket_.native_handle(), POLLOUT, deadline_, ec)) return 0;
        return socket_.write_some(buffers, ec);
    }
    template <typename Buffers>
    std::size_t write_some(const Buffers& buffers) {
        beast::error_code ec;
        std::size_t n = write_some(buffers, ec);
        if (ec) boost::throw_exception(boost::system::system_error(ec));
        return n;
    }

  private:
    tcp::socket& socket_;
    Deadline deadline_;
};

// Connects within the deadline: the connect runs non-blocking and is waited for, then the socket blocks
// again for the exchange.
void connect_within(tcp::socket& socket, const tcp::endpoint& peer, const Deadline& deadline, beast::error_code& ec) {
    if (!deadline) {
        socket.connect(peer, ec);
        return;
    }
    socket.open(peer.protocol(), ec);
    if (ec) return;
    int fd = socket.native_handle();
    socket.native_non_blocking(true, ec);
    if (ec) return;
    if (::connect(fd, peer.data(), static_cast<socklen_t>(peer.size())) != 0) {
        if (errno != EINPROGRESS) {
            ec = beast::error_code(errno, boost::system::system_category());
            return;
        }
        if (!wait_for(fd, POLLOUT, deadline, ec)) return;
        int failure = 0;
        socklen_t length = sizeof(failure);
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) != 0) failure = errno;
        if (failure != 0) {
            ec = beast::error_code(failure, boost::system::system_category());
            return;
        }
    }
    socket.native_non_blocking(false, ec);
}

std::string seconds_text(std::chrono::milliseconds timeout) {
    auto ms = timeout.count();
    if (ms % 1000 == 0) return std::to_string(ms / 1000) + " s";
    return std::to_string(ms) + " ms";
}

}  // namespace

struct McpClient::Shared {
    std::string host;
    std::uint16_t port;
    std::string path;
    ClientLimits limits;
    std::atomic<std::int64_t> next_id{0};

    std::mutex mutex;
    std::optional<std::string> session_id;
    std::optional<std::string> protocol_version;

    std::thread stream_thread;
    Exchange stream_exchange;

    std::pair<std::optional<std::string>, std::optional<std::string>> headers() {
        std::lock_guard lock(mutex);
        return {session_id, protocol_version};
    }

    template <typename Body>
    void add_headers(http::request<Body>& request) {
        request.set(http::field::host, host + ":" + std::to_string(port));
        auto [session, version] = headers();
        if (session) request.set("Mcp-Session-Id", *session);
        if (version) request.set("MCP-Protocol-Version", *version);
    }

    // A message that came from the server unasked: requests get the default client's answers.
    void handle_server_message(const ordered_json& value) {
        Message message = classify(value);
        if (message.kind != Message::Kind::Request) return;
        std::string answer = message.method == "ping"
                                 ? result_response_text(message.id, "{}")
                                 : error_response(message.id, method_not_found, message.method);
        (void)post(answer, nullptr,
                   [](const ordered_json&) { return false; });  // best effort, like any answer
    }

    // Posts one message and reads its answer, calling `on_message` for every message that comes back until
    // it returns true. Answers the HTTP status, or the failure text.
    // Idle keep-alive connections to the server, reused by later exchanges.
    asio::io_context ioc;
    std::vector<std::unique_ptr<tcp::socket>> idle;

    std::unique_ptr<tcp::socket> take_idle() {
        std::lock_guard lock(mutex);
        if (idle.empty()) return nullptr;
        auto socket = std::move(idle.back());
        idle.pop_back();
        return socket;
    }

    void give_back(std::unique_ptr<tcp::socket> socket) {
        std::lock_guard lock(mutex);
        if (idle.size() < 16) idle.push_back(std::move(socket));
    }

    // Posts one message and reads its answer, calling `on_message` for every message that comes back until
    // it returns true. Answers the HTTP status, or the failure text.
    Deadline deadline() const {
        if (limits.timeout.count() <= 0) return std::nullopt;
        return Clock::now() + limits.timeout;
    }

    Err<std::string> timed_out() const {
        return err(std::string(timed_out_error) + " after " + seconds_text(limits.timeout));
    }

    // The failure a read or write ended with, in the limits' words where they caused it.
    Err<std::string> failure(const beast::error_code& ec) const {
        if (ec == asio::error::timed_out) return timed_out();
        if (ec == http::error::body_limit)
            return err(std::string(too_large_error) + ": more than " + std::to_string(limits.body_limit) + " bytes");
        return send_error(ec.message());
    }

    // A new connection to the server within the deadline, refused when the server's end of it belongs to
    // another user than the limits name.
    Result<std::unique_ptr<tcp::socket>> connect(asio::io_context& context, const Deadline& until) {
        beast::error_code ec;
        asio::ip::address address = asio::ip::make_address(host, ec);
        if (ec) return send_error(ec.message());
        auto socket = std::make_unique<tcp::socket>(context);
        connect_within(*socket, {address, port}, until, ec);
        if (ec) return failure(ec);
        socket->set_option(tcp::no_delay(true), ec);
        if (limits.server_user) {
            auto local = socket->local_endpoint(ec);
            auto remote = socket->remote_endpoint(ec);
            if (ec || !local.address().is_v4() || !remote.address().is_v4()) return send_error("no address");
            auto owner = connected_socket_owner({remote.address().to_v4().to_uint(), remote.port()},
                                                {local.address().to_v4().to_uint(), local.port()});
            if (!owner) return err("Transport refused: cannot check who holds port " + std::to_string(port) + ": " +
                                   owner.error());
            if (*owner != *limits.server_user)
                return err(std::string(foreign_server_error) + " holds port " + std::to_string(port));
        }
        return socket;
    }

    template <typename OnMessage>
    Result<int> post(const std::string& body, Exchange* exchange, OnMessage on_message,
                     bool remember_session = false) {
        const Deadline until = deadline();
        for (int attempt = 0;; ++attempt) {
            if (exchange && exchange->cancelled()) return cancelled(exchange);
            auto socket = attempt == 0 ? take_idle() : nullptr;
            bool reused = socket != nullptr;
            if (!socket) {
                auto made = connect(ioc, until);
                if (!made) return err(std::move(made).error());
                socket = std::move(made).value();
            }
            bool stale = false;
            auto status =
                exchange_on(*socket, until, body, exchange, on_message, remember_session, reused, stale);
            // A reused connection the server closed while it was idle never saw the request: try a fresh one.
            if (stale) continue;
            return status;
        }
    }

    template <typename OnMessage>
    Result<int> exchange_on(tcp::socket& socket, const Deadline& until, const std::string& body, Exchange* exchange,
                            OnMessage& on_message, bool remember_session, bool reused, bool& stale) {
        beast::error_code ec;
        TimedStream stream(socket, until);
        if (exchange && !exchange->attach(socket.native_handle())) return cancelled(exchange);
        struct Detach {
            Exchange* exchange;
            ~Detach() {
                if (exchange) exchange->detach();
            }
        } detach{exchange};

        http::request<http::string_body> request(http::verb::post, path, 11);
        add_headers(request);
        request.set(http::field::accept, "application/json, text/event-stream");
        request.set(http::field::content_type, "application/json");
        request.body() = body;
        request.prepare_payload();
        http::write(stream, request, ec);
        if (ec && ec != asio::error::timed_out && reused && !(exchange && exchange->cancelled())) {
            stale = true;
            return 0;
        }
        if (ec) return exchange && exchange->cancelled() ? cancelled(exchange) : failure(ec);

        beast::flat_buffer buffer;
        http::response_parser<http::buffer_body> parser;
        parser.body_limit(limits.body_limit);
        http::read_header(stream, buffer, parser, ec);
        if (ec && reused && buffer.size() == 0 && !(exchange && exchange->cancelled()) &&
            (ec == http::error::end_of_stream || ec == asio::error::eof ||
             ec == asio::error::connection_reset)) {
            stale = true;
            return 0;
        }
        if (ec) return exchange && exchange->cancelled() ? cancelled(exchange) : failure(ec);
        const auto& response = parser.get();
        int status = static_cast<int>(response.result_int());
        bool keep_alive = response.keep_alive();
        if (remember_session) {
            auto session = response.find("Mcp-Session-Id");
            if (session != response.end()) {
                std::lock_guard lock(mutex);
                session_id = std::string(sv(session->value()));
            }
        }
        std::string_view content_type = sv(response[http::field::content_type]);
        bool event_stream = content_type.starts_with("text/event-stream");
        EventStream events;
        std::string whole;
        bool done = event_stream ? read_events(stream, buffer, parser, events, on_message, ec)
                                 : read_whole(stream, buffer, parser, whole, ec);
        if (!done && (ec == asio::error::timed_out || ec == http::error::body_limit) &&
            !(exchange && exchange->cancelled()))
            return failure(ec);
        // MCP 2025-11-25, Transports, resumability: a server may end an event stream before its answer;
        // the rest comes on a GET that names the last event seen, after the wait the server asked for.
        bool resumed = false;
        while (event_stream && !done && !events.last_event_id.empty() &&
               !(exchange && exchange->cancelled())) {
            resumed = true;
            if (!wait_before_resuming(events.retry_ms.value_or(1000), exchange, until)) break;
            beast::error_code resumed_ec;
            auto more = resume(events, exchange, on_message, until, resumed_ec);
            if (!more && (resumed_ec == asio::error::timed_out || resumed_ec == http::error::body_limit) &&
                !(exchange && exchange->cancelled()))
                return failure(resumed_ec);
            if (!more) break;
            done = *more;
        }
        if (exchange && exchange->cancelled()) return cancelled(exchange);
        bool reusable = !ec && !resumed && parser.is_done() && keep_alive;
        if (status == 200 && !event_stream) {
            if (ec) return failure(ec);
            if (content_type.starts_with("application/json")) {
                auto value = parse_json(whole);
                if (!value) return send_error("unreadable answer: " + value.error());
                if (value->is_array()) {
                    for (const auto& item : *value)
                        if (on_message(item)) break;
                } else {
                    on_message(*value);
                }
            }
        } else if (status != 200 && status != 202) {
            std::string text = whole.size() > 200 ? whole.substr(0, 200) : whole;
            return send_error("HTTP " + std::to_string(status) + (text.empty() ? "" : ": " + text));
        }
        if (reusable) {
            detach.exchange = nullptr;
            if (exchange) exchange->detach();
            auto kept = std::make_unique<tcp::socket>(std::move(socket));
            give_back(std::move(kept));
        }
        return status;
    }

    // Reads the body in chunks until `on_chunk` says it has what it needs (true) or the body ends (false).
    template <typename Stream, typename Parser, typename OnChunk>
    static bool read_chunks(Stream& socket, beast::flat_buffer& buffer, Parser& parser,
                            beast::error_code& ec, OnChunk on_chunk) {
        char chunk[65536];
        while (!parser.is_done()) {
            parser.get().body().data = chunk;
            parser.get().body().size = sizeof(chunk);
            http::read(socket, buffer, parser, ec);
            if (ec == http::error::need_buffer) ec = {};
            if (ec) break;
            if (on_chunk(std::string_view(chunk, sizeof(chunk) - parser.get().body().size))) return true;
        }
        return false;
    }

    template <typename Stream, typename Parser>
    static bool read_whole(Stream& socket, beast::flat_buffer& buffer, Parser& parser,
                           std::string& whole, beast::error_code& ec) {
        return read_chunks(socket, buffer, parser, ec, [&](std::string_view got) {
            whole += got;
            return false;
        });
    }

    // Reads events until `on_message` takes one (true) or the stream ends (false).
    template <typename Stream, typename Parser, typename OnMessage>
    static bool read_events(Stream& socket, beast::flat_buffer& buffer, Parser& parser,
                            EventStream& events, OnMessage& on_message, beast::error_code& ec) {
        return read_chunks(socket, buffer, parser, ec, [&](std::string_view got) {
            return events.feed(got, [&](const EventStream::Event& event) {
                if (event.type != "message") return false;
                auto value = parse_json(event.data);
                return value.ok() && on_message(*value);
            });
        });
    }

    // Waits `ms` milliseconds, a minute at most and never past the deadline, unless the exchange is
    // cancelled meanwhile.
    static bool wait_before_resuming(unsigned ms, Exchange* exchange, const Deadline& deadline) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::min(ms, 60000u));
        if (deadline && *deadline < until) return false;
        while (std::chrono::steady_clock::now() < until) {
            if (exchange && exchange->cancelled()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(ms, 50u)));
        }
        return !(exchange && exchange->cancelled());
    }

    // Opens a GET event stream (MCP 2025-11-25, Transports: listening for messages from the server, and
    // resumability with Last-Event-ID): true when the server answered 200.
    bool open_event_stream(std::unique_ptr<tcp::socket>& socket, asio::io_context& context, const Deadline& until,
                           beast::flat_buffer& buffer, http::response_parser<http::buffer_body>& parser,
                           Exchange& exchange, const std::string& last_event_id, beast::error_code& ec) {
        auto made = connect(context, until);
        if (!made) return false;
        socket = std::move(made).value();
        if (!exchange.attach(socket->native_handle())) return false;
        TimedStream stream(*socket, until);
        http::request<http::empty_body> request(http::verb::get, path, 11);
        add_headers(request);
        request.set(http::field::accept, "text/event-stream");
        if (!last_event_id.empty()) request.set("Last-Event-ID", last_event_id);
        http::write(stream, request, ec);
        parser.body_limit(limits.body_limit);
        if (!ec) http::read_header(stream, buffer, parser, ec);
        return !ec && parser.get().result_int() == 200;
    }

    // One GET that resumes an event stream after its last event: whether it brought the answer, or
    // nothing when the server does not resume.
    template <typename OnMessage>
    std::optional<bool> resume(EventStream& events, Exchange* exchange, OnMessage& on_message, const Deadline& until,
                               beast::error_code& ec) {
        asio::io_context local;
        std::unique_ptr<tcp::socket> socket;
        beast::flat_buffer buffer;
        http::response_parser<http::buffer_body> parser;
        Exchange unowned;
        Exchange& guard = exchange ? *exchange : unowned;
        bool open = open_event_stream(socket, local, until, buffer, parser, guard, events.last_event_id, ec);
        struct Detach {
            Exchange& exchange;
            ~Detach() { exchange.detach(); }
        } detach{guard};
        if (!open) return std::nullopt;
        std::string before = events.last_event_id;
        TimedStream stream(*socket, until);
        bool done = read_events(stream, buffer, parser, events, on_message, ec);
        if (!done && events.last_event_id == before) return std::nullopt;  // nothing new: stop asking
        return done;
    }

    static Err<std::string> cancelled(Exchange* exchange) {
        std::lock_guard lock(exchange->mutex_);
        return err("task cancelled for reason " +
                   (exchange->reason_.empty() ? std::string("<unknown>") : exchange->reason_));
    }

    Result<ordered_json> request(const std::string& method, const ordered_json& params, Exchange* exchange,
                                 bool remember_session) {
        std::int64_t id = next_id++;
        if (exchange) {
            std::lock_guard lock(exchange->mutex_);
            exchange->request_id_ = id;
        }
        std::optional<ordered_json> answer;
        auto status = post(
            request_text(id, method, params), exchange,
            [&](const ordered_json& value) {
                if (value.is_object() && value.contains("id") && value["id"] == id &&
                    (value.contains("result") || value.contains("error"))) {
                    answer = value;
                    return true;
                }
                handle_server_message(value);
                return false;
            },
            remember_session);
        if (!status) return err(std::move(status).error());
        if (!answer)
            return *status == 202 ? err(std::string("Unexpected response type"))
                                  : err(std::string("Transport closed"));
        if (answer->contains("error")) {
            const auto& error = (*answer)["error"];
            std::string text = "Mcp error: " + dump(error.value("code", ordered_json(0))) + ": " +
                               (error.contains("message") && error["message"].is_string()
                                    ? error["message"].get<std::string>()
                                    : std::string());
            if (error.contains("data")) text += "(" + dump(error["data"]) + ")";
            return err(std::move(text));
        }
        return std::move((*answer)["result"]);
    }

    // The optional stream of messages from the server (GET); a server without one answers 405.
    void open_stream() {
        stream_thread = std::thread([this] {
            asio::io_context local;
            std::unique_ptr<tcp::socket> socket;
            beast::flat_buffer buffer;
            http::response_parser<http::buffer_body> parser;
            beast::error_code ec;
            // Only opening the stream has the exchange's deadline; once open it waits as long as it lives.
            bool open = open_event_stream(socket, local, deadline(), buffer, parser, stream_exchange, "", ec);
            struct Detach {
                Exchange& exchange;
                ~Detach() { exchange.detach(); }
            } detach{stream_exchange};
            if (!open) return;
            EventStream events;
            auto take = [this](const ordered_json& value) {
                handle_server_message(value);
                return false;
            };
            read_events(*socket, buffer, parser, events, take, ec);
        });
    }
};

McpClient::McpClient(std::string host, std::uint16_t port, std::string path, ClientLimits limits)
    : shared_(std::make_shared<Shared>()) {
    shared_->host = std::move(host);
    shared_->port = port;
    shared_->path = std::move(path);
    shared_->limits = limits;
}

McpClient::~McpClient() {
    shared_->stream_exchange.cancel("client closed");
    if (shared_->stream_thread.joinable()) shared_->stream_thread.join();
}

Result<ordered_json> McpClient::initialize(const ordered_json& client_info) {
    ordered_json params = {{"protocolVersion", protocol_versions[0]},
                           {"capabilities", ordered_json::object()},
                           {"clientInfo", client_info}};
    auto result = shared_->request("initialize", params, nullptr, true);
    if (!result) return result;
    if (!result->is_object()) return err(std::string("Unexpected response type"));
    auto version = result->find("protocolVersion");
    if (version == result->end() || !version->is_string() || !is_known_version(version->get<std::string>()))
        return err("unsupported protocol version " +
                   (version == result->end() ? std::string("(none)") : dump(*version)));
    {
        std::lock_guard lock(shared_->mutex);
        shared_->protocol_version = version->get<std::string>();
    }
    if (auto sent = notify("notifications/initialized", nullptr); !sent) return err(std::move(sent).error());
    shared_->open_stream();
    return result;
}

Result<ordered_json> McpClient::request(const std::string& method, const ordered_json& params,
                                        Exchange* exchange) {
    return shared_->request(method, params, exchange, false);
}

Result<Unit> McpClient::notify(const std::string& method, const ordered_json& params) {
    auto status =
        shared_->post(notification_text(method, params), nullptr, [](const ordered_json&) { return false; });
    if (!status) return err(std::move(status).error());
    return Unit{};
}

void McpClient::close() {
    shared_->stream_exchange.cancel("client closed");
    if (shared_->stream_thread.joinable()) shared_->stream_thread.join();
    auto [session, version] = shared_->headers();
    if (!session) return;
    // MCP 2025-11-25, Transports, session management: DELETE ends the session; 405 means the server
    // keeps sessions to itself, which is fine.
    asio::io_context ioc;
    const Deadline until = shared_->deadline();
    auto socket = shared_->connect(ioc, until);
    if (!socket) return;
    TimedStream stream(**socket, until);
    beast::error_code ec;
    http::request<http::empty_body> request(http::verb::delete_, shared_->path, 11);
    shared_->add_headers(request);
    http::write(stream, request, ec);
    if (ec) return;
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> response;
    response.body_limit(std::min<std::uint64_t>(shared_->limits.body_limit, 65536));
    http::read(stream, buffer, response, ec);
    std::lock_guard lock(shared_->mutex);
    shared_->session_id.reset();
}

}  // namespace design_mcp
