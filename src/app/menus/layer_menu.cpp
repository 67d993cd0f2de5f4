#include "app/menus/layer_menu.h"

#include <QAction>
#include <QFontMetrics>
#include <QMenu>
#include <QWidget>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/actions/keymap.h"
#include "app/kit/menu_style.h"

namespace olvik::menus {

namespace {

using actions::ActionId;

// What the entries' states and labels depend on, over the selected ids that name a node.
struct Facts {
    std::size_t count = 0;
    bool some_visible = false;
    bool all_locked = false;
    bool some_container = false;  // holds at least one child
    bool some_nested = false;     // has a parent
    bool some_instance = false;
    bool some_component = false;
};

Facts facts_of(const Editor& editor) {
    Facts facts;
    bool every_locked = true;
    for (design_core::NodeId id : editor.selection) {
        const design_core::Node* node = editor.document.get(id);
        if (node == nullptr) continue;
        ++facts.count;
        facts.some_visible |= !node->hidden;
        every_locked &= node->locked;
        const std::vector<design_core::NodeId>* children = node->content.child_ids();
        facts.some_container |= children != nullptr && !children->empty();
        facts.some_nested |= node->parent.has_value();
        facts.some_instance |= node->attr("data-instance").has_value();
        facts.some_component |= node->attr("data-component").has_value();
    }
    facts.all_locked = facts.count > 0 && every_locked;
    return facts;
}

// When an entry is enabled; it is disabled otherwise.
enum class EnabledWhen : std::uint8_t {
    Always,
    SomeContainer,  // some selected node holds children
    SomeNested,     // some selected node has a parent
    OneCreatable,   // exactly one node is selected, and it is no instance and no component
    SomeInstance,   // some selected node is an instance
};

struct Row {
    const char* label;  // null: a separator
    ActionId action;
    EnabledWhen enabled;
};
constexpr Row kSeparator{nullptr, ActionId::Copy, EnabledWhen::Always};

constexpr Row kRows[] = {
    {"Copy", ActionId::Copy, EnabledWhen::Always},
    {"Cut", ActionId::Cut, EnabledWhen::Always},
    {"Paste", ActionId::Paste, EnabledWhen::Always},
    {"Duplicate", ActionId::Duplicate, EnabledWhen::Always},
    {"Delete", ActionId::Delete, EnabledWhen::Always},
    kSeparator,
    {"Copy as PNG", ActionId::CopyAsPng, EnabledWhen::Always},
    {"Copy as HTML", ActionId::CopyHtml, EnabledWhen::Always},
    {"Export…", ActionId::ExportSelection, EnabledWhen::Always},
    kSeparator,
    {"Frame Selection", ActionId::WrapInFrame, EnabledWhen::Always},
    {"Remove Frame", ActionId::Ungroup, EnabledWhen::SomeContainer},
    {"Select Parent", ActionId::SelectParent, EnabledWhen::SomeNested},
    kSeparator,
    {"Create Component", ActionId::CreateComponent, EnabledWhen::OneCreatable},
    {"Go to Main Component", ActionId::GoToMainComponent, EnabledWhen::SomeInstance},
    {"Reset Instance", ActionId::ResetInstance, EnabledWhen::SomeInstance},
    {"Detach Instance", ActionId::DetachInstance, EnabledWhen::SomeInstance},
    kSeparator,
    {"Bring to Front", ActionId::BringToFront, EnabledWhen::Always},
    {"Bring Forward", ActionId::BringForward, EnabledWhen::Always},
    {"Send Backward", ActionId::SendBackward, EnabledWhen::Always},
    {"Send to Back", ActionId::SendToBack, EnabledWhen::Always},
    kSeparator,
    {"Hide", ActionId::ToggleHidden, EnabledWhen::Always},  // "Show" when every selected node is hidden
    {"Lock", ActionId::ToggleLocked, EnabledWhen::Always},  // "Unlock" when every selected node is locked
    kSeparator,
    {"Zoom to Selection", ActionId::ZoomToSelection, EnabledWhen::Always},
};

bool enabled(EnabledWhen rule, const Facts& facts) {
    switch (rule) {
        case EnabledWhen::Always:
            return true;
        case EnabledWhen::SomeContainer:
            return facts.some_container;
        case EnabledWhen::SomeNested:
            return facts.some_nested;
        case EnabledWhen::OneCreatable:
            return facts.count == 1 && !facts.some_instance && !facts.some_component;
        case EnabledWhen::SomeInstance:
            return facts.some_instance;
    }
    return true;
}

QString label_of(const Row& row, const Facts& facts) {
    if (row.action == ActionId::ToggleHidden && !facts.some_visible && facts.count > 0)
        return QStringLiteral("Show");
    if (row.action == ActionId::ToggleLocked && facts.all_locked) return QStringLiteral("Unlock");
    return QString::fromUtf8(row.label);
}

// The widest a page entry's label is shown: wider names are shortened in the middle, so that a menu of
// long names still fits on the screen.
constexpr int kMaxPageLabelWidth = 480;

// A page's name as an entry shows it: a name is plain text, so "&" is doubled (no mnemonic) and a tab,
// which would set off key text, is shown as a space.
QString page_label(const QFontMetrics& metrics, const std::string& name) {
    QString text = QString::fromStdString(name);
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    if (metrics.horizontalAdvance(text) > kMaxPageLabelWidth) {
        text = metrics.elidedText(text, Qt::ElideMiddle, kMaxPageLabelWidth);
    }
    text.replace(QLatin1Char('&'), QStringLiteral("&&"));
    return text;
}

}  // namespace

void layer_menu(QMenu* menu, const Editor& editor, QWidget* target) {
    const Facts facts = facts_of(editor);
    menu->setMinimumWidth(200);
    for (const Row& row : kRows) {
        if (row.label == nullptr) {
            actions::add_separator_entry(menu);
            continue;
        }
        // `target` is the entry's dispatch context: the action goes out from there, wherever the focus is.
        QAction* entry = actions::add_action_entry(menu, label_of(row, facts), row.action, target, false);
        entry->setEnabled(enabled(row.enabled, facts));
    }
}

void move_to_page_menu(QMenu* menu, EditorHandle editor) {
    // The other pages, copied now: the entries do not follow later changes while the menu is open.
    const design_core::Document& document = editor->document;
    std::vector<std::pair<std::size_t, std::string>> others;
    for (std::size_t index = 0; index < document.pages().size(); ++index) {
        if (index != document.current_page()) others.emplace_back(index, document.pages()[index].name);
    }
    if (others.empty()) return;
    actions::add_separator_entry(menu);
    auto* pages = new QMenu(QStringLiteral("Move to Page"), menu);
    pages->setObjectName(QStringLiteral("move-to-page"));
    // Fusion lays out a menu taller than the screen in columns, which for hundreds of pages run off the
    // screen sideways; the page menu scrolls instead.
    auto* style = new kit::MenuStyle(kit::MenuStyle::Overflow::Scrolls);
    style->setParent(pages);
    pages->setStyle(style);
    const QFontMetrics metrics(pages->font());
    for (const auto& [index, name] : others) {
        QAction* entry = pages->addAction(page_label(metrics, name));
        // The index it was built with; a page deleted meanwhile makes it name no page, or another one.
        QObject::connect(entry, &QAction::triggered, pages, [editor, index = index] {
            Editor::Update update(*editor);
            editor->move_selection_to_page(index);
        });
    }
    menu->addMenu(pages);
}

}  // namespace olvik::menus
