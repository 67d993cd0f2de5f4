#pragma once
// The inspector's colour rows: a colour picker's swatch beside the hex Field of the key that edits the
// property. The Field shows "#RRGGBB" ("#RRGGBBAA" below full alpha), or a token's var() as written,
// and takes any colour text or a var(--…) reference; the picker shows the first node's colour and
// writes every change a person makes in it under the merge key "color:{property}", so that a drag is
// one undo step.

#include <optional>
#include <string>
#include <string_view>

class QWidget;

namespace olvik::inspector {

class Inspector;

// The Field key paired with a colour property: `background-color` with `fill`, `border-color` with
// `stroke`, `color` with `text-color`, `outline-color` with itself, `svg-stroke` with `vector-stroke`,
// `svg-fill` with `vector-fill`; none for another property.
std::optional<std::string_view> color_key(std::string_view property);

// What a colour Field shows for the text its key reads: a colour as hex, anything else ("Mixed", "",
// a var() reference) as it is.
std::string shown_color(std::string_view read);

// The row of `property` (one of the above; another stops the program with "no entry found for key").
QWidget* color_field(Inspector& inspector, std::string_view property);

}  // namespace olvik::inspector
