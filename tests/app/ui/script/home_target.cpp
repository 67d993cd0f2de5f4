// The `home` target: a window root showing the Home page over the program's documents list, for scripts
// that click its buttons and rows with real input ("start-new", "recent-N", "delete-recent-N", "cloud-N").
//   home-recents PATH...          the recent designs, newest first
//   home-cloud STATE [NAME...]    signed in with a cloud listing: STATE "loading", "listed" or "error:TEXT";
//                                 the names are its designs, changed now
//   home-signed-out               no cloud session
// Its dump: "home" (the texts shown, top to bottom, and the row ids).
#include <QPointer>

#include <chrono>
#include <ctime>

#include "app/account/mirror.h"
#include "app/cloud/cloud.h"
#include "app/controls/push_button.h"
#include "app/documents/recent.h"
#include "app/program/globals.h"
#include "signed_in.h"
#include "app/home/start_page.h"
#include "app/kit/window_root.h"
#include "script.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

QPointer<start::StartPage> page;

// A storage that opens and deletes nothing; the script reads the page only.
class NoStorage final : public cloud::CloudStorage {
  public:
    std::optional<std::string> mirror_file(const std::string&) const override { return std::nullopt; }
    void open(const cloud::RemoteFile&, std::shared_ptr<DocumentsSide>) override {}
    void remove(const cloud::RemoteFile&, std::shared_ptr<WindowSide>) override {}
};

void texts_of(const QWidget* widget, Json& texts, Json& rows) {
    if (!widget->isVisible()) return;
    if (dynamic_cast<const start::Row*>(widget) != nullptr)
        rows.push_back(widget->objectName().toStdString());
    for (const char* name : {"title", "motto", "text", "second", "age"}) {
        const QVariant value = widget->property(name);
        if (value.isValid() && !value.toString().isEmpty()) texts.push_back(value.toString().toStdString());
    }
    if (const auto* button = dynamic_cast<const controls::PushButton*>(widget))
        texts.push_back(button->label().toStdString());
    for (const QObject* child : widget->children()) {
        if (const auto* child_widget = qobject_cast<const QWidget*>(child))
            texts_of(child_widget, texts, rows);
    }
}

const TargetRegistration home_target(Target{
    "home",
    "a window root showing the Home page",
    [](Run&) -> std::unique_ptr<QWidget> {
        testing::bind_keys_once();
        auto root = std::make_unique<kit::WindowRoot>();
        page = new start::StartPage;
        root->set_content(page);
        return root;
    },
    {{"home",
      [](Run&, const Args&) -> Result<Json> {
          if (page.isNull()) return design_core::err("the window is not the home target");
          Json texts = Json::array();
          Json rows = Json::array();
          texts_of(page, texts, rows);
          return Json{{"texts", texts}, {"rows", rows}, {"refreshing", page->refreshing()}};
      }}},
});

const StepRegistration home_recents("home-recents", "home-recents PATH...",
                                    [](Run&, const Args& args) -> Result<Json> {
                                        Recents recents;
                                        recents.paths = args;
                                        Globals::of_app().set(std::move(recents));
                                        return Json(nullptr);
                                    });

const StepRegistration home_cloud(
    "home-cloud", "home-cloud STATE [NAME...]", [](Run&, const Args& args) -> Result<Json> {
        if (args.empty()) return design_core::err("home-cloud takes a state");
        cloud::Cloud listing;
        const std::string& state = args.front();
        if (state == "listed") {
            listing.loaded = true;
        } else if (state.rfind("error:", 0) == 0) {
            listing.error = state.substr(6);
        } else if (state != "loading") {
            return design_core::err("home-cloud: the state is loading, listed or error:TEXT");
        }
        const std::time_t now = std::time(nullptr);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&now));
        for (std::size_t i = 1; i < args.size(); ++i)
            listing.files.push_back(cloud::RemoteFile{"c" + std::to_string(i), args[i], "", 1, stamp});
        listing.storage = std::make_shared<NoStorage>();
        testing::sign_in_as("script");
        Globals::of_app().set(std::move(listing));
        return Json(nullptr);
    });

const StepRegistration home_signed_out("home-signed-out", "home-signed-out",
                                       [](Run&, const Args&) -> Result<Json> {
                                           testing::sign_out_quietly();
                                           return Json(nullptr);
                                       });

}  // namespace

}  // namespace olvik::ui_script
