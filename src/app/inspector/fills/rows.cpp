#include "app/inspector/fills/rows.h"

#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <charconv>
#include <cmath>
#include <utility>

#include "app/controls/color_picker.h"
#include "app/inspector/field.h"
#include "app/inspector/fills/layer_row.h"
#include "app/inspector/inspector.h"
#include "design-core/css/value.h"

namespace olvik::inspector::fills {

using design_core::BgImage;
using design_core::Dim;

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

void strip_trailing(std::string_view& text, std::string_view suffix) {
    while (text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix)
        text.remove_suffix(suffix.size());
}

// The whole text as a plain decimal number (no exponent, no unit); none otherwise. `std::from_chars`
// reads the same whatever locale Qt set from the environment.
std::optional<float> plain_number(std::string_view text) {
    if (text.empty()) return std::nullopt;
    if (text.front() == '+') text.remove_prefix(1);
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::size_t stop_count(const BgImage& layer) {
    const auto* stops = stops_of(layer);
    return stops != nullptr ? stops->size() : 0;
}

}  // namespace

std::string shown_number(float value) {
    const float rounded = std::round(value * 100.0f) / 100.0f;
    return design_core::fmt_num(rounded);
}

std::string angle_text(const BgImage& layer) {
    const std::optional<float> angle = layer_angle(layer);
    return angle ? shown_number(*angle) : std::string();
}

std::string position_text(const std::optional<Dim>& position) {
    if (!position) return {};
    if (position->is(Dim::Kind::Pct)) return shown_number(position->number());
    return position->to_css();
}

std::optional<float> typed_angle(std::string_view text) {
    text = trimmed(text);
    strip_trailing(text, "\u00B0");
    strip_trailing(text, "deg");
    return plain_number(text);
}

std::optional<std::optional<Dim>> typed_position(std::string_view text) {
    text = trimmed(text);
    strip_trailing(text, "%");
    if (text.empty()) return std::optional<Dim>();
    const std::optional<float> number = plain_number(text);
    if (!number) return std::nullopt;
    return std::optional<Dim>(Dim::pct(std::clamp(*number, 0.0f, 100.0f)));
}

Fills::Fills(Inspector& inspector, QVBoxLayout* into) : QObject(&inspector), inspector_(inspector), into_(into) {}

std::unique_ptr<FillRow> Fills::new_fill_row(std::size_t index, const BgImage& layer) {
    auto row = std::make_unique<FillRow>();
    ++rows_built_;
    row->kind = kind_of(layer);
    const std::shared_ptr<bool> live = row->live;
    const auto field = [this, live](const QString& id, const QString& placeholder) {
        Field* made = row_field(inspector_, live, id, [this] { commit_typed(); });
        made->set_placeholder(placeholder);
        return made;
    };
    const QString at = QString::number(index);
    // The angle input, per stop a picker and a position input.
    row->angle = field("fill-angle-" + at, QString());
    row->angle->set_unit(QStringLiteral("\u00B0"));
    for (std::size_t j = 0; j < stop_count(layer); ++j) {
        const QString stop = at + "-" + QString::number(j);
        StopRow made;
        made.picker = new controls::ColorPicker("fill-color-" + stop);
        made.position = field("fill-stop-" + stop, QStringLiteral("Auto"));
        made.position->set_unit(QStringLiteral("%"));
        row->stop_rows.push_back(made);
    }
    // The pickers' handler.
    for (const StopRow& stop : row->stop_rows) {
        row->subscriptions.push_back(QObject::connect(stop.picker, &controls::ColorPicker::changed, this,
                                                      [this](std::optional<kit::Hsla> color) { picked(color); }));
    }
    // The layer row that places them.
    row->widget = render_fill_layer(*this, index, *row, layer);
    return row;
}

void Fills::sync_fills() {
    const Layers layers = fill_layers(*inspector_.editor());
    // A new shape builds every row anew.
    bool same = layers.size() == rows_.size();
    for (std::size_t i = 0; same && i < layers.size(); ++i)
        same = kind_of(layers[i]) == rows_[i]->kind && stop_count(layers[i]) == rows_[i]->stop_rows.size();
    renew_rows(rows_, same, layers.size(), [&](std::size_t i) { return new_fill_row(i, layers[i]); }, into_);
    // Texts where they differ and no one is typing; colours always.
    for (std::size_t i = 0; i < std::min(layers.size(), rows_.size()); ++i) {
        const FillRow& row = *rows_[i];
        if (row.angle) row.angle->show_value(QString::fromStdString(angle_text(layers[i])));
        const auto* stops = stops_of(layers[i]);
        if (stops == nullptr) continue;
        for (std::size_t j = 0; j < std::min(stops->size(), row.stop_rows.size()); ++j) {
            const StopRow& stop = row.stop_rows[j];
            if (stop.picker) stop.picker->set_color(controls::color_values::to_hsla((*stops)[j].color));
            if (stop.position) stop.position->show_value(QString::fromStdString(position_text((*stops)[j].pos)));
        }
    }
}

void Fills::read_fill_rows(Layers& layers) const {
    for (std::size_t i = 0; i < std::min(layers.size(), rows_.size()); ++i) {
        BgImage& layer = layers[i];
        const FillRow& row = *rows_[i];
        if (row.angle) {
            if (const std::optional<float> angle = typed_angle(row.angle->input()->text().toStdString())) {
                if (auto* linear = std::get_if<BgImage::Linear>(&layer.layer)) {
                    if (*angle != layer_angle(layer)) linear->direction.value = design_core::GradientAngle{*angle};
                } else if (auto* conic = std::get_if<BgImage::Conic>(&layer.layer)) {
                    conic->from = *angle;
                }
            }
        }
        auto* stops = stops_of(layer);
        if (stops == nullptr) continue;
        for (std::size_t j = 0; j < std::min(stops->size(), row.stop_rows.size()); ++j) {
            design_core::ColorStop& stop = (*stops)[j];
            const StopRow& widgets = row.stop_rows[j];
            if (widgets.picker && widgets.picker->color()) stop.color = controls::color_values::to_rgb(*widgets.picker->color());
            if (widgets.position) {
                if (auto position = typed_position(widgets.position->input()->text().toStdString())) stop.pos = *position;
            }
        }
    }
}

void Fills::write_step(const Change& change, bool all_nodes) {
    if (inspector_.syncing()) return;
    const Layers old = fill_layers(*inspector_.editor());
    Layers now = old;
    read_fill_rows(now);
    if (change.apply) change.apply(now);
    write_fills(inspector_, old, now, all_nodes, change);
}

void Fills::commit_typed() {
    if (inspector_.syncing()) return;
    write_step(Change::none());
}

void Fills::picked(const std::optional<kit::Hsla>& color) {
    if (inspector_.syncing() || !color) return;
    inspector_.merge_key = "color:fills";
    write_step(Change::none());
    inspector_.merge_key.reset();
}

}  // namespace olvik::inspector::fills
