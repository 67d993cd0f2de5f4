/*
 * Decides whether two box styles are the same, field by field, stopping at the first difference;
 * lengths and track sizes bring their own equality, which compares floats by their bits.
 */
#include "box-layout/style.h"

namespace box_layout {

// A defaulted comparison would use float `==` on the plain float fields, where a NaN differs from
// itself and 0 equals -0. Here a `border.left` of 0 against -0 makes the styles unequal. A field
// added to `BoxStyle` must be added here too, or styles that differ only in it compare equal.
bool BoxStyle::operator==(const BoxStyle& o) const {
    return display == o.display && box_sizing == o.box_sizing && position == o.position && inset == o.inset &&
           size == o.size && min_size == o.min_size && max_size == o.max_size &&
           same_bits(aspect_ratio, o.aspect_ratio) && content_width == o.content_width && margin == o.margin && padding == o.padding &&
           same_bits(border.left, o.border.left) && same_bits(border.right, o.border.right) &&
           same_bits(border.top, o.border.top) && same_bits(border.bottom, o.border.bottom) &&
           overflow == o.overflow && same_bits(scrollbar_width, o.scrollbar_width) &&
           flex_direction == o.flex_direction && flex_wrap == o.flex_wrap &&
           same_bits(flex_grow, o.flex_grow) && same_bits(flex_shrink, o.flex_shrink) &&
           flex_basis == o.flex_basis && justify_content == o.justify_content &&
           align_content == o.align_content && align_items == o.align_items &&
           justify_items == o.justify_items && align_self == o.align_self && justify_self == o.justify_self &&
           gap == o.gap && grid_template_columns == o.grid_template_columns &&
           grid_template_rows == o.grid_template_rows && grid_auto_columns == o.grid_auto_columns &&
           grid_auto_rows == o.grid_auto_rows && grid_auto_flow == o.grid_auto_flow &&
           grid_column == o.grid_column && grid_row == o.grid_row && shrink_to_fit == o.shrink_to_fit &&
           replaced == o.replaced && formatting_root == o.formatting_root && has_clearance == o.has_clearance &&
           clears_past_floats == o.clears_past_floats && table_cell_width == o.table_cell_width;
}

}  // namespace box_layout
