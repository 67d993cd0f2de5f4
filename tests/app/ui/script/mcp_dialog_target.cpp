// The `mcp-dialog` target: a window root with the agent connection dialog open, as for a server on port
// 7331 and the program at /opt/it's/olvik, for scripts that click its client rows ("agent-N"), copy
// buttons ("copy-codex", ...) and prompt chips ("prompt-N") and read the clipboard.
#include "app/kit/window_root.h"
#include "app/mcp_host/agent_commands.h"
#include "app/workspace/mcp_dialog.h"
#include "script.h"
#include "window_probe.h"

namespace olvik::ui_script {

namespace {

const TargetRegistration mcp_dialog_target(Target{
    "mcp-dialog",
    "a window root with the agent connection dialog open (port 7331, program /opt/it's/olvik)",
    [](Run&) -> std::unique_ptr<QWidget> {
        testing::bind_keys_once();
        auto root = std::make_unique<kit::WindowRoot>();
        root->set_content(new QWidget);
        (void)workspace::show_mcp_dialog(*root, [] {
            return std::optional(mcp_host::agent_commands_for(7331, std::string_view("/opt/it's/olvik")));
        });
        return root;
    },
    {},
});

}  // namespace

}  // namespace olvik::ui_script
