#pragma once
// The Shader section: the first selected node's shader fill — which catalog shader, which preset its
// values match ("Custom" when none), a row per control the catalog declares (sliders with typed values,
// colour pickers, option popups, switches), its colour list and its image, the sizing and animation
// values behind "More Options", and the document's last shader error. "shader-change" opens the shader
// picker, "shader-remove" removes the fill from every selected node. Every edit goes to every selected
// node that has a fill.

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::shader {

// Builds the section into the inspector's body with its rows' state, which the inspector's sync keeps
// up to date; it shows while the first selected node has a fill of a catalog shader.
Section* render_shader(Inspector& inspector);

}  // namespace olvik::inspector::shader
