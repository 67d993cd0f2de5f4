#pragma once
// The Effects section: the first selected node's shadows, then its filter functions, then its backdrop
// functions, one row each. The header's "add-effect" menu appends a shadow, a blur or a filter function
// to every selected node's own effects; each row's kind popup ("effect-type-{i}") turns a drop shadow
// into an inner one or a filter into another (its amount reset to the new function's default), and its
// "remove-effect-{i}" removes the entry. A shadow's row shows its colour swatch
// ("color-picker-effect-{i}") and its x, y, blur and spread ("effect-input-{i}-0" to "-3"; a text's
// shadows have no spread); any other row its amount ("effect-input-{i}-0") with the function's unit.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "app/inspector/effects/model.h"
#include "app/inspector/effects/rows.h"
#include "app/inspector/rows.h"

class QWidget;

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::effects {

// The add menu's entries, in order, separators as empty labels; "Inner shadow" only off text.
std::vector<MenuEntry> add_menu_entries(bool is_text);
// The kind an add menu label adds; none for another label.
std::optional<Kind> added_kind(std::string_view label);
// The entry a new effect of `kind` appends: a shadow, a function with its default, nothing for `Other`.
Change add_effect(const Kind& kind);
// The kind popup's options for a row of `kind` (the row's own kind last when no option has it).
std::vector<PopupOption> kind_options(const Kind& kind, bool is_text);
// A kind as a popup value and back.
std::string kind_value(const Kind& kind);
std::optional<Kind> kind_of_value(std::string_view value);
// The change a pick of `picked` in the popup of row `index` makes; the one removing row `index`.
Change set_kind(std::size_t index, const Kind& picked);
Change remove_effect(std::size_t index);

// Builds the section into the inspector's body (after the sections before it) with its rows' state,
// which the inspector's sync keeps up to date. The caller says when it shows.
Section* render_effects(Inspector& inspector);

// The row of entry `index`, placing the widgets of `row`.
QWidget* render_effect_row(Effects& effects, std::size_t index, EffectRow& row);

}  // namespace olvik::inspector::effects
