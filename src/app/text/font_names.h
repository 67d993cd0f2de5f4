#pragma once
// A font's own family name, as its OpenType `name` table gives it: the typographic family (name ID 16),
// else the family (name ID 1). This is the name under which the text system knows a font added from
// memory.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <optional>
#include <string>

namespace olvik::text {

// The text of the first decodable record with name ID 16 when it is not empty, else of the first
// decodable record with name ID 1; none when neither gives a text. Records of platforms 0 and 3 are
// UTF-16BE, of platform 1 with encoding 0 Mac Roman; records in other encodings are not decodable.
std::optional<std::string> own_family_name(FT_Face face);

}  // namespace olvik::text
