#pragma once
// Perl-compatible regular expressions (PCRE2) for the GLSL text rewriting.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shaders::glsl {

class Regex {
public:
    // A pattern that does not compile is a broken invariant: every pattern here is fixed or built from
    // escaped names.
    explicit Regex(std::string_view pattern);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // Every match's capture groups (group 0 the whole match; an unset group is empty), in text order.
    std::vector<std::vector<std::string>> matches(std::string_view text) const;
    // `text` with every match (or only the first) replaced; "$1" in `replacement` is the first group.
    std::string replace(std::string_view text, std::string_view replacement, bool all = true) const;

    static std::string escape(std::string_view literal);

private:
    void* code_;
};

}  // namespace shaders::glsl
