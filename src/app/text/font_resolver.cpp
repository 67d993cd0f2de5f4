/*
 * Turns a list of requested families with a weight, slant and features into one font description:
 * a family to draw with and its fallbacks. font_with has choose pick the first usable name, and
 * each name goes through installed_family, which tries the document's web fonts, then the
 * installed names, then Fontconfig's matches under the substitution rules below. Names are looked
 * up in lower case and answered in their stored spelling. Finished descriptions are cached, so a
 * change to the known fonts has to clear that cache.
 */
#include "app/text/font_resolver.h"

#include <unicode/ucasemap.h>

#include <algorithm>
#include <array>

#include "app/text/style_keys.h"
#include "design-core/css/value.h"

namespace olvik {

namespace {

using design_core::ascii_iequals;

// Families installed under one of two names: each stands in for the other.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kTwins = {{
    {"times", "times new roman"},
    {"arial", "helvetica"},
    {"courier", "courier new"},
}};

// Lists shorter than five names leave empty views at the end, which `substitute` skips.
struct Substitutes {
    std::string_view requested;  // lower case
    std::array<std::string_view, 5> accepted;
};

// The metric-compatible families that may stand in for a requested one; a Fontconfig match outside
// its list is never used. NOTE: as in Chromium, Helvetica, Times and Courier have none of their own
// (Fontconfig's Nimbus answers are refused): they take their twins' substitutes.
constexpr std::array<Substitutes, 8> kSubstitutes = {{
    {"arial", {"Liberation Sans", "Arimo", "Albany", "Albany AMT"}},
    {"arial narrow", {"Liberation Sans Narrow", "Nimbus Sans Narrow"}},
    {"helvetica narrow", {"Liberation Sans Narrow", "Nimbus Sans Narrow"}},
    {"times new roman", {"Liberation Serif", "Tinos", "Thorndale", "Thorndale AMT"}},
    {"courier new", {"Liberation Mono", "Cousine", "Cumberland", "Cumberland AMT"}},
    {"calibri", {"Carlito"}},
    {"cambria", {"Caladea"}},
    {"georgia", {"Gelasio"}},
}};

// The generic families with the family whose substitute renders them; an empty model goes straight
// to Fontconfig's answer for the generic name, and so does a model that does not resolve unless
// `model_only` (Chromium draws cursive and fantasy with Comic Sans MS and Impact or not at all).
struct Generic {
    std::string_view name;
    std::string_view model;
    bool model_only = false;
};
constexpr std::array<Generic, 7> kGenerics = {{
    {"serif", "Times New Roman"},
    {"sans-serif", "Arial"},
    {"cursive", "Comic Sans MS", true},
    {"fantasy", "Impact", true},
    {"monospace", ""},
    {"system-ui", ""},
    {"math", ""},
}};

constexpr std::array<std::string_view, 5> kExtraNames = {"Times", "Courier", "Geneva", "Monaco",
                                                         "Lucida Grande"};

// Opened on first use and kept for the rest of the run. With a null map, `unicode_lower` folds
// ASCII letters only.
const UCaseMap* case_map() {
    static const UCaseMap* map = [] {
        UErrorCode status = U_ZERO_ERROR;
        return ucasemap_open("", 0, &status);
    }();
    return map;
}

}  // namespace

std::string unicode_lower(std::string_view text) {
    bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii || !case_map()) return design_core::ascii_lower(text);
    // Lower-casing can lengthen UTF-8: U+0130 takes two bytes and becomes "i" with a combining
    // dot, three bytes. The 16 spare bytes cover ordinary names without a second call.
    std::string out(text.size() + 16, '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = ucasemap_utf8ToLower(case_map(), out.data(), static_cast<int32_t>(out.size()),
                                          text.data(), static_cast<int32_t>(text.size()), &status);
    // On overflow ICU still reports the length it needs, so the second call has room. The status
    // must be reset first, since ICU functions return at once when handed a failure.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        out.assign(static_cast<std::size_t>(length), '\0');
        status = U_ZERO_ERROR;
        length = ucasemap_utf8ToLower(case_map(), out.data(), length, text.data(),
                                      static_cast<int32_t>(text.size()), &status);
    }
    if (U_FAILURE(status)) return design_core::ascii_lower(text);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

// Weight and slant share one number: 400 upright gives 800, 400 italic gives 801. The hash must
// use nothing that `KeyEqual` ignores, or equal keys could land apart.
std::size_t FontResolver::KeyHash::operator()(const Key& key) const {
    std::size_t h = std::hash<std::uint32_t>{}(key.weight * 2u + (key.italic ? 1u : 0u));
    return text::hash_features(text::hash_names(h, key.families), key.features);
}

bool FontResolver::KeyEqual::operator()(const Key& a, const Key& b) const {
    return a.weight == b.weight && a.italic == b.italic && text::same_names(a.families, b.families) &&
           text::same_features(a.features, b.features);
}

FontResolver::FontResolver() : FontResolver(fontconfig::best, text::freetype_metrics, fontconfig::loadable) {}

// Taking the three lookups as functions lets a caller replace Fontconfig and the font files. An
// empty `loadable` counts every resolved family as loadable.
FontResolver::FontResolver(Matcher matcher, MetricsReader metrics, Loadable loadable)
    : matcher_(std::move(matcher)), metrics_(std::move(metrics)), loadable_(std::move(loadable)) {}

void FontResolver::set_installed(std::vector<std::string> names) {
    installed_ = std::move(names);
    installed_map_.clear();
    for (const std::string& name : installed_) {
        // Of names that differ only in case, the last one in the list gives the spelling answered.
        installed_map_.insert_or_assign(unicode_lower(name), SharedString::make(name));
    }
    // Cached descriptions were chosen against the old list and could name a family that is gone.
    resolved_.clear();
}

void FontResolver::add_web_font(const WebFont& font) {
    std::string family = unicode_lower(font.family);
    // The font added last under a family gives the name the family resolves to, while
    // `web_families_` keeps all its distinct faces.
    web_aliases_.insert_or_assign(family, SharedString::make(font.name));
    web_fonts_.insert_or_assign(font.name, font);
    std::vector<WebFont>& faces = web_families_[family];
    auto same = std::find_if(faces.begin(), faces.end(), [&](const WebFont& face) {
        return face.name == font.name && face.ranges == font.ranges && face.data.same(font.data);
    });
    // Adding the same face again, with equal name, ranges and data, does not lengthen the list.
    if (same == faces.end()) faces.push_back(font);
    resolved_.clear();
}

// Forgets the web fonts and everything cached by family name; the installed names stay, as they do
// not belong to a document.
void FontResolver::reset_document() {
    web_aliases_.clear();
    web_fonts_.clear();
    web_families_.clear();
    resolved_.clear();
    line_gaps_.clear();
    x_heights_.clear();
}

// The caller must pass the name in lower case, since the map's keys are; "arial" finds an entry
// spelled "Arial".
std::optional<SharedString> FontResolver::installed_as(std::string_view lower_name) const {
    auto found = installed_map_.find(lower_name);
    if (found == installed_map_.end()) return std::nullopt;
    return found->second;
}

// The order decides who wins: a web font hides an installed family of the same name, and an
// installed twin comes before any substitute. With only Liberation Sans installed, "Helvetica" has
// no substitutes of its own, so the last step asks for its twin "arial" and accepts Liberation
// Sans if Fontconfig matches that.
std::optional<SharedString> FontResolver::installed_family(std::string_view name) {
    std::string key = unicode_lower(name);
    if (auto alias = web_aliases_.find(key); alias != web_aliases_.end()) return alias->second;
    if (auto installed = installed_as(key)) return installed;
    std::string_view twin;
    for (auto [a, b] : kTwins) {
        if (key == a) twin = b;
        if (key == b) twin = a;
    }
    if (!twin.empty() && !installed_.empty()) {
        if (auto installed = installed_as(twin)) return installed;
    }
    if (auto found = linux_family(key)) return found;
    // Chromium tries a family's twin when the family itself resolves to nothing.
    if (!twin.empty()) return substitute(twin);
    return std::nullopt;
}

// Expects a lower-case name, as the generic names are compared exactly. A `model_only` generic
// without its model resolves to nothing, which lets `choose` go on to the next family in the list.
std::optional<SharedString> FontResolver::linux_family(std::string_view name) {
    for (const Generic& g : kGenerics) {
        if (name == g.name) {
            if (!g.model_only) return generic(g.name, g.model);
            if (auto installed = installed_as(unicode_lower(g.model))) return installed;
            return substitute(g.model);
        }
    }
    return substitute(name);
}

// A generic family: its model family when installed, else the model's substitute, else the family
// Fontconfig gives the generic name when that is installed.
std::optional<SharedString> FontResolver::generic(std::string_view generic_name, std::string_view model) {
    if (!model.empty()) {
        if (auto installed = installed_as(unicode_lower(model))) return installed;
        if (auto substituted = substitute(model)) return substituted;
    }
    return from_fontconfig(generic_name);
}

std::optional<SharedString> FontResolver::from_fontconfig(std::string_view generic_name) {
    std::optional<fontconfig::Match> match = matcher_(generic_name);
    if (!match) return std::nullopt;
    // Any family is accepted here, unlike in `substitute`, because a generic name asks for no
    // particular design; it must still be installed.
    return installed_as(unicode_lower(match->family));
}

// Fontconfig nearly always answers with something, so its match counts only if it is the requested
// family or on that family's list, and is installed. For "calibri", Carlito is accepted but DejaVu
// Sans is refused.
std::optional<SharedString> FontResolver::substitute(std::string_view name) {
    std::optional<fontconfig::Match> match = matcher_(name);
    if (!match) return std::nullopt;
    if (ascii_iequals(match->family, name)) return installed_as(unicode_lower(match->family));
    std::string key = unicode_lower(name);
    auto entry = std::find_if(kSubstitutes.begin(), kSubstitutes.end(),
                              [&](const Substitutes& s) { return s.requested == key; });
    if (entry == kSubstitutes.end()) return std::nullopt;
    for (std::string_view accepted : entry->accepted) {
        if (!accepted.empty() && ascii_iequals(match->family, accepted)) {
            return installed_as(unicode_lower(match->family));
        }
    }
    return std::nullopt;
}

// A family that resolves but whose faces the text system cannot shape with (a Type 1 file only) is
// passed over as if it were not installed, as Chromium passes it over; web fonts always load.
std::optional<SharedString> FontResolver::loadable_family(std::string_view name, float weight, bool italic) {
    std::optional<SharedString> found = installed_family(name);
    // The test is made on the resolved name, not the requested one: when Liberation Sans answers
    // for Arial, it is Liberation Sans that has to load.
    if (!found || !loadable_ || web_fonts_.contains(**found) || loadable_(**found, weight, italic))
        return found;
    return std::nullopt;
}

// Returns the family with its place in the list. The last resorts return `count` as the place,
// past every name considered, so that `font_with` collects no fallbacks after them.
std::pair<SharedString, std::size_t> FontResolver::choose(std::span<const std::string> families, float weight,
                                                          bool italic) {
    const std::size_t count = std::min(families.size(), kMaxFamilies);
    for (std::size_t i = 0; i < count; ++i) {
        if (auto found = loadable_family(families[i], weight, italic)) return {*found, i};
    }
    if (auto serif = linux_family("serif")) return {*serif, count};
    if (installed_map_.contains("times")) return {SharedString::make("Times"), count};
    // Returned without any check, so that the caller gets a name even when nothing resolves.
    return {SharedString::make(".SystemUIFont"), count};
}

// Resolved for weight 400 upright; another weight or slant may choose a different family, since
// loadability depends on both.
SharedString FontResolver::family_name(std::span<const std::string> families) {
    return choose(families, 400, false).first;
}

text::FontDescription FontResolver::font_with(
    const design_core::Shared<design_core::FontFamily>& families, std::uint16_t weight, bool italic,
    const design_core::Shared<design_core::FontFeatures>& features) {
    Key key{families, features, weight, italic};
    if (auto found = resolved_.find(key); found != resolved_.end()) return found->second;
    std::span<const std::string> names = text::names_of(families);
    auto [family, index] = choose(names, weight, italic);
    std::vector<std::string> fallbacks;
    // Names before `index` did not resolve, so only later ones can be fallbacks: if the second of
    // three names was chosen, the loop looks at the third alone.
    for (std::size_t i = index + 1; i < std::min(names.size(), kMaxFamilies); ++i) {
        std::optional<SharedString> next = loadable_family(names[i], weight, italic);
        // Different names can resolve to one family. With Arial installed and Helvetica not,
        // "Arial, Helvetica, sans-serif" gives Arial three times, which leaves no fallbacks.
        if (next && **next != *family &&
            std::find(fallbacks.begin(), fallbacks.end(), **next) == fallbacks.end())
            fallbacks.push_back(**next);
    }
    text::FontDescription description;
    description.family = family;
    if (!fallbacks.empty())
        description.fallbacks = design_core::Shared<std::vector<std::string>>::make(std::move(fallbacks));
    description.features = features;
    description.weight = weight;
    description.style = italic ? text::FontStyle::Italic : text::FontStyle::Normal;
    // The entry stays until `set_installed`, `add_web_font` or `reset_document` clears the cache.
    resolved_.emplace(std::move(key), description);
    return description;
}

float FontResolver::line_gap_per_em(std::string_view family) {
    if (auto found = line_gaps_.find(family); found != line_gaps_.end()) return found->second;
    std::optional<text::EmMetrics> metrics = metrics_(family);
    // A family without metrics gets a gap of 0, and that is remembered too, so its font is not
    // looked up again on every call.
    float gap = metrics ? metrics->line_gap : 0.0f;
    line_gaps_.emplace(std::string(family), gap);
    return gap;
}

// Only looks up what `set_x_height_per_em` stored; none means no value has been set since the last
// reset, and nothing is measured here.
std::optional<float> FontResolver::x_height_per_em(std::string_view family) const {
    auto found = x_heights_.find(family);
    if (found == x_heights_.end()) return std::nullopt;
    return found->second;
}

void FontResolver::set_x_height_per_em(std::string_view family, float x_height) {
    x_heights_.insert_or_assign(std::string(family), x_height);
}

// The pointer refers to the resolver's own entry: `reset_document` ends its life, and adding a
// font of the same name overwrites what it points to.
const WebFont* FontResolver::web_font(std::string_view name) const {
    auto found = web_fonts_.find(name);
    return found == web_fonts_.end() ? nullptr : &found->second;
}

// The span views the stored list, so it must not be held across `add_web_font`, which may move the
// faces, or `reset_document`.
std::span<const WebFont> FontResolver::web_faces(std::string_view family) const {
    auto found = web_families_.find(unicode_lower(family));
    if (found == web_families_.end()) return {};
    return found->second;
}

std::vector<std::string> installed_font_names(text::TextSystem& text_system) {
    std::vector<std::string> names = text_system.all_font_names();
    for (std::string_view extra : kExtraNames) {
        if (std::find(names.begin(), names.end(), extra) != names.end()) continue;
        text::FontId id = text_system.font_id(text::font_description(extra));
        std::optional<text::FontDescription> loaded = text_system.description(id);
        // The text system may answer with a different family, so an extra name is listed only when
        // the loaded face carries exactly that name.
        if (loaded && loaded->family_name() == extra) names.emplace_back(extra);
    }
    return names;
}

}  // namespace olvik
