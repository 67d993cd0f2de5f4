#pragma once
// Table column sizing (css2 §17.5.2.2, the automatic table layout): a table is laid out as a grid whose
// columns get a minimum and a maximum width from their cells, and whose width is shared out between
// them; the widths become fixed column tracks before the grid layout runs.

#include <cstddef>

#include "box-layout/host.h"

namespace design_core {

class CalcView;

// Tables with more columns than this are laid out as the grids their styles describe: a template of a
// hundred million tracks would otherwise cost gigabytes on every layout. HTML caps a cell's column span at
// 1,000 (HTML §4.9.11); a few thousand columns keep the work small.
inline constexpr std::size_t MAX_TABLE_COLUMNS = 4096;

// Sizes the columns of `table` for the layout request `input` and writes them into its box-layout style
// as fixed tracks, marking it dirty only when the tracks differ from the ones it has.
void size_table_columns(CalcView& view, box_layout::NodeId table, const box_layout::LayoutInput& input);

}  // namespace design_core
