/*
 * Turns the program's calls into Request values, sends each through the given agent and maps the
 * outcome to a Result. In api an answer such as 404 or 412 is still a successful Result, so its
 * callers must test the status; get_as_located makes such an answer an error and drops its body.
 * get_as wraps get_as_located and keeps the body alone.
 */
#include "app/net/api.h"

#include <sodium.h>

#include <utility>

#include "app/net/permits.h"

namespace olvik::net {

namespace {

// A header value that is wiped when dropped.
struct SecretText {
    std::string text;
    ~SecretText() {
        if (!text.empty()) sodium_memzero(text.data(), text.size());
    }
};

}  // namespace

Result<ApiReply, std::string> api(std::string_view method, const std::string& url,
                                  const std::optional<std::string_view>& token,
                                  const std::optional<std::string>& if_match,
                                  const std::optional<ApiBody>& body, const Agent& through,
                                  std::function<bool(std::span<const std::uint8_t>)> sink) {
    // Taken first and held until return, so it covers the whole blocking exchange.
    HttpPermit permit = HttpPermit::acquire();
    SecretText bearer;
    if (token) {
        // Built in place: no plain temporary holds the token.
        bearer.text.reserve(7 + token->size());
        // Seven is the length of "Bearer ", so a token of 40 characters reserves 47 and both
        // appends stay within one allocation.
        bearer.text.append("Bearer ").append(*token);
    }

    Request request;
    request.method = std::string(method);
    request.url = url;
    if (token) request.headers.emplace_back("Authorization", bearer.text);
    // The comparison is exact: a lower-case "get" ends in the error branch and nothing is sent.
    if (method == "GET" || method == "DELETE") {
        // Neither a precondition nor a body goes with these.
    } else if (method == "POST" || method == "PUT" || method == "PATCH") {
        if (if_match) request.headers.emplace_back("If-Match", *if_match);
        // Without a body these methods still send one: the two bytes {} as application/json. An
        // ApiBody whose bytes are empty is not replaced by {}.
        request.headers.emplace_back("Content-Type", body ? body->content_type : "application/json");
        // One of the three is filled, in the order in which send tests them. The view is passed on
        // without copying what it points at; the bytes are copied into the request.
        if (body && body->source.read) {
            request.body_source = body->source;
        } else if (body && !body->view.empty()) {
            request.body_view = body->view;
        } else {
            request.body = body ? body->bytes : Bytes{'{', '}'};
        }
        request.has_body = true;
    } else {
        return design_core::err("unsupported method " + std::string(method));
    }

    request.body_sink = std::move(sink);
    auto sent = through.send(request);
    // Must follow the send, which builds its header lines from these values, and come before both
    // returns below. The characters become zero; the lengths stay.
    for (auto& [name, value] : request.headers) sodium_memzero(value.data(), value.size());
    if (!sent) return design_core::err(url + ": " + sent.error());
    return ApiReply{sent->status, std::move(sent->body), sent->sink_stopped};
}

Result<Bytes, std::string> get_as(std::string_view url, const std::optional<std::string>& user_agent,
                                  const Agent& through) {
    // Takes no permit here, because get_as_located acquires one; a second would count one download
    // twice.
    auto got = get_as_located(url, user_agent, through);
    if (!got) return design_core::err(std::move(got).error());
    return std::move(got->body);
}

Result<Located, std::string> get_as_located(std::string_view url, const std::optional<std::string>& user_agent,
                                            const Agent& through) {
    HttpPermit permit = HttpPermit::acquire();
    std::string resolved = url.starts_with("//") ? "https://" + std::string(url.substr(2)) : std::string(url);

    Request request;
    request.url = resolved;
    request.body_only_on_success = true;
    if (user_agent) request.headers.emplace_back("User-Agent", *user_agent);
    auto sent = through.send(request);
    if (!sent) return design_core::err(resolved + ": " + sent.error());
    // send returns such statuses as ordinary replies, so the failure is made here: a 404 gives the
    // address followed by ": HTTP 404 Not Found".
    if (sent->status < 200 || sent->status > 299) {
        return design_core::err(resolved + ": HTTP " + std::to_string(sent->status) + " " +
                                std::string(reason_phrase(sent->status)));
    }
    return Located{std::move(sent->body), std::move(sent->url), std::move(sent->content_type)};
}

std::string_view reason_phrase(std::uint16_t status) {
    struct Phrase {
        std::uint16_t code;
        std::string_view text;
    };
    // RFC 9110 §15, with the registered codes of RFC 2518, 4918, 5842, 6585, 7725, 8297 and 8470.
    static constexpr Phrase phrases[] = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {102, "Processing"},
        {103, "Early Hints"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {203, "Non-Authoritative Information"},
        {204, "No Content"},
        {205, "Reset Content"},
        {206, "Partial Content"},
        {207, "Multi-Status"},
        {208, "Already Reported"},
        {226, "IM Used"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {305, "Use Proxy"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Content Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {423, "Locked"},
        {424, "Failed Dependency"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {506, "Variant Also Negotiates"},
        {507, "Insufficient Storage"},
        {508, "Loop Detected"},
        {510, "Not Extended"},
        {511, "Network Authentication Required"},
    };
    // A code that is not listed, such as 299 or 306, runs through to the fixed text below. The
    // views point at string literals, so the result stays valid after the return.
    for (const Phrase& phrase : phrases) {
        if (phrase.code == status) return phrase.text;
    }
    return "<unknown status code>";
}

}  // namespace olvik::net
