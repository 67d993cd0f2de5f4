#pragma once
// `data:` URLs (RFC 2397) and percent-decoding (RFC 3986 §2.1).

#include <string>
#include <string_view>

#include "design-core/base/result.h"
#include "images/render_image.h"

namespace olvik::images {

// The bytes a data URL holds: Base64 (RFC 4648 §4) when the header ends ";base64", else percent-decoded.
design_core::Result<Bytes, std::string> decode_data_url(std::string_view url);

// "%" and two hexadecimal digits become the byte they spell; every other byte is copied, "+" too.
Bytes percent_decode(std::string_view text);

}  // namespace olvik::images
