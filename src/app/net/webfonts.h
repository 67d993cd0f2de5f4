#pragma once
// Web fonts: the `@font-face` rules of an imported page turned into `WebFont` records (the best source
// of each rule fetched from the web, a `data:` URL or a file beside the page), and those fonts handed to
// the text system once per distinct file for the life of the program.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "app/text/text_system.h"
#include "app/text/web_font.h"
#include "design-core/css/syntax.h"

namespace olvik::webfonts {

// Files larger than this are not read as fonts.
inline constexpr std::uint64_t kLocalFontLimit = 268435456;

// The hashes of the font files the text system has accepted; application-wide, never shrunk.
class Registered {
  public:
    bool contains(std::uint64_t hash) const { return hashes_.contains(hash); }
    void add(std::uint64_t hash) { hashes_.insert(hash); }

  private:
    std::unordered_set<std::uint64_t> hashes_;
};

// The set of the program, made empty on first use. UI thread only.
Registered& registered();

// The family name (trimmed) to the unicode-range pairs the page gave it.
using RangesMap = std::map<std::string, std::vector<UnicodeRange>, std::less<>>;

// At most one font per rule, in rule order: the first source of the rule's last "src" (best format
// first) that is a TrueType or OpenType font with a family name, limited to the rule's own
// `unicode-range`, else to the ranges `ranges` gives its family. Each URL is fetched once per call and
// serves every rule that names it; sources that cannot be used are skipped silently. With `remote` off
// no source is asked of the web.
// Blocks on the network and the disk.
std::vector<WebFont> download(const std::vector<std::vector<design_core::Declaration>>& rules,
                              const std::optional<std::string>& base, const RangesMap& ranges, bool remote = true);

// The URLs of a `src` value's url() sources (CSS Fonts 4 §4.3), best first: TrueType and OpenType,
// then WOFF and the rest, then WOFF2, in source order within each.
std::vector<std::string> candidates(std::string_view src);

// A `font-family` descriptor's family: surrounding white space, then every surrounding " and ' removed.
std::string_view descriptor_family(std::string_view value);

// The (first, last) pairs of a `unicode-range` value (CSS Fonts 4 §4.5); pieces that do not parse are
// dropped.
std::vector<UnicodeRange> unicode_ranges(std::string_view value);

// The font's own family name, when the bytes are an sfnt font (TrueType, OpenType or a collection,
// read at face 0) that names one; none for anything else (WOFF and WOFF2 included).
std::optional<std::string> font_name(const text::FontBytes& bytes);

// The content hash that tells font files apart.
std::uint64_t font_hash(const WebFont& font);

// The fonts whose bytes are neither registered nor repeated earlier in the list, with their hashes.
std::vector<std::pair<std::uint64_t, WebFont>> unregistered(const std::vector<WebFont>& fonts,
                                                            const Registered& registered);

// Hands the unregistered fonts to the text system in one call: true when there were some and it took
// them. A refusal is written to the error stream as "could not load web fonts: {}" and registers
// nothing, so that a later call offers the same fonts again.
bool register_fonts(const std::vector<WebFont>& fonts, text::TextSystem& text_system,
                    Registered& registered = webfonts::registered());

}  // namespace olvik::webfonts
