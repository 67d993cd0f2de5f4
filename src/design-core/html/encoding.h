#pragma once
// The character encoding of an HTML page read from bytes, as a browser determines it without a
// transport layer (WHATWG HTML §13.2.3): a byte order mark, else the encoding a `<meta>` names in the
// first 1024 bytes, else windows-1252; and the page decoded to UTF-8 (WHATWG Encoding, "decode").
// Valid UTF-8 without a byte order mark is taken as UTF-8 whatever a `<meta>` says.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace design_core::html {

// The encoding a label names (WHATWG Encoding §4.2 "get an encoding"), by its canonical name such as
// "windows-1252" or "Shift_JIS"; none for a label no encoding has.
std::optional<std::string_view> encoding_for_label(std::string_view label);

// The encoding that the first 1024 bytes declare in a `<meta charset>` or a `<meta http-equiv=
// content-type content=...>` (WHATWG HTML §13.2.3.2, "prescan a byte stream"); none when they declare
// nothing usable.
std::optional<std::string_view> prescan_encoding(std::span<const std::uint8_t> bytes);

// True when the bytes hold a byte that no text holds (WHATWG MIME Sniffing's binary data bytes: 0x00 to
// 0x08, 0x0B, 0x0E to 0x1A, 0x1C to 0x1F) and start with no UTF-16 byte order mark.
bool looks_binary(std::span<const std::uint8_t> bytes);

struct DecodedPage {
    std::string text;           // UTF-8, without a byte order mark
    std::string_view encoding;  // the canonical name of the encoding it was read in
};

// The page's text: a byte order mark's encoding, else UTF-8 when the bytes are valid UTF-8, else the
// encoding `prescan_encoding` finds, else windows-1252. Bytes the encoding does not map become U+FFFD.
DecodedPage decode_page(std::span<const std::uint8_t> bytes);

// As `decode_page` for bytes that came with a transport-layer encoding (WHATWG HTML §13.2.3.1 step 3):
// after a byte order mark, the encoding `transport` names, when it names one, comes before anything the
// bytes say.
DecodedPage decode_page(std::span<const std::uint8_t> bytes, std::optional<std::string_view> transport);

// The encoding the charset parameter of a Content-Type header value names (WHATWG Fetch "extract a MIME
// type", the parameter quoted or not, its name in any case); none when there is no such parameter or it
// names no encoding.
std::optional<std::string_view> content_type_encoding(std::string_view content_type);

// The bytes decoded from one encoding (a canonical name of `encoding_for_label`) to UTF-8, without
// looking for a byte order mark; bytes it does not map become U+FFFD.
std::string decode(std::span<const std::uint8_t> bytes, std::string_view encoding);

}  // namespace design_core::html
