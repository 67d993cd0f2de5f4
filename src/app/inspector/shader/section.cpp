/*
 * Builds the inspector section for a shader fill: header buttons, a row with two popups, the
 * column of control rows and an error label. The widgets are made once in `render_shader`; what
 * they show is read later through lambdas that ask one shared `Shaders` object for the shown spec,
 * so they follow the present state and not the one at building time. Picks travel the other way,
 * as a catalog or preset index in text form, into that object. The refresh callback updates the
 * preset list, the error and the rows, while a sync hook runs `sync_shader`, which is also called
 * once before the section is returned.
 */
#include "app/inspector/shader/section.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <limits>
#include <string>
#include <vector>

#include "app/inspector/inspector.h"
#include "app/inspector/rows.h"
#include "app/inspector/shader/rows.h"
#include "app/inspector/shader/values.h"
#include "app/look/theme.h"
#include "app/shader_picker/picker.h"

namespace olvik::inspector::shader {

namespace {

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The value of the preset popup's "Custom" item.
const std::string CUSTOM = std::to_string(std::numeric_limits<std::uint64_t>::max());

// An option's value is the preset's index as text, which the popup's write callback turns back
// with `std::stoul`. "Custom" carries the largest 64-bit number instead, a value no list index
// reaches, so it can't be mistaken for a preset.
std::vector<PopupOption> preset_options(const ::shaders::Shader& shader, bool custom) {
    std::vector<PopupOption> options;
    for (std::size_t p = 0; p < shader.presets.size(); ++p) options.push_back({std::to_string(p), qtext(shader.presets[p].name)});
    if (custom) options.push_back({CUSTOM, QStringLiteral("Custom")});
    return options;
}

}  // namespace

Section* render_shader(Inspector& inspector) {
    Inspector* panel = &inspector;
    auto* controls = new QWidget();
    controls->setObjectName("shader-body");
    auto* column = new QVBoxLayout(controls);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* shaders = new Shaders(inspector, column);

    // Header: More Options, the picker, the removal.
    RowButton* more = inspector.more_button("shader");
    auto* change = new RowButton(QStringLiteral("shader-change"), QStringLiteral("icons/blend.svg"), QString());
    change->setToolTip(QStringLiteral("Change Shader"));
    change->setAccessibleName(QStringLiteral("Change Shader"));
    // A click that arrives while the inspector is syncing is dropped.
    QObject::connect(change, &QToolButton::clicked, change, [panel, shaders] {
        if (!panel->syncing()) shader_picker::open(panel->editor(), shaders->root());
    });
    RowButton* remove = inspector.remove_button(QStringLiteral("shader-remove"), QStringLiteral("Remove Shader"), [panel] {
        // Takes a copy of the selection, so the list handed on stays whole even if the selection
        // changes during the removal.
        const std::vector<design_core::NodeId> ids = panel->editor()->selection;
        panel->editor()->remove_shaders(ids);
    });
    Section* section = inspector.section(QStringLiteral("Shader"), {more, change, remove});
    section->set_shown([shaders] { return shaders->shown_spec().has_value(); });

    // Shader and preset.
    std::vector<PopupOption> kinds;
    const auto& catalog = ::shaders::catalog().shaders;
    for (std::size_t k = 0; k < catalog.size(); ++k) kinds.push_back({std::to_string(k), qtext(catalog[k].name)});
    Popup* kind = inspector.popup(
        QStringLiteral("shader-kind"), std::move(kinds),
        [shaders]() -> std::optional<std::string> {
            const std::optional<ShaderSpec> spec = shaders->shown_spec();
            if (!spec) return std::nullopt;
            const auto& all = ::shaders::catalog().shaders;
            // The value has to be the position in the catalog, because the options above were
            // numbered that way and the write callback reads it as such. An id the catalog lacks
            // leaves the popup without a choice.
            for (std::size_t k = 0; k < all.size(); ++k)
                if (all[k].id == spec->id) return std::to_string(k);
            return std::nullopt;
        },
        [shaders](const std::string& value) { shaders->switch_shader(std::stoul(value)); });
    Popup* preset = inspector.popup(
        QStringLiteral("shader-preset"), {},
        [shaders]() -> std::optional<std::string> {
            const std::optional<ShaderSpec> spec = shaders->shown_spec();
            if (!spec) return std::nullopt;
            // With no match this names the "Custom" item, which the refresh callback below adds to
            // the list in just that case.
            const std::optional<std::size_t> match = matching_preset(*::shaders::catalog().shader(spec->id), *spec);
            return match ? std::to_string(*match) : CUSTOM;
        },
        [shaders](const std::string& value) {
            // "Custom" applies nothing.
            if (value != CUSTOM) shaders->apply_preset(std::stoul(value));
        });
    section->add_row(inspector.pair(inspector.labeled(QStringLiteral("Shader"), kind),
                                    inspector.labeled(QStringLiteral("Preset"), preset)));
    section->add_row(controls);

    // The document's last shader error.
    auto* error = new QLabel();
    error->setObjectName("shader-error");
    error->setWordWrap(true);
    QFont small = error->font();
    small.setPixelSize(12);
    error->setFont(small);
    section->add_row(error, [panel] { return panel->editor()->images.shaders.error().has_value(); });

    // Read anew on every render: the preset list of the shown shader, the error, the rows' visibility.
    section->on_refresh([panel, shaders, preset, error] {
        if (const std::optional<ShaderSpec> spec = shaders->shown_spec()) {
            const ::shaders::Shader& shader = *::shaders::catalog().shader(spec->id);
            // The options come before the refresh, because the popup's read callback may now
            // return a value the old list lacks. For example, moving a slider away from preset 2
            // makes the match disappear, so "Custom" must be in the list before the popup looks
            // for it.
            preset->set_options(preset_options(shader, !matching_preset(shader, *spec).has_value()));
            preset->refresh();
        }
        const std::optional<std::string> message = panel->editor()->images.shaders.error();
        error->setText(message ? qtext(*message) : QString());
        // The colour is taken from the theme on every refresh, so a theme change reaches the label
        // without rebuilding it.
        QPalette colours = error->palette();
        colours.setColor(QPalette::WindowText, kit::qcolor(kit::theme().danger));
        error->setPalette(colours);
        shaders->refresh_render();
    });

    inspector.add_sync_hook(Inspector::SyncStage::Shader, [shaders] { shaders->sync_shader(); });
    // The hook covers later syncs; this call brings the rows' state up to date for the first one.
    shaders->sync_shader();
    return section;
}

}  // namespace olvik::inspector::shader
