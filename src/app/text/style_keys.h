/*
 * Lets a cache key compare and hash its family and feature lists without copying them. The
 * comparing and the hashing functions read the lists through the same span helpers, so null and
 * empty agree in both, as a hash table needs. The hash functions chain: the result of one is the
 * seed of the next.
 */
#pragma once
// The parts of a text style that cache keys hold (the shared family list and feature list), compared
// and hashed by content, a null list reading as an empty one.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "design-core/base/shared.h"
#include "design-core/compute/text_extras.h"
#include "design-core/css/font.h"

namespace olvik::text {

// The span borrows the names and holds no reference, so it is valid only while something else
// keeps the list alive.
inline std::span<const std::string> names_of(const design_core::Shared<design_core::FontFamily>& families) {
    if (!families) return {};
    return {families->names.data(), families->names.size()};
}

inline std::span<const design_core::FontFeature> features_of(
    const design_core::Shared<design_core::FontFeatures>& features) {
    if (!features) return {};
    return {features->data(), features->size()};
}

inline bool same_names(const design_core::Shared<design_core::FontFamily>& a,
                       const design_core::Shared<design_core::FontFamily>& b) {
    if (a.same(b)) return true;
    auto na = names_of(a), nb = names_of(b);
    // Passing both ends compares lengths too: {"A"} differs from {"A", "B"}, and order counts.
    return std::equal(na.begin(), na.end(), nb.begin(), nb.end());
}

inline bool same_features(const design_core::Shared<design_core::FontFeatures>& a,
                          const design_core::Shared<design_core::FontFeatures>& b) {
    if (a.same(b)) return true;
    auto fa = features_of(a), fb = features_of(b);
    return std::equal(fa.begin(), fa.end(), fb.begin(), fb.end());
}

inline std::size_t hash_mix(std::size_t seed, std::size_t value) {
    // The seed enters shifted as well as whole, so order matters, and a zero value still changes a
    // zero seed.
    return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2));
}

inline std::size_t hash_names(std::size_t seed,
                              const design_core::Shared<design_core::FontFamily>& families) {
    for (const std::string& name : names_of(families))
        seed = hash_mix(seed, std::hash<std::string_view>{}(name));
    return seed;
}

inline std::size_t hash_features(std::size_t seed,
                                 const design_core::Shared<design_core::FontFeatures>& features) {
    for (const design_core::FontFeature& f : features_of(features)) {
        // Tag and value form one step, so the same tag with another value normally hashes
        // differently.
        seed = hash_mix(seed, std::hash<std::string_view>{}(f.tag) ^ f.value);
    }
    return seed;
}

}  // namespace olvik::text
