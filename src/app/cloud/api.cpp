#include "app/cloud/api.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/account/account.h"
#include "app/net/api.h"

namespace olvik::cloud {
namespace {

using design_core::err;
using json = nlohmann::json;

const char* const too_large = "the design is larger than 512 MiB, the largest design file that can be opened";

std::string_view as_text(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::string files_url() { return account::api_url() + "/files"; }
std::string file_url(std::string_view id) { return files_url() + "/" + query_value(id); }

Result<net::ApiReply> send(std::string_view method, const std::string& url, std::string_view token,
                           const net::Agent& through, std::optional<std::string> if_match = std::nullopt,
                           std::optional<net::ApiBody> body = std::nullopt,
                           std::function<bool(std::span<const std::uint8_t>)> sink = {}) {
    return net::api(method, url, token, if_match, body, through, std::move(sink));
}

// The design's bytes as they are, not copied: the request ends before the caller's bytes go.
net::ApiBody design_body(std::span<const std::uint8_t> bytes) {
    return net::ApiBody{.content_type = "application/octet-stream", .view = bytes};
}

bool success(std::uint16_t status) { return status >= 200 && status <= 299; }

}  // namespace

net::AgentSettings api_settings() {
    net::AgentSettings settings;
    settings.timeout = std::chrono::milliseconds(0);
    settings.connect_timeout = std::chrono::milliseconds(15'000);
    settings.low_speed_bytes_per_second = 1024;
    settings.low_speed_time = std::chrono::seconds(60);
    settings.max_redirects = 0;
    settings.body_limit = largest_design;
    return settings;
}

const net::Agent& api_agent() {
    static const net::Agent agent(api_settings());
    return agent;
}

const net::Agent& list_agent() {
    static const net::Agent agent = [] {
        net::AgentSettings settings = api_settings();
        settings.body_limit = largest_list;
        return net::Agent(settings);
    }();
    return agent;
}

std::string error_message(std::uint16_t status, std::span<const std::uint8_t> body) {
    const json value = json::parse(as_text(body), nullptr, false);
    if (value.is_object()) {
        const auto message = value.find("message");
        if (message != value.end() && message->is_string()) return message->get<std::string>();
    }
    return "Olvik answered " + std::to_string(status) + ".";
}

std::string query_value(std::string_view text) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool kept = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                          byte == '-' || byte == '.' || byte == '_' || byte == '~';
        if (kept) {
            out.push_back(c);
        } else {
            out.push_back('%');
            out.push_back(digits[byte >> 4]);
            out.push_back(digits[byte & 0xF]);
        }
    }
    return out;
}

namespace {

Fault unreachable(std::string text) { return Fault{Fault::Kind::Unreachable, 0, std::move(text)}; }
Fault refused(const net::ApiReply& reply) {
    return Fault{Fault::Kind::Refused, reply.status, error_message(reply.status, reply.body)};
}
Fault unreadable(std::string text) { return Fault{Fault::Kind::Unreadable, 0, std::move(text)}; }

}  // namespace

Faulted<std::vector<RemoteFile>> list(std::string_view token, const net::Agent& through) {
    // The records are read as the answer arrives: the text itself is never held whole.
    RecordReader reader(RecordReader::Shape::List);
    auto reply = send("GET", files_url(), token, through, std::nullopt, std::nullopt,
                      [&reader](std::span<const std::uint8_t> piece) { return reader.feed(as_text(piece)); });
    if (!reply) return err(unreachable(std::move(reply).error()));
    if (reply->status != 200) return err(refused(*reply));
    auto files = reader.finish();
    if (!files) return err(unreadable(std::move(files).error()));
    return std::move(*files);
}

Faulted<Bytes> download(std::string_view token, std::string_view id, const net::Agent& through) {
    auto reply = send("GET", file_url(id), token, through);
    if (!reply) return err(unreachable(std::move(reply).error()));
    if (reply->status != 200) return err(refused(*reply));
    return std::move(reply->body);
}

namespace {

Faulted<RemoteFile> create_with(std::string_view token, std::string_view title, net::ApiBody body,
                                const net::Agent& through) {
    auto reply = send("POST", files_url() + "?name=" + query_value(title), token, through, std::nullopt,
                      std::move(body));
    if (!reply) return err(unreachable(std::move(reply).error()));
    if (!success(reply->status)) return err(refused(*reply));
    auto file = read_file_record(as_text(reply->body));
    if (!file) return err(unreadable(std::move(file).error()));
    return std::move(*file);
}

Faulted<Updated> update_with(std::string_view token, std::string_view id, std::int32_t revision,
                             net::ApiBody body, const net::Agent& through) {
    auto reply =
        send("PUT", file_url(id), token, through, "\"" + std::to_string(revision) + "\"", std::move(body));
    if (!reply) return err(unreachable(std::move(reply).error()));
    if (reply->status == 404) return Updated{Refused::Gone};
    if (reply->status == 409) return Updated{Refused::Stale};
    if (!success(reply->status)) return err(refused(*reply));
    auto file = read_file_record(as_text(reply->body));
    if (!file) return err(unreadable(std::move(file).error()));
    return Updated{std::move(*file)};
}

Fault not_sent() { return Fault{Fault::Kind::Refused, 0, too_large}; }

net::ApiBody streamed_body(const net::BodySource& source) {
    return net::ApiBody{.content_type = "application/octet-stream", .source = source};
}

}  // namespace

Faulted<RemoteFile> create(std::string_view token, std::string_view title, std::span<const std::uint8_t> bytes,
                           const net::Agent& through) {
    if (bytes.size() > largest_design) return err(not_sent());
    return create_with(token, title, design_body(bytes), through);
}

Faulted<RemoteFile> create(std::string_view token, std::string_view title, const net::BodySource& body,
                           const net::Agent& through) {
    if (body.size > largest_design) return err(not_sent());
    return create_with(token, title, streamed_body(body), through);
}

Faulted<Updated> update(std::string_view token, std::string_view id, std::int32_t revision,
                        std::span<const std::uint8_t> bytes, const net::Agent& through) {
    if (bytes.size() > largest_design) return err(not_sent());
    return update_with(token, id, revision, design_body(bytes), through);
}

Faulted<Updated> update(std::string_view token, std::string_view id, std::int32_t revision,
                        const net::BodySource& body, const net::Agent& through) {
    if (body.size > largest_design) return err(not_sent());
    return update_with(token, id, revision, streamed_body(body), through);
}

Result<design_core::Unit> rename(std::string_view token, std::string_view id, std::string_view title,
                                 const net::Agent& through) {
    const std::string body = json{{"name", std::string(title)}}.dump(-1, ' ', false, json::error_handler_t::replace);
    auto reply = send("PATCH", file_url(id), token, through, std::nullopt,
                      net::ApiBody{.content_type = "application/json", .bytes = Bytes(body.begin(), body.end())});
    if (!reply) return err(std::move(reply).error());
    return design_core::Unit{};
}

Faulted<design_core::Unit> delete_file(std::string_view token, std::string_view id, const net::Agent& through) {
    auto reply = send("DELETE", file_url(id), token, through);
    if (!reply) return err(unreachable(std::move(reply).error()));
    if (reply->status != 204 && reply->status != 404) return err(refused(*reply));
    return design_core::Unit{};
}

}  // namespace olvik::cloud
