#pragma once
// Which installed font file Fontconfig would use for a family name. Fontconfig always answers with some
// font, so a match does not mean the family is installed: callers compare the matched family with what
// they asked for, or with a list of acceptable substitutes.

#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace olvik::fontconfig {

struct Match {
    std::string family;       // the matched font's first family name
    std::string file;         // the path of the font file
    std::uint32_t index = 0;  // the face inside the file

    bool operator==(const Match&) const = default;
};

// Fontconfig's best match for a family name under its current configuration, matched once per process
// for each name (compared exactly). A name holding a NUL byte, or a Fontconfig failure, gives none;
// the none is kept like a match. Safe from any thread.
std::optional<Match> best(std::string_view family);

// Whether the face Fontconfig matches for a family at a CSS weight and style is one the text system
// shapes with: TrueType or CFF outlines. A family whose match is a Type 1 or bitmap file is not
// available at that weight and style, as in Chromium, even when other files of it are OpenType
// (Fontconfig's trimmed sort, which Chromium walks, drops those as adding no coverage). Matched once per
// process for each (family, weight, italic); safe from any thread.
bool loadable(std::string_view family, float weight, bool italic);

// Fontconfig's best match for a family under its configuration, at a CSS weight and style when a weight
// is given; the caller owns the pattern (`FcPatternDestroy`). Null for a name holding a NUL byte or a
// Fontconfig failure. Not cached.
FcPattern* font_match(std::string_view family, std::optional<float> weight = std::nullopt, bool italic = false);

// How many names `best` has matched with Fontconfig (not answered from its cache) in this process.
std::size_t matches_made();

// The first value (or the value at `value_index`) of a string object of a pattern, decoded as UTF-8 with
// every invalid sequence replaced by U+FFFD; none when the pattern has no such string.
std::optional<std::string> string(const FcPattern* pattern, const char* object, int value_index = 0);

}  // namespace olvik::fontconfig
