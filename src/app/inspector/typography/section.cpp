/*
 * Builds the rows of the inspector's Text section and connects each control to the selection.
 * Controls that show text state read it through one shared cache, which is filled from the first
 * selected node at most once per render. Choices that are the same for the whole selection are
 * passed to the inspector's set, while vertical alignment, truncation and direction are worked out
 * node by node and passed to apply_each. Rows under More Options carry a condition that decides
 * whether they show, and the family select is brought up to date by the section's refresh hook.
 */
#include "app/inspector/typography/section.h"

#include <QHBoxLayout>
#include <memory>

#include "app/inspector/color_field.h"
#include "app/inspector/inspector.h"
#include "app/inspector/typography/fonts.h"

namespace olvik::inspector::typography {

using design_core::TextDecorationLine;
using design_core::TextTransform;
using design_core::WhiteSpace;

namespace {

// The first node's state, read once for each render however many controls ask.
class StateCache {
  public:
    explicit StateCache(const Inspector& inspector) : inspector_(inspector) {}
    // The render count is the only key, so a change to the document or the selection shows up here
    // with the next render and not before. The reference returned points into the cache, and a
    // later call may overwrite what it refers to.
    const TextState& get() {
        // The read_ flag covers the first call: render_ starts at 0, so a render count of 0 would
        // otherwise look like a state already read.
        if (!read_ || render_ != inspector_.renders()) {
            const std::optional<design_core::NodeId> first = inspector_.first_id();
            // With nothing selected the controls get the defaults, such as left, top and solid,
            // and do not keep the previous node's state.
            state_ = first ? read_text_state(*inspector_.editor(), *first) : TextState{};
            render_ = inspector_.renders();
            read_ = true;
        }
        return state_;
    }

  private:
    const Inspector& inspector_;
    TextState state_;
    std::uint64_t render_ = 0;
    bool read_ = false;
};

// One row of two controls, the one that `grows` taking the width the other leaves.
QWidget* side_by_side(QWidget* left, QWidget* right, bool left_grows) {
    auto* row = new QWidget();
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    // The control that does not grow gets a fixed size policy and stretch 0, the other stretch 1.
    // With left_grows true, as for alignment and style toggles, the left one takes the spare
    // width.
    left->setParent(row);
    right->setParent(row);
    (left_grows ? right : left)->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(left, left_grows ? 1 : 0);
    layout->addWidget(right, left_grows ? 0 : 1);
    return row;
}

// The number is the enum's own value, so Top, Middle and Bottom become "0", "1" and "2". The
// callback of the text-valign segments casts it back, so both directions must use the same
// numbering.
std::string valign_value(TextVAlign valign) { return std::to_string(static_cast<int>(valign)); }

// Has to return one of the three values the wrap popup offers. A white-space other than normal and
// nowrap, such as pre-line, therefore shows as "Keep spaces".
std::string wrap_value(WhiteSpace white_space) {
    if (white_space == WhiteSpace::Normal) return "normal";
    if (white_space == WhiteSpace::NoWrap) return "nowrap";
    return "pre-wrap";
}

}  // namespace

void set_text_valign(Inspector& inspector, TextVAlign valign) {
    // Does nothing while the inspector reports that it is syncing. The callbacks in this section
    // that use apply_each make this check themselves before they build any changes.
    if (inspector.syncing()) return;
    inspector.apply_each(text_valign_changes(*inspector.editor(), valign));
}

Section* render_text(Inspector& inspector) {
    // The callbacks outlive this call, so they hold a copy of this pointer; the inspector has to
    // exist for as long as they can run.
    Inspector* panel = &inspector;
    // Shared ownership keeps the cache alive after this function returns, until the last callback
    // holding it is gone. One cache for the whole section is what limits reading to once per
    // render.
    auto cache = std::make_shared<StateCache>(inspector);
    // The written return type matters: without it the lambda would return a copy of the whole
    // TextState each time a control asks.
    const auto state = [cache]() -> const TextState& { return cache->get(); };
    Section& section = *inspector.section(QStringLiteral("Text"), {inspector.more_button("text")});
    // Uses the same "text" key as the section's More Options button, so the two must change
    // together. It is asked anew on each call and so follows the button's current state.
    const auto expanded = [panel] { return panel->expanded("text"); };

    // 1: the family.
    FamilySelect* family = font_family_select(inspector);
    section.add_row(family);
    // 2: weight and size.
    Field* size = inspector.field("font-size", QString());
    size->set_unit(QStringLiteral("px"));
    section.add_row(inspector.pair(font_weight_select(inspector), size));
    // 3: line height and letter spacing.
    section.add_row(inspector.pair(inspector.labeled(QStringLiteral("Line height"), inspector.field("line-height", QString())),
                                   inspector.labeled(QStringLiteral("Letter spacing"), inspector.field("letter-spacing", QString()))));
    // 4: alignment and the style toggles.
    Segmented* align = inspector.segmented(
        QStringLiteral("text-align"),
        {{"0", Seg::of_icon(QStringLiteral("icons/text-align-start.svg")), QStringLiteral("Align Left")},
         {"1", Seg::of_icon(QStringLiteral("icons/text-align-center.svg")), QStringLiteral("Align Center")},
         {"2", Seg::of_icon(QStringLiteral("icons/text-align-end.svg")), QStringLiteral("Align Right")},
         {"3", Seg::of_icon(QStringLiteral("icons/text-align-justify.svg")), QStringLiteral("Justify")}},
        [state]() -> std::optional<std::string> { return align_segment(state().align); },
        [panel](const std::string& value) {
            // Indexed by the segment's value in the order align_segment uses: "2" writes right. A
            // number past the end makes at() throw instead of reading outside the array.
            static const std::array<const char*, 4> written{"left", "center", "right", "justify"};
            panel->set({{"text-align", written.at(static_cast<std::size_t>(std::stoi(value)))}});
        });
    Toggles* styles = inspector.toggles(
        QStringLiteral("text-style"),
        {{QStringLiteral("icons/italic.svg"), [state] { return state().italic(); }, QStringLiteral("Italic")},
         {QStringLiteral("icons/underline.svg"), [state] { return state().underline(); }, QStringLiteral("Underline")},
         {QStringLiteral("icons/strikethrough.svg"), [state] { return state().strike(); }, QStringLiteral("Strikethrough")}},
        [panel](std::size_t index, bool on) {
            // Here `on` is the state the toggle had before the click, so a lit toggle writes the
            // value that turns it off. Writing normal, and not removing the declaration, also
            // overrides an italic inherited from a parent.
            if (index == 0) panel->set({{"font-style", on ? "normal" : "italic"}});
            // Underline and strikethrough write the same property, so turning one on replaces the
            // other: clicking Strikethrough on underlined text leaves only line-through.
            if (index == 1) panel->set({{"text-decoration-line", on ? "none" : "underline"}});
            if (index == 2) panel->set({{"text-decoration-line", on ? "none" : "line-through"}});
        });
    // The alignment segments stretch and the style toggles keep their own width.
    section.add_row(side_by_side(align, styles, true));
    // 5: where the text sits in its box.
    section.add_row(inspector.segmented(
        QStringLiteral("text-valign"),
        {{valign_value(TextVAlign::Top), Seg::of_icon(QStringLiteral("icons/align-start-horizontal.svg")), QStringLiteral("Align Top")},
         {valign_value(TextVAlign::Middle), Seg::of_icon(QStringLiteral("icons/align-center-horizontal.svg")),
          QStringLiteral("Align Middle")},
         {valign_value(TextVAlign::Bottom), Seg::of_icon(QStringLiteral("icons/align-end-horizontal.svg")),
          QStringLiteral("Align Bottom")}},
        [state]() -> std::optional<std::string> { return valign_value(state().valign); },
        [panel](const std::string& value) { set_text_valign(*panel, static_cast<TextVAlign>(std::stoi(value))); }));
    // 6: colour and case.
    Popup* letter_case = inspector.popup(
        QStringLiteral("text-case"),
        {{"none", QStringLiteral("As typed")},
         {"uppercase", QStringLiteral("Uppercase")},
         {"lowercase", QStringLiteral("Lowercase")},
         {"capitalize", QStringLiteral("Title case")}},
        [state]() -> std::optional<std::string> { return state().transform.to_css(); },
        [panel](const std::string& value) { panel->set({{"text-transform", value}}); });
    section.add_row(inspector.pair(inspector.labeled(QStringLiteral("Color"), color_field(inspector, "color")),
                                   inspector.labeled(QStringLiteral("Case"), letter_case)));
    // 7 (More Options): word spacing and indent.
    section.add_row(inspector.pair(inspector.labeled(QStringLiteral("Word spacing"), inspector.field("word-spacing", QString())),
                                   inspector.labeled(QStringLiteral("Indent"), inspector.field("text-indent", QString()))),
                    expanded);
    // 8: wrap and truncation.
    Popup* wrap = inspector.popup(
        QStringLiteral("white-space"),
        {{"normal", QStringLiteral("Wrap")}, {"nowrap", QStringLiteral("Single line")}, {"pre-wrap", QStringLiteral("Keep spaces")}},
        [state]() -> std::optional<std::string> { return wrap_value(state().white_space); },
        [panel](const std::string& value) { panel->set({{"white-space", value}}); });
    // The choices are line counts as text, matching what truncate_count yields: a declared clamp
    // of 3 selects "Three lines". A larger clamp, say 6, gives "6", which has no item in this
    // list.
    Popup* truncate = inspector.popup(
        QStringLiteral("truncate"),
        {{"0", QStringLiteral("Never")},
         {"1", QStringLiteral("One line")},
         {"2", QStringLiteral("Two lines")},
         {"3", QStringLiteral("Three lines")},
         {"4", QStringLiteral("Four lines")}},
        [state]() -> std::optional<std::string> { return std::to_string(state().truncate); },
        [panel](const std::string& value) {
            if (panel->syncing()) return;
            // Goes through apply_each because the pairs can differ between nodes: one that
            // declares nowrap may need an extra removal that its neighbour does not.
            panel->apply_each(truncate_changes(*panel->editor(), static_cast<std::uint32_t>(std::stoul(value))));
        });
    section.add_row(inspector.pair(inspector.labeled(QStringLiteral("Wrap"), wrap), inspector.labeled(QStringLiteral("Truncate"), truncate)),
                    expanded);
    // 9: the line style of an underline or a strike.
    Popup* line_style = inspector.popup(
        QStringLiteral("decoration-style"),
        {{"solid", QStringLiteral("Solid")},
         {"double", QStringLiteral("Double")},
         {"dotted", QStringLiteral("Dotted")},
         {"dashed", QStringLiteral("Dashed")},
         {"wavy", QStringLiteral("Wavy")}},
        [state]() -> std::optional<std::string> { return state().line_style; },
        [panel](const std::string& value) { panel->set({{"text-decoration-style", value}}); });
    // Needs both conditions: the section expanded, and an underline or strike on the first node.
    // The state is read when the condition is asked, so removing the underline hides the row at a
    // later render.
    section.add_row(inspector.labeled(QStringLiteral("Line style"), line_style),
                    [panel, state] { return panel->expanded("text") && (state().underline() || state().strike()); });
    // 10: variants and direction.
    Toggles* variants = inspector.toggles(
        QStringLiteral("font-variants"),
        {{QStringLiteral("icons/hash.svg"), [state] { return state().tabular; }, QStringLiteral("Tabular Numbers")},
         {QStringLiteral("icons/case-sensitive.svg"), [state] { return state().small_caps; }, QStringLiteral("Small Caps")}},
        [panel](std::size_t index, bool on) {
            // As with the style toggles, `on` is the state before the click. Turning a variant off
            // removes the declaration, so the node falls back to what it inherits.
            if (index == 0) panel->set({{"font-variant-numeric", on ? "" : "tabular-nums"}});
            if (index == 1) panel->set({{"font-variant-caps", on ? "" : "small-caps"}});
        });
    Segmented* direction = inspector.segmented(
        QStringLiteral("direction"),
        {{"ltr", Seg::of_text(QStringLiteral("Left to right")), QString()},
         {"rtl", Seg::of_text(QStringLiteral("Right to left")), QString()}},
        [state]() -> std::optional<std::string> { return state().rtl ? "rtl" : "ltr"; },
        [panel](const std::string& value) {
            if (panel->syncing()) return;
            // Only the choice is passed on; direction_changes decides for each node between rtl,
            // ltr and removal, so "ltr" picked here often ends as no declaration at all.
            panel->apply_each(direction_changes(*panel->editor(), value == "rtl"));
        });
    // Here the right control grows: the two direction segments take the width that the variant
    // toggles leave.
    section.add_row(side_by_side(variants, direction, false), expanded);

    // The family select keeps its own item list and shown name and takes nothing from the state
    // cache, so it needs this hook to follow the selection. The pointer is a plain one, so the
    // hook must not run once the widget is gone.
    section.on_refresh([family] { family->refresh(); });
    return &section;
}

}  // namespace olvik::inspector::typography
