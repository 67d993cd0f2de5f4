#pragma once
// `Client`: the HTTP client the UI layer and the editors' image jobs fetch through. A request becomes a
// job for the four worker threads `olvik-http-0` to `olvik-http-3` (started by the first request); the
// job takes an `HttpPermit`, fetches through the shared agent and answers through a one-shot channel.
// Only GET is carried out, and only the method and address of a request are used: it goes out with the
// agent's user agent and no body. The answer keeps the status and the body, no headers.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/async/task.h"
#include "app/net/agent.h"

namespace olvik::net {

struct HttpRequest {
    std::string method = "GET";
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;  // not sent
    Bytes body;                                                // not sent

    static HttpRequest get(std::string url) {
        HttpRequest request;
        request.url = std::move(url);
        return request;
    }
};

struct HttpResponse {
    std::uint16_t status = 0;
    std::string version = "HTTP/1.1";
    std::vector<std::pair<std::string, std::string>> headers;  // always empty
    Bytes body;
};

class Client {
  public:
    Client() = default;

    const std::string& user_agent() const { return user_agent_; }
    // The client names no proxy; the agent applies the environment's.
    const char* proxy() const { return nullptr; }

    // The response, or a message. Dropping the task before a worker picks its job skips the job.
    async::Task<Result<HttpResponse, std::string>> send(HttpRequest request) const;

    // The convenience for posting JSON: not supported.
    async::Task<Result<HttpResponse, std::string>> post_json(std::string url, Bytes body) const;

  private:
    std::string user_agent_ = net::user_agent;
};

}  // namespace olvik::net
