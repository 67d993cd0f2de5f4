#include "app/shell/shell.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/actions/keymap.h"
#include "app/canvas/canvas_view.h"
#include "app/home/start_page.h"
#include "app/kit/window_root.h"
#include "app/look/appearance.h"
#include "app/look/palette.h"
#include "app/onboarding/key_setup.h"
#include "app/settings_view/settings_view.h"
#include "app/shell/documents_binding.h"
#include "app/shell/frame.h"
#include "app/shell/menu_button.h"
#include "app/shell/tab.h"
#include "app/workspace/mcp_dialog.h"
#include "app/workspace/workspace.h"

namespace olvik::shell {

namespace {

constexpr std::string_view kProductName = "Olvik";

bool is_dirty(const Editor& editor) {
    return editor.document.version() != editor.saved_revision;
}

}  // namespace

Shell::Shell(kit::WindowRoot* window, std::shared_ptr<ShellDocuments> documents, QWidget* parent)
    : WindowTabs(parent),
      window_(window),
      documents_(documents ? std::move(documents) : program_documents()),
      home_(new start::StartPage),
      frame_(new Frame(*this)) {
    setObjectName("shell");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(frame_);
    // A change of the desktop's appearance re-derives the interface colours.
    connect(&kit::Appearance::of_app(), &kit::Appearance::changed, this, [] { palette::apply(); });
    register_actions();
    notify();
}

Shell::~Shell() {
    if (rename_) qApp->removeEventFilter(this);
}

void Shell::register_actions() {
    using actions::ActionId;
    actions::on(this, ActionId::CloseWindow, [this] {
        // The front tab as the action found it; the close runs once the current event is handled, so
        // that the list may update this Shell and close the window.
        const std::optional<std::uint64_t> front = active_;
        QTimer::singleShot(0, this, [this, front] {
            if (front) {
                documents_->close_tab(window_, *front);
            } else if (documents_->request_window_close(window_)) {
                QTimer::singleShot(0, this, [this] { documents_->close_window(window_); });
            }
        });
    });
    actions::on(this, ActionId::NextTab, [this] { cycle(+1); });
    actions::on(this, ActionId::PreviousTab, [this] { cycle(-1); });
    actions::on(this, ActionId::ChangeKey, [this] {
        // The dialog reports its outcome itself; nothing waits for it.
        if (window_ != nullptr) (void)onboarding::KeySetup::open(onboarding::KeySetupMode::Change, *window_);
    });
    // The desktops' key for a window's primary menu.
    actions::on(this, ActionId::OpenMenu, [this] { frame_->tab_bar()->menu_button()->open_by_key(); });
    actions::on(this, ActionId::ShowMcpInfo, [this] {
        if (window_ != nullptr) (void)workspace::show_mcp_dialog(*window_);
    });
}

std::vector<documents::TabEntry> Shell::tab_entries() const {
    std::vector<documents::TabEntry> entries;
    entries.reserve(tabs_.size());
    for (const Tab& tab : tabs_) {
        entries.push_back(documents::TabEntry{tab.id, tab.kind == TabKind::Document ? tab.editor : nullptr});
    }
    return entries;
}

const Tab* Shell::tab(std::uint64_t id) const {
    for (const Tab& tab : tabs_) {
        if (tab.id == id) return &tab;
    }
    return nullptr;
}

Tab* Shell::find(std::uint64_t id) {
    return const_cast<Tab*>(std::as_const(*this).tab(id));
}

std::size_t Shell::index_of(std::uint64_t id) const {
    for (std::size_t i = 0; i < tabs_.size(); ++i) {
        if (tabs_[i].id == id) return i;
    }
    return tabs_.size();
}

void Shell::add_document(std::uint64_t id, EditorHandle editor) {
    Tab tab;
    tab.id = id;
    tab.kind = TabKind::Document;
    tab.editor = editor;
    tab.workspace = new workspace::Workspace(editor, window_);
    tab.observer = editor->observe([this, id] { on_editor(id); });
    tab.title = editor->title();
    tab.dirty = is_dirty(*editor);
    tabs_.push_back(std::move(tab));
    activate(id);
}

void Shell::on_editor(std::uint64_t id) {
    Tab* tab = find(id);
    if (tab == nullptr) return;
    std::string title = tab->editor->title();
    const bool dirty = is_dirty(*tab->editor);
    if (title == tab->title && dirty == tab->dirty) {
        // Neither changed: only the tab's agent mark may have, which the tab repaints itself when it did.
        frame_->refresh_tab(id);
        return;
    }
    tab->title = std::move(title);
    tab->dirty = dirty;
    notify();
}

void Shell::activate(std::optional<std::uint64_t> id) {
    Tab* tab = id ? find(*id) : nullptr;
    if (tab == nullptr) {
        active_.reset();
        notify();
        return;
    }
    active_ = tab->id;
    if (tab->kind == TabKind::Document && tab->editor->finished_work) {
        tab->editor->finished_work = false;
    }
    // The content shows first: a hidden widget cannot take the focus.
    notify();
    QWidget* focus = nullptr;
    if (tab->kind == TabKind::Document && tab->workspace) focus = tab->workspace->canvas();
    if (tab->kind == TabKind::Settings) focus = tab->settings;
    if (focus != nullptr) focus->setFocus(Qt::OtherFocusReason);
}

void Shell::remove_tab(std::uint64_t id) {
    const std::size_t at = index_of(id);
    if (at == tabs_.size()) return;
    if (rename_ && rename_->id == id) drop_rename();
    Tab& tab = tabs_[at];
    if (tab.kind == TabKind::Document) {
        // The closed design leaves no pictures behind.
        tab.editor->retire_image_atlas();
    }
    QWidget* view =
        tab.kind == TabKind::Document ? static_cast<QWidget*>(tab.workspace.data()) : tab.settings.data();
    if (view != nullptr) {
        view->hide();
        view->deleteLater();
    }
    tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(at));
    if (active_ == id) {
        if (tabs_.empty()) {
            activate(std::nullopt);
        } else {
            activate(tabs_[std::min(at, tabs_.size() - 1)].id);
        }
        return;
    }
    notify();
}

void Shell::cycle(int step) {
    const auto ring = static_cast<long>(tabs_.size()) + 1;
    long current = 0;
    if (active_) {
        const std::size_t at = index_of(*active_);
        current = at == tabs_.size() ? 0 : static_cast<long>(at) + 1;
    }
    const long next = ((current + step) % ring + ring) % ring;
    if (next == 0) {
        activate(std::nullopt);
    } else {
        activate(tabs_[static_cast<std::size_t>(next - 1)].id);
    }
}

void Shell::move_tab(std::uint64_t dragged, std::uint64_t target) {
    if (dragged == target) return;
    const std::size_t from = index_of(dragged);
    if (from == tabs_.size()) return;
    Tab moving = std::move(tabs_[from]);
    tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(from));
    const std::size_t to = index_of(target);
    tabs_.insert(tabs_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moving));
    notify();
}

void Shell::start_rename(std::uint64_t id) {
    const Tab* tab = this->tab(id);
    if (tab == nullptr || tab->kind != TabKind::Document) return;
    // A rename still open is dropped without being committed.
    if (rename_) drop_rename();
    auto* input = new QLineEdit(QString::fromStdString(tab->title));
    input->setObjectName("rename-tab");
    input->installEventFilter(this);
    connect(input, &QLineEdit::returnPressed, this, [this, input] {
        if (rename_ && rename_->input == input) end_rename(true);
    });
    rename_ = Rename{input, id};
    // Presses elsewhere end the rename as a loss of focus would.
    qApp->installEventFilter(this);
    notify();
    input->setFocus(Qt::OtherFocusReason);
    input->selectAll();
}

void Shell::end_rename(bool enter) {
    const std::uint64_t id = rename_->id;
    std::string text = rename_->input->text().toStdString();
    drop_rename();
    // The list renames after this update, and the new title comes back through the editor's notification.
    QTimer::singleShot(0, this,
                       [this, id, text = std::move(text)] { documents_->rename(window_, id, text); });
    if (enter && active_ == id) {
        activate(id);
        return;
    }
    notify();
}

void Shell::drop_rename() {
    qApp->removeEventFilter(this);
    QLineEdit* input = rename_->input;
    rename_.reset();
    if (input == nullptr) return;
    input->removeEventFilter(this);
    input->disconnect(this);
    input->hide();
    input->deleteLater();
}

void Shell::open_settings(std::uint64_t id) {
    for (const Tab& tab : tabs_) {
        if (tab.kind == TabKind::Settings) {
            activate(tab.id);
            return;
        }
    }
    Tab tab;
    tab.id = id;
    tab.kind = TabKind::Settings;
    tab.settings = new settings_view::SettingsView;
    tab.title = "Settings";
    tabs_.push_back(std::move(tab));
    activate(id);
}

void Shell::sync_window_title() {
    std::string title(kProductName);
    bool edited = false;
    if (const Tab* front = active_ ? tab(*active_) : nullptr) {
        title = front->title;
        edited = front->dirty;
    }
    if (title == window_title_ && edited == window_edited_) return;
    // Each is handed over only when it changed.
    if (window_ != nullptr) {
        if (title != window_title_ || !title_set_) {
            // Qt reads "[*]" as the place of the unsaved mark; one in a design's own name is doubled, which
            // Qt shows as the text itself.
            QString text = QString::fromStdString(title);
            text.replace("[*]", "[*][*]");
            window_->setWindowTitle(text + "[*]");
        }
        if (edited != window_edited_) window_->setWindowModified(edited);
    }
    title_set_ = true;
    window_title_ = std::move(title);
    window_edited_ = edited;
}

void Shell::notify() {
    ++renders_;
    sync_window_title();
    frame_->render();
}

bool Shell::event(QEvent* event) {
    // Qt tells the window's own widgets of its activation by these two (the change event goes to the
    // window alone).
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate) {
        if (event->type() == QEvent::WindowActivate) documents_->set_active(window_);
        notify();
    }
    return QWidget::event(event);
}

bool Shell::eventFilter(QObject* watched, QEvent* event) {
    if (!rename_ || rename_->input == nullptr) return QWidget::eventFilter(watched, event);
    QLineEdit* input = rename_->input;
    if (watched == input && event->type() == QEvent::FocusOut) {
        // The input's own context menu takes the focus for a moment; that is no leaving.
        if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) end_rename(false);
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* pressed = static_cast<QWidget*>(watched);
        // A press on the tab being renamed (the input or around it) keeps the rename open.
        TabView* renaming = frame_->tab_view(rename_->id);
        const bool inside = pressed == input || input->isAncestorOf(pressed) ||
                            (renaming != nullptr && (pressed == renaming || renaming->isAncestorOf(pressed)));
        if (!inside && input->hasFocus()) input->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

Shell* shell_of(QWidget* widget) {
    for (QWidget* at = widget; at != nullptr; at = at->parentWidget()) {
        if (auto* shell = qobject_cast<Shell*>(at)) return shell;
    }
    return nullptr;
}

}  // namespace olvik::shell
