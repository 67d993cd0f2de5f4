#pragma once
// The Export section, last of the sections: the format and scale of an export, and the two commands on
// the selection, Export (files) and Copy as PNG (the clipboard). Format and scale are the editor's own,
// not the document's: they stay while other layers are selected, and setting them makes no undo step.

#include <optional>
#include <string>

#include "app/editor/editor.h"

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::exporting {

// "Export…" for at most one selected id, "Export {} Layers…" for more.
std::string export_label(std::size_t selected);

// The segment values of the editor's format and scale; no scale value unless it is exactly 1, 2, 3 or 4.
std::string format_value(export_::Format format);
std::optional<std::string> scale_value(float scale);

// Sets the editor's format or scale in an update that notifies its observers; the document is untouched.
void set_format(Editor& editor, export_::Format format);
void set_scale(Editor& editor, float scale);

// Builds the section into the inspector's body; it shows while something is selected.
Section* render_export(Inspector& inspector);

}  // namespace olvik::inspector::exporting
