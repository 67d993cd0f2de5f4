// libFuzzer target for the program's readers of outside text that sit above the libraries: the first
// byte chooses the reader, the rest is its input. Each must end with a value or a failure text, never
// crash, hang or throw; where a reader has a writer, what it reads back from its own text is the same.
//   0: clipboard markup (the Linux clipboard's HTML flavour) made into layers as a paste imports it
//   1: the cloud's file list (read whole and in pieces, the same), one file record, and an error answer's
//      message
//   2: the mirror folder's cloud index, written again and read back equal
//   3: a sign-in callback's query, its parameters and the page answering it
//   4: the settings file, written again and read back equal
//   5: a command line (arguments split at NUL bytes)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/account/listener.h"
#include "app/clipboard/linux_html.h"
#include "app/cloud/api.h"
#include "app/cloud/index.h"
#include "app/file/import.h"
#include "app/settings/settings.h"
#include "app/start/args.h"

namespace {

// A property of a reader that does not hold: the run stops here, the input kept by the driver.
void require(bool holds) {
    if (!holds) std::abort();
}

void clipboard_markup(std::span<const std::uint8_t> bytes) {
    const std::optional<std::string> html = olvik::clipboard::linux_markup(bytes);
    if (!html) return;
    (void)olvik::file::import_page(*html, std::nullopt, olvik::file::PagePlacement::Auto, false);
}

void cloud_answers(std::string_view text, std::span<const std::uint8_t> bytes) {
    const auto whole = olvik::cloud::read_file_list(text);
    // Read as it arrives, in pieces of a few bytes, the list reads the same.
    olvik::cloud::RecordReader reader(olvik::cloud::RecordReader::Shape::List);
    const std::size_t piece = 1 + text.size() % 7;
    for (std::size_t at = 0; at < text.size(); at += piece)
        if (!reader.feed(text.substr(at, piece))) break;
    const auto pieces = reader.finish();
    require(pieces.ok() == whole.ok());
    require(whole.ok() ? pieces.value() == whole.value() : pieces.error() == whole.error());
    (void)olvik::cloud::read_file_record(text);
    (void)olvik::cloud::error_message(400, bytes);
}

void cloud_index(std::string_view text) {
    const olvik::cloud::Index index = olvik::cloud::Index::parse(text);
    const auto written = index.text();
    if (!written.ok()) return;
    require(olvik::cloud::Index::parse(written.value()) == index);
}

void callback_query(std::string_view query) {
    for (std::string_view name : {"code", "error", "state"}) {
        const std::optional<std::string_view> value = olvik::account::param(query, name);
        if (!value) continue;
        // The value is a piece of the query, never empty.
        require(!value->empty() && value->data() >= query.data() && value->data() + value->size() <= query.data() + query.size());
        (void)olvik::account::response("200 OK", *value);
    }
}

void settings_file(std::string_view text) {
    const std::optional<olvik::Preferences> read = olvik::settings::parse(text);
    if (!read) return;
    const std::optional<std::string> written = olvik::settings::serialise(*read);
    if (!written) return;
    require(olvik::settings::parse(*written) == read);
}

void command_line(std::string_view text) {
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find('\0', start), text.size());
        arguments.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    (void)olvik::start::select_mode(arguments);
    (void)olvik::start::parse_options(arguments);
    for (const std::string& argument : arguments) (void)olvik::start::parse_port(argument);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 6) {
        case 0: clipboard_markup(bytes); break;
        case 1: cloud_answers(text, bytes); break;
        case 2: cloud_index(text); break;
        case 3: callback_query(text); break;
        case 4: settings_file(text); break;
        default: command_line(text); break;
    }
    return 0;
}
