#include "app/account/sign_in.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QUrl>
#include <QWidget>

#include <pthread.h>
#include <sodium.h>

#include <cstdio>
#include <mutex>
#include <thread>
#include <variant>

#include "app/async/oneshot.h"
#include "app/async/task.h"
#include "app/program/globals.h"

namespace olvik::account {
namespace {

using design_file::SecretBytes;
using Outcome = std::variant<Session, std::string>;

std::mutex settings_mutex;
std::function<void(const std::string&)>& browser() {
    static std::function<void(const std::string&)> open;
    return open;
}
ListenerTiming& timing() {
    static ListenerTiming value;
    return value;
}

void open_in_browser(const std::string& address) {
    std::function<void(const std::string&)> open;
    {
        std::lock_guard lock(settings_mutex);
        open = browser();
    }
    if (open) {
        open(address);
        return;
    }
    // NOTE: platforms without desktop services (offscreen, some kiosks) refuse; the freedesktop handler is
    // then asked directly, with the address as its one argument.
    if (!QDesktopServices::openUrl(QUrl(QString::fromStdString(address))))
        QProcess::startDetached(QStringLiteral("xdg-open"), {QString::fromStdString(address)});
}

// Over the browser: raised and activated; where the window system refuses activation (Wayland), the
// windows ask for attention instead.
void bring_to_front() {
    const bool wayland = QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->isWindow() || window->windowType() != Qt::Window) continue;
        window->raise();
        window->activateWindow();
        if (wayland) QApplication::alert(window);
    }
}

void fail(const std::string& text) {
    Globals& globals = Globals::of_app();
    Account* account = globals.get_mut<Account>();
    if (account == nullptr) return;
    account->signing_in = false;
    account->cancel.reset();
    account->message = text;
    globals.notify<Account>();
}

async::Task<async::Done> complete(async::OneshotReceiver<Outcome> result, std::shared_ptr<std::atomic<bool>> cancel) {
    auto got = co_await result;
    // A newer attempt (or a cancel) owns the state: this one's outcome does not count.
    if (*cancel) co_return async::Done{};
    if (!got.ok()) {
        fail("Signing in stopped unexpectedly.");
        co_return async::Done{};
    }
    if (auto* failure = std::get_if<std::string>(&got.value())) {
        fail(*failure);
        co_return async::Done{};
    }
    finish(std::move(std::get<Session>(got.value())));
    co_return async::Done{};
}

}  // namespace

void set_browser(std::function<void(const std::string& address)> open) {
    std::lock_guard lock(settings_mutex);
    browser() = std::move(open);
}

void set_listener_timing(ListenerTiming value) {
    std::lock_guard lock(settings_mutex);
    timing() = value;
}

std::string sign_in_address(std::uint16_t port, const std::string& challenge) {
    return api_url() + "/auth/login?port=" + std::to_string(port) + "&challenge=" + challenge;
}

void Account::start_sign_in() {
    Globals& globals = Globals::of_app();
    Account* account = globals.get_mut<Account>();
    if (account == nullptr) account = &globals.set(Account{});
    // An earlier attempt stops at its next poll; its outcome will be discarded.
    std::shared_ptr<std::atomic<bool>> earlier = std::move(account->cancel);
    account->cancel.reset();
    globals.notify<Account>();
    if (earlier) *earlier = true;

    // Without a service there is no page to open and nothing to wait for.
    if (!has_service()) {
        account->signing_in = false;
        account->message = std::string(kNoServiceText);
        globals.notify<Account>();
        return;
    }

    // The listener.
    auto listener = Listener::bind();
    // The verifier and its challenge.
    std::optional<std::string> failure;
    SecretBytes verifier;
    std::string challenge;
    if (sodium_init() < 0) {
        failure = "the random source could not be initialised";
    } else {
        SecretBytes random;
        if (!random.reserve(32)) {
            failure = "out of memory";
        } else {
            random.resize_within(0);
            std::uint8_t drawn[32];
            randombytes_buf(drawn, sizeof(drawn));
            (void)random.append(std::span<const std::uint8_t>(drawn, sizeof(drawn)));
            sodium_memzero(drawn, sizeof(drawn));
            static constexpr char digits[] = "0123456789abcdef";
            if (!verifier.reserve(64)) failure = "out of memory";
            for (std::uint8_t byte : random.bytes()) {
                const char pair[2] = {digits[byte >> 4], digits[byte & 0x0F]};
                if (!failure && !verifier.append(std::string_view(pair, 2))) failure = "out of memory";
            }
            std::uint8_t digest[crypto_hash_sha256_BYTES];
            crypto_hash_sha256(digest, verifier.data(), verifier.size());
            challenge = hex(digest);
        }
    }
    if (!listener) failure = listener.error();

    // No attempt without both. (The earlier attempt, cancelled above, will not clear `signing_in`: this does.)
    account = globals.get_mut<Account>();
    if (failure) {
        account->signing_in = false;
        account->message = "Couldn't start signing in: " + *failure;
        globals.notify<Account>();
        return;
    }
    // Waiting.
    auto cancel = std::make_shared<std::atomic<bool>>(false);
    account->cancel = cancel;
    account->signing_in = true;
    account->message.reset();
    globals.notify<Account>();

    // The browser.
    open_in_browser(sign_in_address(listener->port(), challenge));

    // The wait on its own thread, its one result over the channel.
    auto [sender, receiver] = async::oneshot<Outcome>();
    ListenerTiming timed;
    {
        std::lock_guard lock(settings_mutex);
        timed = timing();
    }
    std::thread([listener = std::move(listener).value(), verifier = std::move(verifier), cancel, timed,
                 sender = std::move(sender)]() mutable {
        pthread_setname_np(pthread_self(), "olvik-sign-in");
        auto result = wait_for_browser(std::move(listener), verifier, *cancel, timed);
        verifier.clear();
        if (result.ok()) {
            std::move(sender).send(Outcome{std::move(result).value()});
        } else {
            std::move(sender).send(Outcome{std::move(result).error()});
        }
    }).detach();

    // The completion.
    complete(std::move(receiver), cancel).detach();
}

void finish(Session session) {
    Globals& globals = Globals::of_app();
    Account* account = globals.get_mut<Account>();
    if (account == nullptr) account = &globals.set(Account{});
    // The token kept between runs, or for this run only.
    if (account->key_store) {
        auto stored = account->key_store->store(session.token.text());
        if (!stored.ok()) std::fprintf(stderr, "sign in: %s\n", stored.error().c_str());
    }
    // Who it is, beside the settings.
    keep_profile(session.profile);
    // The global; the previous token's buffer is wiped when its last holder lets go.
    account = globals.get_mut<Account>();
    account->token = std::make_shared<const SecretBytes>(std::move(session.token));
    account->profile = std::move(session.profile);
    account->signing_in = false;
    account->cancel.reset();
    globals.notify<Account>();
    // Over the browser.
    bring_to_front();
}

}  // namespace olvik::account
