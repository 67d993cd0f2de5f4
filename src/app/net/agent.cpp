/*
 * Carries out one HTTP exchange per call on the calling thread. Agent::send makes a fresh easy
 * handle, attaches the process-wide caches and passes a Transfer on its stack to the callbacks,
 * which libcurl calls while curl_easy_perform runs: receive for the answer, supply_body and
 * seek_body for a streamed request body. When receive refuses a piece it notes the reason in the
 * Transfer, and send reads those flags before libcurl's own code to choose between a reply and an
 * error.
 */
#include "app/net/agent.h"

#include <curl/curl.h>
#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include "design-core/base/check.h"

namespace olvik::net {

namespace {

// One connection, DNS and TLS-session cache for every easy handle of the process.
class SharedCaches {
  public:
    SharedCaches() {
        OLVIK_CHECK(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK, "initialise libcurl");
        share_ = curl_share_init();
        OLVIK_CHECK(share_ != nullptr, "create the shared HTTP caches");
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &SharedCaches::lock);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &SharedCaches::unlock);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }
    CURLSH* handle() const { return share_; }

  private:
    // One mutex per kind of data, so DNS and TLS-session lookups do not wait for each other. The
    // access argument is ignored: shared readers exclude one another too.
    static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
        static_cast<SharedCaches*>(self)->mutexes_[slot(data)].lock();
    }
    static void unlock(CURL*, curl_lock_data data, void* self) {
        static_cast<SharedCaches*>(self)->mutexes_[slot(data)].unlock();
    }
    // kSlots counts the kinds known to the libcurl headers at compile time. A higher number from
    // the library falls back to slot 0 instead of indexing past the array, for lock and unlock
    // alike.
    static std::size_t slot(curl_lock_data data) {
        auto index = static_cast<std::size_t>(data);
        return index < kSlots ? index : 0;
    }

    static constexpr std::size_t kSlots = CURL_LOCK_DATA_LAST;
    CURLSH* share_ = nullptr;
    std::array<std::mutex, kSlots> mutexes_;
};

SharedCaches& shared_caches() {
    // Never deleted, so no destructor at exit can free the caches under a thread still in a
    // transfer.
    static SharedCaches* const caches = new SharedCaches();  // lives as long as the process
    return *caches;
}

// The pieces a body source is read in.
constexpr long kUploadPiece = 1L << 20;

std::string too_large(std::size_t limit) {
    return "response body is larger than " + std::to_string(limit / (1024 * 1024)) + " MiB";
}

// The state of one send, reached by the callbacks through their user pointer. The flags are needed
// because libcurl reports the same write error whichever reason receive had.
struct Transfer {
    CURL* easy = nullptr;
    const Request* request = nullptr;
    // Where the next read of a body source starts.
    std::uint64_t sent = 0;
    std::size_t limit = 0;
    std::size_t received = 0;
    Bytes body;
    bool sink_stopped = false;
    bool over_limit = false;
    bool stopped_at_status = false;
};

bool is_success(long status) {
    return status >= 200 && status <= 299;
}

// Returning anything but the full length ends the transfer. The order counts: status, then limit,
// then sink, so the sink is not handed a piece that crosses the limit. Bodies of redirects being
// followed do not come here, so the status read is the final one.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    if (transfer.request->body_only_on_success) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        if (!is_success(status)) {
            transfer.stopped_at_status = true;
            return CURL_WRITEFUNC_ERROR;
        }
    }
    // Tested before anything is stored: with a limit of 67,108,864 and 67,100,000 bytes received,
    // a piece of 16,384 makes 67,116,384 and is refused whole. Exactly the limit passes.
    if (transfer.received + length > transfer.limit) {
        transfer.over_limit = true;
        return CURL_WRITEFUNC_ERROR;
    }
    transfer.received += length;
    if (transfer.request->body_sink) {
        long status = 0;
        curl_easy_getinfo(transfer.easy, CURLINFO_RESPONSE_CODE, &status);
        if (is_success(status)) {
            // Starts false, so a sink that throws counts as one that asked to stop.
            bool more = false;
            try {
                more = transfer.request->body_sink({reinterpret_cast<const std::uint8_t*>(data), length});
            } catch (...) {
                // Nothing may unwind through libcurl; the sink's reader tells why it stopped.
            }
            if (!more) {
                transfer.sink_stopped = true;
                return CURL_WRITEFUNC_ERROR;
            }
            return length;
        }
    }
    transfer.body.insert(transfer.body.end(), data, data + length);
    return length;
}

std::size_t supply_body(char* data, std::size_t size, std::size_t count, void* user) {
    auto& transfer = *static_cast<Transfer*>(user);
    const BodySource& source = transfer.request->body_source;
    // The min keeps the unsigned subtraction from wrapping. With 2,097,152 of 3,000,000 bytes
    // sent, 902,848 are left, which caps the room offered even when libcurl's buffer holds
    // 1,048,576.
    const std::uint64_t left = source.size - std::min(source.size, transfer.sent);
    if (left == 0) return 0;
    const std::size_t room = static_cast<std::size_t>(std::min<std::uint64_t>(size * count, left));
    const std::optional<std::size_t> given =
        source.read(transfer.sent, std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(data), room));
    // Zero would tell libcurl that the body is complete, so a source that runs dry early must
    // abort; so must one that claims more than its room.
    if (!given || *given == 0 || *given > room) return CURL_READFUNC_ABORT;
    transfer.sent += *given;
    return *given;
}

// libcurl rewinds through this to send the body again. Setting `sent` is enough, since supply_body
// passes it to the source with each read. An offset equal to the size is accepted; the next read
// then reports the end.
int seek_body(void* user, curl_off_t offset, int origin) {
    auto& transfer = *static_cast<Transfer*>(user);
    if (origin != SEEK_SET || offset < 0 ||
        static_cast<std::uint64_t>(offset) > transfer.request->body_source.size)
        return CURL_SEEKFUNC_CANTSEEK;
    transfer.sent = static_cast<std::uint64_t>(offset);
    return CURL_SEEKFUNC_OK;
}

// A header list whose texts are wiped before they are freed (they may carry a bearer token).
struct HeaderList {
    curl_slist* list = nullptr;
    ~HeaderList() {
        for (curl_slist* item = list; item != nullptr; item = item->next) {
            sodium_memzero(item->data, std::strlen(item->data));
        }
        curl_slist_free_all(list);
    }
    // curl_slist_append copies the text and answers null on failure, leaving the old list intact;
    // hence the check before `list` is replaced.
    void add(const std::string& line) {
        curl_slist* grown = curl_slist_append(list, line.c_str());
        OLVIK_CHECK(grown != nullptr, "out of memory for an HTTP header");
        list = grown;
    }
};

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

}  // namespace

Agent::Agent(AgentSettings settings) : settings_(settings) {}

Result<Reply, std::string> Agent::send(const Request& request) const {
    // Must come before curl_easy_init: the first call also performs libcurl's global setup.
    CURLSH* share = shared_caches().handle();
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    OLVIK_CHECK(easy != nullptr, "create an HTTP request");
    CURL* handle = easy.get();

    Transfer transfer;
    transfer.easy = handle;
    transfer.request = &request;
    transfer.limit = settings_.body_limit;
    char error[CURL_ERROR_SIZE] = {};
    HeaderList headers;
    for (const auto& [name, value] : request.headers) headers.add(name + ": " + value);
    // No "Expect: 100-continue" round trip before a body.
    if (request.has_body) headers.add("Expect:");

    curl_easy_setopt(handle, CURLOPT_SHARE, share);
    curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, settings_.max_redirects > 0 ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, settings_.max_redirects);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.timeout.count()));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
    if (settings_.low_speed_bytes_per_second > 0) {
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, settings_.low_speed_bytes_per_second);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.low_speed_time.count()));
    }
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, user_agent);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &receive);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
    // Ends the exchange early when the announced length is over the limit. receive still counts,
    // for answers without a length and compressed ones that grow when decoded.
    curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(settings_.body_limit));

    if (request.method == "GET") {
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    } else {
        // Replaces just the verb on the request line; the POST options below make libcurl send a
        // body. A PUT is thus a libcurl POST that says PUT.
        curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        if (request.has_body && request.body_source.read) {
            curl_easy_setopt(handle, CURLOPT_POST, 1L);
            curl_easy_setopt(handle, CURLOPT_READFUNCTION, &supply_body);
            curl_easy_setopt(handle, CURLOPT_READDATA, &transfer);
            curl_easy_setopt(handle, CURLOPT_SEEKFUNCTION, &seek_body);
            curl_easy_setopt(handle, CURLOPT_SEEKDATA, &transfer);
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                             static_cast<curl_off_t>(request.body_source.size));
            curl_easy_setopt(handle, CURLOPT_UPLOAD_BUFFERSIZE, kUploadPiece);
        } else if (request.has_body) {
            const std::span<const std::uint8_t> body =
                request.body_view.empty() ? std::span<const std::uint8_t>(request.body) : request.body_view;
            curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
            // The explicit size lets the body contain zero bytes; otherwise libcurl would measure
            // it as a C string.
            curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        }
    }

    const CURLcode code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    const char* effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    std::string final_url = effective != nullptr ? effective : request.url;
    // The flags come before the test of `code`, since a refused piece also leaves a write error
    // there. The second half covers an answer without a body, such as an empty 404: receive was
    // never called, so the status decides.
    if (transfer.stopped_at_status ||
        (code == CURLE_OK && request.body_only_on_success && !is_success(status))) {
        return Reply{static_cast<std::uint16_t>(status), {}, std::move(final_url), {}};
    }
    if (transfer.over_limit || code == CURLE_FILESIZE_EXCEEDED)
        return design_core::err(too_large(settings_.body_limit));
    if (transfer.sink_stopped) {
        Reply stopped{static_cast<std::uint16_t>(status), {}, std::move(final_url), {}};
        stopped.sink_stopped = true;
        return stopped;
    }
    if (code != CURLE_OK) {
        return design_core::err(std::string(error[0] != '\0' ? error : curl_easy_strerror(code)));
    }
    const char* content_type = nullptr;
    curl_easy_getinfo(handle, CURLINFO_CONTENT_TYPE, &content_type);
    return Reply{static_cast<std::uint16_t>(status), std::move(transfer.body), std::move(final_url),
                 content_type != nullptr ? content_type : ""};
}

// One Agent can serve several threads: it holds just settings, and each send has its own handle
// and Transfer.
const Agent& agent() {
    static const Agent shared;
    return shared;
}

}  // namespace olvik::net
