#include "app/documents/app_actions.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>

#include "app/actions/keymap.h"
#include "app/documents/closing.h"
#include "app/documents/open.h"
#include "app/documents/list.h"
#include "app/settings/updates.h"

namespace olvik::documents {

namespace {


// Sits on a window and answers its close events.
class CloseHook final : public QObject {
  public:
    explicit CloseHook(kit::WindowRoot* window) : QObject(window), window_(window) { window->installEventFilter(this); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != window_ || event->type() != QEvent::Close) return false;
        // A close event comes to a whole window: the watched object is still the window root then.
        const std::optional<WindowHandle> handle = handle_of(static_cast<kit::WindowRoot*>(watched));
        if (!handle || request_window_close(*handle)) {
            event->accept();
            return false;
        }
        event->ignore();
        return true;
    }

  private:
    // Held as a plain object: events reach the filter while the window is being destroyed, when it is no
    // longer a window root, and a pointer of that type would name what is not there.
    QPointer<QObject> window_;
};

}  // namespace

void register_actions(QString account_page) {
    using actions::ActionId;
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // A quit leaves the loop with its windows open; they go while the application still exists.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [] { Documents::close_all(); });
    actions::on_app(ActionId::Quit, [] { quit(); });
    actions::on_app(ActionId::NewDocument, [] { (void)new_document(); });
    actions::on_app(ActionId::Open, [] { open_dialog(documents_side()); });
    actions::on_app(ActionId::NewWindow, [] { (void)open_window(); });
    actions::on_app(ActionId::OpenSettings, [] { open_settings(); });
    actions::on_app(ActionId::CheckForUpdates, [account_page] {
        if (!account_page.isEmpty()) QDesktopServices::openUrl(QUrl(account_page));
    });
}

void register_actions() { register_actions(QString::fromStdString(updates::account_page())); }

void install_close_hook(kit::WindowRoot* window) {
    if (window != nullptr) new CloseHook(window);
}

}  // namespace olvik::documents
