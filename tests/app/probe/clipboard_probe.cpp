// olvik-probe clipboard                the clipboard's HTML as the paste reads it (status 1 for nothing)
//             clipboard markup FILE    the text of a clipboard tool's output bytes read from FILE
#include "commands.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "app/clipboard/linux_html.h"

namespace probe {

int clipboard(const Arguments& arguments) {
    std::optional<std::string> text;
    if (arguments.empty()) {
        text = olvik::clipboard::read_html();
    } else if (arguments.size() == 2 && arguments[0] == "markup") {
        std::ifstream in(arguments[1], std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s\n", arguments[1].c_str());
            return 2;
        }
        const olvik::clipboard::Bytes bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        text = olvik::clipboard::linux_markup(bytes);
    } else {
        std::fprintf(stderr, "usage: olvik-probe clipboard [markup FILE]\n");
        return 2;
    }
    if (!text) return 1;
    std::fwrite(text->data(), 1, text->size(), stdout);
    return 0;
}

}  // namespace probe
