// The `dialogs` target: a window probe (tests/app/ui/support/window_probe.h) on which the program's own
// dialogs open one at a time, for the X tests that answer them with real keys.
//   dialog-open KIND    opens one: prompt (the closing question: Save, Don't Save, Cancel), mcp (the agent
//                       connection dialog), shader (the shader picker over an empty design), key-setup (over
//                       an empty in-memory keyring), unlock (a file "Card" that no key opens) or welcome
//   dialog-close        closes the top dialog, as its own buttons would (those Escape leaves open too)
// Its dumps: "dialog" (the ids of the dialogs open, bottom first; the focused control's id and whether it
// lies inside the top dialog) and "answers" (what each dialog gave back, in order: "prompt 0",
// "prompt none", "mcp closed", "shader closed 1" with the number of layers the design holds then,
// "key-setup true", "unlock none", "welcome finished", ...).
#include <QApplication>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "app/documents/closing.h"
#include "app/editor/editor.h"
#include "app/keys/keyring.h"
#include "app/kit/prompt.h"
#include "app/kit/window_root.h"
#include "app/mcp_host/agent_commands.h"
#include "app/onboarding/key_setup.h"
#include "app/onboarding/unlock.h"
#include "app/onboarding/welcome.h"
#include "app/shader_picker/picker.h"
#include "app/workspace/mcp_dialog.h"
#include "script.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

struct DialogsRun {
    testing::WindowProbe probe;
    std::unique_ptr<keys::Keyring> keyring;
    std::vector<std::string> answers;
    // Polled by the dumps: each names its dialog's answer once it has come.
    std::vector<std::function<std::optional<std::string>()>> waiting;
    std::vector<EditorHandle> editors;
};

DialogsRun* current = nullptr;

template <typename T>
void await_answer(const char* kind, async::OneshotReceiver<T> receiver, std::function<std::string(const T&)> text) {
    auto held = std::make_shared<async::OneshotReceiver<T>>(std::move(receiver));
    current->waiting.push_back([kind, held, text]() -> std::optional<std::string> {
        auto reply = held->wait_for(std::chrono::milliseconds(0));
        if (!reply) return std::nullopt;
        return std::string(kind) + " " + (reply->ok() ? text(reply->value()) : std::string("none"));
    });
}

// Logs "KIND closed[ SUFFIX]" when the dialog's panel goes.
void log_closed(const char* kind, const kit::DialogHandle& handle, std::function<std::string()> suffix = {}) {
    if (handle.panel() == nullptr) return;
    QObject::connect(handle.panel(), &QObject::destroyed, [kind, suffix] {
        if (current == nullptr) return;
        current->answers.push_back(std::string(kind) + " closed" + (suffix ? " " + suffix() : std::string()));
    });
}

void collect() {
    auto& waiting = current->waiting;
    for (auto at = waiting.begin(); at != waiting.end();) {
        if (std::optional<std::string> answer = (*at)()) {
            current->answers.push_back(*answer);
            at = waiting.erase(at);
        } else {
            ++at;
        }
    }
}

Result<Json> open_kind(const std::string& kind) {
    kit::WindowRoot& root = *current->probe.root;
    if (kind == "prompt") {
        kit::prompt(&root, PromptLevel::Warning, documents::discard_question("Card"), documents::kDiscardDetail,
                    {documents::kSaveAnswer, documents::kDontSaveAnswer, documents::kCancelAnswer},
                    [](std::optional<int> index) {
                        if (current != nullptr)
                            current->answers.push_back("prompt " + (index ? std::to_string(*index) : "none"));
                    });
    } else if (kind == "mcp") {
        log_closed("mcp", workspace::show_mcp_dialog(root, [] {
                       return std::optional(mcp_host::agent_commands_for(7331, std::string_view("/opt/olvik")));
                   }));
    } else if (kind == "shader") {
        EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        current->editors.push_back(editor);
        shader_picker::open(editor, &root);
        kit::DialogPanel* panel = root.top_dialog();
        log_closed("shader", kit::DialogHandle(panel),
                   [editor] { return std::to_string(editor->document.roots().size()); });
    } else if (kind == "key-setup") {
        await_answer<bool>("key-setup",
                           onboarding::KeySetup::open(onboarding::KeySetupMode::SetUp, root, current->keyring.get(),
                                                      nullptr),
                           [](const bool& saved) { return saved ? std::string("true") : std::string("false"); });
    } else if (kind == "unlock") {
        auto sealed = std::make_shared<const std::vector<std::uint8_t>>(std::vector<std::uint8_t>(64, 0x5a));
        await_answer<onboarding::Unlock::Answer>(
            "unlock", onboarding::Unlock::ask("Card", sealed, root, current->keyring.get()),
            [](const onboarding::Unlock::Answer& answer) {
                return answer ? std::string("opened") : std::string("cancelled");
            });
    } else if (kind == "welcome") {
        await_answer<welcome::Finished>("welcome", welcome::Welcome::open(welcome::Step::Intro, root),
                                        [](const welcome::Finished&) { return std::string("finished"); });
    } else {
        return design_core::err("no dialog \"" + kind + "\"; dialogs: prompt, mcp, shader, key-setup, unlock, welcome");
    }
    return Json(nullptr);
}

const TargetRegistration dialogs_target(Target{
    "dialogs",
    "a window probe on which dialog-open KIND opens one of the program's dialogs",
    [](Run&) -> std::unique_ptr<QWidget> {
        static DialogsRun run;
        run.probe = testing::make_window_probe();
        run.keyring = keys::Keyring::install(std::make_shared<keys::MemoryStore>());
        current = &run;
        return std::unique_ptr<QWidget>(run.probe.root);
    },
    {{"dialog",
      [](Run&, const Args&) -> Result<Json> {
          Json open = Json::array();
          for (kit::DialogPanel* panel : current->probe.root->dialogs()) open.push_back(panel->objectName().toStdString());
          QWidget* focus = QApplication::focusWidget();
          kit::DialogPanel* top = current->probe.root->top_dialog();
          return Json{{"open", open},
                      {"focus", focus != nullptr ? Json(focus->objectName().toStdString()) : Json()},
                      {"in_dialog", top != nullptr && focus != nullptr && (focus == top || top->isAncestorOf(focus))}};
      }},
     {"answers",
      [](Run&, const Args&) -> Result<Json> {
          collect();
          return Json(current->answers);
      }}},
    {{"dialog-open", [](Run& run, const Args& args) -> Result<Json> {
          if (current == nullptr || run.window != current->probe.root)
              return design_core::err("the window is not the dialogs target");
          if (args.size() != 1) return design_core::err("usage: dialog-open KIND");
          return open_kind(args.front());
      }},
     {"dialog-close", [](Run& run, const Args&) -> Result<Json> {
          if (current == nullptr || run.window != current->probe.root)
              return design_core::err("the window is not the dialogs target");
          if (!kit::close_top_dialog(*current->probe.root)) return design_core::err("no dialog is open");
          return Json(nullptr);
      }}},
});

}  // namespace

}  // namespace olvik::ui_script
