/*
 * Hands out the embedded shader sources, finding a fragment source by a linear search for an equal
 * id.
 */
#include "shaders/glsl/sources.h"

#include "shaders/embedded.h"

namespace shaders::glsl {

std::string_view vertex_source() { return embedded::vertex_source(); }

std::optional<std::string_view> fragment_source(std::string_view id) {
    for (const embedded::Source& source : embedded::fragment_sources()) {
        if (source.id == id) return source.text;
    }
    return std::nullopt;
}

}  // namespace shaders::glsl
