#pragma once
// The theme panel of one editor: the design tokens with the nodes that use them. It re-reads them only
// when the document's token revision moved since its last sync, and only while it shows.
//
// FIXME: a stand-in of the panel: token names and values are painted as plain text; editing tokens and
// modes is not built.

#include <cstdint>
#include <optional>

#include <QPointer>

#include "app/editor/editor.h"
#include "app/panels/list_view.h"

namespace olvik::panels {

class ThemePanel : public ListView {
  public:
    // `focus`: where the keyboard focus goes back to (the canvas); `window`: the window it shows in.
    ThemePanel(EditorHandle editor, QPointer<QWidget> focus, QWidget* window, QWidget* parent = nullptr);

    // Whether the left panel shows with its Theme tab open.
    bool panel_visible = false;

    void ensure_synced();
    std::uint64_t syncs() const { return syncs_; }

  private:
    EditorHandle editor_;
    QPointer<QWidget> focus_;
    QPointer<QWidget> window_;
    std::optional<std::uint64_t> synced_revision_;
    std::uint64_t syncs_ = 0;
    Subscription subscription_;
};

}  // namespace olvik::panels
