#include "app/kit/file_dialog.h"

#include <QFile>

#include <memory>
#include <optional>
#include <utility>

namespace olvik::kit {

async::OneshotReceiver<std::vector<std::string>> chosen_paths(QFileDialog* dialog) {
    auto [sender, receiver] = async::oneshot<std::vector<std::string>>();
    auto answer = std::make_shared<std::optional<async::OneshotSender<std::vector<std::string>>>>(std::move(sender));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QFileDialog::filesSelected, dialog, [answer](const QStringList& files) {
        std::vector<std::string> paths;
        // The bytes the system names each file with, whatever their encoding.
        for (const QString& file : files) paths.push_back(QFile::encodeName(file).toStdString());
        if (*answer) std::move(**answer).send(std::move(paths));
        answer->reset();
    });
    QObject::connect(dialog, &QFileDialog::finished, dialog, [answer](int) { answer->reset(); });
    dialog->open();
    return std::move(receiver);
}

}  // namespace olvik::kit
