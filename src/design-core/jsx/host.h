#pragma once
// The evaluator's only way to the outside world: the host the caller supplies for one conversion, and the
// web fonts the produced page must load.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace design_core::jsx {

// Every failure (a missing or unreadable file, no network) is an absent answer or false, never an error.
class JsxHost {
public:
    virtual ~JsxHost() = default;
    // The whole file as text; absent when it cannot be read.
    virtual std::optional<std::string> read(const std::string& path) = 0;
    // True only for an existing regular file.
    virtual bool exists(const std::string& path) = 0;
    // The SVG text of an icon of a library ("lucide", "tabler", ...).
    virtual std::optional<std::string> icon(std::string_view library, std::string_view name) = 0;
    // A theme stylesheet for a snippet that comes without a project.
    virtual std::optional<std::string> snippet_theme(std::string_view source) = 0;
    // The source of a shadcn/ui registry component.
    virtual std::optional<std::string> registry_item(std::string_view name) = 0;
};

struct Font {
    std::string family;
    std::string class_name;            // empty when no class rule is wanted
    std::vector<std::string> weights;  // empty: 300 to 800
    std::optional<std::string> variable_class;
    std::string variable;
};

// A host over folders, for tests and drivers: project files under `root` only (paths outside it, after
// resolving "..", are missing), registry items as "{name}.tsx" in `registry`, icons as
// "{library}/{name}.svg" in `icons`.
class DirHost : public JsxHost {
public:
    explicit DirHost(std::filesystem::path root, std::optional<std::filesystem::path> registry = std::nullopt,
                     std::optional<std::filesystem::path> icons = std::nullopt);

    std::optional<std::string> read(const std::string& path) override;
    bool exists(const std::string& path) override;
    std::optional<std::string> icon(std::string_view library, std::string_view name) override;
    std::optional<std::string> snippet_theme(std::string_view source) override;
    std::optional<std::string> registry_item(std::string_view name) override;

    // Files read so far, for tests that count reads.
    size_t reads() const { return reads_; }

private:
    std::optional<std::filesystem::path> inside(const std::filesystem::path& base, const std::string& path) const;
    std::filesystem::path root_;
    std::optional<std::filesystem::path> registry_;
    std::optional<std::filesystem::path> icons_;
    size_t reads_ = 0;
};

}  // namespace design_core::jsx
