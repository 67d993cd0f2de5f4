// The `key-setup` target: a window root with the key set-up dialog open in mode SetUp over the document
// key's store in the desktop keyring (the session bus the caller gives, see environment.h), for the X
// tests that save a generated key through the real keyring.
// Its dumps: "dialogs" (titles, bottom first), "answer" ("waiting", true, false or "closed").
#include <chrono>

#include "app/keys/keychain.h"
#include "app/keys/keyring.h"
#include "app/onboarding/key_setup.h"
#include "script.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

struct KeySetupRun {
    testing::WindowProbe probe;
    std::unique_ptr<keys::Keyring> keyring;
    std::optional<async::OneshotReceiver<bool>> answer;
};

KeySetupRun* current = nullptr;

const TargetRegistration key_setup_target(Target{
    "key-setup",
    "a window root with the key set-up dialog open over the desktop keyring's document key",
    [](Run&) -> std::unique_ptr<QWidget> {
        static KeySetupRun run;
        run.probe = testing::make_window_probe();
        run.keyring =
            keys::Keyring::install(std::make_shared<keys::Keychain>(keys::Keychain::document_key()));
        run.answer.emplace(onboarding::KeySetup::open(onboarding::KeySetupMode::SetUp, *run.probe.root,
                                                      run.keyring.get(), nullptr));
        current = &run;
        return std::unique_ptr<QWidget>(run.probe.root);
    },
    {{"dialogs",
      [](Run&, const Args&) -> Result<Json> {
          Json titles = Json::array();
          for (const std::string& title : current->probe.root->dialog_titles()) titles.push_back(title);
          return titles;
      }},
     {"answer",
      [](Run&, const Args&) -> Result<Json> {
          if (!current->answer) return Json("taken");
          auto reply = current->answer->wait_for(std::chrono::milliseconds(0));
          if (!reply) return Json("waiting");
          current->answer.reset();
          if (!reply->ok()) return Json("closed");
          return Json(reply->value());
      }}},
});

}  // namespace

}  // namespace olvik::ui_script
