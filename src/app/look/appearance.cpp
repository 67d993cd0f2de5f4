#include "app/look/appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QGuiApplication>
#include <QPalette>

#include <cstdio>

namespace olvik::kit {

namespace {

const QString PORTAL_SERVICE = QStringLiteral("org.freedesktop.portal.Desktop");
const QString PORTAL_PATH = QStringLiteral("/org/freedesktop/portal/desktop");
const QString SETTINGS_INTERFACE = QStringLiteral("org.freedesktop.portal.Settings");
const QString NAMESPACE = QStringLiteral("org.freedesktop.appearance");
const QString KEY = QStringLiteral("color-scheme");
// A portal that never answers must not keep a call open for long; the mode stays the platform's meanwhile.
constexpr int READ_TIMEOUT_MS = 5000;

// The portal's Read answers a variant holding the value's variant; newer portals' ReadOne and the
// SettingChanged signal give the value's variant alone.
std::optional<std::uint32_t> scheme_of(QVariant value) {
    for (int depth = 0; depth < 2 && value.canConvert<QDBusVariant>(); ++depth) {
        value = value.value<QDBusVariant>().variant();
    }
    bool ok = false;
    const uint scheme = value.toUInt(&ok);
    if (!ok || value.metaType().id() != QMetaType::UInt) return std::nullopt;
    return scheme;
}

}  // namespace

Appearance& Appearance::of_app() {
    static Appearance* instance = [] {
        auto* made = new Appearance(QCoreApplication::instance());
        made->watch_portal();
        return made;
    }();
    return *instance;
}

Appearance::Appearance(QObject* parent) : QObject(parent) {
    // Read before the palette replaces the application's colours with the program's own.
    const QColor window = QGuiApplication::palette().color(QPalette::Window);
    platform_ = window.lightnessF() < 0.5 ? Mode::Dark : Mode::Light;
    mode_ = platform_;
}

Mode Appearance::mode() const { return mode_; }

void Appearance::set_fixed(std::optional<Mode> mode) {
    fixed_ = mode;
    take(scheme_);
}

void Appearance::watch_portal() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return settle();
    // NOTE: QtDBus finds the slot's argument types by name; until something registers QDBusVariant's
    // name (the debug output does, a reply holding one does) the connection is refused and no match rule
    // is added, so the desktop's changes would never arrive.
    qRegisterMetaType<QDBusVariant>();
    if (!bus.connect(PORTAL_SERVICE, PORTAL_PATH, SETTINGS_INTERFACE, QStringLiteral("SettingChanged"), this,
                     SLOT(setting_changed(QString, QString, QDBusVariant)))) {
        std::fprintf(stderr, "appearance: cannot follow the desktop's changes: %s\n",
                     qPrintable(bus.lastError().message()));
    }
    // A portal that starts later (activated by another program, or restarted) is read when it comes.
    auto* comes = new QDBusServiceWatcher(PORTAL_SERVICE, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(comes, &QDBusServiceWatcher::serviceRegistered, this, [this] { read_portal(); });
    read_portal();
}

void Appearance::read_portal() {
    QDBusMessage read = QDBusMessage::createMethodCall(PORTAL_SERVICE, PORTAL_PATH, SETTINGS_INTERFACE,
                                                       QStringLiteral("Read"));
    read << NAMESPACE << KEY;
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(read, READ_TIMEOUT_MS), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        QDBusPendingReply<QDBusVariant> reply = *call;
        if (!reply.isError()) take(scheme_of(QVariant::fromValue(reply.value())));
        settle();
    });
}

void Appearance::settle() {
    if (settled_) return;
    settled_ = true;
    emit settled();
}

void Appearance::setting_changed(const QString& name_space, const QString& key, const QDBusVariant& value) {
    if (name_space != NAMESPACE || key != KEY) return;
    take(scheme_of(QVariant::fromValue(value)));
}

void Appearance::take(std::optional<std::uint32_t> scheme) {
    scheme_ = scheme;
    if (fixed_) return set_mode(*fixed_);
    if (scheme == 1u) return set_mode(Mode::Dark);
    if (scheme == 2u) return set_mode(Mode::Light);
    set_mode(platform_);
}

void Appearance::set_mode(Mode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    emit changed(mode);
}

}  // namespace olvik::kit
