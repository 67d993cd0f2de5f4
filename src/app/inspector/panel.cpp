// The panel's sections in their order.
//
// FIXME: a stand-in: it names the selected layers. The header's name, the artboard presets, the canvas
// section and the sections themselves are built over the core's builders by the panel's own code.
#include <QLabel>

#include "app/inspector/inspector.h"

namespace olvik::inspector {

void build_panel(Inspector& inspector) {
    Section* selection = inspector.section(QStringLiteral("Selection"));
    auto* names = new QLabel();
    names->setObjectName("inspector-summary");
    names->setWordWrap(true);
    QFont font = names->font();
    font.setPixelSize(12);
    names->setFont(font);
    selection->add_row(names);
    selection->on_refresh([&inspector, names] {
        const Editor& editor = *inspector.editor();
        QStringList list;
        for (design_core::NodeId id : editor.selection)
            if (const design_core::Node* node = editor.document.get(id)) list << QString::fromStdString(node->display_name());
        names->setText(list.isEmpty() ? QStringLiteral("No selection") : list.join(QStringLiteral(", ")));
    });
    inspector.render();
}

}  // namespace olvik::inspector
