#pragma once
// A window for the layer context menu: a stub canvas "layer-canvas" over a fixture editor, which opens
// the layer menu where it is right-clicked and handles every action the menu dispatches (logging
// "canvas ACTION"), and a text field "name-field" that keeps the focus (the canvas takes none).
//
// The fixture design, on the page `current`, every layer a canvas root unless said:
//   frame        a frame holding child and text
//   child        a plain frame inside frame (no children)
//   text         a text layer inside frame
//   instance     a frame with data-instance="Card", holding instance-title
//   component    a frame with data-component="Card", holding component-title
//   plain        a plain frame without children
//   hidden, locked, hidden-locked   plain frames with those flags
// Its pages are named by the caller.

#include <QPoint>
#include <QWidget>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/editor.h"

class QLineEdit;
class QMenu;

namespace olvik::testing {

struct LayerMenuProbe {
    QWidget* window = nullptr;  // owned by the caller
    QWidget* canvas = nullptr;
    QLineEdit* field = nullptr;
    EditorHandle editor;
    std::shared_ptr<std::vector<std::string>> log;
    std::map<std::string, design_core::NodeId> ids;
    // The layers panel's form of the menu: "Rename" and a separator first.
    std::shared_ptr<bool> panel_form = std::make_shared<bool>(false);

    std::vector<design_core::NodeId> select(const std::vector<std::string>& names) const;
};

LayerMenuProbe make_layer_menu_probe(const std::vector<std::string>& pages, std::size_t current = 0);

// The layer menu as the canvas's right-click builds it, not yet shown (deleted when it closes).
QMenu* build_layer_menu(const LayerMenuProbe& probe);

}  // namespace olvik::testing
