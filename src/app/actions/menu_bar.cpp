/*
 * Expands fixed tables of action ids into the labelled entries of the program's menus. The tables
 * hold no text: each label is looked up in the vocabulary while the entries are built. The
 * finished list goes into the application's globals through set_menus, and app_menus reads it back
 * from there, so a reader that comes earlier gets an empty list.
 */
#include "app/actions/menu_bar.h"

#include <span>

#include "app/program/globals.h"

namespace olvik::actions {

namespace {

// A row of a menu's table: an action entry, or a separator (none).
using Row = std::optional<ActionId>;
// An empty optional cannot be confused with an action, not even with the one whose enum value is
// 0.
constexpr Row kSeparator = std::nullopt;

// One table per menu, in the menu's order. clang-format would pack the rows.
// clang-format off
// "File", in the three parts it is assembled from: the document's commands, one separator, the
// program's.
constexpr Row kFileDocument[] = {
    ActionId::NewDocument,
    ActionId::NewWindow,
    ActionId::Open,
    kSeparator,
    ActionId::CloseWindow,
    ActionId::Save,
    ActionId::SaveAs,
    kSeparator,
    ActionId::ImportHtml,
    ActionId::ImportFromPaper,
    ActionId::ExportSelection,
    ActionId::ExportHtml,
};
constexpr Row kFileProgram[] = {
    ActionId::OpenSettings,
    kSeparator,
    ActionId::ShowMcpInfo,
    ActionId::ChangeKey,
    ActionId::SignOut,
    kSeparator,
    ActionId::Quit,
};

constexpr Row kEdit[] = {
    ActionId::Undo,
    ActionId::Redo,
    kSeparator,
    ActionId::Cut,
    ActionId::Copy,
    ActionId::Paste,
    ActionId::CopyAsPng,
    ActionId::CopyHtml,
    ActionId::Duplicate,
    ActionId::Delete,
    kSeparator,
    ActionId::SelectAll,
    ActionId::SelectNone,
    ActionId::SelectParent,
    ActionId::SelectChild,
};

constexpr Row kObject[] = {
    ActionId::AddArtboard,
    kSeparator,
    ActionId::WrapInFrame,
    ActionId::Ungroup,
    kSeparator,
    ActionId::CreateComponent,
    ActionId::GoToMainComponent,
    ActionId::ResetInstance,
    ActionId::DetachInstance,
    kSeparator,
    ActionId::BringForward,
    ActionId::SendBackward,
    ActionId::BringToFront,
    ActionId::SendToBack,
    kSeparator,
    ActionId::ToggleHidden,
    ActionId::ToggleLocked,
};

constexpr Row kTools[] = {
    ActionId::ToolMove,
    ActionId::ToolHand,
    ActionId::ToolFrame,
    ActionId::ToolRectangle,
    ActionId::ToolEllipse,
    ActionId::ToolLine,
    ActionId::ToolPen,
    ActionId::ToolText,
};

constexpr Row kView[] = {
    ActionId::ZoomIn,
    ActionId::ZoomOut,
    ActionId::ZoomTo100,
    ActionId::ZoomToFit,
    ActionId::ZoomToSelection,
    kSeparator,
    ActionId::ToggleLayers,
    ActionId::ToggleInspector,
    ActionId::ToggleUi,
    kSeparator,
    ActionId::ToggleFps,
    kSeparator,
    ActionId::NextTab,
    ActionId::PreviousTab,
};
// clang-format on

void append(std::vector<MenuEntry>& entries, std::span<const Row> rows) {
    // An empty row becomes a default MenuEntry, which is_separator recognises by its missing
    // action.
    for (const Row& row : rows) entries.push_back(row ? MenuEntry::of(*row) : MenuEntry::separator());
}

Menu menu(const char* name, std::span<const Row> rows) {
    Menu built{QString::fromUtf8(name), {}, false};
    append(built.entries, rows);
    return built;
}

}  // namespace

// An action without a menu label, such as NudgeLeft, would give an entry with empty text that
// still counts as an action, not as a separator.
MenuEntry MenuEntry::of(ActionId action) {
    const std::string_view label = info(action).label;
    // The length is passed because a string_view promises no terminating zero. Labels are decoded
    // as UTF-8, since some contain "…".
    return MenuEntry{QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())), action, false};
}

std::vector<Menu> menu_bar() {
    Menu file{QStringLiteral("File"), {}, false};
    append(file.entries, kFileDocument);
    // Neither File table ends or starts with a separator, so this one stands alone between them:
    // 12 rows + 1 + 7 rows give 20 entries.
    file.entries.push_back(MenuEntry::separator());
    append(file.entries, kFileProgram);

    std::vector<Menu> menus;
    // The order of these calls is the order of the menus from left to right; it differs from the
    // order of BarMenu.
    menus.push_back(std::move(file));
    menus.push_back(menu("Edit", kEdit));
    menus.push_back(menu("Object", kObject));
    menus.push_back(menu("Tools", kTools));
    menus.push_back(menu("View", kView));
    return menus;
}

void set_menus() {
    Globals::of_app().set(Menus{menu_bar()});
}

const std::vector<Menu>& app_menus() {
    // Gives the function something that outlives the call to refer to when no menus are installed.
    static const std::vector<Menu> none;
    const Menus* installed = Globals::of_app().get<Menus>();
    // The result refers to the installed list and is not a copy, so it should not be kept across
    // another set_menus.
    return installed == nullptr ? none : installed->menus;
}

}  // namespace olvik::actions
