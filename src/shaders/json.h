#pragma once
// JSON values of shader parameters: objects keep their key order and numbers keep their kind.

#include <nlohmann/json.hpp>

namespace shaders {

using Json = nlohmann::ordered_json;

// Equality by kind and value: integers (of either sign) equal integers of the same value, floating-point
// numbers equal floating-point numbers; an integer never equals a floating-point number (1 is not 1.0),
// unlike nlohmann's operator==. Objects are equal when they hold the same keys with equal values.
bool json_equal(const Json& a, const Json& b);

}  // namespace shaders
