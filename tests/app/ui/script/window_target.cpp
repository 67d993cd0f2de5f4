// The `window` target: a window root over a stub canvas and a probe view (window_probe.h), with the
// steps that open dialogs, push notices and open the probe's menu of action entries.
//   dialog ID [no-close-button] [no-outside] [no-escape] [width=N] [height=N] [fields=N] [no-footer]
//   notify plain|success|warning|error TEXT
//   menu-probe [gone]   ("gone": the menu's context is a widget deleted before anything is chosen)
// Its dumps: "log" (the probe's log), "dialogs" (titles, bottom first), "notices" (kind and text).
#include <QMenu>

#include "script.h"
#include "input.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

testing::WindowProbe* current = nullptr;

Result<testing::WindowProbe*> probe_of(Run& run) {
    if (current == nullptr || current->root != run.window) return design_core::err("the window is not the window target");
    return current;
}

std::string kind_name(NoticeKind kind) {
    switch (kind) {
        case NoticeKind::Plain:
            return "plain";
        case NoticeKind::Success:
            return "success";
        case NoticeKind::Warning:
            return "warning";
        case NoticeKind::Error:
            return "error";
    }
    return "plain";
}

const TargetRegistration window_target(Target{
    "window",
    "a window root over a stub canvas and a probe view, logging the action handlers behind its dialogs",
    [](Run&) -> std::unique_ptr<QWidget> {
        static testing::WindowProbe probe;
        probe = testing::make_window_probe();
        current = &probe;
        return std::unique_ptr<QWidget>(probe.root);
    },
    {{"log",
      [](Run& run, const Args&) -> Result<Json> {
          auto probe = probe_of(run);
          if (!probe.ok()) return design_core::err(probe.error());
          Json lines = Json::array();
          for (const std::string& line : *probe.value()->log) lines.push_back(line);
          return lines;
      }},
     {"dialogs",
      [](Run& run, const Args&) -> Result<Json> {
          auto probe = probe_of(run);
          if (!probe.ok()) return design_core::err(probe.error());
          Json titles = Json::array();
          for (const std::string& title : probe.value()->root->dialog_titles()) titles.push_back(title);
          return titles;
      }},
     {"notices", [](Run& run, const Args&) -> Result<Json> {
          auto probe = probe_of(run);
          if (!probe.ok()) return design_core::err(probe.error());
          Json notices = Json::array();
          for (const kit::Notice& notice : probe.value()->root->notices()) {
              notices.push_back(Json{{"kind", kind_name(notice.kind)}, {"text", notice.text}});
          }
          return notices;
      }}},
});

const StepRegistration dialog_step(
    "dialog", "dialog ID [no-close-button] [no-outside] [no-escape] [width=N] [height=N] [fields=N] [no-footer]",
    [](Run& run, const Args& args) -> Result<Json> {
        auto probe = probe_of(run);
        if (!probe.ok()) return design_core::err(probe.error());
        if (args.empty()) return design_core::err("dialog needs an id");
        testing::ProbeDialog dialog;
        dialog.id = QString::fromStdString(args[0]);
        dialog.title = "Dialog " + args[0];
        for (std::size_t i = 1; i < args.size(); ++i) {
            const std::string& flag = args[i];
            auto number = [&](const char* prefix) -> Result<int> {
                return parse_int(flag.substr(std::string(prefix).size()), prefix);
            };
            if (flag == "no-close-button") {
                dialog.close_button = false;
            } else if (flag == "no-outside") {
                dialog.close_on_outside_click = false;
            } else if (flag == "no-escape") {
                dialog.close_on_escape = false;
            } else if (flag == "no-footer") {
                dialog.footer = false;
            } else if (flag.starts_with("width=") || flag.starts_with("height=") || flag.starts_with("fields=")) {
                const std::string name = flag.substr(0, flag.find('=') + 1);
                Result<int> value = number(name.c_str());
                if (!value.ok()) return design_core::err(value.error());
                if (name == "width=") dialog.width = value.value();
                if (name == "height=") dialog.body_height = value.value();
                if (name == "fields=") dialog.fields = value.value();
            } else {
                return design_core::err("unknown dialog option \"" + flag + "\"");
            }
        }
        testing::open_probe_dialog(*probe.value(), dialog);
        ui_test::settle();
        return Json();
    });

const StepRegistration notify_step("notify", "notify KIND TEXT", [](Run& run, const Args& args) -> Result<Json> {
    auto probe = probe_of(run);
    if (!probe.ok()) return design_core::err(probe.error());
    if (args.size() < 2) return design_core::err("notify needs a kind and a text");
    NoticeKind kind;
    if (args[0] == "plain") {
        kind = NoticeKind::Plain;
    } else if (args[0] == "success") {
        kind = NoticeKind::Success;
    } else if (args[0] == "warning") {
        kind = NoticeKind::Warning;
    } else if (args[0] == "error") {
        kind = NoticeKind::Error;
    } else {
        return design_core::err("unknown notice kind \"" + args[0] + "\"");
    }
    std::string text;
    for (std::size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
    kit::notify(probe.value()->root, {kind, text});
    ui_test::settle();
    return Json();
});

const StepRegistration menu_probe_step("menu-probe", "menu-probe [gone]", [](Run& run, const Args& args) -> Result<Json> {
    auto probe = probe_of(run);
    if (!probe.ok()) return design_core::err(probe.error());
    QWidget* context = probe.value()->canvas;
    if (!args.empty() && args[0] == "gone") {
        context = new QWidget(probe.value()->root);
        QMenu* menu = testing::open_probe_menu(*probe.value(), context);
        delete context;
        menu->popup(probe.value()->root->mapToGlobal(QPoint(40, 40)));
    } else {
        testing::open_probe_menu(*probe.value(), context)->popup(probe.value()->root->mapToGlobal(QPoint(40, 40)));
    }
    ui_test::settle();
    return Json();
});

}  // namespace
}  // namespace olvik::ui_script
