#include "app/cloud/api.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <iterator>
#include <set>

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
        [[maybe_unused]] const json parsed = json::parse(text);
    } catch (const json::parse_error& e) {
        // "[json.exception.parse_error.101] parse error at line 1, column 9: syntax error …"
        const std::string what = e.what();
        const std::size_t colon = what.find(": ");
        return colon == std::string::npos ? what : what.substr(colon + 2);
    } catch (const json::exception& e) {
        // "[json.exception.out_of_range.406] number overflow parsing '1e400'"
        const std::string what = e.what();
        const std::size_t bracket = what.find("] ");
        return bracket == std::string::npos ? what : what.substr(bracket + 2);
    }
    return "the answer is not JSON";
}

// Walks a text to its first fault and tells where a number too large for a double starts, when that is
// the fault (nlohmann refuses such numbers; Python would read them as infinity).
class OverflowFinder : public nlohmann::json_sax<json> {
  public:
    std::optional<std::size_t> at;

    bool null() override { return true; }
    bool boolean(bool) override { return true; }
    bool number_integer(number_integer_t) override { return true; }
    bool number_unsigned(number_unsigned_t) override { return true; }
    bool number_float(number_float_t, const string_t&) override { return true; }
    bool string(string_t&) override { return true; }
    bool binary(binary_t&) override { return true; }
    bool start_object(std::size_t) override { return true; }
    bool end_object() override { return true; }
    bool start_array(std::size_t) override { return true; }
    bool end_array() override { return true; }
    bool key(string_t&) override { return true; }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& e) override {
        // `position` counts the characters read, the number's last one included.
        if (e.id == 406) at = position >= token.size() ? position - token.size() : 0;
        return false;
    }
};

std::string at_line_and_column(std::string_view text, std::size_t at) {
    const auto [line, column] = line_and_column(text, at);
    return " at line " + std::to_string(line) + " column " + std::to_string(column);
}

// Why `text` does not read as JSON, with where Python would say (where nlohmann stops at a number too
// large for it, where that number starts).
std::string syntax_fault(std::string_view text) {
    std::string fault = description(text);
    OverflowFinder overflow;
    json::sax_parse(text, &overflow);
    if (overflow.at) return fault + at_line_and_column(text, *overflow.at);
    if (const std::optional<std::size_t> at = FaultFinder(text).find()) {
        const auto [line, column] = line_and_column(text, *at);
        fault += " at line " + std::to_string(line) + " column " + std::to_string(column);
    }
    return fault;
}

// A walk over a text that keeps count of how far the reader has read it.
class CountingIterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* base, const char* at, std::size_t* read) : base_(base), at_(at), read_(read) {}
    reference operator*() const {
        *read_ = std::max(*read_, static_cast<std::size_t>(at_ - base_) + 1);
        return *at_;
    }
    CountingIterator& operator++() {
        ++at_;
        return *this;
    }
    CountingIterator operator++(int) {
        CountingIterator before = *this;
        ++at_;
        return before;
    }
    bool operator==(const CountingIterator& other) const { return at_ == other.at_; }

  private:
    const char* base_;
    const char* at_;
    std::size_t* read_;
};

// Reads file records straight from the text, a list of them or one, without a document tree in between.
// Other keys are ignored whatever they hold; a key given twice in a record is a fault, as the index
// reader has it. A wrong value or a repeated key is told with where it stands.
class RecordReader : public nlohmann::json_sax<json> {
  public:
    RecordReader(bool list, std::string_view text, const std::size_t* read)
        : list_(list), record_depth_(list ? 2 : 1), text_all_(text), read_(read) {}

    std::vector<RemoteFile> files;
    // Set when the text is JSON of another shape.
    std::optional<std::string> shape;

    bool null() override { return scalar(Kind::Other); }
    bool boolean(bool) override { return scalar(Kind::Other); }
    bool number_integer(number_integer_t n) override {
        revision_ = n;
        return scalar(n >= INT32_MIN && n <= INT32_MAX ? Kind::Integer : Kind::OutOfRange);
    }
    bool number_unsigned(number_unsigned_t n) override {
        revision_ = static_cast<std::int64_t>(std::min<number_unsigned_t>(n, INT32_MAX));
        return scalar(n <= static_cast<number_unsigned_t>(INT32_MAX) ? Kind::Integer : Kind::OutOfRange);
    }
    bool number_float(number_float_t, const string_t&) override { return scalar(Kind::Other); }
    bool string(string_t& text) override {
        text_ = &text;
        return scalar(Kind::String);
    }
    bool binary(binary_t&) override { return scalar(Kind::Other); }

    bool start_object(std::size_t) override {
        if (skip_ > 0) return ++skip_, true;
        if (depth_ == record_depth_ - 1) {
            depth_ = record_depth_;
            record_ = {};
            seen_ = 0;
            keys_.clear();
            return true;
        }
        if (depth_ == record_depth_) return nested();
        return bad("the file list is not an array");
    }
    bool end_object() override {
        if (skip_ > 0) return --skip_, true;
        for (int field = 0; field < 5; ++field)
            if ((seen_ & (1u << field)) == 0) return bad("a file record has no \"" + std::string(kFields[field]) + "\"");
        files.push_back(std::move(record_));
        --depth_;
        return true;
    }
    bool start_array(std::size_t) override {
        if (skip_ > 0) return ++skip_, true;
        if (depth_ == 0 && list_) {
            depth_ = 1;
            return true;
        }
        if (depth_ == record_depth_) return nested();
        return bad("a file record is not an object");
    }
    bool end_array() override {
        if (skip_ > 0) return --skip_, true;
        depth_ = 0;
        return true;
    }
    bool key(string_t& name) override {
        if (skip_ > 0) return true;
        // The key's closing quote is the last character read.
        key_end_ = *read_;
        if (depth_ == record_depth_ && !keys_.insert(name).second)
            return bad("a file record has \"" + name + "\" twice" + at_line_and_column(text_all_, key_start()));
        field_ = field_of(name);
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  private:
    enum class Kind { String, Integer, OutOfRange, Other };
    static constexpr const char* kFields[5] = {"id", "name", "sha256", "revision", "updated_at"};
    static constexpr int kRevision = 3;

    static int field_of(const std::string& name) {
        for (int field = 0; field < 5; ++field)
            if (name == kFields[field]) return field;
        return -1;
    }
    bool bad(std::string why) {
        shape = std::move(why);
        return false;
    }
    bool wrong_type() {
        return bad((field_ == kRevision ? "a file record's \"revision\" is not an integer"
                                        : "a file record's \"" + std::string(kFields[field_]) + "\" is not a string") +
                   at_line_and_column(text_all_, value_start()));
    }
    // Where the value of the last key starts: after white space, the colon and white space again.
    std::size_t value_start() const {
        std::size_t i = key_end_;
        const auto blank = [&](std::size_t at) {
            return at < text_all_.size() && (text_all_[at] == ' ' || text_all_[at] == '\t' || text_all_[at] == '\n' || text_all_[at] == '\r');
        };
        while (blank(i)) ++i;
        if (i < text_all_.size() && text_all_[i] == ':') ++i;
        while (blank(i)) ++i;
        return i;
    }
    // Where the last key starts: its opening quote, the last quote before its end not escaped.
    std::size_t key_start() const {
        if (key_end_ < 2) return 0;
        for (std::size_t i = key_end_ - 2; i > 0; --i) {
            if (text_all_[i] != '"') continue;
            std::size_t slashes = 0;
            while (slashes < i && text_all_[i - 1 - slashes] == '\\') ++slashes;
            if (slashes % 2 == 0) return i;
        }
        return 0;
    }
    // An object or array as a record's value: ignored under another key, wrong under one of the five.
    bool nested() {
        if (field_ >= 0) return wrong_type();
        ++skip_;
        return true;
    }
    bool scalar(Kind kind) {
        if (skip_ > 0) return true;
        if (depth_ != record_depth_) return bad(list_ && depth_ == 0 ? "the file list is not an array" : "a file record is not an object");
        if (field_ < 0) return true;
        if (field_ == kRevision) {
            if (kind == Kind::OutOfRange)
                return bad("a file record's \"revision\" is out of range" + at_line_and_column(text_all_, value_start()));
            if (kind != Kind::Integer) return wrong_type();
            record_.revision = static_cast<std::int32_t>(revision_);
        } else {
            if (kind != Kind::String) return wrong_type();
            std::string& slot = field_ == 0 ? record_.id : field_ == 1 ? record_.name : field_ == 2 ? record_.sha256 : record_.updated_at;
            slot = std::move(*text_);
        }
        seen_ |= 1u << field_;
        return true;
    }

    const bool list_;
    const int record_depth_;
    int depth_ = 0;
    int skip_ = 0;
    int field_ = -1;
    unsigned seen_ = 0;
    std::int64_t revision_ = 0;
    std::string* text_ = nullptr;
    RemoteFile record_;
    std::set<std::string> keys_;
    std::string_view text_all_;
    const std::size_t* read_;
    std::size_t key_end_ = 0;
};

Result<std::vector<RemoteFile>> read_records(std::string_view text, bool list) {
    std::size_t read = 0;
    RecordReader reader(list, text, &read);
    const CountingIterator first(text.data(), text.data(), &read);
    const CountingIterator last(text.data(), text.data() + text.size(), &read);
    if (json::sax_parse(first, last, &reader)) return std::move(reader.files);
    // A text that is not JSON at all is told as such, even where its shape went wrong first.
    if (reader.shape && json::accept(text)) return err(std::move(*reader.shape));
    return err(syntax_fault(text));
}

std::string files_url() { return account::api_url() + "/files"; }
std::string file_url(std::string_view id) { return files_url() + "/" + query_value(id); }

Result<net::ApiReply> send(std::string_view method, const std::string& url, std::string_view token,
                           const net::Agent& through, std::optional<std::string> if_match = std::nullopt,
                           std::optional<net::ApiBody> body = std::nullopt) {
    return net::api(method, url, token, if_match, body, through);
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

Result<RemoteFile> read_file_record(std::string_view text) {
    auto files = read_records(text, false);
    if (!files) return err(std::move(files).error());
    return std::move(files->front());
}

Result<std::vector<RemoteFile>> read_file_list(std::string_view text) { return read_records(text, true); }

namespace {

Fault unreachable(std::string text) { return Fault{Fault::Kind::Unreachable, 0, std::move(text)}; }
Fault refused(const net::ApiReply& reply) {
    return Fault{Fault::Kind::Refused, reply.status, error_message(reply.status, reply.body)};
}
Fault unreadable(std::string text) { return Fault{Fault::Kind::Unreadable, 0, std::move(text)}; }

}  // namespace

Faulted<std::vector<RemoteFile>> list(std::string_view token, const net::Agent& through) {
    auto reply = send("GET", files_url(), token, through);
    if (!reply) return err(unreachable(std::move(reply).error()));
    if (reply->status != 200) return err(refused(*reply));
    auto files = read_file_list(as_text(reply->body));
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
