/*
 * Builds the Effects section and turns each pick or click in it into a `Change`, a function that
 * edits a `Model`. The add menu, the kind popups and the remove buttons only make such a change
 * and pass it to `Effects::write_effects`; nothing here writes to the document directly. An
 * entry's index counts the shadows first, then the filters, then the backdrop functions, and
 * `set_kind` and `remove_effect` find the right list by taking off the sizes of the lists before
 * it. Popups carry kinds as strings, so `kind_value` and `kind_of_value` have to be changed
 * together.
 */
#include "app/inspector/effects/section.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <utility>

#include "app/controls/color_picker.h"
#include "app/inspector/field.h"
#include "app/inspector/inspector.h"
#include "app/look/theme.h"

namespace olvik::inspector::effects {

using design_core::Shadow;
using Variant = Kind::Variant;

namespace {

constexpr int AMOUNT_WIDTH = 76;
constexpr int SWATCH = 20;

// The add menu: a label and the kind it adds; an empty label is a separator.
struct AddEntry {
    const char* label;
    Variant variant;
    const char* name;
};
// The order is the menu's order. The label is only shown and matched, while the name is what goes
// into the model: "Saturation" adds the function "saturate". The variant of a separator is filler
// that `added_kind` does not return.
constexpr std::array<AddEntry, 13> ADD_ENTRIES{{
    {"Drop shadow", Variant::DropShadow, ""},
    {"Inner shadow", Variant::InnerShadow, ""},
    {"", Variant::Other, ""},
    {"Layer blur", Variant::Filter, "blur"},
    {"Background blur", Variant::Backdrop, "blur"},
    {"", Variant::Other, ""},
    {"Brightness", Variant::Filter, "brightness"},
    {"Contrast", Variant::Filter, "contrast"},
    {"Saturation", Variant::Filter, "saturate"},
    {"Grayscale", Variant::Filter, "grayscale"},
    {"Hue rotate", Variant::Filter, "hue-rotate"},
    {"Invert", Variant::Filter, "invert"},
    {"Sepia", Variant::Filter, "sepia"},
}};

bool is_shadow(const Kind& kind) { return kind.variant == Variant::DropShadow || kind.variant == Variant::InnerShadow; }

// An inner shadow starts small (y 1, blur 2) and a drop shadow larger (y 4, blur 12). The fields
// not set here keep the defaults of `Shadow`.
Shadow new_shadow(bool inset) {
    Shadow shadow;
    shadow.color = design_core::Color{0, 0, 0, 0.12f};
    shadow.y = inset ? 1 : 4;
    shadow.blur = inset ? 2 : 12;
    shadow.inset = inset;
    return shadow;
}

// The muted caption above a shadow's input.
class Caption final : public QWidget {
  public:
    Caption(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setAccessibleName(text);
        // The ignored width keeps a long caption from widening its grid column, so the four value
        // columns share the width by their stretch alone. Only the height of the size hint, 14,
        // has an effect on the layout.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override { return QSize(QFontMetrics(sized()).horizontalAdvance(text_) + 2, 14); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(sized());
        painter.setPen(kit::qcolor(kit::theme().muted_foreground));
        painter.drawText(rect().adjusted(4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

  private:
    QFont sized() const {
        QFont small = font();
        small.setPixelSize(11);
        return small;
    }
    QString text_;
};

QHBoxLayout* line_of(QVBoxLayout* column) {
    auto* line = new QHBoxLayout();
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    column->addLayout(line);
    return line;
}

}  // namespace

std::vector<MenuEntry> add_menu_entries(bool is_text) {
    std::vector<MenuEntry> out;
    for (const AddEntry& entry : ADD_ENTRIES)
        out.push_back({QString::fromUtf8(entry.label), !(is_text && entry.variant == Variant::InnerShadow)});
    return out;
}

std::optional<Kind> added_kind(std::string_view label) {
    // Separators have an empty label in the table, so without this test an empty label would match
    // the first of them and come back as kind `Other`.
    if (label.empty()) return std::nullopt;
    for (const AddEntry& entry : ADD_ENTRIES)
        if (label == entry.label) return Kind{entry.variant, entry.name};
    // The menu offers no opacity; a pick of its label still names the filter.
    if (label == "Opacity") return Kind{Variant::Filter, "opacity"};
    return std::nullopt;
}

// The new entry is worked out once, here, and captured by value. The change can therefore run on
// several models and appends an equal entry to each. For `Other` the returned function is empty;
// calling it would throw, so a caller has to test it first, as the add menu's handler does.
Change add_effect(const Kind& kind) {
    switch (kind.variant) {
        case Variant::DropShadow:
        case Variant::InnerShadow: {
            const Shadow shadow = new_shadow(kind.variant == Variant::InnerShadow);
            return [shadow](Model& model) { model.shadows.push_back(shadow); };
        }
        case Variant::Filter: {
            Function added{kind.name, std::string(default_amount(kind.name))};
            return [added](Model& model) { model.filters.push_back(added); };
        }
        case Variant::Backdrop: {
            // A background blur starts at 12px instead of the default that a layer blur takes;
            // other names use the same defaults as filters.
            Function added{kind.name, kind.name == "blur" ? "12px" : std::string(default_amount(kind.name))};
            return [added](Model& model) { model.backdrop.push_back(added); };
        }
        case Variant::Other:
            break;
    }
    return {};
}

// Only filter and backdrop values carry the name, as in "filter:hue-rotate". For the other
// variants the name is dropped, so it does not survive a round trip through `kind_of_value`.
std::string kind_value(const Kind& kind) {
    switch (kind.variant) {
        case Variant::DropShadow:
            return "drop";
        case Variant::InnerShadow:
            return "inner";
        case Variant::Filter:
            return "filter:" + kind.name;
        case Variant::Backdrop:
            return "backdrop:" + kind.name;
        case Variant::Other:
            break;
    }
    return "other";
}

std::optional<Kind> kind_of_value(std::string_view value) {
    if (value == "drop") return Kind{Variant::DropShadow, {}};
    if (value == "inner") return Kind{Variant::InnerShadow, {}};
    if (value == "other") return Kind{Variant::Other, {}};
    // The numbers are the lengths of the prefixes, 7 for "filter:" and 9 for "backdrop:". A
    // shorter value is no problem, since `substr(0, n)` stops at its end. The name after the
    // prefix is taken as it stands, without a check that such a function exists.
    if (value.substr(0, 7) == "filter:") return Kind{Variant::Filter, std::string(value.substr(7))};
    if (value.substr(0, 9) == "backdrop:") return Kind{Variant::Backdrop, std::string(value.substr(9))};
    return std::nullopt;
}

// The options stay within the row's own group, because a shadow, a filter and a backdrop function
// live in different lists of the model and a pick changes an entry in place. A row with an inner
// shadow on a text gets "drop" from the switch and then its own "inner" from the check below.
std::vector<PopupOption> kind_options(const Kind& kind, bool is_text) {
    std::vector<Kind> kinds;
    switch (kind.variant) {
        case Variant::DropShadow:
        case Variant::InnerShadow:
            kinds.push_back({Variant::DropShadow, {}});
            if (!is_text) kinds.push_back({Variant::InnerShadow, {}});
            break;
        case Variant::Filter:
            for (const FilterFunction& function : FILTER_FUNCTIONS) kinds.push_back({Variant::Filter, std::string(function.name)});
            break;
        case Variant::Backdrop:
            kinds.push_back({Variant::Backdrop, "blur"});
            break;
        case Variant::Other:
            kinds.push_back({Variant::Other, {}});
            break;
    }
    // The popup always shows the row's own kind (a text's inner shadow, a backdrop other than blur).
    if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    std::vector<PopupOption> out;
    for (const Kind& option : kinds) out.push_back({kind_value(option), QString::fromStdString(option.label())});
    return out;
}

Change set_kind(std::size_t index, const Kind& picked) {
    return [index, picked](Model& model) {
        if (index < model.shadows.size()) {
            // Only the inset flag changes, so the offsets, blur, spread and colour stay. A pick
            // that is not a shadow leaves the entry alone.
            if (is_shadow(picked)) model.shadows[index].inset = picked.variant == Variant::InnerShadow;
            return;
        }
        // A filter row (not one of a function the editor does not know) takes another function.
        const std::size_t at = index - model.shadows.size();
        if (at < model.filters.size() && picked.variant == Variant::Filter && find_function(model.filters[at].first) != nullptr)
            model.filters[at] = {picked.name, std::string(default_amount(picked.name))};
    };
}

// Walks the three lists in row order. With two shadows, one filter and two backdrop functions,
// index 4 becomes 2 after the shadows and 1 after the filters, so the second backdrop function
// goes. An index past the last entry removes nothing, which matters because the change may also
// run on a node with fewer effects.
Change remove_effect(std::size_t index) {
    return [index](Model& model) {
        const auto erase = [](auto& list, std::size_t at) { list.erase(list.begin() + static_cast<std::ptrdiff_t>(at)); };
        if (index < model.shadows.size()) return erase(model.shadows, index);
        std::size_t at = index - model.shadows.size();
        if (at < model.filters.size()) return erase(model.filters, at);
        at -= model.filters.size();
        if (at < model.backdrop.size()) erase(model.backdrop, at);
    };
}

Section* render_effects(Inspector& inspector) {
    // The rows' column first, so that the add menu's handler can name the rows' state.
    auto* list = new QWidget();
    list->setObjectName("effect-rows");
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* effects = new Effects(inspector, column);
    effects->setObjectName("effects");

    RowButton* add = inspector.add_menu(
        QStringLiteral("add-effect"), QStringLiteral("Add Effect"),
        [effects] { return add_menu_entries(effects->first_is_text()); },
        [effects](const QString& label) {
            const std::optional<Kind> kind = added_kind(label.toStdString());
            if (!kind) return;
            // `true` lets nodes whose effects differ from the first node's get the new entry too,
            // appended to their own lists.
            if (const Change change = add_effect(*kind)) effects->write_effects(change, true);
        });
    Section* section = inspector.section(QStringLiteral("Effects"), {add});
    section->add_row(list, [effects] { return !effects->effect_rows().empty(); });

    inspector.add_sync_hook(Inspector::SyncStage::Effects, [effects] { effects->sync_effects(); });
    // This direct call fills the rows for the current selection before the section is returned,
    // without waiting for a sync.
    effects->sync_effects();
    return section;
}

// Expects the inputs of `row` to exist already, four for a shadow and at least one otherwise, and
// a picker for a shadow. The popup and the remove button are made here. The handlers keep `index`
// and the kind by value, which holds only because the rows are built anew whenever the list of
// kinds changes.
QWidget* render_effect_row(Effects& effects, std::size_t index, EffectRow& row) {
    Inspector& inspector = effects.inspector();
    Effects* state = &effects;
    const QString at = QString::number(index);
    auto* widget = new QWidget();
    widget->setObjectName("effect-row-" + at);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    Popup* kind = inspector.popup(
        "effect-type-" + at, kind_options(row.kind, false),
        [shown = row.kind]() -> std::optional<std::string> { return kind_value(shown); },
        [state, index](const std::string& value) {
            const std::optional<Kind> picked = kind_of_value(value);
            if (picked) state->write_effects(set_kind(index, *picked));
        });
    // As children of the row widget, the controls are deleted together with it.
    kind->setParent(widget);
    row.kind_popup = kind;
    RowButton* remove = inspector.remove_button("remove-effect-" + at, QStringLiteral("Remove Effect"),
                                                [state, index] { state->write_effects(remove_effect(index)); });
    remove->setParent(widget);
    for (const QPointer<Field>& input : row.inputs) input->setParent(widget);

    if (!is_shadow(row.kind)) {
        // The kind, the amount with its unit, the remove button.
        QHBoxLayout* line = line_of(column);
        Field* amount = row.inputs.front();
        if (row.kind.variant == Variant::Other) {
            // A function the editor does not know: its whole text, to read; removing is all it offers.
            amount->input()->setReadOnly(true);
            line->addWidget(kind);
            line->addWidget(amount, 1);
        } else {
            const Function known{row.kind.name, {}};
            // The length is passed along because the unit's text need not end in a zero byte.
            amount->set_unit(QString::fromUtf8(unit_of(known.first).data(), static_cast<int>(unit_of(known.first).size())));
            amount->setFixedWidth(AMOUNT_WIDTH);
            line->addWidget(kind, 1);
            line->addWidget(amount);
        }
        line->addWidget(remove);
        return widget;
    }

    // A shadow: the kind and the remove button; the captions; the swatch and the four values.
    QHBoxLayout* top = line_of(column);
    top->addWidget(kind, 1);
    top->addWidget(remove);
    auto* grid = new QGridLayout();
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(2);
    column->addLayout(grid);
    row.values = grid;
    // Column 0 belongs to the swatch and has no caption above it, so value `k` sits in column `k +
    // 1`: Blur, with `k` 2, is in column 3.
    grid->setColumnMinimumWidth(0, SWATCH);
    const std::array<const char*, 4> captions{"X", "Y", "Blur", "Spread"};
    for (int k = 0; k < 4; ++k) {
        auto* caption = new Caption(QString::fromUtf8(captions[k]), widget);
        grid->addWidget(caption, 0, k + 1);
        grid->setColumnStretch(k + 1, 1);
        row.inputs[k]->input()->setAccessibleName(caption->accessibleName());
        grid->addWidget(row.inputs[k], 1, k + 1);
        // Spread is the one value that a text's shadows lack, so its caption is kept for the
        // refresh to reach.
        if (k == 3) row.spread_caption = caption;
    }
    row.picker->setParent(widget);
    grid->addWidget(row.picker, 1, 0, Qt::AlignVCenter);
    return widget;
}

}  // namespace olvik::inspector::effects
