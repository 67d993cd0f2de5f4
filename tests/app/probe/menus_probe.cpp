// olvik-probe's menu commands:
//   menus          the menu bar: each menu's name, then its entries indented, "LABEL -> ACTION" or "--"
//                  for a separator
//   layer-menu FILE --select n3,n7 [--page K]
//                  the layer context menu over the design in FILE (a page, or a design file whose key
//                  comes on standard input) with those layers selected, on page K (an index; the design's
//                  own page without): each entry as "LABEL" or "LABEL (disabled)", "--" for a separator,
//                  then "Move to Page >" and the submenu's entries indented.
#include <QAction>
#include <QMenu>
#include <QWidget>

#include <charconv>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>

#include "app/actions/menu_bar.h"
#include "app/editor/editor.h"
#include "app/menus/layer_menu.h"
#include "app/start/headless.h"
#include "commands.h"
#include "design-file/secret.h"
#include "qt_loop.h"

namespace probe {

namespace {

void print_line(const QString& line) {
    std::printf("%s\n", line.toStdString().c_str());
}

// The entries of `menu`, indented by `indent`; a submenu's entries follow its own line.
void print_menu(const QMenu& menu, const QString& indent) {
    for (const QAction* entry : menu.actions()) {
        if (entry->isSeparator()) {
            print_line(indent + "--");
            continue;
        }
        // The label as shown: before the tab that sets off key text, "&&" read back as "&".
        QString label = entry->text().section('\t', 0, 0);
        label.replace(QStringLiteral("&&"), QStringLiteral("&"));
        if (entry->menu() != nullptr) {
            print_line(indent + label + " >");
            print_menu(*entry->menu(), indent + "  ");
            continue;
        }
        print_line(indent + label + (entry->isEnabled() ? "" : " (disabled)"));
    }
}

bool is_design_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char head[8] = {};
    in.read(head, sizeof head);
    return in.gcount() == 8 && std::string_view(head, 8) == std::string_view("OLVIK\r\n\x1a", 8);
}

std::optional<design_file::SecretBytes> passphrase_from_stdin() {
    design_file::SecretBytes passphrase;
    std::uint8_t block[4096];
    std::size_t got;
    while ((got = std::fread(block, 1, sizeof block, stdin)) > 0) {
        if (!passphrase.append({block, got})) return std::nullopt;
    }
    std::string_view text = passphrase.text();
    if (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    design_file::SecretBytes trimmed;
    if (!trimmed.append(text)) return std::nullopt;
    return trimmed;
}

int layer_menu_usage() {
    std::fprintf(stderr, "usage: olvik-probe layer-menu FILE --select n3,n7 [--page K]\n");
    return 2;
}

}  // namespace

int menus(const Arguments& arguments) {
    if (!arguments.empty()) {
        std::fprintf(stderr, "usage: olvik-probe menus\n");
        return 2;
    }
    olvik::testing::qt_application();
    olvik::actions::set_menus();
    for (const olvik::actions::Menu& menu : olvik::actions::app_menus()) {
        print_line(menu.name);
        for (const olvik::actions::MenuEntry& entry : menu.entries) {
            if (entry.is_separator()) {
                print_line("  --");
            } else {
                const std::string_view name = olvik::actions::info(*entry.action).name;
                print_line("  " + entry.label + " -> " +
                           QString::fromUtf8(name.data(), qsizetype(name.size())));
            }
        }
    }
    return 0;
}

int layer_menu(const Arguments& arguments) {
    if (arguments.empty()) return layer_menu_usage();
    const std::string& path = arguments[0];
    std::vector<design_core::NodeId> selection;
    std::optional<std::size_t> page;
    for (std::size_t i = 1; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size()) return layer_menu_usage();
        const std::string& value = arguments[i + 1];
        if (arguments[i] == "--select") {
            for (std::size_t start = 0; start <= value.size();) {
                std::size_t comma = value.find(',', start);
                if (comma == std::string::npos) comma = value.size();
                auto id = design_core::NodeId::parse(std::string_view(value).substr(start, comma - start));
                if (!id) {
                    std::fprintf(stderr, "`%s` is not a layer id\n",
                                 value.substr(start, comma - start).c_str());
                    return 2;
                }
                selection.push_back(*id);
                start = comma + 1;
            }
        } else if (arguments[i] == "--page") {
            std::size_t index = 0;
            auto [end, status] = std::from_chars(value.data(), value.data() + value.size(), index);
            if (status != std::errc() || end != value.data() + value.size()) return layer_menu_usage();
            page = index;
        } else {
            return layer_menu_usage();
        }
    }
    olvik::testing::qt_application();
    std::optional<design_file::SecretBytes> passphrase;
    if (is_design_file(path)) passphrase = passphrase_from_stdin();
    auto design = olvik::start::read_headless(path, passphrase ? &*passphrase : nullptr);
    if (!design.ok()) {
        std::fprintf(stderr, "could not open %s: %s\n", path.c_str(), design.error().c_str());
        return 1;
    }
    olvik::EditorHandle editor = olvik::Editor::create(olvik::EditorSetup{std::vector<std::string>{}});
    {
        olvik::Editor::Update update(*editor);
        olvik::start::apply_headless(*editor, path, std::move(design.value()));
        if (page && !editor->document.set_current_page(*page)) {
            std::fprintf(stderr, "the design has no page %zu\n", *page);
            return 1;
        }
        // As given: ids on other pages and ids of no layer stay, as a stale selection would.
        editor->selection = selection;
    }
    QWidget target;
    QMenu menu;
    olvik::menus::layer_menu(&menu, *editor, &target);
    olvik::menus::move_to_page_menu(&menu, editor);
    print_menu(menu, QString());
    return 0;
}

}  // namespace probe
