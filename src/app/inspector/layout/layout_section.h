#pragma once
// The "Layout" section: the box's width and height with their sizing, its limits and aspect ratio,
// its overflow, the layout of a container's children, padding, margin and "Clip content". The less
// common rows show after "More Options".

namespace olvik::inspector {
class Inspector;
class Section;
}  // namespace olvik::inspector

namespace olvik::inspector::layout {

// Appends the Layout section to the panel, with its rows built once; each row shows under its
// condition on every render.
Section* render_layout(Inspector& inspector);

}  // namespace olvik::inspector::layout
