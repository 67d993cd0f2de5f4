#pragma once
// Links from an element's values to the page's design tokens: which custom properties stand for a
// token, the links of custom properties that children inherit, and the final check that keeps a
// property's link only when it reproduces the property's resolved value.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/import/cascade.h"
#include "design-core/style/theme.h"

namespace design_core::import {

// Whether the custom property `name` has, in `custom`, exactly the value of the theme's base token of
// that name or of its override in some mode.
bool is_token(const Theme& theme, const PropertyValues& custom, std::string_view name);

// The custom-property links of an element: the parent's, without registered non-inherited properties,
// with each of the element's own custom properties either dropped (a token itself, or no reference to
// one) or linked to its value with the token references kept. Two passes, so that a link may use a
// link declared after it. Shares the parent's map when nothing changes.
SharedValues custom_property_links(const SharedValues& parent_links,
                                   const std::vector<std::pair<std::string, std::string>>& own_custom,
                                   const PropertyValues& custom, const RegisteredProperties& registered,
                                   const TokenTest& token_test);

// (property, value with token references kept), gathered while the properties are resolved.
using LinkCandidates = std::vector<std::pair<std::string, std::string>>;

// The candidates whose value, resolved against the theme's base values or against the element's
// custom values, compares equal (by `normalized`) to the property's resolved value.
PropertyValues property_links(const LinkCandidates& candidates, const PropertyValues& props,
                              const PropertyValues& custom, const Theme& theme);

}  // namespace design_core::import
