// olvik-file: seals, opens and inspects .olvik files with the container library, for developers and
// for the tests that compare it with an independent reader. The passphrase comes on standard input
// (one trailing line feed dropped), never in the arguments. A failure prints its text and exits 1.
//
//   olvik-file seal OUT NAME=FILE... [--cost m,t,p]
//   olvik-file open FILE                  name, size and SHA-256 of each entry, tab-separated
//   olvik-file extract FILE NAME          the entry's bytes on standard output
//   olvik-file derive SALT_HEX m t p      the key in hex
//   olvik-file genpass                    a new passphrase
#include <sodium.h>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "design-file/container.h"
#include "design-file/passphrase.h"
#include "../support/hex.h"

namespace {

using namespace design_file;

// Returns the exit status, so a command can end with "return fail(...)". The precision in the
// format is needed because a string_view need not end in a zero byte.
int fail(std::string_view text) {
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    return 1;
}

// Reads standard input to its end, not just one line. One line feed is dropped, so "abc\n\n" gives
// "abc\n", and a carriage return stays part of the passphrase.
SecretBytes read_passphrase() {
    SecretBytes text;
    std::uint8_t block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) (void)text.append({block, got});
    // The stack block still holds passphrase bytes after the last read, and unlike SecretBytes it
    // is a plain array.
    wipe(block, sizeof block);
    // The check for empty comes first because size() - 1 would wrap around on no input.
    if (!text.empty() && text.data()[text.size() - 1] == '\n') text.resize_within(text.size() - 1);
    return text;
}

bool read_file(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), {});
    return !in.bad();
}

// The whole text must be a number: "12x", an empty string, a minus sign and values beyond 32 bits
// all fail.
bool parse_number(std::string_view text, std::uint32_t& out) {
    auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), out);
    return status == std::errc() && end == text.data() + text.size();
}

// Splits at the first and the last comma. No comma and a single comma both make the two positions
// equal and are refused; in "1,2,3,4" the middle part is "2,3", which parse_number rejects. Lanes
// are read as 32 bits and checked against 255, so the narrowing below can't change them. Whether
// the costs are reasonable is left to the key functions.
bool parse_costs(std::string_view text, KeyParams& params) {
    auto first = text.find(','), second = text.rfind(',');
    std::uint32_t lanes = 0;
    if (first == std::string_view::npos || first == second) return false;
    if (!parse_number(text.substr(0, first), params.memory_kib) ||
        !parse_number(text.substr(first + 1, second - first - 1), params.passes) ||
        !parse_number(text.substr(second + 1), lanes) || lanes > 255)
        return false;
    params.lanes = static_cast<std::uint8_t>(lanes);
    return true;
}

using design_file::testing::hex;

int seal(const std::vector<std::string>& args) {
    if (args.empty()) return fail("usage: olvik-file seal OUT NAME=FILE... [--cost m,t,p]");
    KeyParams params = default_key_params;
    std::vector<std::string> names;
    std::vector<std::vector<std::uint8_t>> datas;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--cost") {
            // The option may stand anywhere after OUT, and the last one given wins.
            if (i + 1 == args.size() || !parse_costs(args[i + 1], params)) return fail("--cost takes m,t,p");
            ++i;
            continue;
        }
        // The first equals sign splits the argument, so a path may contain one but an entry name
        // can't.
        auto equals = args[i].find('=');
        if (equals == std::string::npos) return fail("an entry is NAME=FILE: " + args[i]);
        names.push_back(args[i].substr(0, equals));
        datas.emplace_back();
        if (!read_file(args[i].substr(equals + 1), datas.back()))
            return fail("could not read " + args[i].substr(equals + 1));
    }
    // The views are made only once both vectors have stopped growing; a view taken in the loop
    // above could dangle when names moves its strings to a larger block.
    std::vector<EntryView> entries;
    for (std::size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], datas[i]});
    // Standard input is read after the arguments and files have been checked, so a mistake there
    // is reported without waiting for a passphrase.
    SecretBytes passphrase = read_passphrase();
    auto key = FileKey::generate(passphrase.text(), params);
    if (!key) return fail(key.error().display());
    auto sealed = seal_entries(entries, *key);
    if (!sealed) return fail(sealed.error().display());
    // Opening truncates the target, so it happens only after sealing has succeeded; a failure
    // before this point leaves an existing file as it was.
    std::ofstream out(args[0], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(sealed->data()), static_cast<std::streamsize>(sealed->size()));
    // The flush pushes buffered bytes out, and the stream's state then also reports a failed open
    // or write.
    if (!out.flush()) return fail("could not write " + args[0]);
    return 0;
}

Result<Opened> open_named(const std::string& path) {
    std::vector<std::uint8_t> bytes;
    if (!read_file(path, bytes)) return Error::encryption("could not read " + path);
    SecretBytes passphrase = read_passphrase();
    return open_with_passphrase(bytes, passphrase.text());
}

int open_file(const std::vector<std::string>& args) {
    if (args.size() != 1) return fail("usage: olvik-file open FILE");
    auto opened = open_named(args[0]);
    if (!opened) return fail(opened.error().display());
    for (const auto& entry : opened->bundle.entries) {
        std::uint8_t digest[crypto_hash_sha256_BYTES];
        crypto_hash_sha256(digest, entry.data.data(), entry.data.size());
        std::printf("%s\t%zu\t%s\n", entry.name.c_str(), entry.data.size(), hex(digest).c_str());
    }
    return 0;
}

int extract(const std::vector<std::string>& args) {
    if (args.size() != 2) return fail("usage: olvik-file extract FILE NAME");
    auto opened = open_named(args[0]);
    if (!opened) return fail(opened.error().display());
    // Points into the opened bundle, which therefore has to live until the bytes are written.
    const SecretBytes* data = opened->bundle.find(args[1]);
    if (data == nullptr) return fail("no entry named " + args[1]);
    std::fwrite(data->data(), 1, data->size(), stdout);
    return 0;
}

int derive(const std::vector<std::string>& args) {
    Salt salt{};
    KeyParams params;
    std::uint32_t lanes = 0;
    std::size_t salt_length = 0;
    // Without an end pointer, sodium_hex2bin fails on any character that isn't hex and on more
    // bytes than fit. A shorter salt decodes without error, so its length is compared separately:
    // "00" gives one byte and is refused.
    if (args.size() != 4 ||
        sodium_hex2bin(salt.data(), salt.size(), args[0].c_str(), args[0].size(), nullptr, &salt_length,
                       nullptr) != 0 ||
        salt_length != salt.size() || !parse_number(args[1], params.memory_kib) ||
        !parse_number(args[2], params.passes) || !parse_number(args[3], lanes) || lanes > 255)
        return fail("usage: olvik-file derive SALT_HEX(16 bytes) m t p");
    params.lanes = static_cast<std::uint8_t>(lanes);
    SecretBytes passphrase = read_passphrase();
    auto key = FileKey::derive(passphrase.text(), salt, params);
    if (!key) return fail(key.error().display());
    std::printf("%s\n", hex(key->bytes()).c_str());
    return 0;
}

int genpass(const std::vector<std::string>&) {
    auto text = generate_passphrase();
    if (!text) return fail(text.error().display());
    std::fwrite(text->data(), 1, text->size(), stdout);
    std::fputc('\n', stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string_view command = argc > 1 ? argv[1] : "";
    // With no command argc is 1, and the smaller value makes the range empty instead of starting
    // past its end.
    std::vector<std::string> args(argv + std::min(argc, 2), argv + argc);
    if (command == "seal") return seal(args);
    if (command == "open") return open_file(args);
    if (command == "extract") return extract(args);
    if (command == "derive") return derive(args);
    if (command == "genpass") return genpass(args);
    std::fprintf(stderr, "usage: olvik-file seal|open|extract|derive|genpass ...\n");
    // Exit status 2 marks a missing or unknown command, where fail gives 1.
    return 2;
}
