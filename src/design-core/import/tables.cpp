// Tables of whole pages as CSS grids: every cell placed by explicit lines with its spans (HTML Standard
// §4.9.12 forming a table; css-grid-2 §8.3 line-based placement), row and group backgrounds and borders
// copied onto the cells, vertical alignment as flexbox alignment, border spacing as the grid gap.

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "design-core/css/value.h"
#include "design-core/import/convert.h"
#include "design-core/import/emit.h"
#include "design-core/import/property_defaults.h"

namespace design_core::import {

namespace {

// HTML Standard §4.9.11: colspan is clamped to 1..1000, rowspan to 0..65534 (0 counts as 1 here).
constexpr std::uint64_t MAX_COLSPAN = 1000;
constexpr std::uint64_t MAX_ROWSPAN = 65534;

constexpr std::string_view SIDE_NAMES[] = {"top", "right", "bottom", "left"};
// The sides a caption reaches past the table's edge on: top, right and left (by index into SIDE_NAMES).
constexpr std::size_t CAPTION_SIDES[] = {0, 1, 3};

constexpr std::string_view COPIED_FROM_ROWS[] = {
    "background-color",    "background-image",    "border-top-width",    "border-top-style",
    "border-top-color",    "border-bottom-width", "border-bottom-style", "border-bottom-color"};

// A span attribute: trimmed, one optional "+", then decimal digits only; 0, a missing, empty or
// malformed value, or one too large for 64 bits counts as 1; larger than `max` counts as `max`.
std::uint64_t span_of(std::optional<std::string_view> attr, std::uint64_t max) {
    if (!attr) return 1;
    std::string_view v = trim_ws(*attr);
    if (v.starts_with('+')) v.remove_prefix(1);
    if (v.empty() || !std::all_of(v.begin(), v.end(), [](char c) { return c >= '0' && c <= '9'; })) return 1;
    std::uint64_t n = 0;
    auto [end, error] = std::from_chars(v.data(), v.data() + v.size(), n);
    if (error != std::errc() || end != v.data() + v.size() || n == 0) return 1;
    return std::min(n, max);
}

struct RowEntry {
    int rank = 1;                            // 0 header, 1 body or direct, 2 footer
    std::shared_ptr<const Resolved> group;   // the row group's values
    NodeIndex row = 0;
};

// The columns that cells of earlier rows still cover, as ranges sorted by their first column: memory and
// time in proportion to the cells and rows, whatever area their spans cover.
class Occupancy {
  public:
    // Forgets the ranges whose cells end above `row`.
    void enter_row(std::size_t row) {
        std::erase_if(ranges_, [&](const Range& r) { return r.last_row < row; });
        next_ = 0;
    }
    // The first column at or after `from` that no range covers (calls within a row ask in increasing
    // order, so each range is passed once per row).
    std::uint64_t first_free(std::uint64_t from) {
        while (next_ < ranges_.size() && ranges_[next_].end <= from) ++next_;
        // Cells that overlap (a table model error) may leave ranges that overlap too.
        while (next_ < ranges_.size() && ranges_[next_].start <= from) from = std::max(from, ranges_[next_++].end);
        return from;
    }
    // A cell of the current row covering the columns [start, end) down to `last_row` (below this row).
    void cover(std::uint64_t start, std::uint64_t end, std::size_t last_row) {
        Range r{start, end, last_row};
        auto at = std::lower_bound(ranges_.begin(), ranges_.end(), r,
                                   [](const Range& a, const Range& b) { return a.start < b.start; });
        const auto index = static_cast<std::size_t>(at - ranges_.begin());
        ranges_.insert(at, r);
        if (index < next_) ++next_;
    }

  private:
    struct Range {
        std::uint64_t start, end;
        std::size_t last_row;
    };
    std::vector<Range> ranges_;
    std::size_t next_ = 0;
};

std::string keyword(const Resolved& r, std::string_view property) {
    auto it = r.props.find(property);
    return it == r.props.end() ? std::string() : ascii_lower(trim_ws(it->second));
}

// A style's border width and border style on one side (top, right, bottom, left), when it sets them.
const Dim* border_width(const Style& style, std::size_t side) {
    return side == 0   ? style.border_top_width()
           : side == 1 ? style.border_right_width()
           : side == 2 ? style.border_bottom_width()
                       : style.border_left_width();
}
const BorderStyle* border_style(const Style& style, std::size_t side) {
    return side == 0   ? style.border_top_style()
           : side == 1 ? style.border_right_style()
           : side == 2 ? style.border_bottom_style()
                       : style.border_left_style();
}

// The width in px of a style's drawn border on one side (top, right, bottom, left): 0 when it has none,
// NaN when its width is not in px. (A width without a style is drawn solid, the engine's default.)
float drawn_px(const Style& style, std::size_t side) {
    const Dim* width = border_width(style, side);
    const BorderStyle* drawn = border_style(style, side);
    if (!width || (drawn && (*drawn == BorderStyle::None || *drawn == BorderStyle::Hidden))) return 0;
    if (!width->is(Dim::Kind::Px)) return std::numeric_limits<float>::quiet_NaN();
    return std::max(width->number(), 0.0f);
}

// Two cells that share a grid line share one border, the wider of their two (CSS 2.2 §17.6.2.1): the
// narrower side takes the wider's width, style and colour, so each paints it centred on the line and lays
// out with its half. Tables of more than MAX_RESOLVED_AREA grid slots keep each cell's own borders.
constexpr std::uint64_t MAX_RESOLVED_AREA = 1 << 16;

template <typename PlacedCells>
void resolve_shared_borders(const PlacedCells& placed, std::vector<ParsedNode>& cells, std::size_t rows,
                            std::uint64_t columns) {
    if (placed.empty() || rows == 0 || columns == 0 || rows * columns > MAX_RESOLVED_AREA) return;
    constexpr std::size_t NONE = static_cast<std::size_t>(-1);
    std::vector<std::size_t> slot(rows * columns, NONE);
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const auto& p = placed[k];
        for (std::size_t r = p.row; r < std::min(p.end_row, rows); ++r)
            for (std::uint64_t c = p.column; c < std::min(p.end_column, columns); ++c) slot[r * columns + c] = k;
    }
    // The winner of each side, from the styles as written, before any side changes.
    struct Win {
        std::size_t cell, side, from;
    };
    std::vector<Win> wins;
    for (std::size_t k = 0; k < placed.size(); ++k) {
        const auto& p = placed[k];
        for (std::size_t side = 0; side < 4; ++side) {
            std::vector<std::size_t> neighbours;
            if (side == 0 && p.row > 0)
                for (std::uint64_t c = p.column; c < std::min(p.end_column, columns); ++c) neighbours.push_back(slot[(p.row - 1) * columns + c]);
            if (side == 2 && p.end_row < rows)
                for (std::uint64_t c = p.column; c < std::min(p.end_column, columns); ++c) neighbours.push_back(slot[p.end_row * columns + c]);
            if (side == 3 && p.column > 0)
                for (std::size_t r = p.row; r < std::min(p.end_row, rows); ++r) neighbours.push_back(slot[r * columns + p.column - 1]);
            if (side == 1 && p.end_column < columns)
                for (std::size_t r = p.row; r < std::min(p.end_row, rows); ++r) neighbours.push_back(slot[r * columns + p.end_column]);
            const std::size_t opposite = (side + 2) % 4;
            float widest = drawn_px(cells[p.cell].style, side);
            if (std::isnan(widest)) continue;
            std::size_t from = NONE;
            for (std::size_t n : neighbours) {
                if (n == NONE || n == k) continue;
                const float w = drawn_px(cells[placed[n].cell].style, opposite);
                if (w > widest) {
                    widest = w;
                    from = n;
                }
            }
            if (from != NONE) wins.push_back(Win{k, side, from});
        }
    }
    struct Copy {
        std::size_t cell;
        std::string property, value;
    };
    std::vector<Copy> copies;
    for (const Win& w : wins) {
        const std::size_t opposite = (w.side + 2) % 4;
        for (std::string_view part : {"-width", "-style", "-color"}) {
            const std::string from = "border-" + std::string(SIDE_NAMES[opposite]) + std::string(part);
            if (auto value = cells[placed[w.from].cell].style.get(from))
                copies.push_back(Copy{placed[w.cell].cell, "border-" + std::string(SIDE_NAMES[w.side]) + std::string(part), *value});
        }
    }
    for (const Copy& c : copies) cells[c.cell].style.set(c.property, c.value);
}

// The widest of a table's edge borders on one side, as CSS text for half of it: the collapsed border
// centred on the table's edge puts that half inside the table (CSS 2.2 §17.6.2). Widths in px compare;
// a side whose widths are in other units takes half of the first of them.
class EdgeBorder {
  public:
    void add(const Style& cell, std::size_t side) {
        const Dim* width = border_width(cell, side);
        const BorderStyle* drawn = border_style(cell, side);
        if (!width || !width->is_plain() || width->is(Dim::Kind::Pct) || width->number() <= 0) return;
        if (drawn && (*drawn == BorderStyle::None || *drawn == BorderStyle::Hidden)) return;
        if (width->is(Dim::Kind::Px)) {
            widest_px_ = std::max(widest_px_, width->number());
        } else if (!other_) {
            other_ = width->to_css();
        }
    }
    std::string half() const {
        if (widest_px_ > 0 || !other_) return Dim::px(widest_px_ / 2).to_css();
        return "calc(" + *other_ + " / 2)";
    }

  private:
    float widest_px_ = 0;
    std::optional<std::string> other_;
};

}  // namespace

std::optional<ParsedNode> Converter::table(NodeIndex element, const Resolved& values) {
    const DNode& table_node = dom_[element];
    // The table becomes a frame with its own resolved style.
    ParsedNode out = ParsedNode::frame("table");
    out.style = emit_linked("table", values, page_import());

    // Rows and captions.
    std::vector<ParsedNode> captions;
    std::vector<RowEntry> rows;
    for (NodeIndex child : table_node.children) {
        if (dom_[child].is_text()) continue;
        const std::shared_ptr<const Resolved> own = resolve(child, std::nullopt, values.inherit);
        const std::string shown = display(child, *own);
        if (shown == "table-row") {
            rows.push_back(RowEntry{1, nullptr, child});
        } else if (shown == "table-caption") {
            for (ParsedNode& n : this->element(child, values.inherit, true, false)) captions.push_back(std::move(n));
        } else if (shown == "table-header-group" || shown == "table-row-group" || shown == "table-footer-group") {
            const int rank = shown == "table-header-group" ? 0 : shown == "table-row-group" ? 1 : 2;
            for (NodeIndex row : dom_[child].children) {
                if (dom_[row].tag == "tr") rows.push_back(RowEntry{rank, own, row});
            }
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const RowEntry& a, const RowEntry& b) { return a.rank < b.rank; });

    // Spacing: `border-spacing` gives the horizontal spacing, then the vertical one (the horizontal
    // when it gives one value).
    const bool collapse = keyword(values, "border-collapse") == "collapse";
    std::string spacing_x = "2px", spacing_y = "2px";
    if (collapse) {
        spacing_x = spacing_y = "0px";
    } else if (auto it = values.props.find("border-spacing"); it != values.props.end()) {
        auto tokens = split_ws(it->second);
        if (!tokens.empty()) spacing_x = spacing_y = std::string(tokens.front());
        if (tokens.size() > 1) spacing_y = std::string(tokens[1]);
    }
    // css-values-4 §10.9: inside calc() a bare 0 is a number, which no length adds to.
    const auto as_length = [](std::string text) { return text == "0" ? std::string("0px") : text; };
    spacing_x = as_length(std::move(spacing_x));
    spacing_y = as_length(std::move(spacing_y));
    const bool spaced = !collapse && (spacing_x != "0px" || spacing_y != "0px");
    // The half borders of a collapsed table's edges, top, right, bottom, left.
    std::array<EdgeBorder, 4> edges;
    struct Placed {
        std::size_t cell;
        std::array<bool, 4> on_edge;  // which of its sides lie on the table's edges
        std::uint64_t end_column;
        std::size_t row, end_row;
        std::uint64_t column;
    };
    std::vector<Placed> collapsed_cells;

    // The cells, row by row.
    std::vector<ParsedNode> cells;
    Occupancy occupancy;
    std::uint64_t columns = 0;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const RowEntry& entry = rows[r];
        const Inherit& row_parent = entry.group ? entry.group->inherit : values.inherit;
        const std::shared_ptr<const Resolved> row = resolve(entry.row, std::nullopt, row_parent);
        occupancy.enter_row(r);
        std::uint64_t cursor = 0;
        for (NodeIndex cell : dom_[entry.row].children) {
            const DNode& cell_node = dom_[cell];
            if (cell_node.tag != "td" && cell_node.tag != "th") continue;
            const El el(dom_, cell);
            // Placement; a row span ends at the table's last row.
            const std::uint64_t column = occupancy.first_free(cursor);
            const std::uint64_t colspan = span_of(el.attr("colspan"), MAX_COLSPAN);
            const std::uint64_t rowspan =
                std::min<std::uint64_t>(span_of(el.attr("rowspan"), MAX_ROWSPAN), rows.size() - r);
            cursor = column + colspan;
            if (rowspan > 1) occupancy.cover(column, cursor, r + rowspan - 1);
            columns = std::max(columns, cursor);
            // The cell in its grid area: a column flex aligned by its vertical-align, with what rows lend.
            const std::shared_ptr<const Resolved> own = resolve(cell, std::nullopt, row->inherit);
            std::vector<ParsedNode> converted = this->element(cell, row->inherit, true, false);
            if (!converted.empty()) {
                Style& style = converted.front().style;
                style.set("grid-row", std::to_string(r + 1 + captions.size()) + " / span " + std::to_string(rowspan));
                style.set("grid-column", std::to_string(column + 1) + " / span " + std::to_string(colspan));
                for (const Resolved* source : {row.get(), entry.group.get()}) {
                    if (!source) continue;
                    for (std::string_view property : COPIED_FROM_ROWS) {
                        auto it = source->props.find(property);
                        if (it == source->props.end() || own->props.find(property) != own->props.end()) continue;
                        if (style.get(property) || it->second == "initial" || it->second == "inherit") continue;
                        style.set(property, it->second);
                    }
                }
                style.set("display", "flex");
                style.set("flex-direction", "column");
                const std::string align = keyword(*own, "vertical-align");
                style.set("justify-content", align == "top" || align == "baseline" || align == "text-top" ? "flex-start"
                                             : align == "bottom" || align == "text-bottom"                 ? "flex-end"
                                                                                                           : "center");
                if (collapse) {
                    // Each border centred on its grid line: the cell lays out with half of each width.
                    style.set("border-collapse", "collapse");
                    collapsed_cells.push_back(
                        Placed{cells.size(), {r == 0, false, r + rowspan == rows.size(), column == 0}, cursor, r,
                               r + rowspan, column});
                }
            }
            for (ParsedNode& n : converted) cells.push_back(std::move(n));
        }
    }

    // The grid.
    out.style.set("display", "grid");
    out.style.set("grid-template-columns", "repeat(" + std::to_string(std::max<std::uint64_t>(columns, 1)) + ", auto)");
    out.style.set("gap", spacing_y == spacing_x ? spacing_x : spacing_y + " " + spacing_x);
    if (spaced) {
        for (std::string_view side : {"top", "right", "bottom", "left"}) {
            const std::string property = "padding-" + std::string(side);
            auto it = values.props.find(property);
            const std::string padding = it == values.props.end() ? "0px" : as_length(it->second);
            const std::string& spacing = side == "top" || side == "bottom" ? spacing_y : spacing_x;
            out.style.set(property, "calc(" + padding + " + " + spacing + ")");
        }
    }
    if (collapse) {
        // A collapsed table has no padding (CSS 2.2 §17.6.2); half of each edge's widest border lies inside it.
        // The table's own border joins the cells' along its edges, the wider winning (CSS 2.2 §17.6.2.1):
        // the cells there paint it, and the table none.
        if (!collapsed_cells.empty()) {
            for (std::size_t side = 0; side < 4; ++side) {
                const std::string prefix = "border-" + std::string(SIDE_NAMES[side]);
                const float table_width = drawn_px(out.style, side);
                if (!(table_width > 0)) continue;
                for (const Placed& placed : collapsed_cells) {
                    const bool edge = side == 1 ? placed.end_column == columns : placed.on_edge[side];
                    Style& cell = cells[placed.cell].style;
                    if (!edge || !(drawn_px(cell, side) < table_width)) continue;
                    for (std::string_view part : {"-width", "-style", "-color"}) {
                        const std::string property = prefix + std::string(part);
                        if (auto value = out.style.get(property)) cell.set(property, *value);
                    }
                }
                out.style.set(prefix + "-width", "0px");
            }
        }
        resolve_shared_borders(collapsed_cells, cells, rows.size(), columns);
        for (const Placed& placed : collapsed_cells) {
            for (std::size_t side = 0; side < 4; ++side) {
                const bool edge = side == 1 ? placed.end_column == columns : placed.on_edge[side];
                if (edge) edges[side].add(cells[placed.cell].style, side);
            }
        }
        for (std::size_t k = 0; k < 4; ++k) out.style.set("padding-" + std::string(SIDE_NAMES[k]), edges[k].half());
    }
    if (values.props.find("width") == values.props.end()) out.style.set("width", "fit-content");

    // The captions across every column, each in a row of its own above the cells (css-tables-3 §3.5:
    // `caption-side: top`), then the cells, then the table's own attributes.
    auto& children = std::get<ParsedContent::Children>(out.content.payload).nodes;
    children.reserve(captions.size() + cells.size());
    for (std::size_t k = 0; k < captions.size(); ++k) {
        captions[k].style.set("grid-column", "1 / -1");
        captions[k].style.set("grid-row", std::to_string(k + 1));
        // The border spacing lies between the cells and around them, not around or between captions: a
        // caption reaches the table's sides and the caption or table edge above it, the spacing below the last.
        // In a collapsed table the half borders of the table's edges lie below it instead.
        if (collapse) {
            for (std::size_t side : CAPTION_SIDES) {
                if ((side == 0 && k != 0) || edges[side].half() == "0px") continue;
                const std::string property = "margin-" + std::string(SIDE_NAMES[side]);
                const std::string own = as_length(captions[k].style.get(property).value_or("0px"));
                captions[k].style.set(property, "calc(" + own + " - " + edges[side].half() + ")");
            }
            if (k + 1 == captions.size() && edges[0].half() != "0px") {
                const std::string own = as_length(captions[k].style.get("margin-bottom").value_or("0px"));
                captions[k].style.set("margin-bottom", "calc(" + own + " + " + edges[0].half() + ")");
            }
        }
        if (spaced) {
            for (std::string_view side : {"left", "right", "top"}) {
                const std::string property = "margin-" + std::string(side);
                const std::string own = as_length(captions[k].style.get(property).value_or("0px"));
                captions[k].style.set(property, "calc(" + own + " - " + (side == "top" ? spacing_y : spacing_x) + ")");
            }
        }
        // A caption stands outside the table's own border (a collapsed table has none left: its cells have it).
        for (std::size_t side : CAPTION_SIDES) {
            const float width = drawn_px(out.style, side);
            if ((side == 0 && k != 0) || !(width > 0)) continue;
            const std::string property = "margin-" + std::string(SIDE_NAMES[side]);
            const std::string own = as_length(captions[k].style.get(property).value_or("0px"));
            captions[k].style.set(property, "calc(" + own + " - " + Dim::px(width).to_css() + ")");
        }
        if (const float top = drawn_px(out.style, 0); k + 1 == captions.size() && top > 0) {
            const std::string own = as_length(captions[k].style.get("margin-bottom").value_or("0px"));
            captions[k].style.set("margin-bottom", "calc(" + own + " + " + Dim::px(top).to_css() + ")");
        }
        children.push_back(std::move(captions[k]));
    }
    for (ParsedNode& cell : cells) children.push_back(std::move(cell));
    for (const auto& [name, value] : table_node.attrs) {
        if (name == "data-name") {
            if (!out.name) out.name = value.str();
        } else if (name != "style") {
            out.attributes.emplace_back(name.str(), value.str());
        }
    }
    return out;
}

}  // namespace design_core::import
