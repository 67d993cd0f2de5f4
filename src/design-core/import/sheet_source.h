#pragma once
// One style source of an imported page, as the HTML parser records it in document order.

#include <optional>
#include <string>
#include <variant>

namespace design_core::import {

struct SheetSource {
    // The content of a `style` element, or generated CSS (which has no media).
    struct Style {
        std::optional<std::string> media;
        std::string css;
        bool operator==(const Style&) const = default;
    };
    // The `href` of a `link` element to a style sheet, as written (not resolved against any base).
    struct Link {
        std::optional<std::string> media;
        std::string href;
        bool operator==(const Link&) const = default;
    };

    std::variant<Style, Link> source;
    bool operator==(const SheetSource&) const = default;
};

}  // namespace design_core::import
