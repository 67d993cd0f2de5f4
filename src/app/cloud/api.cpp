#include "app/cloud/api.h"

#include <cctype>
#include <chrono>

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

// Where a fault lies as Python's json module counts it: lines from 1, columns in code points from 1.
std::pair<std::size_t, std::size_t> line_and_column(std::string_view text, std::size_t at) {
    at = std::min(at, text.size());
    std::size_t line = 1, column = 1;
    for (std::size_t i = 0; i < at; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\n') {
            ++line;
            column = 1;
        } else if ((byte & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

// Where Python's json module puts the fault of a text that does not read: a scan by the same rules as its
// decoder (values, white space " \t\n\r", then nothing but white space), giving the offset of the
// first character it cannot take. None when the scan finds no fault.
class FaultFinder {
  public:
    explicit FaultFinder(std::string_view text) : text_(text) {}

    std::optional<std::size_t> find() {
        if (!value(0)) return fault_;
        const std::size_t end = skip(at_);
        if (end != text_.size()) return end;  // extra data
        return std::nullopt;
    }

  private:
    std::size_t skip(std::size_t i) const {
        while (i < text_.size() && (text_[i] == ' ' || text_[i] == '\t' || text_[i] == '\n' || text_[i] == '\r')) ++i;
        return i;
    }
    bool fail(std::size_t at) {
        fault_ = at;
        return false;
    }
    bool is(std::size_t i, char c) const { return i < text_.size() && text_[i] == c; }
    bool digit(std::size_t i) const { return i < text_.size() && text_[i] >= '0' && text_[i] <= '9'; }
    bool starts(std::size_t i, std::string_view word) const { return text_.substr(i).starts_with(word); }

    // A value at `i` (white space first); on success `at_` is just past it.
    bool value(std::size_t i) {
        i = skip(i);
        if (i >= text_.size()) return fail(i);
        switch (text_[i]) {
            case '{': return object(i);
            case '[': return array(i);
            case '"': return string(i);
            default: break;
        }
        for (std::string_view word : {"null", "true", "false", "NaN", "Infinity", "-Infinity"}) {
            if (starts(i, word)) {
                at_ = i + word.size();
                return true;
            }
        }
        return number(i);
    }
    bool number(std::size_t i) {
        std::size_t j = i;
        if (is(j, '-')) ++j;
        if (is(j, '0')) {
            ++j;
        } else if (digit(j)) {
            while (digit(j)) ++j;
        } else {
            return fail(i);
        }
        if (is(j, '.') && digit(j + 1)) {
            j += 2;
            while (digit(j)) ++j;
        }
        if ((is(j, 'e') || is(j, 'E'))) {
            std::size_t k = j + 1;
            if (is(k, '+') || is(k, '-')) ++k;
            if (digit(k)) {
                while (digit(k)) ++k;
                j = k;
            }
        }
        at_ = j;
        return true;
    }
    bool string(std::size_t start) {
        std::size_t i = start + 1;
        while (i < text_.size()) {
            const auto c = static_cast<unsigned char>(text_[i]);
            if (c == '"') {
                at_ = i + 1;
                return true;
            }
            if (c < 0x20) return fail(i);
            if (c == '\\') {
                if (i + 1 >= text_.size()) return fail(start);
                const char e = text_[i + 1];
                if (e == 'u') {
                    for (std::size_t k = i + 2; k < i + 6; ++k)
                        if (k >= text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[k]))) return fail(i + 1);
                    i += 6;
                    continue;
                }
                if (std::string_view("\"\\/bfnrt").find(e) == std::string_view::npos) return fail(i);
                i += 2;
                continue;
            }
            ++i;
        }
        return fail(start);  // unterminated
    }
    bool object(std::size_t i) {
        i = skip(i + 1);
        if (is(i, '}')) {
            at_ = i + 1;
            return true;
        }
        for (;;) {
            if (!is(i, '"')) return fail(i);
            if (!string(i)) return false;
            i = skip(at_);
            if (!is(i, ':')) return fail(i);
            if (!value(i + 1)) return false;
            i = skip(at_);
            if (is(i, '}')) {
                at_ = i + 1;
                return true;
            }
            if (!is(i, ',')) return fail(i);
            i = skip(i + 1);
        }
    }
    bool array(std::size_t i) {
        i = skip(i + 1);
        if (is(i, ']')) {
            at_ = i + 1;
            return true;
        }
        for (;;) {
            if (!value(i)) return false;
            i = skip(at_);
            if (is(i, ']')) {
                at_ = i + 1;
                return true;
            }
            if (!is(i, ',')) return fail(i);
            i = i + 1;
        }
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::size_t fault_ = 0;
};

// nlohmann's description of why `text` does not read, without its own position (which counts otherwise).
std::string description(std::string_view text) {
    try {
        (void)json::parse(text);
    } catch (const json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error …"
        const std::string what = e.what();
        const std::size_t colon = what.find(": ");
        return colon == std::string::npos ? what : what.substr(colon + 2);
    }
    return "the answer is not JSON";
}

Result<json> read_json(std::string_view text) {
    json value = json::parse(text, nullptr, false);
    if (!value.is_discarded()) return value;
    std::string fault = description(text);
    if (const std::optional<std::size_t> at = FaultFinder(text).find()) {
        const auto [line, column] = line_and_column(text, *at);
        fault += " at line " + std::to_string(line) + " column " + std::to_string(column);
    }
    return err(std::move(fault));
}

Result<RemoteFile> record_of(const json& value) {
    if (!value.is_object()) return err(std::string("a file record is not an object"));
    RemoteFile file;
    for (const char* key : {"id", "name", "sha256", "updated_at"}) {
        const auto found = value.find(key);
        if (found == value.end()) return err("a file record has no \"" + std::string(key) + "\"");
        if (!found->is_string()) return err("a file record's \"" + std::string(key) + "\" is not a string");
    }
    const auto revision = value.find("revision");
    if (revision == value.end()) return err(std::string("a file record has no \"revision\""));
    if (!revision->is_number_integer()) return err(std::string("a file record's \"revision\" is not an integer"));
    const bool in_range = revision->is_number_unsigned()
                              ? revision->get<std::uint64_t>() <= static_cast<std::uint64_t>(INT32_MAX)
                              : revision->get<std::int64_t>() >= INT32_MIN && revision->get<std::int64_t>() <= INT32_MAX;
    if (!in_range) return err(std::string("a file record's \"revision\" is out of range"));
    file.id = value["id"].get<std::string>();
    file.name = value["name"].get<std::string>();
    file.sha256 = value["sha256"].get<std::string>();
    file.revision = static_cast<std::int32_t>(revision->get<std::int64_t>());
    file.updated_at = value["updated_at"].get<std::string>();
    return file;
}

std::string files_url() { return account::api_url() + "/files"; }
std::string file_url(std::string_view id) { return files_url() + "/" + query_value(id); }

Result<net::ApiReply> send(std::string_view method, const std::string& url, std::string_view token,
                           const net::Agent& through, std::optional<std::string> if_match = std::nullopt,
                           std::optional<net::ApiBody> body = std::nullopt) {
    return net::api(method, url, token, if_match, body, through);
}

net::ApiBody design_body(std::span<const std::uint8_t> bytes) {
    return net::ApiBody{"application/octet-stream", Bytes(bytes.begin(), bytes.end())};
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

Result<RemoteFile> read_file_record(std::string_view text) {
    auto value = read_json(text);
    if (!value) return err(std::move(value).error());
    return record_of(*value);
}

Result<std::vector<RemoteFile>> read_file_list(std::string_view text) {
    auto value = read_json(text);
    if (!value) return err(std::move(value).error());
    if (!value->is_array()) return err(std::string("the file list is not an array"));
    std::vector<RemoteFile> files;
    files.reserve(value->size());
    for (const json& item : *value) {
        auto file = record_of(item);
        if (!file) return err(std::move(file).error());
        files.push_back(std::move(*file));
    }
    return files;
}

Result<std::vector<RemoteFile>> list(std::string_view token, const net::Agent& through) {
    auto reply = send("GET", files_url(), token, through);
    if (!reply) return err(std::move(reply).error());
    if (reply->status != 200) return err(error_message(reply->status, reply->body));
    return read_file_list(as_text(reply->body));
}

Result<Bytes> download(std::string_view token, std::string_view id, const net::Agent& through) {
    auto reply = send("GET", file_url(id), token, through);
    if (!reply) return err(std::move(reply).error());
    if (reply->status != 200) return err(error_message(reply->status, reply->body));
    return std::move(reply->body);
}

Result<RemoteFile> create(std::string_view token, std::string_view title, std::span<const std::uint8_t> bytes,
                          const net::Agent& through) {
    if (bytes.size() > largest_design) return err(std::string(too_large));
    auto reply = send("POST", files_url() + "?name=" + query_value(title), token, through, std::nullopt,
                      design_body(bytes));
    if (!reply) return err(std::move(reply).error());
    if (!success(reply->status)) return err(error_message(reply->status, reply->body));
    return read_file_record(as_text(reply->body));
}

Result<Updated> update(std::string_view token, std::string_view id, std::int32_t revision,
                       std::span<const std::uint8_t> bytes, const net::Agent& through) {
    if (bytes.size() > largest_design) return err(std::string(too_large));
    auto reply = send("PUT", file_url(id), token, through, "\"" + std::to_string(revision) + "\"", design_body(bytes));
    if (!reply) return err(std::move(reply).error());
    if (reply->status == 404) return Updated{Refused::Gone};
    if (reply->status == 409) return Updated{Refused::Stale};
    if (!success(reply->status)) return err(error_message(reply->status, reply->body));
    auto file = read_file_record(as_text(reply->body));
    if (!file) return err(std::move(file).error());
    return Updated{std::move(*file)};
}

Result<design_core::Unit> rename(std::string_view token, std::string_view id, std::string_view title,
                                 const net::Agent& through) {
    const std::string body = json{{"name", std::string(title)}}.dump(-1, ' ', false, json::error_handler_t::replace);
    auto reply = send("PATCH", file_url(id), token, through, std::nullopt,
                      net::ApiBody{"application/json", Bytes(body.begin(), body.end())});
    if (!reply) return err(std::move(reply).error());
    return design_core::Unit{};
}

Result<design_core::Unit> delete_file(std::string_view token, std::string_view id, const net::Agent& through) {
    auto reply = send("DELETE", file_url(id), token, through);
    if (!reply) return err(std::move(reply).error());
    if (reply->status != 204 && reply->status != 404) return err(error_message(reply->status, reply->body));
    return design_core::Unit{};
}

}  // namespace olvik::cloud
