/*
 * Compares parameter values recursively, settling integers before the type check, because signed
 * and unsigned storage carry different type tags there.
 */
#include "shaders/json.h"

namespace shaders {

bool json_equal(const Json& a, const Json& b) {
    if (a.is_number_integer() && b.is_number_integer()) {
        // Signed and unsigned storage are one kind; compare without overflow.
        if (a.is_number_unsigned() != b.is_number_unsigned()) {
            // With s signed and u unsigned, -1 fails at sv >= 0; a bare cast would turn it into
            // 18446744073709551615 and match that unsigned value.
            const Json& s = a.is_number_unsigned() ? b : a;
            const Json& u = a.is_number_unsigned() ? a : b;
            const auto sv = s.get<std::int64_t>();
            return sv >= 0 && static_cast<std::uint64_t>(sv) == u.get<std::uint64_t>();
        }
        return a == b;
    }
    if (a.type() != b.type()) return false;
    switch (a.type()) {
        case Json::value_t::array: {
            if (a.size() != b.size()) return false;
            for (std::size_t i = 0; i < a.size(); ++i) {
                if (!json_equal(a[i], b[i])) return false;
            }
            return true;
        }
        case Json::value_t::object: {
            if (a.size() != b.size()) return false;
            // Sizes are equal here, so finding each key of a in b is enough, whatever the order of
            // the keys.
            for (const auto& [key, value] : a.items()) {
                const auto it = b.find(key);
                if (it == b.end() || !json_equal(value, *it)) return false;
            }
            return true;
        }
        default:
            return a == b;
    }
}

}  // namespace shaders
