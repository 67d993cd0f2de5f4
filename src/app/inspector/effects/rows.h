#pragma once
// The editing state of the Effects section's rows. Each entry of the first selected node's effect list
// has an `EffectRow`: a shadow's four inputs (x, y, blur, spread) and its colour picker, or one amount
// input for a filter or backdrop function. The rows outlive renders and follow the document:
// `sync_effects` keeps them while the list of kinds stays the same and only sets texts and colours, and
// builds them all anew when the kinds change.
//
// Typed texts are written on Enter (which then hands the keyboard focus to the panel) or when the input
// loses the focus, never per keystroke; a picker writes every change under the merge key
// "color:effects", so that a drag is one undo step. Every write reads all rows back into the first
// node's model, so values typed in another row and not yet committed go with it, and writes the result
// to every selected node whose effects equal the first node's.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/inspector/effects/model.h"
#include "app/inspector/fields.h"
#include "app/inspector/row_life.h"
#include "app/look/theme.h"

class QGridLayout;
class QVBoxLayout;

namespace olvik::controls {
class ColorPicker;
}

namespace olvik::inspector {
class Popup;
}

namespace olvik::inspector::effects {

// ---- Shown and typed numbers ----

// A shadow value as its input shows it: rounded to two decimals (halves away from zero), as a CSS
// number: 4, 0.13, -2.5.
std::string shown_number(float value);
// A shadow value typed: trimmed, every trailing "px" removed, a plain decimal number; none for anything
// else ("8 px", "8em", empty).
std::optional<float> typed_number(std::string_view text);
// The texts of entry `index` of `model`: a shadow's four shown numbers, a function's amount text; none
// past the end.
std::vector<std::string> entry_texts(const Model& model, std::size_t index);

// ---- Rows ----

// An entry's row; its `widget` holds the row.
struct EffectRow : RowLife {
    Kind kind;
    // x, y, blur, spread for a shadow; the amount otherwise.
    std::vector<QPointer<Field>> inputs;
    QPointer<controls::ColorPicker> picker;  // shadows only
    // Whether the shadow had a colour at the last refresh, and whether this row's picker reported a
    // change since: a colourless shadow (drawn in the text colour) takes the picker's colour only then.
    bool had_color = false;
    bool picked = false;
    // The row's kind popup and the caption of the spread input, which the refresh fits to the node.
    QPointer<Popup> kind_popup;
    QPointer<QWidget> spread_caption;
    QPointer<QGridLayout> values;
    std::optional<bool> shown_as_text;
};

// A change of a model; it may be applied more than once (to the shown model, then to each differing
// node's own when it reaches all nodes).
using Change = std::function<void(Model&)>;

// The rows of one inspector's Effects section and their handlers. A child of the inspector.
class Effects final : public QObject {
    Q_OBJECT
  public:
    // `into`: the column the rows go in.
    Effects(Inspector& inspector, QVBoxLayout* into);

    const std::vector<std::unique_ptr<EffectRow>>& effect_rows() const { return rows_; }
    // Brings the rows in step with the first selected node (the inspector's sync hook).
    void sync_effects();
    // The widgets and handlers of the row of entry `index`, its row widget built and placed.
    std::unique_ptr<EffectRow> new_effect_row(std::size_t index, const Kind& kind);
    // Writes what the rows' widgets hold into `model` (a copy of the shown one).
    void read_effect_rows(Model& model) const;
    // The write of every edit: the rows read back into the first node's model, `change` applied, each
    // selected node's declarations written in one step. With `all_nodes`, nodes whose effects differ
    // from the first node's get the change on their own model.
    void write_effects(const Change& change, bool all_nodes = false);
    // The per-node declarations `write_effects` hands to the editor.
    EachPairs effect_writes(const Change& change, bool all_nodes) const;

    // Whether the first selected node is a text node.
    bool first_is_text() const;
    // How many rows were built (tests and benchmarks).
    std::uint64_t rows_built() const { return rows_built_; }
    Inspector& inspector() const { return inspector_; }

  private:
    // A typed text committed (Enter, leaving the input).
    void commit_typed();
    void picked(EffectRow& row, const std::optional<kit::Hsla>& color);
    // The spread input and the kind popup's options, for a text node's shadows or another node's.
    void fit_to_node(EffectRow& row, bool is_text);

    Inspector& inspector_;
    QVBoxLayout* into_;
    std::vector<std::unique_ptr<EffectRow>> rows_;
    std::uint64_t rows_built_ = 0;
};

// The reference model: the effects of the first id of the editor's selection, empty without one.
Model reference_model(const Editor& editor);

}  // namespace olvik::inspector::effects
