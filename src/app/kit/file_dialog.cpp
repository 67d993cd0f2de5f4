#include "app/kit/file_dialog.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QWidget>

#include "app/async/task.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <optional>
#include <utility>

namespace olvik::kit {

namespace {

// One rule of a portal filter: kind 0 is a glob pattern, 1 a MIME type.
struct PortalRule {
    quint32 kind = 0;
    QString pattern;
};

// A portal filter: its name and rules, as FileChooser's `filters` option takes them (sa(us)).
struct PortalFilter {
    QString name;
    QList<PortalRule> rules;
};

}  // namespace

}  // namespace olvik::kit

Q_DECLARE_METATYPE(olvik::kit::PortalRule)
Q_DECLARE_METATYPE(olvik::kit::PortalFilter)

namespace olvik::kit {

namespace {

QDBusArgument& operator<<(QDBusArgument& out, const PortalRule& rule) {
    out.beginStructure();
    out << rule.kind << rule.pattern;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalRule& rule) {
    in.beginStructure();
    in >> rule.kind >> rule.pattern;
    in.endStructure();
    return in;
}

QDBusArgument& operator<<(QDBusArgument& out, const PortalFilter& filter) {
    out.beginStructure();
    out << filter.name << filter.rules;
    out.endStructure();
    return out;
}

const QDBusArgument& operator>>(const QDBusArgument& in, PortalFilter& filter) {
    in.beginStructure();
    in >> filter.name >> filter.rules;
    in.endStructure();
    return in;
}

constexpr const char* kPortal = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kChooser = "org.freedesktop.portal.FileChooser";
constexpr const char* kRequest = "org.freedesktop.portal.Request";

using Sender = async::OneshotSender<std::vector<std::string>>;
using SharedSender = std::shared_ptr<std::optional<Sender>>;

void give(const SharedSender& answer, std::vector<std::string> paths) {
    if (*answer && !paths.empty()) std::move(**answer).send(std::move(paths));
    answer->reset();
}

// "Olvik designs (*.olvik)", as Qt's dialog lists a filter.
QString qt_filter(const FileFilter& filter) {
    QStringList patterns;
    for (const std::string& pattern : filter.patterns) patterns << QString::fromStdString(pattern);
    return QString::fromStdString(filter.name) + " (" + patterns.join(' ') + ")";
}

QList<PortalFilter> portal_filters(const std::vector<FileFilter>& filters) {
    QList<PortalFilter> out;
    for (const FileFilter& filter : filters) {
        PortalFilter portal{QString::fromStdString(filter.name), {}};
        for (const std::string& pattern : filter.patterns) portal.rules.append({0, QString::fromStdString(pattern)});
        out.append(std::move(portal));
    }
    return out;
}

// The paths of the file URIs a chooser answered with; other URIs are left out.
std::vector<std::string> local_paths(const QStringList& uris) {
    std::vector<std::string> paths;
    for (const QString& uri : uris) {
        const QUrl url(uri);
        if (!url.isLocalFile()) continue;
        // The bytes the system names the file with, whatever their encoding.
        paths.push_back(QFile::encodeName(url.toLocalFile()).toStdString());
    }
    return paths;
}

void open_qt_dialog(QWidget* parent, const FileRequest& request, SharedSender answer) {
    auto* dialog = new QFileDialog(parent != nullptr ? parent->window() : nullptr);
    if (!request.object_name.isEmpty()) dialog->setObjectName(request.object_name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QString::fromStdString(request.title));
    switch (request.choice) {
        case FileChoice::OpenFile:
            dialog->setAcceptMode(QFileDialog::AcceptOpen);
            dialog->setFileMode(QFileDialog::ExistingFile);
            break;
        case FileChoice::OpenFiles:
            dialog->setAcceptMode(QFileDialog::AcceptOpen);
            dialog->setFileMode(QFileDialog::ExistingFiles);
            break;
        case FileChoice::SaveFile:
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setFileMode(QFileDialog::AnyFile);
            break;
        case FileChoice::Folder:
            dialog->setAcceptMode(QFileDialog::AcceptOpen);
            dialog->setFileMode(QFileDialog::Directory);
            dialog->setOption(QFileDialog::ShowDirsOnly, true);
            break;
    }
    if (!request.accept.empty()) dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(request.accept));
    QStringList filters;
    for (const FileFilter& filter : offered_filters(request)) filters << qt_filter(filter);
    if (!filters.isEmpty()) dialog->setNameFilters(filters);
    if (!request.folder.empty()) dialog->setDirectory(QString::fromStdString(request.folder.string()));
    if (!request.name.empty()) dialog->selectFile(QString::fromStdString(request.name));
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [answer](const QStringList& files) {
        std::vector<std::string> paths;
        for (const QString& file : files) {
            if (!file.isEmpty()) paths.push_back(QFile::encodeName(file).toStdString());
        }
        give(answer, std::move(paths));
    });
    // A dialog that goes without a choice (cancelled, or closed with its window) closes the channel.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [answer](int) { answer->reset(); });
    dialog->open();
}

// The window handle a portal places its dialog over: "x11:<hex id>" on X11, else none.
QString parent_handle(QWidget* parent) {
    if (parent == nullptr || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    return QStringLiteral("x11:") + QString::number(parent->window()->winId(), 16);
}

// The request object the portal makes for `token`: its path is named by our unique name on the bus.
QString request_path(const QDBusConnection& bus, const QString& token) {
    QString sender = bus.baseService();
    if (sender.startsWith(':')) sender.remove(0, 1);
    sender.replace('.', '_');
    return QStringLiteral("/org/freedesktop/portal/desktop/request/") + sender + "/" + token;
}

}  // namespace

// One question to the portal's file chooser, alive until it is answered or given up. It follows the
// Response of its request object, and gives up when the portal leaves the bus or the window goes.
class PortalRequest final : public QObject {
    Q_OBJECT

  public:
    PortalRequest(QWidget* parent, FileRequest request, SharedSender answer)
        : parent_(parent), had_parent_(parent != nullptr), request_(std::move(request)), answer_(std::move(answer)),
          watcher_(new QDBusServiceWatcher(kPortal, QDBusConnection::sessionBus(),
                                           QDBusServiceWatcher::WatchForUnregistration, this)) {
        connect(watcher_, &QDBusServiceWatcher::serviceUnregistered, this, [this] { finish({}); });
        if (parent != nullptr) connect(parent, &QObject::destroyed, this, [this] { close_request(); });
    }

    void ask() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        static std::atomic<unsigned> counter{0};
        const QString token = QStringLiteral("olvik%1").arg(++counter);
        follow(request_path(bus, token));
        const bool save = request_.choice == FileChoice::SaveFile;
        QVariantMap options;
        options.insert("handle_token", token);
        options.insert("modal", true);
        if (!request_.accept.empty()) options.insert("accept_label", QString::fromStdString(request_.accept));
        if (request_.choice == FileChoice::OpenFiles) options.insert("multiple", true);
        if (request_.choice == FileChoice::Folder) options.insert("directory", true);
        const std::vector<FileFilter> filters = offered_filters(request_);
        if (!filters.empty()) {
            const QList<PortalFilter> listed = portal_filters(filters);
            options.insert("filters", QVariant::fromValue(listed));
            options.insert("current_filter", QVariant::fromValue(listed.front()));
        }
        if (!request_.folder.empty()) {
            // A byte string ending in NUL, as the portal takes paths.
            QByteArray folder = QFile::encodeName(QString::fromStdString(request_.folder.string()));
            folder.append('\0');
            options.insert("current_folder", folder);
        }
        if (save && !request_.name.empty()) options.insert("current_name", QString::fromStdString(request_.name));
        QDBusMessage call = QDBusMessage::createMethodCall(kPortal, kPortalPath, kChooser, save ? "SaveFile" : "OpenFile");
        call << parent_handle(parent_) << QString::fromStdString(request_.title) << options;
        auto* pending = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
        connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* watcher) {
            watcher->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
            if (reply.isError()) {
                // A portal without a file chooser (or one that refused): Qt's dialog instead.
                unfollow();
                if (*answer_ && (parent_ || !had_parent_)) {
                    std::fprintf(stderr, "file chooser: %s\n", qPrintable(reply.error().message()));
                    open_qt_dialog(parent_.data(), request_, answer_);
                }
                answer_ = std::make_shared<std::optional<Sender>>();
                deleteLater();
                return;
            }
            // An older portal names its request object itself.
            const QString handle = reply.value().path();
            if (handle != followed_) {
                unfollow();
                follow(handle);
            }
        });
    }

  public slots:
    void response(uint code, const QVariantMap& results) {
        // 0: chosen; 1: cancelled; 2: ended otherwise.
        finish(code == 0 ? local_paths(results.value("uris").toStringList()) : std::vector<std::string>{});
    }

  private:
    void follow(const QString& path) {
        followed_ = path;
        QDBusConnection::sessionBus().connect(kPortal, path, kRequest, "Response", this,
                                              SLOT(response(uint, QVariantMap)));
    }
    void unfollow() {
        if (followed_.isEmpty()) return;
        QDBusConnection::sessionBus().disconnect(kPortal, followed_, kRequest, "Response", this,
                                                 SLOT(response(uint, QVariantMap)));
        followed_.clear();
    }
    // The window went: the chooser is closed and nothing is answered.
    void close_request() {
        if (!followed_.isEmpty()) {
            QDBusConnection::sessionBus().asyncCall(
                QDBusMessage::createMethodCall(kPortal, followed_, kRequest, "Close"));
        }
        finish({});
    }
    void finish(std::vector<std::string> paths) {
        unfollow();
        give(answer_, std::move(paths));
        deleteLater();
    }

    QPointer<QWidget> parent_;
    bool had_parent_;
    FileRequest request_;
    SharedSender answer_;
    QDBusServiceWatcher* watcher_;
    QString followed_;
};

FileFilter designs_filter() { return {"Olvik designs", {"*.olvik"}}; }
FileFilter pages_filter() { return {"Web pages", {"*.html", "*.htm"}}; }
FileFilter pictures_filter() {
    return {"Pictures", {"*.png", "*.jpg", "*.jpeg", "*.webp", "*.gif", "*.svg"}};
}
FileFilter html_filter() { return {"HTML files", {"*.html"}}; }
FileFilter components_filter() { return {"Components", {"*.jsx", "*.tsx", "*.js", "*.ts", "*.mjs"}}; }
FileFilter import_filter() {
    FileFilter both{"Pages and components", pages_filter().patterns};
    for (const std::string& pattern : components_filter().patterns) both.patterns.push_back(pattern);
    return both;
}

std::optional<FileFilter> filter_for_name(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size()) return std::nullopt;
    const std::string extension(name.substr(dot + 1));
    if (extension.find('/') != std::string::npos) return std::nullopt;
    return FileFilter{QString::fromStdString(extension).toUpper().toStdString() + " files", {"*." + extension}};
}
FileFilter all_files_filter() { return {"All files", {"*"}}; }

std::vector<FileFilter> offered_filters(const FileRequest& request) {
    if (request.choice == FileChoice::Folder) return {};
    std::vector<FileFilter> filters = request.filters;
    filters.push_back(all_files_filter());
    return filters;
}

bool portal_present() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || bus.interface() == nullptr) return false;
    return bus.interface()->isServiceRegistered(kPortal).value();
}

async::OneshotReceiver<std::vector<std::string>> choose_files(QWidget* parent, FileRequest request) {
    auto [sender, receiver] = async::oneshot<std::vector<std::string>>();
    auto answer = std::make_shared<std::optional<Sender>>(std::move(sender));
    if (portal_present()) {
        static const bool registered = [] {
            qDBusRegisterMetaType<PortalRule>();
            qDBusRegisterMetaType<QList<PortalRule>>();
            qDBusRegisterMetaType<PortalFilter>();
            qDBusRegisterMetaType<QList<PortalFilter>>();
            return true;
        }();
        (void)registered;
        auto* asking = new PortalRequest(parent, std::move(request), std::move(answer));
        asking->ask();
    } else {
        open_qt_dialog(parent, request, std::move(answer));
    }
    return std::move(receiver);
}

namespace {

async::Task<async::Done> pass_first(async::OneshotReceiver<std::vector<std::string>> chosen,
                                    async::OneshotSender<std::string> first) {
    auto paths = co_await chosen;
    if (paths.ok() && !paths.value().empty()) std::move(first).send(std::move(paths.value().front()));
    co_return async::Done{};
}

}  // namespace

async::OneshotReceiver<std::string> choose_file(QWidget* parent, FileRequest request) {
    auto [sender, receiver] = async::oneshot<std::string>();
    pass_first(choose_files(parent, std::move(request)), std::move(sender)).detach();
    return std::move(receiver);
}

}  // namespace olvik::kit

#include "file_dialog.moc"
