#include "app/inspector/color_field.h"

#include <QHBoxLayout>
#include <QWidget>

#include <array>
#include <utility>

#include "app/controls/color_picker.h"
#include "app/inspector/inspector.h"
#include "design-core/base/check.h"
#include "design-core/css/value.h"

namespace olvik::inspector {

namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> COLOR_KEYS{{
    {"background-color", "fill"},
    {"border-color", "stroke"},
    {"color", "text-color"},
    {"outline-color", "outline-color"},
    {"svg-stroke", "vector-stroke"},
    {"svg-fill", "vector-fill"},
}};

bool is_reference(std::string_view text) { return text.size() >= 4 && text.substr(0, 4) == "var("; }

// The colour a read text stands for, references resolved through the theme; none for "Mixed", "" and
// what is no colour.
std::optional<design_core::Color> color_of(const Editor& editor, std::string_view read) {
    std::string text(read);
    if (is_reference(text)) {
        auto resolved = editor.document.theme().resolve_depth(text, 0);
        if (!resolved) return std::nullopt;
        text = *resolved;
    }
    auto parsed = design_core::Color::parse(text);
    if (!parsed.ok()) return std::nullopt;
    return parsed.value();
}

}  // namespace

std::optional<std::string_view> color_key(std::string_view property) {
    for (const auto& [name, key] : COLOR_KEYS)
        if (name == property) return key;
    return std::nullopt;
}

std::string shown_color(std::string_view read) {
    if (read.empty() || is_reference(read)) return std::string(read);
    auto parsed = design_core::Color::parse(read);
    if (!parsed.ok()) return std::string(read);
    return controls::color_values::hex(controls::color_values::to_hsla(parsed.value()));
}

QWidget* color_field(Inspector& inspector, std::string_view property) {
    const std::optional<std::string_view> found = color_key(property);
    OLVIK_CHECK(found.has_value(), "no entry found for key");
    const std::string key(*found);
    const std::string merge = "color:" + std::string(property);

    // The key shows hex; its writes are the core's own.
    Inspector* panel = &inspector;
    inspector.set_key_path(key, KeyPath{
        [panel, key] { return shown_color(read_selection(*panel->editor(), key)); },
        [panel, key](const std::string& typed) -> std::optional<std::string> {
            Editor& editor = *panel->editor();
            if (editor.selection.empty()) return std::nullopt;
            auto writes = writes_of(editor, key, typed);
            if (!writes) return writes.error();
            if (writes.value().vector_paint) {
                editor.set_vector_paint(editor.selection, writes.value().vector_property, writes.value().vector_value,
                                        panel->merge_key);
                return std::nullopt;
            }
            if (!writes.value().each.empty()) panel->apply_each(writes.value().each);
            return std::nullopt;
        }});

    auto* row = new QWidget();
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* picker = new controls::ColorPicker(inspector.element_id(QStringLiteral("color-picker")), row);
    Field* field = inspector.field(key, QString());
    line->addWidget(picker);
    line->addWidget(field, 1);

    QObject::connect(picker, &controls::ColorPicker::changed, row, [panel, key, merge](std::optional<kit::Hsla> color) {
        if (panel->syncing() || !color) return;
        const std::optional<std::string> saved = panel->merge_key;
        panel->merge_key = merge;
        (void)panel->commit_to(key, controls::color_values::hex(*color));
        panel->merge_key = saved;
    });
    QPointer<controls::ColorPicker> guarded(picker);
    inspector.add_sync_hook([panel, key, guarded] {
        if (!guarded) return;
        const std::string read = read_selection(*panel->editor(), key);
        const std::optional<design_core::Color> color = color_of(*panel->editor(), read);
        guarded->set_color(color ? std::optional(controls::color_values::to_hsla(*color)) : std::nullopt);
    });
    return row;
}

}  // namespace olvik::inspector
