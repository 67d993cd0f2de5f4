/*
 * Performs one blocking HTTP GET per call: get_as sets up a curl handle, curl hands the body piece
 * by piece to gather, and get_as turns the outcome into bytes or an error text that starts with
 * the URL as it was passed. The Body on the stack is the state the two share, and it outlives the
 * transfer.
 */
#include "app/net/get_as.h"

#include <curl/curl.h>

namespace olvik::net {
namespace {

struct Body {
    std::vector<std::uint8_t> bytes;
    bool too_long = false;
};

std::size_t gather(char* data, std::size_t size, std::size_t count, void* target) {
    auto* body = static_cast<Body*>(target);
    std::size_t length = size * count;
    // Checked before the insert, so the buffer stays within body_limit; returning 0 for a
    // non-empty piece makes curl abort the transfer.
    if (body->bytes.size() + length > body_limit) {
        body->too_long = true;
        return 0;
    }
    body->bytes.insert(body->bytes.end(), data, data + length);
    return length;
}

}  // namespace

design_core::Result<std::vector<std::uint8_t>, std::string> get_as(const std::string& url,
                                                                   std::optional<std::string> user_agent) {
    // The static runs curl's global start-up once, even with several threads calling, and its
    // result is kept for later calls.
    static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!ready) return design_core::err(url + ": the HTTP client could not start");
    std::string address = url.rfind("//", 0) == 0 ? "https:" + url : url;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return design_core::err(url + ": the HTTP client could not start");
    Body body;
    curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 30L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 120L);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, user_agent ? user_agent->c_str() : default_user_agent);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, gather);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // Tested before the curl code, because the abort from gather also shows up there, as a plain
    // write error.
    if (body.too_long) return design_core::err(url + ": the response is larger than 64 MiB");
    if (code != CURLE_OK) return design_core::err(url + ": " + curl_easy_strerror(code));
    if (status < 200 || status > 299) return design_core::err(url + ": HTTP " + std::to_string(status));
    return std::move(body.bytes);
}

}  // namespace olvik::net
