#include "app/shell/stand_ins.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "app/actions/keymap.h"
#include "app/controls/push_button.h"
#include "app/documents/closing.h"
#include "app/documents/list.h"
#include "app/documents/open.h"
#include "app/kit/theme.h"
#include "app/kit/window_root.h"
#include "app/shell/shell.h"

namespace olvik::shell::stand_in {

namespace {

QWidget* placeholder(const QString& id, const QString& text, Qt::FocusPolicy focus) {
    auto* view = new QWidget;
    view->setObjectName(id);
    view->setFocusPolicy(focus);
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(32, 32, 32, 32);
    column->addWidget(new kit::TextBlock(text), 0, Qt::AlignTop);
    column->addStretch(1);
    return view;
}

}  // namespace

std::shared_ptr<ShellDocuments> program_documents() { return documents::shell_documents(); }

QWidget* settings_view() {
    return placeholder("settings-view", "The settings window is not built yet.", Qt::StrongFocus);
}

}  // namespace olvik::shell::stand_in
