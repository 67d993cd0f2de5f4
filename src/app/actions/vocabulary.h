/*
 * Keeps the actions in one macro list and expands it with a different row macro for each use, so
 * that the enum, the metadata table and the marker types stay in step. The list becomes ActionId
 * and one empty struct per action here, and the ActionInfo rows in vocabulary.cpp. An action's
 * enum value doubles as its row number in that table, which lets info find a row without a search,
 * while by_name goes from a text back to an id. A new action needs one X row; to appear in the
 * menu bar it also needs a row in that menu's table in menu_bar.cpp.
 */
#pragma once
// The program's action vocabulary: every command that a key, a menu entry, a context-menu entry or a button
// can give is one of these named actions. An action carries nothing; its handler reads what it needs (the
// selection, the page, the active tab) when it runs. The view that owns the affected state handles it.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace olvik::actions {

// Where an action is handled: element-level handlers of the canvas, the workspace of a document tab and
// the window shell; application-wide handlers of the documents list and the account service.
enum class Place : std::uint8_t { Canvas, Workspace, Shell, Documents, Account };

// The menu of the menu bar that has an entry for the action, if any.
enum class BarMenu : std::uint8_t { None, File, Edit, View, Object, Tools };

// X(type name, handling place, menu, menu entry label, also an entry of the layer context menu)
#define OLVIK_ACTIONS(X)                                                                           \
    X(NewDocument, Documents, File, "New Design", false)                                         \
    X(NewWindow, Documents, File, "New Window", false)                                           \
    X(Open, Documents, File, "Open…", false)                                                     \
    X(OpenSettings, Documents, File, "Settings…", false)                                         \
    X(CheckForUpdates, Documents, None, "", false)                                               \
    X(Quit, Documents, File, "Exit", false)                                                      \
    X(SignOut, Account, File, "Sign Out", false)                                                 \
    X(CloseWindow, Shell, File, "Close Tab", false)                                              \
    X(NextTab, Shell, View, "Show Next Tab", false)                                              \
    X(PreviousTab, Shell, View, "Show Previous Tab", false)                                      \
    X(ShowMcpInfo, Shell, File, "Connect Agent…", false)                                         \
    X(ChangeKey, Shell, File, "Change Encryption Key…", false)                                   \
    X(OpenMenu, Shell, None, "", false)                                                          \
    X(Save, Workspace, File, "Save", false)                                                      \
    X(SaveAs, Workspace, File, "Save As…", false)                                                \
    X(ImportHtml, Workspace, File, "Import…", false)                                             \
    X(ImportFromPaper, Workspace, File, "Import from Paper", false)                               \
    X(ExportSelection, Workspace, File, "Export Selection…", true)                               \
    X(ExportHtml, Workspace, File, "Export Artboards as HTML…", false)                           \
    X(CopyAsPng, Workspace, Edit, "Copy as PNG", true)                                           \
    X(AddArtboard, Workspace, Object, "Add Artboard", false)                                     \
    X(ZoomIn, Workspace, View, "Zoom In", false)                                                 \
    X(ZoomOut, Workspace, View, "Zoom Out", false)                                               \
    X(ZoomTo100, Workspace, View, "Zoom to 100%", false)                                         \
    X(ToggleLayers, Workspace, View, "Show/Hide Layers", false)                                  \
    X(ToggleInspector, Workspace, View, "Show/Hide Inspector", false)                            \
    X(ToggleUi, Workspace, View, "Show/Hide Interface", false)                                   \
    X(ToggleFps, Workspace, View, "Show Frame Rate", false)                                      \
    X(Undo, Canvas, Edit, "Undo", false)                                                         \
    X(Redo, Canvas, Edit, "Redo", false)                                                         \
    X(Cut, Canvas, Edit, "Cut", true)                                                            \
    X(Copy, Canvas, Edit, "Copy", true)                                                          \
    X(Paste, Canvas, Edit, "Paste", true)                                                        \
    X(CopyHtml, Canvas, Edit, "Copy as HTML", true)                                              \
    X(Duplicate, Canvas, Edit, "Duplicate", true)                                                \
    X(Delete, Canvas, Edit, "Delete", true)                                                      \
    X(SelectAll, Canvas, Edit, "Select All", false)                                              \
    X(SelectNone, Canvas, Edit, "Select None", false)                                            \
    X(SelectParent, Canvas, Edit, "Select Parent", true)                                         \
    X(SelectChild, Canvas, Edit, "Select Child", false)                                          \
    X(WrapInFrame, Canvas, Object, "Frame Selection", true)                                      \
    X(Ungroup, Canvas, Object, "Remove Frame", true)                                             \
    X(CreateComponent, Canvas, Object, "Create Component", true)                                 \
    X(GoToMainComponent, Canvas, Object, "Go to Main Component", true)                           \
    X(ResetInstance, Canvas, Object, "Reset Instance", true)                                     \
    X(DetachInstance, Canvas, Object, "Detach Instance", true)                                   \
    X(BringForward, Canvas, Object, "Bring Forward", true)                                       \
    X(SendBackward, Canvas, Object, "Send Backward", true)                                       \
    X(BringToFront, Canvas, Object, "Bring to Front", true)                                      \
    X(SendToBack, Canvas, Object, "Send to Back", true)                                          \
    X(ToggleHidden, Canvas, Object, "Show/Hide", true)                                           \
    X(ToggleLocked, Canvas, Object, "Lock/Unlock", true)                                         \
    X(ZoomToFit, Canvas, View, "Zoom to Fit", false)                                             \
    X(ZoomToSelection, Canvas, View, "Zoom to Selection", true)                                  \
    X(ToolMove, Canvas, Tools, "Move", false)                                                    \
    X(ToolHand, Canvas, Tools, "Hand", false)                                                    \
    X(ToolFrame, Canvas, Tools, "Frame", false)                                                  \
    X(ToolRectangle, Canvas, Tools, "Rectangle", false)                                          \
    X(ToolEllipse, Canvas, Tools, "Ellipse", false)                                              \
    X(ToolLine, Canvas, Tools, "Line", false)                                                    \
    X(ToolPen, Canvas, Tools, "Pen", false)                                                      \
    X(ToolText, Canvas, Tools, "Text", false)                                                    \
    X(NudgeLeft, Canvas, None, "", false)                                                        \
    X(NudgeRight, Canvas, None, "", false)                                                       \
    X(NudgeUp, Canvas, None, "", false)                                                          \
    X(NudgeDown, Canvas, None, "", false)                                                        \
    X(NudgeLeftLarge, Canvas, None, "", false)                                                   \
    X(NudgeRightLarge, Canvas, None, "", false)                                                  \
    X(NudgeUpLarge, Canvas, None, "", false)                                                     \
    X(NudgeDownLarge, Canvas, None, "", false)                                                   \
    X(TextLeft, Canvas, None, "", false)                                                         \
    X(TextRight, Canvas, None, "", false)                                                        \
    X(TextUp, Canvas, None, "", false)                                                           \
    X(TextDown, Canvas, None, "", false)                                                         \
    X(TextWordLeft, Canvas, None, "", false)                                                     \
    X(TextWordRight, Canvas, None, "", false)                                                    \
    X(TextLineStart, Canvas, None, "", false)                                                    \
    X(TextLineEnd, Canvas, None, "", false)                                                      \
    X(TextSelectLeft, Canvas, None, "", false)                                                   \
    X(TextSelectRight, Canvas, None, "", false)                                                  \
    X(TextSelectUp, Canvas, None, "", false)                                                     \
    X(TextSelectDown, Canvas, None, "", false)                                                   \
    X(TextSelectWordLeft, Canvas, None, "", false)                                               \
    X(TextSelectWordRight, Canvas, None, "", false)                                              \
    X(TextSelectLineStart, Canvas, None, "", false)                                              \
    X(TextSelectLineEnd, Canvas, None, "", false)                                                \
    X(TextSelectAll, Canvas, None, "", false)                                                    \
    X(TextBackspace, Canvas, None, "", false)                                                    \
    X(TextDelete, Canvas, None, "", false)                                                       \
    X(TextDeleteWordLeft, Canvas, None, "", false)                                               \
    X(TextNewline, Canvas, None, "", false)                                                      \
    X(TextCommit, Canvas, None, "", false)                                                       \
    X(TextCopy, Canvas, None, "", false)                                                         \
    X(TextCut, Canvas, None, "", false)                                                          \
    X(TextPaste, Canvas, None, "", false)

// The values follow the list from 0 without gaps: NewDocument is 0, SignOut is 6, Save is 13 and
// TextPaste, the last, is 94. Inserting or moving a row renumbers the actions after it. The
// lookups here survive that, because the table moves along with the enum, but a number kept
// outside the program would then mean another action; the name is the steadier key. One byte
// leaves room for 256 values. Giving an enumerator a value of its own would break the match with
// the table's rows.
enum class ActionId : std::uint8_t {
// Only the first column is used, so X(Save, Workspace, File, "Save", false) becomes just "Save,".
// The macro still has to take all five arguments, because the list passes five to whatever it is
// given. A new column therefore means changing each row macro, here and in vocabulary.cpp. The
// first column must be a plain identifier and no keyword: "Delete" works where "delete" would not
// compile.
#define OLVIK_ACTION_ID(name, place, menu, label, layer) name,
    // Each row brings its own comma, and an enum may end with one, so the list needs no special
    // last row.
    OLVIK_ACTIONS(OLVIK_ACTION_ID)
#undef OLVIK_ACTION_ID
};

// Filled by position in vocabulary.cpp, so the order of the fields is part of the contract with
// the row macro there. Swapping name and label would still compile, as both are string views, and
// would silently exchange the two texts.
struct ActionInfo {
    // Equals the row's own position in the table, so by_name can return it directly and
    // info(id).id gives back the same id.
    ActionId id;
    // Joined at compile time from "design::" and the identifier in the list, so renaming an action
    // there also changes the text that by_name accepts. The view points at a string literal and
    // stays valid for the whole run.
    std::string_view name;  // "design::Save"
    // Describes where the handler belongs; it registers nothing. Dispatch finds handlers through
    // the keymap, so a handler still has to be registered for the action with on or on_app.
    Place place;
    // Describes the entry but does not create it: menu_bar builds the menus from its own tables
    // and does not read this field. When an action moves to another menu, change both the list and
    // those tables. The order of the enumerators is not the order of the menus on the bar, where
    // Object and Tools come before View.
    BarMenu menu;
    // Holds UTF-8 text, because some labels end in "…", so it must be decoded as UTF-8 for
    // display. In the list it is empty exactly for the actions whose menu is None, such as
    // OpenMenu and the Nudge and Text actions.
    std::string_view label;  // the menu entry; empty without one
    // Each action that sets this also has a menu and a label, so the same text can serve in both
    // places. Keep to that when setting it for another action: one with an empty label has no text
    // to show.
    bool layer_menu;
};

// Every action, in the vocabulary's order (grouped by the place that handles it).
std::span<const ActionInfo> all();
// Takes constant time, using the id as the row number after checking it against the table's size.
// The reference is to a constant table that lives as long as the program, so callers may keep it.
const ActionInfo& info(ActionId id);
// The action of a name such as "design::ZoomIn"; nothing for any other text.
std::optional<ActionId> by_name(std::string_view name);
// A readable description for people, not a key: nothing here turns it back into a Place. An
// unknown value gives an empty text.
std::string_view place_name(Place place);

}  // namespace olvik::actions

// The actions as types without fields, for handlers registered by type: `design::Save`.
namespace olvik::design {
#define OLVIK_ACTION_TYPE(name, place, menu, label, layer)                                     \
    struct name {                                                                            \
        static constexpr actions::ActionId id = actions::ActionId::name;                     \
        friend constexpr bool operator==(name, name) { return true; }                        \
    };
// No separators are needed between the rows, because the macro's body ends each struct with its
// own semicolon.
OLVIK_ACTIONS(OLVIK_ACTION_TYPE)
#undef OLVIK_ACTION_TYPE
}  // namespace olvik::design
