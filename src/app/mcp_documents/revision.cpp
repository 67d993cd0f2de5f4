/*
 * Turns the optional `if_revision` argument into a pass or a refusal, which callers must ask for
 * before they change the document.
 */
#include "app/mcp_documents/revision.h"

#include <cmath>

namespace olvik::mcp_documents {

std::optional<std::uint64_t> revision_value(const nlohmann::ordered_json& value) {
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        // Unsigned values have already returned. Without the sign test below, -1 would wrap to
        // 2^64 - 1.
        const std::int64_t signed_value = value.get<std::int64_t>();
        if (signed_value < 0) return std::nullopt;
        return std::uint64_t(signed_value);
    }
    if (value.is_number_float()) {
        // The range is tested before the cast, because converting a double that does not fit is
        // undefined. 5.0 gives 5, while 5.5 fails the floor test.
        const double d = value.get<double>();
        // 2^64 is the first double past the largest revision.
        if (!std::isfinite(d) || d < 0 || d >= 18446744073709551616.0 || std::floor(d) != d) return std::nullopt;
        return std::uint64_t(d);
    }
    return std::nullopt;
}

design_core::Result<design_core::Unit, std::string> check_revision(std::uint64_t current,
                                                                   const nlohmann::ordered_json& arguments) {
    if (!arguments.is_object()) return design_core::Unit{};
    const auto found = arguments.find("if_revision");
    if (found == arguments.end()) return design_core::Unit{};
    const std::optional<std::uint64_t> expected = revision_value(*found);
    // A null or a string is refused rather than taken as absent, so a malformed guard never lets
    // an edit through.
    if (!expected) return design_core::err(std::string("if_revision must be an unsigned integer"));
    if (*expected != current) {
        return design_core::err("Document changed: expected revision " + std::to_string(*expected) +
                                ", current revision " + std::to_string(current) + ". Re-read before editing.");
    }
    return design_core::Unit{};
}

}  // namespace olvik::mcp_documents
