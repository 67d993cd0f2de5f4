#include "app/documents/app_actions.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include "app/actions/keymap.h"
#include "app/documents/closing.h"
#include "app/documents/open.h"
#include "app/shell/frame.h"
#include "app/shell/shell.h"
#include "app/workspace/documents.h"

namespace olvik::documents {

namespace {

using workspace::Documents;

// Sits on a window and answers its close events.
class CloseHook final : public QObject {
  public:
    explicit CloseHook(kit::WindowRoot* window) : QObject(window), window_(window) { window->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::Close) return false;
        auto* open = dynamic_cast<workspace::Window*>(window_.data());
        const bool in_list = open != nullptr && std::any_of(Documents::windows().begin(), Documents::windows().end(),
                                                            [&](const auto& window) { return window.get() == open; });
        if (!in_list || request_window_close(open)) {
            event->accept();
            return false;
        }
        event->ignore();
        return true;
    }

  private:
    QPointer<kit::WindowRoot> window_;
};

}  // namespace

void register_actions(QString account_page) {
    using actions::ActionId;
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A quit leaves the loop with its windows open; they go while the application still exists.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { Documents::close_all(); });
    actions::on_app(ActionId::Quit, [] { quit(); });
    actions::on_app(ActionId::NewDocument, [] { (void)workspace::new_document(); });
    actions::on_app(ActionId::Open, [] { open_dialog(workspace::documents_side()); });
    actions::on_app(ActionId::NewWindow, [] { (void)Documents::open_window(); });
    actions::on_app(ActionId::OpenSettings, [] {
        workspace::Window* window = Documents::front();
        if (window == nullptr) window = Documents::open_window();
        const std::uint64_t id = Documents::take_id();
        QPointer<workspace::Window> target = window;
        QTimer::singleShot(0, qApp, [target, id] {
            if (target) target->shell().open_settings(id);
        });
    });
    actions::on_app(ActionId::CheckForUpdates, [account_page] {
        if (!account_page.isEmpty()) QDesktopServices::openUrl(QUrl(account_page));
    });
}

void register_actions() { register_actions(shell::account_page()); }

void install_close_hook(kit::WindowRoot* window) {
    if (window != nullptr) new CloseHook(window);
}

}  // namespace olvik::documents
