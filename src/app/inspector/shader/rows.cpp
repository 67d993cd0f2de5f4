/*
 * Builds the editing rows for the first selected node's shader fill, keeps them on the document's
 * values, and turns what their controls report into edits of the selected fills. sync_shader
 * drives it: when the shader or the colour count changed it calls new_shader_rows, which makes the
 * number fields and pickers, and then build_widgets, which places them by name or index; after
 * that it fills in the values. Edits go back through the editor's edit_shaders. Slider, switch,
 * picker and number handlers do nothing while the inspector is syncing, so a refresh is not
 * written back.
 */
#include "app/inspector/shader/rows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStringDecoder>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/async/task.h"
#include "app/controls/color_picker.h"
#include "app/controls/slider.h"
#include "app/controls/switch.h"
#include "app/editor/edits.h"
#include "app/inspector/field.h"
#include "app/inspector/inspector.h"
#include "app/inspector/rows.h"
#include "app/inspector/shader/values.h"
#include "app/kit/file_dialog.h"
#include "app/kit/window_root.h"
#include "app/look/theme.h"

namespace olvik::inspector::shader {

using design_core::NodeId;
using ::shaders::Json;

namespace {

constexpr int CAPTION_WIDTH = 76;
constexpr int ROW_HEIGHT = 24;
constexpr int VALUE_WIDTH = 52;
constexpr int SMALL_TEXT = 12;  // 0.75 rem

QString qtext(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// A line of small text cut with an ellipsis at the width it gets.
class CutText final : public QLabel {
  public:
    CutText(const QString& text, bool muted, QWidget* parent = nullptr) : QLabel(parent), muted_(muted) {
        QFont small = font();
        small.setPixelSize(SMALL_TEXT);
        setFont(small);
        setText(text);
        setMinimumWidth(0);
        // The ignored horizontal policy keeps a long text from widening its row: the layout gives
        // the label what is left, and paintEvent cuts the text to that.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(font());
        // The theme is read at each paint, so a changed theme shows at the next repaint without
        // touching the label.
        const kit::Theme& theme = kit::theme();
        painter.setPen(kit::qcolor(muted_ ? theme.muted_foreground : theme.foreground));
        // Only the drawing is cut. text() still returns the whole string, which refresh_values
        // relies on when it compares old and new text.
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }

  private:
    bool muted_;
};

// One parameter row: the caption in a 76 px column, the control filling the rest; 24 px high.
QWidget* shader_row(const QString& caption, QWidget* control, const QString& name) {
    auto* row = new QWidget();
    row->setObjectName("shader-row-" + name);
    row->setAccessibleName(caption);
    row->setFixedHeight(ROW_HEIGHT);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    auto* text = new CutText(caption, true, row);
    text->setFixedWidth(CAPTION_WIDTH);
    // Undoes the ignored width policy CutText sets for itself, so that the captions of all rows
    // line up in one column.
    text->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    line->addWidget(text);
    control->setParent(row);
    line->addWidget(control, 1);
    return row;
}

// A horizontal holder for the controls of one row.
QWidget* holder(QHBoxLayout*& line) {
    auto* box = new QWidget();
    line = new QHBoxLayout(box);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    return box;
}

std::vector<std::string> colors_of(const ShaderSpec& spec) { return spec.colors(); }

bool valid_utf8(const std::string& bytes) {
    // Stateless makes a sequence cut off at the end of the bytes count as an error; a stateful
    // decoder would keep it and wait for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // decode() converts lazily, so the result has to be turned into a QString before hasError()
    // can report anything.
    const QString decoded = decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
    return !decoder.hasError();
}

// A free coroutine that takes its arguments by value: they live in the coroutine's frame while the
// dialog is open, and the QPointer turns null if the Shaders object is destroyed before the answer
// comes.
async::Task<async::Done> image_task(async::OneshotReceiver<std::vector<std::string>> chosen, QPointer<Shaders> self) {
    auto paths = co_await chosen;
    // Cancelled, failed, or the inspector went meanwhile: nothing.
    if (!self || !paths.ok() || paths.value().empty()) co_return async::Done{};
    // One fill takes one image, so further paths in the answer are ignored.
    self->use_image(paths.value().front());
    co_return async::Done{};
}

}  // namespace

Field* ShaderRows::input(std::string_view name) const {
    for (const auto& [n, field] : inputs)
        if (n == name) return field;
    return nullptr;
}

// The inspector is the QObject parent and so destroys this object; `into` is only borrowed and
// must outlive the building of rows.
Shaders::Shaders(Inspector& inspector, QVBoxLayout* into) : QObject(&inspector), inspector_(inspector), into_(into) {
    setObjectName("shader-rows");
}

Shaders::~Shaders() = default;

kit::WindowRoot* Shaders::root() const {
    if (kit::WindowRoot* own = inspector_.window_root()) return own;
    for (QWidget* up = inspector_.parentWidget(); up != nullptr; up = up->parentWidget())
        if (auto* root = qobject_cast<kit::WindowRoot*>(up)) return root;
    return nullptr;
}

// Besides a missing node or fill, a shader id the catalog does not know also gives nothing, so
// callers can look the returned id up again and find it.
std::optional<ShaderSpec> Shaders::shown_spec() const {
    const design_core::Node* first = inspector_.first_node();
    if (first == nullptr) return std::nullopt;
    std::optional<ShaderSpec> spec = ShaderSpec::from_attrs(first->attributes);
    if (!spec || ::shaders::catalog().shader(spec->id) == nullptr) return std::nullopt;
    return spec;
}

// ---- Refresh ----

void Shaders::new_shader_rows(const ::shaders::Shader* shader, const std::string& id, std::size_t colors) {
    // The old rows go before new ones are made. Until the last line assigns the new set, rows_ is
    // null, and shader_typed answers false for anything that asks meanwhile.
    rows_.reset();
    auto rows = std::make_unique<ShaderRows>();
    ++rows_built_;
    rows->shader_id = id;
    rows->color_count = colors;
    if (shader != nullptr) {
        // Each handler holds its own share of this flag, so it can still be read after the
        // ShaderRows it came from is gone.
        const std::shared_ptr<bool> live = rows->live;
        // Makes the number field for one parameter and files it under its name. The handlers keep
        // `name` as a view, so it must point at storage that outlives the rows, as the catalog's
        // control names and the EXTRA_PARAMS literals do here.
        const auto input = [&](std::string_view name) {
            Field::Behaviour behaviour;
            // The text passed in is ignored: commit_shader_number reads the field itself and
            // compares it with the `shown` record, so a commit without a change writes nothing.
            behaviour.commit = [this, live, name](const QString&, const std::optional<std::string>&) -> std::optional<std::string> {
                if (*live && !inspector_.syncing()) commit_shader_number(name);
                return std::nullopt;
            };
            behaviour.focused = [this, live](QLineEdit* focused) {
                if (!*live) return;
                focus_ = focused;
                inspector_.focused_input = focused;
                inspector_.render();
            };
            auto* field = new Field(QString(), "field-shader-" + qtext(name), std::move(behaviour), &inspector_);
            if (name == "angle" || name == "rotation") field->set_unit(QStringLiteral("\u00B0"));
            field->setFixedWidth(VALUE_WIDTH);
            // Leaving the input clears the focus mark.
            struct Blur final : public QObject {
                Shaders* shaders;
                std::shared_ptr<bool> live;
                Blur(Shaders* s, std::shared_ptr<bool> l, QObject* parent) : QObject(parent), shaders(s), live(std::move(l)) {}
                bool eventFilter(QObject* watched, QEvent* event) override {
                    // The mark is cleared only if it still names this input, so a late focus-out
                    // cannot erase the mark of another input that has taken the focus since.
                    if (event->type() == QEvent::FocusOut && *live && shaders->focus_ == watched) {
                        shaders->focus_.clear();
                        shaders->inspector_.render();
                    }
                    // False lets the event go on to the line edit, which needs its own focus
                    // handling.
                    return false;
                }
            };
            // The filter is a child of the field and is deleted with it.
            field->input()->installEventFilter(new Blur(this, live, field));
            rows->inputs.emplace_back(std::string(name), field);
        };
        for (const ::shaders::Control& control : shader->controls)
            if (control.kind == ::shaders::ControlKind::Number) input(control.name);
        // `fit` is a choice between words and gets a popup in build_widgets, so it needs no number
        // field.
        for (std::string_view extra : EXTRA_PARAMS)
            if (extra != "fit") input(extra);
        for (const ::shaders::Control& control : shader->controls) {
            if (control.kind != ::shaders::ControlKind::Color) continue;
            auto* picker = new controls::ColorPicker("shader-" + qtext(control.name));
            const std::string_view name = control.name;
            rows->subscriptions.push_back(QObject::connect(
                picker, &controls::ColorPicker::changed, this, [this, name](std::optional<kit::Hsla> color) {
                    // A picker without a colour writes nothing; the fill keeps the colour it had.
                    if (inspector_.syncing() || !color) return;
                    set_param(name, Json(from_picker(*color)), true);
                }));
            rows->pickers.emplace_back(control.name, picker);
        }
        // The captured index stays right because a change in the number of colours makes
        // sync_shader build new rows. With three colours the pickers hold 0, 1 and 2; removing one
        // leads to a new set holding 0 and 1.
        for (std::size_t i = 0; i < colors; ++i) {
            auto* picker = new controls::ColorPicker("shader-color-" + QString::number(i));
            rows->subscriptions.push_back(QObject::connect(
                picker, &controls::ColorPicker::changed, this, [this, i](std::optional<kit::Hsla> color) {
                    if (inspector_.syncing() || !color) return;
                    // All list entries share this one merge key, unlike the single colours above,
                    // which have a key per parameter.
                    edit_shader("shader:colors", shader_changes::replace_color(i, from_picker(*color)));
                }));
            rows->color_pickers.push_back(picker);
        }
    }
    // build_widgets works on rows_, so this assignment has to come before it is called.
    rows_ = std::move(rows);
}

// Lays out the column for the rows that new_shader_rows has just stored in rows_, which must not
// be null. Widgets whose values change later are noted in `widgets`, so that refresh_values and
// refresh_render can reach them without a rebuild.
void Shaders::build_widgets(const ::shaders::Shader& shader, const ShaderSpec& spec) {
    ShaderRows& rows = *rows_;
    RowWidgets& w = rows.widgets;
    auto* column_widget = new QWidget();
    column_widget->setObjectName("shader-controls");
    auto* column = new QVBoxLayout(column_widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // A shader that states no maximum is held to ten colours, which is also the number the heading
    // shows.
    const std::uint64_t max_colors = shader.max_color_count.value_or(10);

    // Options are identified by their position written as text. For `fit`, "contain" is item "1":
    // the reader turns a stored "contain" into "1", and picking "1" writes "contain" back. A
    // stored value outside the list selects nothing.
    const auto enum_row = [&](std::string_view name, std::vector<std::string_view> options) {
        std::vector<PopupOption> items;
        for (std::size_t i = 0; i < options.size(); ++i) items.push_back({std::to_string(i), qtext(options[i])});
        Popup* popup = inspector_.popup(
            "shader-" + qtext(name), std::move(items),
            [this, name, options]() -> std::optional<std::string> {
                const std::optional<ShaderSpec> shown = shown_spec();
                if (!shown) return std::nullopt;
                const std::string value = shown->string(name);
                for (std::size_t i = 0; i < options.size(); ++i)
                    if (options[i] == value) return std::to_string(i);
                return std::nullopt;
            },
            [this, name, options](const std::string& picked) {
                const std::size_t i = std::stoul(picked);
                // The id came from to_string above, so stoul can parse it; the bound keeps an
                // index past the list from being read.
                if (i < options.size()) set_param(name, Json(std::string(options[i])), false);
            });
        return shader_row(qtext(label(name)), popup, qtext(name));
    };
    const auto colors_block = [&] {
        const std::vector<std::string> colors = colors_of(spec);
        const std::size_t n = colors.size();
        auto* block = new QWidget();
        block->setObjectName("shader-colors");
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        QHBoxLayout* line = nullptr;
        QWidget* heading = holder(line);
        heading->setFixedHeight(ROW_HEIGHT);
        // With three colours and no stated maximum this reads "Colors (3/10)". The count is fixed
        // at building time, which is enough because another count brings new rows.
        auto* title = new CutText(QStringLiteral("Colors (%1/%2)").arg(n).arg(max_colors), true, heading);
        title->setObjectName("shader-colors-heading");
        line->addWidget(title, 1);
        // At the maximum, or above it if the fill already holds more, there is no button to add
        // another.
        if (n < max_colors) {
            auto* add = new RowButton(QStringLiteral("shader-add-color"), QStringLiteral("icons/plus.svg"), QString());
            add->setToolTip(QStringLiteral("Add Color"));
            add->setAccessibleName(QStringLiteral("Add Color"));
            QObject::connect(add, &QToolButton::clicked, this, [this] {
                if (!inspector_.syncing()) add_color();
            });
            line->addWidget(add);
        }
        lines->addWidget(heading);
        // Bounded by both lists, since the texts come from the fill and the pickers from the count
        // given to new_shader_rows.
        for (std::size_t i = 0; i < n && i < rows.color_pickers.size(); ++i) {
            QWidget* entry = holder(line);
            entry->setFixedHeight(ROW_HEIGHT);
            rows.color_pickers[i]->setParent(entry);
            line->addWidget(rows.color_pickers[i]);
            auto* text = new CutText(qtext(colors[i]), false, entry);
            text->setObjectName("shader-color-text-" + QString::number(i));
            line->addWidget(text, 1);
            w.list_texts.push_back(text);
            // A single remaining colour gets no remove button, so the list cannot be emptied from
            // here.
            if (n >= 2)
                line->addWidget(inspector_.remove_button("shader-remove-color-" + QString::number(i),
                                                         QStringLiteral("Remove Color"), [this, i] { remove_color(i); }));
            lines->addWidget(entry);
        }
        column->addWidget(block);
    };
    const auto image_row = [&] {
        QHBoxLayout* line = nullptr;
        QWidget* control = holder(line);
        // Kept for refresh_render, which has no shader at hand and must hide the remove button
        // where an image is required.
        w.image_required = image_required(shader);
        auto* text = new CutText(qtext(image_label(spec)), false, control);
        text->setObjectName("shader-image-name");
        w.image_text = text;
        line->addWidget(text, 1);
        auto* choose = new RowButton(QStringLiteral("shader-image-choose"), QString(), QStringLiteral("Choose\u2026"));
        QObject::connect(choose, &QToolButton::clicked, this, [this] {
            if (!inspector_.syncing()) choose_image();
        });
        line->addWidget(choose);
        w.image_remove = inspector_.remove_button(QStringLiteral("shader-image-remove"), QStringLiteral("Remove Image"),
                                                  [this] { remove_image(); });
        line->addWidget(w.image_remove);
        column->addWidget(shader_row(qtext(label("image")), control, QStringLiteral("image")));
    };

    // One row per control, in catalog order.
    bool colors_shown = false;
    bool image_shown = false;
    for (const ::shaders::Control& control : shader.controls) {
        const std::string_view name = control.name;
        switch (control.kind) {
            case ::shaders::ControlKind::Number: {
                const SliderRange range = slider_range(control);
                QHBoxLayout* line = nullptr;
                QWidget* box = holder(line);
                // The slider works in float while the fill holds doubles, so its value is put back
                // on the step grid before it is written.
                auto* slider = new controls::Slider("shader-" + qtext(name), float(spec.number(name)), float(range.min),
                                                    float(range.max), float(range.step), box);
                slider->setAccessibleDescription(slider->objectName());
                const double step = range.step;
                slider->on_change([this, name, step](float value, bool commit) {
                    if (inspector_.syncing()) return;
                    const double at = snapped(value, step);
                    // Values reported without `commit` share the parameter's merge key and fold
                    // together; the committing one is written without a key. A value that is not
                    // finite after snapping is written as an empty Json instead of a number.
                    set_param(name, std::isfinite(at) ? Json(at) : Json(), !commit);
                });
                line->addWidget(slider, 1);
                w.sliders.emplace_back(control.name, slider);
                // The field was made earlier and is shared by name, so slider and field edit the
                // same parameter; sync_shader brings each up to date with the other's edits.
                if (Field* field = rows.input(name)) {
                    field->setParent(box);
                    line->addWidget(field);
                }
                column->addWidget(shader_row(qtext(label(name)), box, qtext(name)));
                break;
            }
            case ::shaders::ControlKind::Color: {
                auto found = std::find_if(rows.pickers.begin(), rows.pickers.end(), [&](const auto& p) { return p.first == name; });
                // Without a picker of this name the row is left out.
                if (found == rows.pickers.end()) break;
                QHBoxLayout* line = nullptr;
                QWidget* box = holder(line);
                found->second->setParent(box);
                line->addWidget(found->second);
                auto* text = new CutText(qtext(spec.string(name)), false, box);
                text->setObjectName("shader-" + qtext(name) + "-text");
                line->addWidget(text, 1);
                w.color_texts.emplace_back(control.name, text);
                column->addWidget(shader_row(qtext(label(name)), box, qtext(name)));
                break;
            }
            case ::shaders::ControlKind::Enum: {
                std::vector<std::string_view> options;
                if (control.options)
                    for (const std::string& option : *control.options) options.push_back(option);
                column->addWidget(enum_row(name, std::move(options)));
                break;
            }
            case ::shaders::ControlKind::Boolean: {
                const Json* value = spec.get(name);
                // Only a stored true turns the switch on; a parameter missing from the fill shows
                // as off.
                auto* toggle = new controls::Switch("shader-" + qtext(name), value != nullptr && *value == Json(true));
                toggle->on_change([this, name](bool on) {
                    if (!inspector_.syncing()) set_param(name, Json(on), false);
                });
                w.switches.emplace_back(control.name, toggle);
                QHBoxLayout* line = nullptr;
                QWidget* box = holder(line);
                toggle->setParent(box);
                line->addWidget(toggle);
                line->addStretch(1);
                column->addWidget(shader_row(qtext(label(name)), box, qtext(name)));
                break;
            }
            case ::shaders::ControlKind::Image:
                image_row();
                image_shown = true;
                break;
            case ::shaders::ControlKind::ColorCount:
                colors_block();
                colors_shown = true;
                break;
        }
    }
    // The colour list and the image after the controls, when no control placed them.
    if (!colors_shown && shader.default_preset().params.contains("colors")) colors_block();
    // Checks the shader's uniforms rather than its controls, and the flag prevents a second image
    // row when a control has already placed one.
    if (!image_shown && has_image_uniform(shader)) image_row();
    // The extra rows, shown while "More Options" is on.
    for (std::string_view extra : EXTRA_PARAMS) {
        const bool control = std::any_of(shader.controls.begin(), shader.controls.end(),
                                         [&](const ::shaders::Control& c) { return c.name == extra; });
        // An extra is skipped when a control of the same name already has its row, or when the
        // default preset lacks the parameter.
        if (control || !shader.default_preset().params.contains(std::string(extra))) continue;
        QWidget* row = nullptr;
        if (extra == "fit") {
            row = enum_row(extra, {"none", "contain", "cover"});
        } else if (Field* field = rows.input(extra)) {
            // The field at the left, as in the number rows' column.
            QHBoxLayout* line = nullptr;
            QWidget* box = holder(line);
            field->setParent(box);
            line->addWidget(field);
            line->addStretch(1);
            row = shader_row(qtext(label(extra)), box, qtext(extra));
        }
        if (row == nullptr) continue;
        column->addWidget(row);
        // Noted so that refresh_render can hide the row; sync_shader calls it after building, so
        // the rows follow the "More Options" state from the start.
        w.extra_rows.push_back(row);
    }
    rows.widget = column_widget;
    into_->addWidget(column_widget);
}

void Shaders::refresh_values(const ShaderSpec& spec) {
    ShaderRows& rows = *rows_;
    RowWidgets& w = rows.widgets;
    // Only what changed draws again.
    for (const auto& [name, slider] : w.sliders) {
        const float value = float(spec.number(name));
        // A slider being dragged is left alone, otherwise the refresh caused by its own edit could
        // move it under the pointer. The comparison is made in float because that is what the
        // slider holds.
        if (slider && !slider->state().pressed && value != slider->value()) slider->set_value(value);
    }
    for (const auto& [name, toggle] : w.switches) {
        const Json* value = spec.get(name);
        const bool on = value != nullptr && *value == Json(true);
        if (toggle && toggle->on() != on) toggle->set_on(on);
    }
    const auto set_text = [](QLabel* label, const QString& text) {
        if (label != nullptr && label->text() != text) label->setText(text);
    };
    for (const auto& [name, text] : w.color_texts) set_text(text, qtext(spec.string(name)));
    const std::vector<std::string> colors = colors_of(spec);
    for (std::size_t i = 0; i < w.list_texts.size() && i < colors.size(); ++i)
        set_text(w.list_texts[i], qtext(colors[i]));
    set_text(w.image_text, qtext(image_label(spec)));
}

void Shaders::refresh_render() {
    // Can be called with no shader on show, when there are no rows to adjust.
    if (!rows_) return;
    RowWidgets& w = rows_->widgets;
    const bool expanded = inspector_.expanded("shader");
    for (const QPointer<QWidget>& row : w.extra_rows)
        if (row) row->setVisible(expanded);
    if (w.image_remove) {
        const std::optional<ShaderSpec> spec = shown_spec();
        // The label doubles as the test for an image: "None" is what image_label gives for a fill
        // without one, so changing that word there means changing it here.
        const bool has = spec && image_label(*spec) != "None";
        w.image_remove->setVisible(!w.image_required && has);
    }
}

void Shaders::sync_shader() {
    // No fill on the first node: no rows.
    const std::optional<ShaderSpec> first = shown_spec();
    if (!first) {
        // Rows and focus mark go together, since the mark points at an input of these rows.
        rows_.reset();
        focus_.clear();
        return;
    }
    // The rows of this shader and colour count.
    const std::vector<std::string> colors = colors_of(*first);
    // Replacing a colour keeps the count and only refreshes values, while adding one to a list of
    // three gives four and new rows. The rebuild has to precede `rows` below, which refers to the
    // new set.
    if (!rows_ || rows_->shader_id != first->id || rows_->color_count != colors.size()) {
        const ::shaders::Shader* shader = ::shaders::catalog().shader(first->id);
        new_shader_rows(shader, first->id, colors.size());
        if (shader != nullptr) build_widgets(*shader, *first);
    }
    ShaderRows& rows = *rows_;
    // The selection and its fills.
    const Editor& editor = *inspector_.editor();
    // The selection is copied, because it is stored with each field as the set of nodes a later
    // commit writes to.
    const std::vector<NodeId> ids = editor.selection;
    // Selected nodes without a shader fill add nothing here, so they cannot make a field mixed.
    std::vector<ShaderSpec> specs;
    for (NodeId id : ids)
        if (const design_core::Node* node = editor.document.get(id))
            if (std::optional<ShaderSpec> spec = ShaderSpec::from_attrs(node->attributes)) specs.push_back(std::move(*spec));
    // The number fields.
    for (const auto& [name, field] : rows.inputs) {
        if (!field) continue;
        QLineEdit* input = field->input();
        // Typed text survives a refresh while its input has the focus. Once the focus is gone it
        // is committed to the nodes recorded earlier, before the record is replaced with the new
        // selection. A freshly built field has no record yet and is never taken as typed.
        if (shader_typed(name)) {
            if (input->hasFocus()) continue;
            commit_shader_number(name);
        }
        std::string text;
        bool mixed = false;
        if (!specs.empty()) {
            text = number_text(specs.front().number(name));
            // Compares the formatted texts, so values that print alike count as equal. With 0.5,
            // 0.5 and 0.7 the third differs, and the field is emptied and marked "Mixed".
            for (std::size_t i = 1; i < specs.size() && !mixed; ++i) mixed = number_text(specs[i].number(name)) != text;
            if (mixed) text.clear();
        }
        const QString shown_text = qtext(text);
        if (input->text() != shown_text) {
            // Without the blocker the line edit would announce this text as a change.
            const QSignalBlocker blocker(input);
            input->setText(shown_text);
            // Puts the start of a long number in view, as the input is narrow.
            input->setCursorPosition(0);
        }
        field->show_value(shown_text);
        const auto previous = rows.shown.find(name);
        const bool was_mixed = previous != rows.shown.end() && previous->second.mixed;
        // For a mixed field the recorded text is empty, so leaving it untouched does not count as
        // typing and does not overwrite the differing values.
        rows.shown[name] = Shown{text, ids, mixed};
        if (was_mixed != mixed) field->set_placeholder(mixed ? QStringLiteral("Mixed") : QString());
    }
    // The pickers.
    for (const auto& [name, picker] : rows.pickers)
        if (picker) picker->set_color(to_picker(first->string(name)));
    // Pickers have no mixed state: they show the first node's colours even when other selected
    // fills differ.
    for (std::size_t i = 0; i < colors.size() && i < rows.color_pickers.size(); ++i)
        if (rows.color_pickers[i]) rows.color_pickers[i]->set_color(to_picker(colors[i]));
    refresh_values(*first);
    refresh_render();
}

// ---- Edits ----

bool Shaders::shader_typed(std::string_view name) const {
    // Typed means that the input differs from the recorded text. If the record says "0.5" and the
    // input "0.7" the answer is true; committing sets the record to "0.7" and makes it false
    // again.
    if (!rows_) return false;
    Field* field = rows_->input(name);
    const auto shown = rows_->shown.find(name);
    return field != nullptr && shown != rows_->shown.end() && field->input()->text() != qtext(shown->second.text);
}

void Shaders::commit_shader_number(std::string_view name) {
    if (!shader_typed(name)) return;
    // What was typed becomes what the field shows.
    Shown& shown = rows_->shown.find(name)->second;
    const std::string typed = rows_->input(name)->input()->text().toStdString();
    // Recorded before the edit, so that a refresh set off by the edit no longer finds this field
    // typed and does not commit it a second time.
    shown.text = typed;
    // Only a number writes.
    const std::optional<double> number = typed_number(typed);
    // Text that is no number is still recorded, so the field no longer counts as typed and the
    // next refresh puts the fill's value back: "abc" over 0.5 becomes 0.5 again.
    if (!number) return;
    // To the nodes the field was filled for.
    const std::vector<NodeId> ids = shown.ids;
    inspector_.editor()->edit_shaders(ids, std::nullopt, shader_changes::set_number(std::string(name), *number));
}

void Shaders::set_param(std::string_view name, Json value, bool merge) {
    // Unlike a number field's commit, this writes to the nodes selected at this moment, since
    // these controls act at once.
    const std::vector<NodeId> ids = inspector_.editor()->selection;
    // A named string, because the optional view passed below points into it and must stay valid
    // through the call.
    const std::string key = "shader:" + std::string(name);
    inspector_.editor()->edit_shaders(ids, merge ? std::optional<std::string_view>(key) : std::nullopt,
                                      shader_changes::set_value(std::string(name), std::move(value)));
}

void Shaders::edit_shader(std::optional<std::string_view> key, const std::function<void(ShaderSpec&)>& change) {
    const std::vector<NodeId> ids = inspector_.editor()->selection;
    inspector_.editor()->edit_shaders(ids, key, change);
}

void Shaders::switch_shader(std::size_t position) {
    // A position past the end of the catalog is ignored; a valid one starts the shader at its
    // first preset, position 0.
    if (position >= ::shaders::catalog().shaders.size()) return;
    edit_shader(std::nullopt, shader_changes::switch_preset(inspector_.editor()->shader_fills, position, 0));
}

void Shaders::apply_preset(std::size_t position) { edit_shader(std::nullopt, shader_changes::apply_preset(position)); }

// The fill's longer list is noticed by the next sync_shader, which then builds rows with one more
// picker; nothing here touches the widgets.
void Shaders::add_color() { edit_shader(std::nullopt, shader_changes::add_color()); }

void Shaders::remove_color(std::size_t index) { edit_shader(std::nullopt, shader_changes::remove_color(index)); }

void Shaders::choose_image() {
    kit::FileRequest request;
    request.choice = kit::FileChoice::OpenFile;
    request.title = "Use Image";
    request.accept = "Use Image";
    request.filters = {kit::pictures_filter()};
    // Returns at once: the detached task waits for the dialog and calls use_image when a path
    // arrives.
    image_task(kit::choose_files(inspector_.window(), std::move(request)), QPointer<Shaders>(this)).detach();
}

void Shaders::use_image(const std::string& path) {
    if (!valid_utf8(path)) {
        // Stored altered, the path would never load: refused, with the name as well as it reads.
        const std::size_t slash = path.find_last_of('/');
        // "/pics/x.png" gives "x.png", and a path without a slash is used whole. Bytes that are
        // not UTF-8 turn into replacement characters in the notice.
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const QString shown = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        kit::notify(root(),
                    kit::Notice{NoticeKind::Error, "Could not use " + shown.toStdString() + ": its path is not UTF-8"});
        return;
    }
    set_param("image", Json(path), false);
}

void Shaders::remove_image() { set_param("image", Json(std::string()), false); }

}  // namespace olvik::inspector::shader
