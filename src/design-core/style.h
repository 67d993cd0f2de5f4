#pragma once
// The inline style record of a node or of a rich-text span.

namespace design_core {

struct Style {
    bool operator==(const Style&) const = default;
};

}  // namespace design_core
