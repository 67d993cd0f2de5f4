#pragma once
// The "Image" section: how the first selected image's picture fills its box (`object-fit`, in a
// designer's words) and which part of it stays in view (`object-position`, as a focus).

#include <optional>
#include <string>
#include <string_view>

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::sections {

// The focus a declared `object-position` shows: `center`, `top`, `bottom`, `left` or `right`, by the
// words it starts or ends with; `center` for anything else.
std::string_view focus_option(const std::optional<std::string>& declared);

// Appends the section, shown while the first selected node is an image.
Section* render_image(Inspector& inspector);

}  // namespace olvik::inspector::sections
