#pragma once
// The editing state of the Fill section's layer rows. Each background layer of the first selected node
// has a `FillRow` (its angle input, and per colour stop a `StopRow`: a colour picker and a position
// input); the rows outlive renders and follow the document: `sync_fills` keeps them while the list
// keeps its shape (each layer's kind and number of stops) and only sets texts and colours, and builds
// them all anew when the shape changes.
//
// Typed texts are written on Enter (which then hands the keyboard focus to the panel) or when the input
// loses the focus, never per keystroke; a picker writes every change under the merge key "color:fills",
// so that a drag is one undo step. Every write reads all rows back into the first node's list, so values
// typed in another row and not yet committed go with it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/inspector/fills/kinds.h"
#include "app/inspector/fills/write.h"
#include "app/inspector/row_life.h"
#include "app/look/theme.h"

class QVBoxLayout;

namespace olvik::controls {
class ColorPicker;
}

namespace olvik::inspector::fills {

// ---- Shown and typed numbers ----

// Rounded to two decimals (halves away from zero) and printed as a CSS number: 90, 33.33, -12.5.
std::string shown_number(float value);
// The angle input's text of a layer: its angle's shown number, empty when it has none.
std::string angle_text(const design_core::BgImage& layer);
// A stop position's text: empty for none (the placeholder "Auto"), a percentage's shown number without
// its sign, any other length as CSS ("12px").
std::string position_text(const std::optional<design_core::Dim>& position);
// A typed angle: trimmed, trailing "°" and then trailing "deg" removed, a plain decimal number; none
// for anything else ("120 deg", letters, empty).
std::optional<float> typed_angle(std::string_view text);
// A typed position: trimmed and trailing "%" removed; empty gives an automatic position (an engaged
// none), a plain decimal number a percentage clamped to 0..100; none when the text does not parse.
std::optional<std::optional<design_core::Dim>> typed_position(std::string_view text);

// ---- Rows ----

struct StopRow {
    QPointer<controls::ColorPicker> picker;
    QPointer<Field> position;  // its input is the stop's position input ("Auto" when empty)
};

// A layer's row; its `widget` is the layer row that holds the widgets.
struct FillRow : RowLife {
    Kind kind = Kind::Linear;
    QPointer<Field> angle;  // every row has one; shown for linear and conic gradients
    std::vector<StopRow> stop_rows;
};

// The rows of one inspector's Fill section and their handlers. A child of the inspector.
class Fills final : public QObject {
    Q_OBJECT
  public:
    // `into`: the column the layer rows go in.
    Fills(Inspector& inspector, QVBoxLayout* into);

    const std::vector<std::unique_ptr<FillRow>>& fill_rows() const { return rows_; }
    // Brings the rows in step with the first selected node (the inspector's sync hook).
    void sync_fills();
    // The widgets and handlers of the row of layer `index`, its layer row built and placed.
    std::unique_ptr<FillRow> new_fill_row(std::size_t index, const design_core::BgImage& layer);
    // Writes what the rows' widgets hold into `layers` (a copy of the shown list).
    void read_fill_rows(Layers& layers) const;
    // The write of every handler: the rows read back into the shown list, `change` applied, written.
    void write_step(const Change& change, bool all_nodes = false);

    // How many rows were built (tests and benchmarks).
    std::uint64_t rows_built() const { return rows_built_; }
    Inspector& inspector() const { return inspector_; }

  private:
    // A typed text committed (Enter, leaving the input).
    void commit_typed();
    void picked(const std::optional<kit::Hsla>& color);

    Inspector& inspector_;
    QVBoxLayout* into_;
    std::vector<std::unique_ptr<FillRow>> rows_;
    std::uint64_t rows_built_ = 0;
};

}  // namespace olvik::inspector::fills
