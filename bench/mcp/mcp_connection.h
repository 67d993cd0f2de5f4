#pragma once
// One keep-alive HTTP connection to a local MCP endpoint for the MCP benchmarks: posts a JSON-RPC message
// and reads the whole answer.

#include <cstdint>
#include <string>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

class McpConnection {
  public:
    explicit McpConnection(std::uint16_t port) : stream_(ioc_) {
        stream_.connect(boost::asio::ip::tcp::endpoint(boost::asio::ip::address_v4::loopback(), port));
        stream_.socket().set_option(boost::asio::ip::tcp::no_delay(true));
    }

    // The size of the answer's body.
    std::size_t post(const std::string& body) {
        namespace http = boost::beast::http;
        http::request<http::string_body> request(http::verb::post, "/mcp", 11);
        request.set(http::field::host, "127.0.0.1");
        request.set(http::field::accept, "application/json, text/event-stream");
        request.set(http::field::content_type, "application/json");
        request.body() = body;
        request.prepare_payload();
        http::write(stream_, request);
        http::response<http::string_body> response;
        http::read(stream_, buffer_, response);
        return response.body().size();
    }

  private:
    boost::asio::io_context ioc_;
    boost::beast::tcp_stream stream_;
    boost::beast::flat_buffer buffer_;
};
