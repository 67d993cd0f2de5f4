#include "app/inspector/fills/layer_row.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

#include <array>
#include <utility>

#include "app/controls/color_picker.h"
#include "app/inspector/field.h"
#include "app/inspector/inspector.h"
#include "app/look/icons.h"
#include "app/look/theme.h"

namespace olvik::inspector::fills {

using design_core::BgImage;

namespace {

constexpr int ANGLE_WIDTH = 64;

struct SizeOption {
    const char* label;
    const char* value;
};
constexpr std::array<SizeOption, 4> SIZE_OPTIONS{{
    {"Cover", "cover"},
    {"Contain", "contain"},
    {"Stretch", "100% 100%"},
    {"Original size", "auto"},
}};

QFont sized(QFont font, int pixels) {
    font.setPixelSize(pixels);
    return font;
}

// A line of text cut with an ellipsis where it does not fit.
class ElidedText final : public QWidget {
  public:
    ElidedText(const QString& text, bool muted, QWidget* parent) : QWidget(parent), text_(text), muted_(muted) {
        setAccessibleName(text);
        setSizePolicy(muted ? QSizePolicy::Fixed : QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        return QSize(QFontMetrics(sized(font(), muted_ ? 11 : 12)).horizontalAdvance(text_) + 2, 20);
    }
    QSize minimumSizeHint() const override { return muted_ ? sizeHint() : QSize(12, 20); }
    QString text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(sized(font(), muted_ ? 11 : 12));
        const kit::Theme& theme = kit::theme();
        painter.setPen(kit::qcolor(muted_ ? theme.muted_foreground : theme.foreground));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft,
                         painter.fontMetrics().elidedText(text_, Qt::ElideMiddle, width()));
    }

  private:
    QString text_;
    bool muted_;
};

// "add-stop-{i}": the plus icon and its label.
class AddStopButton final : public RowButton {
  public:
    AddStopButton(const QString& id, QWidget* parent) : RowButton(id, QString(), QStringLiteral("Add stop"), parent) {
        setToolTip(QStringLiteral("Add stop"));
    }
    QSize sizeHint() const override {
        return QSize(QFontMetrics(sized(font(), 12)).horizontalAdvance(label()) + 14 + 6 + 12, 24);
    }

  protected:
    void paintEvent(QPaintEvent* event) override {
        // The surface of a hovered or pressed button, then the icon and the label over it.
        const QString text = label();
        set_label(QString());
        RowButton::paintEvent(event);
        set_label(text);
        QPainter painter(this);
        const QColor ink = kit::qcolor(kit::theme().muted_foreground);
        painter.drawPixmap(QPointF(6, (height() - 14) / 2.0), kit::icon("icons/plus.svg", 14, ink, devicePixelRatioF()));
        painter.setFont(sized(font(), 12));
        painter.setPen(ink);
        painter.drawText(rect().adjusted(6 + 14 + 6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
    }
};

QHBoxLayout* line_of(QVBoxLayout* column) {
    auto* line = new QHBoxLayout();
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    column->addLayout(line);
    return line;
}

const char* kind_value(Kind kind) {
    switch (kind) {
        case Kind::Linear:
            return "linear";
        case Kind::Radial:
            return "radial";
        case Kind::Conic:
            return "conic";
        case Kind::Image:
            break;
    }
    return "image";
}

}  // namespace

std::string image_name(std::string_view url) {
    const std::size_t slash = url.rfind('/');
    std::string_view name = slash == std::string_view::npos ? url : url.substr(slash + 1);
    if (const std::size_t query = name.find('?'); query != std::string_view::npos) name = name.substr(0, query);
    return std::string(name);
}

std::string size_choice(const std::optional<std::string>& background_size) {
    if (background_size && (*background_size == "cover" || *background_size == "contain" || *background_size == "100% 100%"))
        return *background_size;
    return "auto";
}

QWidget* render_fill_layer(Fills& fills, std::size_t index, FillRow& row, const BgImage& layer) {
    Inspector& inspector = fills.inspector();
    Fills* state = &fills;
    const QString at = QString::number(index);
    auto* widget = new QWidget();
    widget->setObjectName("fill-layer-" + at);
    auto* column = new QVBoxLayout(widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    RowButton* remove = inspector.remove_button("remove-layer-" + at, QStringLiteral("Remove Fill"), [state, index] {
        Change change;
        change.apply = [index](Layers& layers) {
            if (index < layers.size()) layers.erase(layers.begin() + static_cast<std::ptrdiff_t>(index));
        };
        change.move = Change::Move::Remove;
        change.index = index;
        state->write_step(change);
    });

    if (row.kind == Kind::Image) {
        // The image's name, then its size.
        QString name = QStringLiteral("none");
        if (const auto* url = std::get_if<BgImage::Url>(&layer.layer)) name = QString::fromStdString(image_name(url->url));
        QHBoxLayout* top = line_of(column);
        auto* label = new ElidedText(name, false, widget);
        label->setObjectName("fill-name-" + at);
        top->addWidget(label, 1);
        top->addWidget(remove);
        std::vector<PopupOption> options;
        for (const SizeOption& option : SIZE_OPTIONS) options.push_back({option.value, QString::fromUtf8(option.label)});
        Popup* size = inspector.popup(
            "bg-size-" + at, std::move(options),
            [&inspector]() -> std::optional<std::string> {
                const design_core::Node* first = inspector.first_node();
                return size_choice(first != nullptr ? first->style.get("background-size") : std::nullopt);
            },
            [&inspector](const std::string& value) { inspector.set({{"background-size", value}}); });
        size->setParent(widget);
        line_of(column)->addWidget(size, 1);
        // The angle input of an image layer is never shown.
        row.angle->setParent(widget);
        row.angle->hide();
        return widget;
    }

    // The kind, the angle and the remove button.
    QHBoxLayout* top = line_of(column);
    Popup* kind = inspector.popup(
        "fill-type-" + at,
        {{"linear", QStringLiteral("Linear gradient")},
         {"radial", QStringLiteral("Radial gradient")},
         {"conic", QStringLiteral("Conic gradient")}},
        [shown = row.kind]() -> std::optional<std::string> { return std::string(kind_value(shown)); },
        [state, index](const std::string& value) {
            const Kind picked = value == "radial" ? Kind::Radial : value == "conic" ? Kind::Conic : Kind::Linear;
            Change change;
            change.apply = [index, picked](Layers& layers) {
                if (index < layers.size()) layers[index] = convert(layers[index], picked);
            };
            state->write_step(change);
        });
    kind->setParent(widget);
    top->addWidget(kind, 1);
    row.angle->setParent(widget);
    row.angle->setFixedWidth(ANGLE_WIDTH);
    row.angle->setVisible(row.kind != Kind::Radial);
    top->addWidget(row.angle);
    top->addWidget(remove);

    // One line per stop.
    for (std::size_t j = 0; j < row.stop_rows.size(); ++j) {
        const StopRow& stop = row.stop_rows[j];
        QHBoxLayout* line = line_of(column);
        stop.picker->setParent(widget);
        line->addWidget(stop.picker);
        auto* caption = new ElidedText(QStringLiteral("Stop %1").arg(j + 1), true, widget);
        line->addWidget(caption);
        stop.position->setParent(widget);
        line->addWidget(stop.position, 1);
        if (row.stop_rows.size() > 2) {
            line->addWidget(inspector.remove_button(
                "remove-stop-" + at + "-" + QString::number(j), QStringLiteral("Remove Stop"), [state, index, j] {
                    Change change;
                    change.apply = [index, j](Layers& layers) {
                        if (index >= layers.size()) return;
                        auto* stops = stops_of(layers[index]);
                        if (stops != nullptr && j < stops->size()) stops->erase(stops->begin() + static_cast<std::ptrdiff_t>(j));
                    };
                    state->write_step(change);
                }));
        } else {
            // The Fields end where the remove buttons' column begins, as in the rows above.
            line->addSpacing(24);
        }
    }

    // Adding a stop.
    auto* add = new AddStopButton("add-stop-" + at, widget);
    QObject::connect(add, &QToolButton::clicked, add, [state, index] {
        if (state->inspector().syncing()) return;
        Change change;
        change.apply = [index](Layers& layers) {
            if (index >= layers.size()) return;
            auto* stops = stops_of(layers[index]);
            if (stops != nullptr) stops->push_back(appended_stop(layers[index]));
        };
        state->write_step(change);
    });
    QHBoxLayout* last = line_of(column);
    last->addWidget(add);
    last->addStretch(1);
    return widget;
}

}  // namespace olvik::inspector::fills
