#include "app/inspector/component/component.h"

#include <algorithm>
#include <functional>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QWidget>

#include "app/controls/push_button.h"
#include "app/inspector/inspector.h"
#include "app/look/icons.h"
#include "app/look/theme.h"
#include "design-core/components/components.h"

namespace olvik::inspector::component {

using design_core::NodeId;

namespace {

constexpr int ICON = 14;

kit::Hsla component_tint(const kit::Theme& theme) {
    return theme.mode == kit::Mode::Dark ? kit::hsla(270, 75, 72) : kit::hsla(270, 60, 50);
}

// The violet icon and the label, cut with an ellipsis at the width the row gives.
class LabelRow final : public QWidget {
  public:
    LabelRow() {
        setObjectName("component-label");
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(40);
    }
    void set(const char* icon, const QString& text) {
        if (icon == icon_ && text == text_) return;
        icon_ = icon;
        text_ = text;
        setAccessibleName(text);
        setAccessibleDescription(QString::fromUtf8(icon));
        update();
    }
    QString shown() const {
        return QFontMetrics(label_font()).elidedText(text_, Qt::ElideRight, std::max(0, width() - ICON - 6));
    }
    QSize sizeHint() const override {
        return {QFontMetrics(label_font()).horizontalAdvance(text_) + ICON + 6, 20};
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const kit::Theme& theme = kit::theme();
        QPainter painter(this);
        if (icon_ != nullptr)
            painter.drawPixmap(
                0, (height() - ICON) / 2,
                kit::icon(icon_, ICON, kit::qcolor(component_tint(theme)), devicePixelRatioF()));
        painter.setFont(label_font());
        painter.setPen(kit::qcolor(theme.foreground));
        painter.drawText(rect().adjusted(ICON + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, shown());
    }

  private:
    QFont label_font() const {
        QFont f = font();
        f.setPixelSize(12);
        return f;
    }
    const char* icon_ = nullptr;
    QString text_;
};

// A button that runs one editor operation on the editor, inside an update of it.
controls::PushButton* operation_button(Inspector& inspector, const char* id, const char* label,
                                       std::function<void(Editor&)> operation) {
    auto* button = new controls::PushButton(QString::fromUtf8(id), QString::fromUtf8(label));
    button->set_compact(true);
    button->on_click([&inspector, operation = std::move(operation)] {
        Editor& editor = *inspector.editor();
        Editor::Update update(editor);
        operation(editor);
    });
    return button;
}

}  // namespace

std::string main_label(std::size_t instances) {
    if (instances == 0) return "Main component · no instances";
    if (instances == 1) return "Main component · 1 instance";
    return "Main component · " + std::to_string(instances) + " instances";
}

Reading read_component(const design_core::Document& document, std::optional<NodeId> first) {
    Reading reading;
    if (!first || document.get(*first) == nullptr) return reading;
    namespace components = design_core::components;
    const std::optional<std::string> main = components::main_id(document, *first);
    const std::optional<std::string> instance = components::instance_of(document, *first);
    reading.has_overrides = document.get(*first)->attr(components::OVERRIDES_ATTR).has_value();
    if (instance) {
        if (const std::optional<NodeId> main_node = components::main_of(document, *instance)) {
            if (const design_core::Node* node = document.get(*main_node)) {
                reading.variant = Variant::Instance;
                reading.label = "Instance of " + node->display_name();
                return reading;
            }
        }
    }
    if (main) {
        const std::vector<NodeId> indexed = document.component_nodes();
        const auto count = std::count_if(indexed.begin(), indexed.end(), [&](NodeId id) {
            return components::instance_of(document, id) == *main;
        });
        reading.variant = Variant::Main;
        reading.label = main_label(static_cast<std::size_t>(count));
        return reading;
    }
    if (instance) {
        reading.variant = Variant::DeletedMain;
        reading.label = "Instance of a deleted component";
    }
    return reading;
}

Section* render_component(Inspector& inspector) {
    Inspector* panel = &inspector;
    const auto reading = [panel] { return read_component(panel->editor()->document, panel->first_id()); };
    Section* section = inspector.section(QStringLiteral("Component"));
    section->set_shown([reading] { return reading().variant != Variant::None; });

    auto* label = new LabelRow();
    section->add_row(label);

    auto* buttons = new QWidget();
    buttons->setObjectName("component-buttons");
    auto* line = new QHBoxLayout(buttons);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    controls::PushButton* add =
        operation_button(inspector, "add-instance", "Add Instance", [](Editor& editor) {
            if (editor.selection.empty()) return;
            // The node may have stopped being a main since the panel showed it.
            if (auto main = design_core::components::main_id(editor.document, editor.selection.front()))
                editor.insert_instance(*main);
        });
    controls::PushButton* go =
        operation_button(inspector, "go-to-main", "Main", [](Editor& editor) { editor.select_main(); });
    controls::PushButton* reset = operation_button(inspector, "reset-instance", "Reset",
                                                   [](Editor& editor) { editor.edit_instances(false); });
    controls::PushButton* detach = operation_button(inspector, "detach-instance", "Detach",
                                                    [](Editor& editor) { editor.edit_instances(true); });
    for (QWidget* button : {static_cast<QWidget*>(add), static_cast<QWidget*>(go),
                            static_cast<QWidget*>(reset), static_cast<QWidget*>(detach)})
        line->addWidget(button);
    line->addStretch(1);
    section->add_row(buttons);

    section->on_refresh([reading, label, add, go, reset, detach] {
        const Reading now = reading();
        const bool instance = now.variant == Variant::Instance || now.variant == Variant::DeletedMain;
        label->set(instance ? "icons/diamond.svg" : "icons/component.svg", QString::fromStdString(now.label));
        add->setVisible(now.variant == Variant::Main);
        go->setVisible(instance);
        reset->setVisible(instance && now.has_overrides);
        detach->setVisible(instance);
    });
    return section;
}

}  // namespace olvik::inspector::component
