#pragma once
// The Design panel's Text section, for a selection whose first node is a text: the font family and
// weight, size, line height and letter spacing, alignment and the style toggles, vertical alignment,
// colour and case; behind "More Options" word spacing and indent, wrap and truncation, the line style
// of an underline or strike, tabular numbers and small capitals, and direction. The controls show the
// first node's state; every write reaches each selected node as one undo step.

#include "app/inspector/typography/model.h"

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::typography {

// Builds the section (once) into the panel; the caller decides when it shows.
Section* render_text(Inspector& inspector);

// Moves the text of every selected node to `valign`, each through its own alignment property, one step.
void set_text_valign(Inspector& inspector, TextVAlign valign);

}  // namespace olvik::inspector::typography
