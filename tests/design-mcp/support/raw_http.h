#pragma once
// Blocking HTTP exchanges with a local server for tests: whole requests as bytes, answers parsed.

#include <chrono>
#include <optional>
#include <string>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

namespace design_mcp::testing {

struct RawAnswer {
    int status = 0;  // 0: no answer
    std::string body;
    std::string allow;
};

// Sends `bytes` on a fresh connection to 127.0.0.1:`port`, closes the sending side, reads one answer.
inline RawAnswer raw_exchange(std::uint16_t port, const std::string& bytes,
                              std::chrono::seconds limit = std::chrono::seconds(5)) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    boost::asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    beast::error_code ec;
    stream.expires_after(limit);
    stream.connect({boost::asio::ip::address_v4::loopback(), port}, ec);
    if (ec) return {};
    boost::asio::write(stream, boost::asio::buffer(bytes), ec);
    stream.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ec);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1 << 26);
    http::read(stream, buffer, parser, ec);
    if (ec) return {};
    auto& response = parser.get();
    return {static_cast<int>(response.result_int()), response.body(),
            std::string(response[http::field::allow])};
}

inline std::string post_mcp(const std::string& body, const std::string& extra_headers = "") {
    return "POST /mcp HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json, text/event-stream\r\n"
           "Content-Type: application/json\r\n" +
           extra_headers + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

}  // namespace design_mcp::testing
