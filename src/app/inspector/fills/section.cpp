#include "app/inspector/fills/section.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "app/inspector/color_field.h"
#include "app/inspector/fills/rows.h"
#include "app/inspector/inspector.h"

namespace olvik::inspector::fills {

namespace {

// Whether the first selected node has a background colour.
bool has_solid(const Inspector& inspector) {
    const design_core::Node* first = inspector.first_node();
    return first != nullptr && first->style.get("background-color").has_value();
}

}  // namespace

void add_fill(Fills& fills, Kind kind) {
    const design_core::BgImage layer = convert(default_layer(), kind);
    Change change;
    change.apply = [layer](Layers& layers) { layers.insert(layers.begin(), layer); };
    change.move = Change::Move::Insert;
    change.index = 0;
    fills.write_step(change, true);
}

Section* render_fill(Inspector& inspector) {
    Inspector* panel = &inspector;
    // The rows' column first, so that the add menu's handler can name the rows' state.
    auto* layers = new QWidget();
    layers->setObjectName("fill-layers");
    auto* column = new QVBoxLayout(layers);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* fills = new Fills(inspector, column);
    fills->setObjectName("fills");

    RowButton* add = inspector.add_menu(
        QStringLiteral("add-fill"), QStringLiteral("Add Fill"),
        [panel] {
            return std::vector<MenuEntry>{{QStringLiteral("Solid color"), !has_solid(*panel)},
                                          {QString(), true},
                                          {QStringLiteral("Linear gradient"), true},
                                          {QStringLiteral("Radial gradient"), true},
                                          {QStringLiteral("Conic gradient"), true}};
        },
        [panel, fills](const QString& label) {
            if (label == QStringLiteral("Solid color")) {
                panel->set({{"background-color", "#FFFFFF"}});
            } else if (label == QStringLiteral("Linear gradient")) {
                add_fill(*fills, Kind::Linear);
            } else if (label == QStringLiteral("Radial gradient")) {
                add_fill(*fills, Kind::Radial);
            } else if (label == QStringLiteral("Conic gradient")) {
                add_fill(*fills, Kind::Conic);
            }
        });
    Section* section = inspector.section(QStringLiteral("Fill"), {add});
    section->add_row(layers, [fills] { return !fills->fill_rows().empty(); });

    // The solid colour, below every layer.
    auto* solid = new QWidget();
    solid->setObjectName("fill-solid");
    auto* line = new QHBoxLayout(solid);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    QWidget* color = color_field(inspector, "background-color");
    color->setParent(solid);
    line->addWidget(color, 1);
    line->addWidget(inspector.remove_button(QStringLiteral("remove-fill"), QStringLiteral("Remove Fill"),
                                            [panel] { panel->set({{"background-color", ""}}); }));
    section->add_row(solid, [panel] { return has_solid(*panel); });

    inspector.add_sync_hook(Inspector::SyncStage::Fills, [fills] { fills->sync_fills(); });
    fills->sync_fills();
    return section;
}

}  // namespace olvik::inspector::fills
