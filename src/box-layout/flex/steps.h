/*
 * Declares flex layout as free functions that pass their state along in FlexItem, FlexLine and
 * FlexContainer records. Steps that may have to measure a child take the LayoutHost, and results
 * come back as return values or through non-const references. Base sizes come first, then lines,
 * flexible lengths, cross sizes and alignment, since each group reads what the earlier ones left
 * in the records.
 */
#pragma once
// The steps of flex layout (css-flexbox-1 §9), one file for each group: base_sizes.cpp, lines.cpp,
// flexible_lengths.cpp, cross_sizes.cpp, alignment.cpp and intrinsic_sizes.cpp. The driver (flex.cpp)
// calls them in order.

#include "box-layout/absolute.h"
#include "box-layout/flex/items.h"

namespace box_layout::flexbox {

// css-flexbox-1 §9.2 step 3 and §4.5 (base_sizes.cpp).
float fit_content_width(LayoutHost& host, const FlexItem& item, const FlexContainer& container,
                        std::optional<float> height, bool height_indefinite = false,
                        SizingMode mode = SizingMode::InherentSize,
                        std::optional<float> available_width = std::nullopt);
void determine_fit_content_cross_size(LayoutHost& host, FlexItem& item, const FlexContainer& container);
// An absent `cross` means indefinite; passing 0 instead would claim a definite size of zero.
AvailableSpace intrinsic_cross_space(std::optional<float> cross);
std::optional<float> cross_size_for_content_sizing(const FlexItem& item, const FlexContainer& container);
// `item` is const here, so the caller has to store the returned minimum itself.
float determine_automatic_minimum_size(LayoutHost& host, const FlexItem& item,
                                       const FlexContainer& container);
void determine_flex_base_size_and_hypothetical_main_size(LayoutHost& host, FlexItem& item,
                                                         const FlexContainer& container);

// css-flexbox-1 §9.3 step 5 (lines.cpp).
void collect_flex_items_into_flex_lines(const std::vector<FlexItem>& items, const FlexContainer& container,
                                        std::optional<float> line_limit, std::vector<FlexLine>& lines);

// css-flexbox-1 §9.7 (flexible_lengths.cpp).
class FlexMemory;
bool line_is_growing(std::span<const FlexingItem> flexing, const FlexContainer& container, float inner_main);
bool fits_at_base_sizes(std::span<const FlexingItem> flexing, const FlexContainer& container,
                        float inner_main);
// FlexMemory is only forward-declared above, which is enough for a reference; code that creates
// one needs its full definition.
void determine_deferred_minimum(FlexMemory& memory, FlexItem& item);
void fill_flexing_item(FlexingItem& f, const FlexItem& item, const FlexAxes& axes);
// Works in place on the caller's entries and cannot add or remove any. `growing` is an input, so
// the direction must be settled for the line before its sizes change.
void resolve_flexible_lengths(std::span<FlexingItem> flexing, const FlexContainer& container,
                              float inner_main, bool growing);

// css-flexbox-1 §9.4 (cross_sizes.cpp).
void determine_hypothetical_cross_size(LayoutHost& host, FlexItem& item, const FlexContainer& container,
                                       bool perform);
void calculate_cross_size_of_each_flex_line(std::vector<FlexItem>& items, std::vector<FlexLine>& lines,
                                            const FlexContainer& container, bool any_baseline_aligned);
// `inner_cross` is a plain float with no way to say indefinite, so the container's cross size must
// be known by now.
void handle_align_content_stretch(std::vector<FlexLine>& lines, const FlexContainer& container,
                                  float inner_cross);
// `line` is const: its cross size must be final, stretching included, or stretched items would
// take an outdated size. `skip` carries no length, so its extent is up to the caller.
void determine_used_cross_size_of_each_item(std::vector<FlexItem>& items, const FlexLine& line,
                                            const FlexContainer& container, const std::uint8_t* skip);
void fit_unstretched_items_into_line(LayoutHost& host, std::vector<FlexItem>& items, const FlexLine& line,
                                     const FlexContainer& container);

// css-flexbox-1 §9.5, §9.6 and §4.1 (alignment.cpp).
void distribute_remaining_free_space(std::vector<FlexItem>& items, const FlexLine& line,
                                     const FlexContainer& container, float inner_main,
                                     const std::uint8_t* kept, bool any_auto_margin);
void align_items_along_cross_axis(std::vector<FlexItem>& items, const FlexLine& line,
                                  const FlexContainer& container, const std::uint8_t* skip,
                                  bool any_auto_margin);
void align_all_flex_lines(std::vector<FlexLine>& lines, const FlexContainer& container, float inner_cross);
// StaticPosition holds an origin, an extent and a factor for each axis; grid layout, for example,
// sets the factor to 0 for start, 0.5 for center and 1 for end.
StaticPosition static_position_of_absolute_child(const BoxStyle& child, const FlexContainer& container,
                                                 Size<float> inner_size);

// css-flexbox-1 §9.9 (intrinsic_sizes.cpp).
float determine_intrinsic_main_size(LayoutHost& host, const std::vector<FlexItem>& items,
                                    const FlexContainer& container, AvailableSpace constraint);
// Unlike determine_intrinsic_main_size, this takes `items` and `container` as mutable, so don't
// count on their earlier values after the call.
float determine_intrinsic_cross_size_of_column(LayoutHost& host, std::vector<FlexItem>& items,
                                               FlexContainer& container, AvailableSpace constraint,
                                               std::optional<float> line_limit, std::vector<float>& outer);

}  // namespace box_layout::flexbox
