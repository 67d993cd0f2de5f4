#pragma once
// The editing state of the Shader section (`ShaderRows`) and every edit its controls make. The rows
// belong to the shader the first selected node's fill uses and to the length of its colour list: they
// are built anew when either changes (`sync_shader`), and otherwise only take the values of the fills.
//
// Number fields show the value common to every selected fill ("Mixed" as placeholder when they
// differ), and commit what was typed to the nodes that were selected when the field was filled, on
// Enter or when it loses the focus. Sliders and colour pickers write with a merge key per parameter
// ("shader:{name}", "shader:colors" for the colour list), so that a drag is one undo step; everything
// else is one step per edit, and an edit that changes nothing leaves none.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>

#include "app/editor/editor.h"
#include "app/inspector/row_life.h"
#include "shaders/catalog.h"
#include "shaders/json.h"

class QLabel;
class QLineEdit;
class QVBoxLayout;
class QWidget;

namespace olvik::controls {
class ColorPicker;
class Slider;
class Switch;
}  // namespace olvik::controls

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::inspector {
class Field;
class Inspector;
class RowButton;
}  // namespace olvik::inspector

namespace olvik::inspector::shader {

// The sizing and animation values behind "More Options", in this order.
inline constexpr std::string_view EXTRA_PARAMS[] = {"fit", "frame", "originX", "originY", "worldWidth", "worldHeight"};

// What a number field last showed, and for which nodes.
struct Shown {
    std::string text;
    std::vector<design_core::NodeId> ids;
    bool mixed = false;
};

// The widgets of one shader's rows that take values in place (the rest read at render).
struct RowWidgets {
    std::vector<std::pair<std::string, QPointer<controls::Slider>>> sliders;
    std::vector<std::pair<std::string, QPointer<controls::Switch>>> switches;
    std::vector<std::pair<std::string, QPointer<QLabel>>> color_texts;
    std::vector<QPointer<QLabel>> list_texts;
    QPointer<QLabel> image_text;
    QPointer<RowButton> image_remove;
    bool image_required = false;
    // Extra rows, shown while "More Options" is on.
    std::vector<QPointer<QWidget>> extra_rows;
};

// The control rows of one shader; their `widget` is the column that holds them.
struct ShaderRows : RowLife {
    std::string shader_id;
    std::vector<std::pair<std::string, QPointer<Field>>> inputs;
    std::map<std::string, Shown, std::less<>> shown;
    std::vector<std::pair<std::string, QPointer<controls::ColorPicker>>> pickers;
    std::vector<QPointer<controls::ColorPicker>> color_pickers;
    std::size_t color_count = 0;
    RowWidgets widgets;

    Field* input(std::string_view name) const;
};

// The rows of one inspector's Shader section and their handlers. A child of the inspector, named
// "shader-rows".
class Shaders final : public QObject {
    Q_OBJECT
  public:
    // `into`: the column the control rows go in.
    Shaders(Inspector& inspector, QVBoxLayout* into);
    ~Shaders() override;

    Inspector& inspector() const { return inspector_; }
    const ShaderRows* rows() const { return rows_.get(); }
    // The shader number input that has the keyboard focus, if any.
    QLineEdit* shader_focus() const { return focus_; }
    // The window the section is in: the inspector's, else the window root around it.
    kit::WindowRoot* root() const;
    // How many times the rows were built (tests and benchmarks).
    std::uint64_t rows_built() const { return rows_built_; }

    // The refresh after every editor event, the last step of the inspector's sync.
    void sync_shader();
    // Shows and hides what depends on the render: the extra rows, the image's remove button.
    void refresh_render();

    // The fill the section shows: the first selected node's, when its shader is in the catalog.
    std::optional<ShaderSpec> shown_spec() const;

    bool shader_typed(std::string_view name) const;
    void commit_shader_number(std::string_view name);
    // One parameter on every selected fill; `merge`: under the key "shader:{name}".
    void set_param(std::string_view name, ::shaders::Json value, bool merge);
    // One change to every selected fill, under `key`.
    void edit_shader(std::optional<std::string_view> key, const std::function<void(ShaderSpec&)>& change);

    // The section's edits.
    void switch_shader(std::size_t position);
    void apply_preset(std::size_t position);
    void add_color();
    void remove_color(std::size_t index);
    // Opens the file dialog ("Use Image"); its answer goes to `use_image`.
    void choose_image();
    // A chosen path, as the system's bytes: written as the fill's image unless it is not UTF-8.
    void use_image(const std::string& path);
    void remove_image();

  private:
    void new_shader_rows(const ::shaders::Shader* shader, const std::string& id, std::size_t colors);
    void build_widgets(const ::shaders::Shader& shader, const ShaderSpec& spec);
    void refresh_values(const ShaderSpec& spec);

    Inspector& inspector_;
    QVBoxLayout* into_;
    std::unique_ptr<ShaderRows> rows_;
    QPointer<QLineEdit> focus_;
    std::uint64_t rows_built_ = 0;
};

}  // namespace olvik::inspector::shader
