#pragma once
// The design tokens of one document: base token values and named modes that override some of them.

#include <string>
#include <vector>

namespace design_core {

struct Token {
    std::string name;
    std::string value;

    bool operator==(const Token&) const = default;
};

struct Mode {
    std::string name;
    std::vector<Token> overrides;

    bool operator==(const Mode&) const = default;
};

struct Theme {
    std::vector<Token> tokens;
    std::vector<Mode> modes;

    bool operator==(const Theme&) const = default;
};

}  // namespace design_core
