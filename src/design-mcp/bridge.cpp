#include "design-mcp/bridge.h"

#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "design-mcp/handler.h"
#include "design-mcp/protocol.h"
#include "design-mcp/socket_owner.h"
#include "design-mcp/thread_pool.h"

namespace design_mcp {

namespace {

constexpr const char* abandoned = "request abandoned by the caller";

}  // namespace

// The stdio requests being forwarded, by their id as JSON text; shared with the jobs that forward them.
struct Bridge::Forwarding {
    std::mutex mutex;
    std::condition_variable drained;
    std::map<std::string, std::shared_ptr<Exchange>> calls;
    std::shared_ptr<ThreadPool> pool = ThreadPool::make(64, "mcp-forward");

    void abandon(McpClient& peer, Exchange& exchange) {
        exchange.cancel(abandoned);
        // MCP 2025-11-25, Utilities: Cancellation. Best effort: an instance that is gone has nothing to
        // cancel.
        if (auto id = exchange.request_id())
            (void)peer.notify("notifications/cancelled", {{"requestId", *id}, {"reason", abandoned}});
    }
};

Result<Unit> Bridge::serve(LineReader& input, LineWriter& output) {
    auto forwarding = std::make_shared<Forwarding>();
    bool initialized = false;

    auto forward = [&](const Message& request) {
        std::string key = dump(request.id);
        auto exchange = std::make_shared<Exchange>();
        std::lock_guard lock(forwarding->mutex);
        if (!forwarding->calls.emplace(key, exchange).second) {
            output.write(error_response(request.id, invalid_request, "request id already in use"));
            return;
        }
        try {
            forwarding->pool->submit([this, forwarding, &output, request, key, exchange] {
                auto result = peer_.request(request.method, request.params, exchange.get());
                std::lock_guard lock(forwarding->mutex);
                if (!exchange->cancelled()) {
                    bool right_kind = result.ok() && result->is_object() &&
                                      (request.method == "tools/list" ? result->contains("tools")
                                                                      : result->contains("content"));
                    if (result.ok() && !right_kind) result = err(std::string("Unexpected response type"));
                    output.write(result.ok() ? result_response(request.id, *result)
                                             : error_response(request.id, internal_error, result.error()));
                }
                auto it = forwarding->calls.find(key);
                if (it != forwarding->calls.end() && it->second == exchange) forwarding->calls.erase(it);
                forwarding->drained.notify_all();
            });
        } catch (const std::system_error& e) {
            forwarding->calls.erase(key);
            output.write(error_response(request.id, internal_error,
                                        std::string("cannot forward the request: ") + e.what()));
        }
    };

    auto cancel = [&](const ordered_json& params) {
        if (!params.is_object() || !params.contains("requestId")) return;
        std::lock_guard lock(forwarding->mutex);
        auto it = forwarding->calls.find(dump(params["requestId"]));
        if (it != forwarding->calls.end()) forwarding->abandon(peer_, *it->second);
    };

    while (auto line = input.next()) {
        if (line->too_long) {
            output.write(error_response(nullptr, parse_error,
                                        "message longer than " + std::to_string(max_line) + " bytes"));
            continue;
        }
        if (line->text.find_first_not_of(" \t") == std::string::npos) continue;
        auto parsed = parse_json(line->text);
        if (!parsed) {
            output.write(error_response(nullptr, parse_error, "Parse error: " + parsed.error()));
            continue;
        }
        Message message = classify(std::move(parsed).value());
        if (message.kind == Message::Kind::Invalid) {
            output.write(error_response(nullptr, invalid_request, "Invalid request: " + message.fault));
            continue;
        }
        if (message.kind == Message::Kind::Notification) {
            if (initialized && message.method == "notifications/cancelled") cancel(message.params);
            continue;
        }
        if (message.kind == Message::Kind::Response) continue;
        // A request.
        if (message.method == "ping") {
            output.write(result_response_text(message.id, "{}"));
        } else if (message.method == "initialize") {
            if (initialized) {
                output.write(
                    error_response(message.id, invalid_request, "initialize request already handled"));
                continue;
            }
            ordered_json info = app_info_;
            ordered_json version = message.params.is_object()
                                       ? message.params.value("protocolVersion", ordered_json())
                                       : ordered_json();
            info["protocolVersion"] = negotiate_version(version);
            ordered_json result = {{"protocolVersion", info["protocolVersion"]}};
            for (auto& [key, value] : info.items())
                if (key != "protocolVersion") result[key] = value;
            output.write(result_response(message.id, result));
            initialized = true;
        } else if (!initialized) {
            output.write(error_response(message.id, invalid_request, "expected initialize request"));
        } else if (message.method == "tools/list" || message.method == "tools/call") {
            forward(message);
        } else {
            output.write(default_answer(message).value_or(
                error_response(message.id, method_not_found, message.method)));
        }
    }

    // Input ended: requests still being forwarded are abandoned, and their jobs end.
    {
        std::unique_lock lock(forwarding->mutex);
        for (auto& [key, exchange] : forwarding->calls) forwarding->abandon(peer_, *exchange);
        forwarding->drained.wait(lock, [&] { return forwarding->calls.empty(); });
    }
    forwarding->pool->close(std::chrono::steady_clock::now());
    if (!initialized) return err(std::string("connection closed: initialize request"));
    return Unit{};
}

Result<Unit> run_stdio_bridge(std::uint16_t port) {
    // A closed standard output must end the bridge through a failed write, not a signal.
    std::signal(SIGPIPE, SIG_IGN);
    // The port must be held by this user's program: another local user who bound it first would
    // otherwise receive the agent's calls and answer with tools and instructions of its own.
    constexpr std::uint32_t loopback = 0x7F000001;
    auto owner = listening_socket_owner({loopback, port});
    if (!owner) {
        if (owner.error() == "no such socket")
            return err("Transport send error: nothing listens on 127.0.0.1:" + std::to_string(port));
        return err("cannot check who holds port " + std::to_string(port) + ": " + owner.error());
    }
    if (*owner != ::geteuid())
        return err("port " + std::to_string(port) + " is held by another user's program");

    McpClient peer("127.0.0.1", port, "/mcp");
    auto handshake = peer.initialize({{"name", "olvik-mcp-stdio"}, {"version", "0.1.0"}});
    if (!handshake) return err(std::move(handshake).error());
    if (!handshake->contains("serverInfo") || !(*handshake)["serverInfo"].is_object())
        return err(std::string("missing Olvik server information"));
    ordered_json app_info = ordered_json::object();
    app_info["capabilities"] = handshake->value("capabilities", ordered_json::object());
    app_info["serverInfo"] = (*handshake)["serverInfo"];
    if (handshake->contains("instructions") && (*handshake)["instructions"].is_string())
        app_info["instructions"] = (*handshake)["instructions"];

    Bridge bridge(peer, std::move(app_info));
    LineReader input(STDIN_FILENO);
    LineWriter output(STDOUT_FILENO);
    auto served = bridge.serve(input, output);
    peer.close();
    return served;
}

namespace {

// "+"? digits, at most 65535.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

Result<std::uint16_t> stdio_bridge_port(std::optional<std::string_view> argument) {
    if (argument) {
        if (auto port = parse_port(*argument)) return *port;
        return err("`" + std::string(*argument) + "` is not a port");
    }
    // XDG Base Directory: $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config.
    std::string folder;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    if (config && config[0] == '/')
        folder = config;
    else if (home && home[0])
        folder = std::string(home) + "/.config";
    else
        return err(std::string("no app support folder"));
    std::string path = folder + "/olvik/mcp-connection.json";
    std::ifstream file(path);
    std::stringstream text;
    if (file) text << file.rdbuf();
    if (!file || file.bad()) return err(std::string("Olvik is not running; open it first"));
    auto parsed = parse_json(text.str());
    if (!parsed) return err(path + ": " + parsed.error());
    const ordered_json* port = parsed->is_object() && parsed->contains("port") ? &(*parsed)["port"] : nullptr;
    if (!port || !port->is_number_integer()) return err(std::string("connection file has no port"));
    if (port->is_number_unsigned() ? port->get<std::uint64_t>() > 65535
                                   : (port->get<std::int64_t>() < 0 || port->get<std::int64_t>() > 65535))
        return err(std::string("connection file has no port"));
    return static_cast<std::uint16_t>(port->get<std::int64_t>());
}

Result<Unit> run_stdio_bridge_mode(std::optional<std::string_view> argument) {
    auto port = stdio_bridge_port(argument);
    if (!port) return err(std::move(port).error());
    return run_stdio_bridge(*port);
}

}  // namespace design_mcp
