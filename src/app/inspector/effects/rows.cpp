#include "app/inspector/effects/rows.h"

#include <QGridLayout>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <utility>

#include "app/controls/color_picker.h"
#include "app/inspector/effects/section.h"
#include "app/inspector/field.h"
#include "app/inspector/inspector.h"
#include "design-core/css/value.h"

namespace olvik::inspector::effects {

using design_core::Shadow;

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

bool is_shadow(const Kind& kind) {
    return kind.variant == Kind::Variant::DropShadow || kind.variant == Kind::Variant::InnerShadow;
}

// The function pair of entry `index` past the shadows: in the filters, then in the backdrop.
template <typename M>
auto function_at(M& model, std::size_t index) -> decltype(&model.filters[0]) {
    if (index < model.shadows.size()) return nullptr;
    index -= model.shadows.size();
    if (index < model.filters.size()) return &model.filters[index];
    index -= model.filters.size();
    return index < model.backdrop.size() ? &model.backdrop[index] : nullptr;
}

}  // namespace

std::string shown_number(float value) {
    const float rounded = std::round(value * 100.0f) / 100.0f;
    // A value that rounds to zero from below shows 0, not -0.
    return design_core::fmt_num(rounded == 0.0f ? 0.0f : rounded);
}

std::optional<float> typed_number(std::string_view text) {
    text = trimmed(text);
    while (text.size() >= 2 && text.substr(text.size() - 2) == "px") text.remove_suffix(2);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    float value = 0;
    // `std::from_chars` reads the same whatever locale Qt set from the environment.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::vector<std::string> entry_texts(const Model& model, std::size_t index) {
    if (index < model.shadows.size()) {
        const Shadow& shadow = model.shadows[index];
        return {shown_number(shadow.x), shown_number(shadow.y), shown_number(shadow.blur), shown_number(shadow.spread)};
    }
    if (const Function* function = function_at(model, index)) return {amount_text(*function)};
    return {};
}

Model reference_model(const Editor& editor) {
    if (editor.selection.empty()) return {};
    return effects_of(editor.document, editor.selection.front());
}

Effects::Effects(Inspector& inspector, QVBoxLayout* into) : QObject(&inspector), inspector_(inspector), into_(into) {}

bool Effects::first_is_text() const {
    const design_core::Node* first = inspector_.first_node();
    return first != nullptr && first->kind() == design_core::NodeKind::Text;
}

std::unique_ptr<EffectRow> Effects::new_effect_row(std::size_t index, const Kind& kind) {
    auto row = std::make_unique<EffectRow>();
    ++rows_built_;
    row->kind = kind;
    const std::shared_ptr<bool> live = row->live;
    const QString at = QString::number(index);
    // The inputs: four for a shadow, one otherwise.
    const std::size_t count = is_shadow(kind) ? 4 : 1;
    for (std::size_t k = 0; k < count; ++k)
        row->inputs.emplace_back(
            row_field(inspector_, live, "effect-input-" + at + "-" + QString::number(k), [this] { commit_typed(); }));
    // A shadow's picker, its handler.
    if (is_shadow(kind)) {
        row->picker = new controls::ColorPicker("color-picker-effect-" + at);
        EffectRow* made = row.get();
        row->subscriptions.push_back(QObject::connect(row->picker, &controls::ColorPicker::changed, this,
                                                      [this, made, live](std::optional<kit::Hsla> color) {
                                                          if (*live) picked(*made, color);
                                                      }));
    }
    // The row that places them; its texts and colour come from the refresh that built it.
    row->widget = render_effect_row(*this, index, *row);
    return row;
}

void Effects::sync_effects() {
    const Model model = reference_model(*inspector_.editor());
    const std::vector<Kind> kinds = model.kinds();
    // Other kinds build every row anew.
    bool same = kinds.size() == rows_.size();
    for (std::size_t i = 0; same && i < kinds.size(); ++i) same = kinds[i] == rows_[i]->kind;
    renew_rows(rows_, same, kinds.size(), [&](std::size_t i) { return new_effect_row(i, kinds[i]); }, into_);
    // Colours always, texts where they differ and no one is typing.
    for (std::size_t i = 0; i < std::min(kinds.size(), rows_.size()); ++i) {
        EffectRow& row = *rows_[i];
        if (i < model.shadows.size()) {
            const Shadow& shadow = model.shadows[i];
            row.had_color = shadow.color.has_value();
            row.picked = false;
            if (row.picker)
                row.picker->set_color(controls::color_values::to_hsla(shadow.color.value_or(design_core::Color{0, 0, 0, 1})));
        }
        const std::vector<std::string> texts = entry_texts(model, i);
        for (std::size_t k = 0; k < std::min(texts.size(), row.inputs.size()); ++k) {
            if (!row.inputs[k]) continue;
            row.inputs[k]->show_value(QString::fromStdString(texts[k]));
            // A function the editor does not know may be longer than its input: its whole text on hover.
            if (row.kind.variant == Kind::Variant::Other) row.inputs[k]->input()->setToolTip(QString::fromStdString(texts[k]));
        }
        fit_to_node(row, model.is_text);
    }
}

void Effects::fit_to_node(EffectRow& row, bool is_text) {
    if (row.shown_as_text == is_text) return;
    row.shown_as_text = is_text;
    if (row.kind_popup) row.kind_popup->set_options(kind_options(row.kind, is_text));
    if (is_shadow(row.kind) && row.inputs.size() == 4 && row.inputs[3]) {
        row.inputs[3]->setVisible(!is_text);
        if (row.spread_caption) row.spread_caption->setVisible(!is_text);
        // Without the spread the other three share its room.
        if (row.values) row.values->setColumnStretch(4, is_text ? 0 : 1);
    }
}

void Effects::read_effect_rows(Model& model) const {
    const std::size_t entries = model.shadows.size() + model.filters.size() + model.backdrop.size();
    for (std::size_t i = 0; i < std::min(entries, rows_.size()); ++i) {
        const EffectRow& row = *rows_[i];
        const auto text_of = [&row](std::size_t k) -> std::optional<std::string> {
            if (k >= row.inputs.size() || !row.inputs[k]) return std::nullopt;
            return row.inputs[k]->input()->text().toStdString();
        };
        if (i < model.shadows.size()) {
            Shadow& shadow = model.shadows[i];
            const auto number_of = [&text_of](std::size_t k, float current) {
                const std::optional<std::string> text = text_of(k);
                const std::optional<float> typed = text ? typed_number(*text) : std::nullopt;
                return typed.value_or(current);
            };
            shadow.x = number_of(0, shadow.x);
            shadow.y = number_of(1, shadow.y);
            shadow.blur = std::max(0.0f, number_of(2, shadow.blur));
            shadow.spread = model.is_text ? 0.0f : number_of(3, shadow.spread);
            // A colourless shadow is drawn in the text colour: it takes a colour only from its own pick.
            // The picker's alpha is taken as it stands (the refresh set it to the shadow's).
            if (row.picker && row.picker->color() && (shadow.color || row.picked)) {
                const kit::Hsla picked = *row.picker->color();
                if (!shadow.color || !controls::color_values::same_color(controls::color_values::to_hsla(*shadow.color), picked))
                    shadow.color = controls::color_values::to_rgb(picked);
            }
            continue;
        }
        Function* function = function_at(model, i);
        const std::optional<std::string> text = text_of(0);
        if (function == nullptr || !text) continue;
        const std::string_view typed = trimmed(*text);
        if (typed.empty() || find_function(function->first) == nullptr) continue;
        function->second = write_amount(function->first, typed);
    }
}

EachPairs Effects::effect_writes(const Change& change, bool all_nodes) const {
    const Editor& editor = *inspector_.editor();
    // The reference model, the rows read into a copy of it, the change.
    const Model reference = reference_model(editor);
    Model edited = reference;
    read_effect_rows(edited);
    if (change) change(edited);
    // Each selected node: the edited model where its effects are the first node's, else its own changed.
    EachPairs out;
    for (design_core::NodeId id : editor.selection) {
        const Model own = effects_of(editor.document, id);
        Pairs pairs;
        if (own == reference) {
            pairs = edited.declarations(own);
        } else if (all_nodes) {
            Model changed = own;
            if (change) change(changed);
            pairs = changed.declarations(own);
        }
        if (!pairs.empty()) out.emplace_back(id, std::move(pairs));
    }
    return out;
}

void Effects::write_effects(const Change& change, bool all_nodes) {
    if (inspector_.syncing()) return;
    // One editor step, with the inspector's merge key.
    inspector_.apply_each(effect_writes(change, all_nodes));
}

void Effects::commit_typed() {
    if (inspector_.syncing()) return;
    write_effects({});
}

void Effects::picked(EffectRow& row, const std::optional<kit::Hsla>& color) {
    if (inspector_.syncing() || !color) return;
    row.picked = true;
    inspector_.merge_key = "color:effects";
    write_effects({});
    inspector_.merge_key.reset();
}

}  // namespace olvik::inspector::effects
