#pragma once
// What the JSX evaluator asks of the program: project files, icons, a snippet's theme and registry
// components. Every failure is an absent answer.

#include <optional>
#include <string>
#include <string_view>

namespace olvik::jsx {

class JsxHost {
public:
    virtual ~JsxHost() = default;
    virtual std::optional<std::string> read(std::string_view path) = 0;
    virtual bool exists(std::string_view path) = 0;
    virtual std::optional<std::string> icon(std::string_view set, std::string_view name) = 0;
    virtual std::optional<std::string> snippet_theme(std::string_view source) = 0;
    virtual std::optional<std::string> registry_item(std::string_view name) = 0;
};

}  // namespace olvik::jsx
