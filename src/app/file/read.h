#pragma once
// Reading a file chosen for opening, classified by its content: a sealed design (the container's magic)
// or a page (UTF-8 text, or a component rendered to HTML); and the blocking load of a sealed design
// for headless runs.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/file/bundle.h"
#include "design-file/container.h"

namespace olvik::file {

struct Contents {
    struct Html {
        std::string text;
    };
    struct Sealed {
        std::vector<std::uint8_t> bytes;
    };
    std::variant<Html, Sealed> value;
};

// Renders a component source (with its path) to an HTML page, or a message: `component_html_with`
// unless another renderer is set (tests).
using ComponentRenderer = std::function<Result<std::string>(std::string_view source, std::string_view path, bool fetch)>;
void set_component_renderer(ComponentRenderer renderer);

Result<Contents> read(std::string_view path, bool fetch);

// A sealed design opened with a passphrase and made ready, its file key beside it.
struct LoadedDesign {
    PreparedBundle prepared;
    design_file::FileKey key;
};
// A page, for the page import, or a sealed design.
using Loaded = std::variant<Contents::Html, LoadedDesign>;

// Reads and opens without any dialog: no passphrase gives "no document key is set up on this
// computer", a wrong one the container's text.
Result<Loaded> load_blocking(std::string_view path, const design_file::SecretBytes* passphrase);

}  // namespace olvik::file
