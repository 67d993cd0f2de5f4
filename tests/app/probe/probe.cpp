// olvik-probe: prints what the application's libraries answer. One subcommand per question:
//   olvik-probe version
//   olvik-probe keys | actions | keymap [--text-edit]
//   olvik-probe settings get | set KEY VALUE;  updates newer A B | check --feed BASE
//   olvik-probe render FILE.html OUT.png --scale S [--node CELL] [--region X,Y,W,H] [--alone] | compare A B --threshold T
//   olvik-probe encode IN.png OUT --format png|jpg | copy-png FILE.html OUT.png --select CELL...   (paint_probe.cpp)
//   olvik-probe file read|write ... | recent add ... | jsx-host ...   (see file_probe.cpp)
//   olvik-probe net get|api|client|assets ...
//   olvik-probe decode | data-url | asset-name | media | is-image ...
//   olvik-probe gradient | shadow | hash | embed ...
//   olvik-probe keyring load|store|delete|set --service S --account A [--memory]
//   olvik-probe cloud api list|download|create|update|rename|delete ... | cloud index FOLDER [--save]   (cloud_probe.cpp)
//   olvik-probe bundle write-loop PATH [--cost m,t,p] | save IN.html OUT.olvik [N]   (bundle_probe.cpp, save_probe.cpp)
//   olvik-probe load FILE
//   olvik-probe open FILE [--key]
//   olvik-probe import PAGE [--fetch] [--paste]
//   olvik-probe fonts best NAME | metrics FAMILY | resolve 'LIST' [--weight N] [--italic] | installed
//   olvik-probe shape (--family LIST | --font FILE) --size N [--weight W] [--italic] [--features LIST] TEXT
//   olvik-probe metrics --family LIST --size N [--weight W] [--italic]
//   olvik-probe webfonts FILE.css [--base DIR] | webfonts ranges VALUE | webfonts register FILE...
//     (text_probe.cpp)
//   olvik-probe filter IN.png OUT.png --scale S 'FUNCTION'... | effect-key FILE.html CELL   (effects_probe.cpp)
//   olvik-probe shaders prepare IN [--processor NAME] OUT.png   (see shaders_probe.cpp)
//   olvik-probe net get|api|client|assets ...
//   olvik-probe decode | data-url | asset-name | media | is-image ...
//   olvik-probe gradient | shadow | hash | embed ...
//   olvik-probe html-export FILE.html OUT.html [--layer CELL] | font-face FONT --family F
//   olvik-probe bg-layer --box W,H [--borders T,R,B,L] [--padding T,R,B,L] [--decl 'NAME: VALUE']... --layer CSS
//   olvik-probe camera fit|zoom ... | undo-steps ... | agent ... | reorder ... | pages ... | image-jobs URL...
//     (editor_probe.cpp)
//   olvik-probe capture URL [--width W --height H --scale S --dark]   (see capture_probe.cpp)
//   olvik-probe assets list PREFIX | load PATH | app-icon   (assets_probe.cpp)
//   olvik-probe menus | layer-menu FILE --select n3,n7 [--page K]   (menus_probe.cpp)
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/program/version.h"
#include "app/shaders/html_runtime.h"
#include "app/text/svg_fonts.h"
#include "commands.h"
#include "images/svg.h"

namespace {

using probe::Arguments;
using Command = std::function<int(const Arguments&)>;

int print_version(const Arguments&) {
    std::printf("%.*s\n", static_cast<int>(olvik::version().size()), olvik::version().data());
    return 0;
}

// The subcommands, by their first word. Each takes the remaining arguments.
const std::map<std::string, Command, std::less<>>& commands() {
    static const std::map<std::string, Command, std::less<>> table = {
        {"version", print_version},
        {"keys", probe::keys},
        {"actions", probe::actions},
        {"keymap", probe::keymap},
        {"settings", probe::settings},
        {"updates", probe::updates},
        {"net", probe::net},
        {"decode", probe::decode},
        {"data-url", probe::data_url},
        {"asset-name", probe::asset_name},
        {"media", probe::media},
        {"is-image", probe::is_image},
        {"gradient", probe::gradient},
        {"shadow", probe::shadow},
        {"hash", probe::hash},
        {"embed", probe::embed},
        {"render", probe::render},
        {"compare", probe::compare},
        {"file", probe::file},
        {"recent", probe::recent},
        {"jsx-host", probe::jsx_host},
        {"keyring", probe::keyring},
        {"bundle", probe::bundle},
        {"save", probe::save},
        {"load", probe::load},
        {"open", probe::open},
        {"import", probe::import_page},
        {"fonts", probe::fonts},
        {"shape", probe::shape},
        {"metrics", probe::metrics},
        {"webfonts", probe::webfonts},
        {"filter", probe::filter_command},
        {"encode", probe::encode},
        {"copy-png", probe::copy_png},
        {"effect-key", probe::effect_key_command},
        {"shaders", probe::shaders},
        {"bg-layer", probe::bg_layer},
        {"html-export", probe::html_export},
        {"font-face", probe::font_face},
        {"camera", probe::camera},
        {"undo-steps", probe::undo_steps},
        {"agent", probe::agent},
        {"reorder", probe::reorder},
        {"pages", probe::pages},
        {"image-jobs", probe::image_jobs},
        {"capture", probe::capture},
        {"assets", probe::assets},
        {"menus", probe::menus},
        {"layer-menu", probe::layer_menu},
        {"clipboard", probe::clipboard},
        {"account", probe::account},
        {"cloud", probe::cloud},
    };
    return table;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: olvik-probe COMMAND [ARGS...]\n");
        return 2;
    }
    olvik::shaders::install_html_runtime();
    olvik::images::install_svg_font_config(&olvik::text::svg_fonts);
    auto found = commands().find(std::string_view(argv[1]));
    if (found == commands().end()) {
        std::fprintf(stderr, "olvik-probe: unknown command %s\n", argv[1]);
        return 2;
    }
    return found->second(Arguments(argv + 2, argv + argc));
}
