#include "app/kit/prompt.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "app/controls/push_button.h"
#include "app/kit/window_root.h"

namespace olvik::kit {

namespace {

// The one answer of a prompt: the first of a press and the dialog's end wins.
struct Answer {
    std::function<void(std::optional<int>)> answered;
    void give(std::optional<int> index) {
        if (answered) std::exchange(answered, {})(index);
    }
};

}  // namespace

void prompt(WindowRoot* root, PromptLevel level, std::string message, std::string detail,
            std::vector<std::string> answers, std::function<void(std::optional<int>)> answered) {
    auto answer = std::make_shared<Answer>(Answer{std::move(answered)});
    if (root == nullptr) {
        answer->give(std::nullopt);
        return;
    }
    QWidget* content = nullptr;
    if (!detail.empty()) {
        content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        auto* text = new TextBlock(outside_text(detail));
        text->setObjectName("prompt-detail");
        column->addWidget(text);
    }

    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    row->addStretch(1);
    std::vector<controls::PushButton*> buttons;
    for (std::size_t i = 0; i < answers.size(); ++i) {
        auto* button = new controls::PushButton(QStringLiteral("prompt-%1").arg(i), outside_text(answers[i]));
        if (i == 0) {
            button->set_style(controls::ButtonStyle::Accent);
        } else if (level == PromptLevel::Destructive && i + 1 == answers.size()) {
            button->set_style(controls::ButtonStyle::Destructive);
        }
        row->addWidget(button);
        buttons.push_back(button);
    }

    DialogOptions options;
    options.id = "prompt";
    options.title = std::move(message);
    options.width = 420;
    options.footer = footer;
    options.close_button = false;
    // A question is answered or dismissed on purpose, never by a stray click beside it.
    options.close_on_outside_click = false;
    DialogHandle handle = open_dialog(*root, std::move(options), content);
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        buttons[i]->on_click([answer, handle, index = int(i)] {
            answer->give(index);
            handle.close();
        });
    }
    QObject::connect(handle.panel(), &QObject::destroyed, [answer] { answer->give(std::nullopt); });
}

async::OneshotReceiver<std::optional<int>> ask(WindowRoot* root, PromptLevel level, std::string message,
                                                std::string detail, std::vector<std::string> answers) {
    auto [sender, receiver] = async::oneshot<std::optional<int>>();
    auto slot = std::make_shared<std::optional<async::OneshotSender<std::optional<int>>>>(std::move(sender));
    prompt(root, level, std::move(message), std::move(detail), std::move(answers), [slot](std::optional<int> index) {
        if (*slot) std::move(**slot).send(index);
        slot->reset();
    });
    return std::move(receiver);
}

}  // namespace olvik::kit
