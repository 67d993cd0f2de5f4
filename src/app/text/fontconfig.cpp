/*
 * Asks Fontconfig which font file serves a family name and remembers the answers for the life of
 * the process. Cached lookups take one shared lock, consult their own map and only on a miss build
 * a pattern, match it and read the result's properties. Strings leave a pattern as repaired UTF-8
 * copies, so they outlive it.
 */
#include "app/text/fontconfig.h"

#include <map>
#include <mutex>
#include <tuple>

#include "design-core/css/quote.h"
#include "design-core/css/value.h"

namespace olvik::fontconfig {

namespace {

// One mutex guards both maps and the counter. An empty optional in `entries` is a remembered
// failure, so a name without a match is not tried again.
struct MatchCache {
    std::mutex mutex;
    std::map<std::string, std::optional<Match>, std::less<>> entries;
    std::map<std::tuple<std::string, float, bool>, bool> loadable;
    std::size_t made = 0;
};

MatchCache& cache() {
    static MatchCache* instance = new MatchCache;  // never destroyed: other threads may match at exit
    return *instance;
}

// One scalar value at `pos`; overlong forms, surrogates and values past U+10FFFF are invalid too.
char32_t decode_strict(std::string_view bytes, std::size_t& pos) {
    std::size_t start = pos;
    char32_t c = design_core::decode_utf8(bytes, pos);
    std::size_t length = pos - start;
    // A value that would have fitted in fewer bytes is overlong: 0x2F read from two bytes has
    // length 2 and is below 0x80, so it becomes U+FFFD.
    bool overlong = (length == 2 && c < 0x80) || (length == 3 && c < 0x800) || (length == 4 && c < 0x10000);
    if (overlong || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0xFFFD;
    return c;
}

std::optional<Match> match_with_fontconfig(std::string_view family) {
    FcPattern* match = font_match(family);
    if (!match) return std::nullopt;
    int index = 0;
    if (FcPatternGetInteger(match, FC_INDEX, 0, &index) != FcResultMatch || index < 0) index = 0;
    // Both strings are copied out before the pattern is destroyed, because Fontconfig's string
    // values belong to the pattern.
    std::optional<std::string> matched_family = string(match, FC_FAMILY);
    std::optional<std::string> file = string(match, FC_FILE);
    FcPatternDestroy(match);
    if (!matched_family || !file) return std::nullopt;
    return Match{std::move(*matched_family), std::move(*file), static_cast<std::uint32_t>(index)};
}

bool sfnt_match(const std::string& family, float weight, bool italic) {
    FcPattern* match = font_match(family, weight, italic);
    if (!match) return false;
    std::optional<std::string> format = string(match, FC_FONTFORMAT);
    FcPatternDestroy(match);
    // A match that reports no format counts as not loadable.
    return format && (*format == "TrueType" || *format == "CFF");
}

}  // namespace

FcPattern* font_match(std::string_view family, std::optional<float> weight, bool italic) {
    // `c_str()` would end at the NUL, so "Arial\0x" would otherwise be matched as "Arial".
    if (family.find('\0') != std::string_view::npos) return nullptr;
    const std::string name(family);
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    if (weight) {
        FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(*weight));
        FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    }
    // FcFontMatch expects both substitutions first: the configuration's rules, then defaults for
    // what is still unset, such as weight and slant when no weight was given.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

std::optional<std::string> string(const FcPattern* pattern, const char* object, int value_index) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, value_index, &value) != FcResultMatch || !value)
        return std::nullopt;
    std::string_view bytes(reinterpret_cast<const char*>(value));
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) design_core::append_utf8(out, decode_strict(bytes, pos));
    return out;
}

std::optional<Match> best(std::string_view family) {
    MatchCache& c = cache();
    // Held through the match, so two threads missing on one name match it once. The mutex is not
    // recursive: nothing called below may call back into the cached functions.
    std::lock_guard lock(c.mutex);
    if (auto found = c.entries.find(family); found != c.entries.end()) return found->second;
    ++c.made;
    std::optional<Match> answer = match_with_fontconfig(family);
    c.entries.emplace(std::string(family), answer);
    return answer;
}

bool loadable(std::string_view family, float weight, bool italic) {
    MatchCache& c = cache();
    std::lock_guard lock(c.mutex);
    auto key = std::make_tuple(std::string(family), weight, italic);
    if (auto found = c.loadable.find(key); found != c.loadable.end()) return found->second;
    // The key is moved into the map only after this call has read the family from it.
    const bool answer = sfnt_match(std::get<0>(key), weight, italic);
    c.loadable.emplace(std::move(key), answer);
    return answer;
}

std::size_t matches_made() {
    MatchCache& c = cache();
    std::lock_guard lock(c.mutex);
    return c.made;
}

}  // namespace olvik::fontconfig
