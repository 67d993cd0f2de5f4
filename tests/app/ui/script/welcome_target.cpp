// The `welcome` target: a documents-list window on Home with the first-run welcome open at its first
// step, over an empty in-memory keyring (so the key step is shown and can store a key).
//   welcome-go STEP         the welcome opened anew at STEP (intro, key, saving or agents)
// Its dump: "welcome" (open, step, steps, cloud, auto_update).
#include <QPointer>

#include "app/documents/list.h"
#include "app/keys/installed.h"
#include "app/keys/keyring.h"
#include "app/kit/window_root.h"
#include "app/onboarding/welcome.h"
#include "script.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

using welcome::Step;

QPointer<kit::WindowRoot> current;

constexpr std::pair<const char*, Step> kSteps[] = {
    {"intro", Step::Intro}, {"key", Step::Key}, {"saving", Step::Saving}, {"agents", Step::Agents}};

const char* name_of(Step step) {
    for (const auto& [name, value] : kSteps) {
        if (value == step) return name;
    }
    return "";
}

welcome::Welcome* shown() {
    return current ? current->findChild<welcome::Welcome*>("welcome") : nullptr;
}

const TargetRegistration welcome_target(Target{
    "welcome",
    "a documents-list window with the first-run welcome open over an empty in-memory keyring",
    [](Run&) -> std::unique_ptr<QWidget> {
        testing::bind_keys_once();
        if (keys::installed_keyring() == nullptr) keys::install_keyring(std::make_shared<keys::MemoryStore>());
        std::optional<documents::WindowEntry> entry = documents::open_window();
        if (!entry) return nullptr;
        current = documents::root_of(entry->window);
        (void)welcome::Welcome::open(Step::Intro, *current);
        return std::unique_ptr<QWidget>(current.data());
    },
    {{"welcome",
      [](Run&, const Args&) -> Result<Json> {
          welcome::Welcome* view = shown();
          if (view == nullptr) return Json{{"open", false}};
          Json steps = Json::array();
          for (Step step : view->steps()) steps.push_back(name_of(step));
          return Json{{"open", true},
                      {"step", name_of(view->step())},
                      {"steps", steps},
                      {"cloud", view->cloud()},
                      {"auto_update", view->auto_update()}};
      }}},
});

const StepRegistration welcome_go("welcome-go", "welcome-go intro|key|saving|agents",
                                  [](Run& run, const Args& args) -> Result<Json> {
                                      if (!current || current.data() != run.window)
                                          return design_core::err("the window is not the welcome target");
                                      if (args.size() != 1) return design_core::err("welcome-go takes one step");
                                      for (const auto& [name, step] : kSteps) {
                                          if (args.front() != name) continue;
                                          if (shown() != nullptr) kit::close_top_dialog(*current);
                                          (void)welcome::Welcome::open(step, *current);
                                          return Json(nullptr);
                                      }
                                      return design_core::err("no step \"" + args.front() +
                                                              "\"; steps: intro, key, saving, agents");
                                  });

}  // namespace

}  // namespace olvik::ui_script
