/*
 * Builds the Export section from two tables, the formats and the scales. The segmented controls
 * know their options by strings: a getter turns the editor's setting into such a string, and a
 * handler looks the picked string up in the same table, sets the editor and renders the panel
 * again. The two buttons pass the editor and the window root to the export functions when clicked.
 */
#include "app/inspector/exporting/export.h"

#include <array>

#include "app/controls/push_button.h"
#include "app/export/copy_png.h"
#include "app/export/selection.h"
#include "app/inspector/inspector.h"

namespace olvik::inspector::exporting {

namespace {

struct FormatOption {
    export_::Format format;
    const char* value;
    const char* label;
};
// The order here is the order of the segments. The value strings are used in both directions, by
// `format_value` and by the pick handler, so they must differ from each other.
constexpr std::array<FormatOption, 4> FORMATS{{{export_::Format::Png, "png", "PNG"},
                                               {export_::Format::Jpg, "jpg", "JPG"},
                                               {export_::Format::Html, "html", "HTML"},
                                               {export_::Format::React, "react", "React"}}};
constexpr std::array<float, 4> SCALES{1.0f, 2.0f, 3.0f, 4.0f};

controls::PushButton* row_button(const char* id, const QString& label) {
    auto* button = new controls::PushButton(QString::fromUtf8(id), label);
    button->set_full_width(true);
    return button;
}

}  // namespace

// Zero and one share the plain label; three selected ids give "Export 3 Layers…".
std::string export_label(std::size_t selected) {
    if (selected <= 1) return "Export…";
    return "Export " + std::to_string(selected) + " Layers…";
}

std::string format_value(export_::Format format) {
    for (const FormatOption& option : FORMATS)
        if (option.format == format) return option.value;
    return {};
}

std::optional<std::string> scale_value(float scale) {
    // Comparing floats exactly works here because small whole numbers have exact float values. A
    // scale of 2 gives "2", the same string as its segment, and 1.5 gives none.
    for (float s : SCALES)
        if (scale == s) return std::to_string(static_cast<int>(s));
    return std::nullopt;
}

void set_format(Editor& editor, export_::Format format) {
    // The update object lives until the function returns, so both the assignment and the
    // notification happen inside the update.
    Editor::Update update(editor);
    editor.export_format = format;
    editor.notify();
}

void set_scale(Editor& editor, float scale) {
    Editor::Update update(editor);
    editor.export_scale = scale;
    editor.notify();
}

Section* render_export(Inspector& inspector) {
    Inspector* panel = &inspector;
    Section* section = inspector.section(QStringLiteral("Export"));
    section->set_shown([panel] { return !panel->editor()->selection.empty(); });

    std::vector<SegOption> formats;
    for (const FormatOption& option : FORMATS)
        formats.push_back({option.value, Seg::of_text(QString::fromUtf8(option.label)), {}});
    section->add_row(inspector.labeled(
        QStringLiteral("Format"),
        inspector.segmented(
            QStringLiteral("export-format"), std::move(formats),
            [panel]() -> std::optional<std::string> { return format_value(panel->editor()->export_format); },
            [panel](const std::string& value) {
                // A value that is not in the table sets nothing, though the panel is still
                // rendered.
                for (const FormatOption& option : FORMATS)
                    if (value == option.value) set_format(*panel->editor(), option.format);
                panel->render();
            })));
    std::vector<SegOption> scales;
    for (float s : SCALES) {
        const int n = static_cast<int>(s);
        // The segment reads "2×" while its value stays "2", which is what `scale_value` returns
        // and the handler below compares.
        scales.push_back({std::to_string(n), Seg::of_text(QString::number(n) + QChar(0x00D7)), {}});
    }
    section->add_row(inspector.labeled(QStringLiteral("Scale"),
                                       inspector.segmented(
                                           QStringLiteral("export-scale"), std::move(scales),
                                           [panel] { return scale_value(panel->editor()->export_scale); },
                                           [panel](const std::string& value) {
                                               for (float s : SCALES)
                                                   if (value == std::to_string(static_cast<int>(s)))
                                                       set_scale(*panel->editor(), s);
                                               panel->render();
                                           })));

    // The label for zero ids is only the starting text; the refresh handler below replaces it with
    // one for the current selection.
    controls::PushButton* export_button = row_button("export", QString::fromStdString(export_label(0)));
    // The editor is asked for at the click and not captured when the section is built.
    export_button->on_click([panel] { exports::export_selection(panel->editor(), panel->window_root()); });
    section->add_row(export_button);
    controls::PushButton* copy = row_button("copy-png", QStringLiteral("Copy as PNG"));
    copy->on_click([panel] { exports::copy_png(panel->editor(), panel->window_root()); });
    section->add_row(copy);

    section->on_refresh([panel, export_button] {
        export_button->set_label(QString::fromStdString(export_label(panel->editor()->selection.size())));
    });
    return section;
}

}  // namespace olvik::inspector::exporting
