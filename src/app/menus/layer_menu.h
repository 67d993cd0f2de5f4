#pragma once
// The context menu of the selected layers: the commands that apply to the editor's selection (those that
// cannot apply disabled, two labels following its state), then "Move to Page" with the other pages. The
// canvas's right-click and the layers panel's row menu fill a menu they made with both, in this order;
// the panel first puts its "Rename" entry and a separator in.

#include "app/editor/editor.h"

class QMenu;
class QWidget;

namespace olvik::menus {

// Appends the selection's 22 entries to `menu` and makes it at least 200 px wide. A chosen entry
// dispatches its action from `target` (as its key would with `target` focused) even while the focus is
// elsewhere; an entry that cannot apply is a disabled entry.
void layer_menu(QMenu* menu, const Editor& editor, QWidget* target);

// Appends a separator and the "Move to Page" submenu: one entry per page other than the current one, in
// page order, labelled with the page's name as plain text (a name too wide to show is shortened in the
// middle). A chosen entry moves the selection of that moment to the page index it was built with, in an
// update of the editor; an index that no longer names a page does nothing. With no other page nothing is
// appended. The entries hold the editor.
void move_to_page_menu(QMenu* menu, EditorHandle editor);

}  // namespace olvik::menus
