/*
 * Builds a small fixture document, a window holding a stub canvas and a text field, and the layer
 * menu over them. A right-click on the canvas and a direct call from a test go through the same
 * helper, so both give the same entries. Canvas and probe share the editor through its handle and
 * the panel-form flag through a shared pointer, so a selection or flag changed after construction
 * counts for the next menu built. Actions dispatched to the canvas end as lines in the shared log.
 */
#include "layer_menu_probe.h"

#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QVBoxLayout>

#include "app/actions/keymap.h"
#include "app/look/theme.h"
#include "app/menus/layer_menu.h"
#include "window_probe.h"

namespace olvik::testing {

namespace {

using actions::ActionId;

// The actions for which make_layer_menu_probe registers a logging handler on the canvas. An action
// that is not listed here gets no such handler, so dispatching it adds no "canvas" line; extend
// the list along with the menu.
constexpr ActionId kMenuActions[] = {
    ActionId::Copy,
    ActionId::Cut,
    ActionId::Paste,
    ActionId::Duplicate,
    ActionId::Delete,
    ActionId::CopyAsPng,
    ActionId::CopyHtml,
    ActionId::ExportSelection,
    ActionId::WrapInFrame,
    ActionId::Ungroup,
    ActionId::SelectParent,
    ActionId::CreateComponent,
    ActionId::GoToMainComponent,
    ActionId::ResetInstance,
    ActionId::DetachInstance,
    ActionId::BringToFront,
    ActionId::BringForward,
    ActionId::SendBackward,
    ActionId::SendToBack,
    ActionId::ToggleHidden,
    ActionId::ToggleLocked,
    ActionId::ZoomToSelection,
};

// Entries appear in the order of these calls, so "Rename" and its separator have to be added
// before the layer entries. "Rename" is a plain entry with no handler connected here, so choosing
// it logs nothing. The menu deletes itself on close; one that is never shown lives until its
// parent canvas is destroyed.
QMenu* build_menu(QWidget* canvas, const EditorHandle& editor, bool panel_form) {
    auto* menu = new QMenu(canvas);
    menu->setObjectName("layer-menu");
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (panel_form) {
        menu->addAction(QStringLiteral("Rename"));
        actions::add_separator_entry(menu);
    }
    menus::layer_menu(menu, *editor, canvas);
    menus::move_to_page_menu(menu, editor);
    return menu;
}

class LayerCanvas final : public QWidget {
  public:
    LayerCanvas(EditorHandle editor, std::shared_ptr<bool> panel_form)
        : editor_(std::move(editor)), panel_form_(std::move(panel_form)) {
        setObjectName("layer-canvas");
        setFocusPolicy(Qt::NoFocus);
        setMinimumSize(320, 240);
    }

  protected:
    // Reads the flag at click time, so a test can switch forms between two right-clicks. popup()
    // returns at once, which is why the menu lives on the heap. Accepting the event keeps it from
    // going on to the parent window.
    void contextMenuEvent(QContextMenuEvent* event) override {
        build_menu(this, editor_, *panel_form_)->popup(event->globalPos());
        event->accept();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const kit::Theme& t = kit::theme();
        painter.fillRect(rect(), kit::qcolor(t.background));
        painter.setPen(kit::qcolor(t.border));
        // A one-pixel outline reaches one pixel beyond the given size, so the rectangle shrinks by
        // one: at 320×240 the right and bottom edges fall on x = 319 and y = 239, still inside the
        // widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }

  private:
    EditorHandle editor_;
    std::shared_ptr<bool> panel_form_;
};

// Creates the node first, because attaching needs its id. Without a parent it becomes a canvas
// root at the given point.
design_core::NodeId add_frame(design_core::Document& document, std::optional<design_core::NodeId> parent,
                              design_core::Point at) {
    const design_core::NodeId id =
        document.create("div", design_core::Style{}, design_core::Content::children());
    document.attach(id, parent, std::nullopt, at);
    return id;
}

design_core::NodeId add_text(design_core::Document& document, design_core::NodeId parent, std::string text) {
    const design_core::NodeId id =
        document.create("p", design_core::Style{}, design_core::Content::text(std::move(text)));
    document.attach(id, parent, std::nullopt, {0, 0});
    return id;
}

}  // namespace

// Replaces the whole selection and keeps the order and any repeats of the names: child, nope,
// child gives child's id, 999999, child's id. An empty list clears the selection.
std::vector<design_core::NodeId> LayerMenuProbe::select(const std::vector<std::string>& names) const {
    std::vector<design_core::NodeId> chosen;
    for (const std::string& name : names) {
        auto found = ids.find(name);
        // A name outside the fixture stands for an id that names no layer.
        chosen.push_back(found != ids.end() ? found->second : design_core::NodeId{999'999});
    }
    editor->selection = chosen;
    return chosen;
}

LayerMenuProbe make_layer_menu_probe(const std::vector<std::string>& pages, std::size_t current) {
    bind_keys_once();
    LayerMenuProbe probe;
    probe.log = std::make_shared<std::vector<std::string>>();
    probe.editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    design_core::Document& document = probe.editor->document;
    // A new document already has a page, so the first name goes to that one and the rest are
    // added: with A, B, C page 0 is renamed and two are created. An empty list leaves the page as
    // it is.
    if (!pages.empty()) document.rename_page(0, pages[0]);
    for (std::size_t i = 1; i < pages.size(); ++i) document.add_page(pages[i], std::nullopt);

    // Comes before any layer is made, so that the fixture lands on this page.
    document.set_current_page(current);

    auto& ids = probe.ids;
    ids["frame"] = add_frame(document, std::nullopt, {0, 0});
    ids["child"] = add_frame(document, ids["frame"], {0, 0});
    ids["text"] = add_text(document, ids["frame"], "Label");
    ids["instance"] = add_frame(document, std::nullopt, {200, 0});
    ids["instance-title"] = add_text(document, ids["instance"], "Card");
    ids["component"] = add_frame(document, std::nullopt, {400, 0});
    ids["component-title"] = add_text(document, ids["component"], "Card");
    document.node_mut(ids["instance"])->attributes.emplace_back("data-instance", "Card");
    document.node_mut(ids["component"])->attributes.emplace_back("data-component", "Card");
    ids["plain"] = add_frame(document, std::nullopt, {0, 200});
    ids["hidden"] = add_frame(document, std::nullopt, {200, 200});
    ids["locked"] = add_frame(document, std::nullopt, {400, 200});
    ids["hidden-locked"] = add_frame(document, std::nullopt, {600, 200});
    document.node_mut(ids["hidden"])->hidden = true;
    document.node_mut(ids["locked"])->locked = true;
    document.node_mut(ids["hidden-locked"])->hidden = true;
    document.node_mut(ids["hidden-locked"])->locked = true;

    probe.window = new QWidget;
    probe.window->setObjectName("window");
    auto* column = new QVBoxLayout(probe.window);
    // The layout hands the canvas and the field to the window, so deleting the window deletes both
    // and leaves the probe's raw pointers dangling.
    probe.canvas = new LayerCanvas(probe.editor, probe.panel_form);
    actions::set_key_context(probe.canvas, actions::KeyContext::Canvas);
    column->addWidget(probe.canvas, 1);
    probe.field = new QLineEdit;
    probe.field->setObjectName("name-field");
    column->addWidget(probe.field);
    for (ActionId action : kMenuActions) {
        // The handler holds its own reference to the log, since the local probe is gone once this
        // function returns.
        actions::on(probe.canvas, action, [log = probe.log, action] {
            log->push_back("canvas " + std::string(actions::info(action).name));
        });
    }
    return probe;
}

QMenu* build_layer_menu(const LayerMenuProbe& probe) {
    return build_menu(probe.canvas, probe.editor, *probe.panel_form);
}

}  // namespace olvik::testing
