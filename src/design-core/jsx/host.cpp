/*
 * Answers file, icon and registry lookups from folders on disk. Project paths go through inside(),
 * which resolves them and refuses what falls outside the root, before read_file() loads the bytes.
 * Icon and registry names skip that step and must pass plain_name() instead. The only state that
 * changes after construction is the count of successful reads.
 */
#include "design-core/jsx/host.h"

#include <fstream>
#include <iterator>

namespace design_core::jsx {

namespace fs = std::filesystem;

namespace {

std::optional<std::string> read_file(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read error part way gives no answer rather than a truncated text.
    if (in.bad()) return std::nullopt;
    return text;
}

bool plain_name(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    return true;
}

}  // namespace

DirHost::DirHost(fs::path root, std::optional<fs::path> registry, std::optional<fs::path> icons)
    : registry_(std::move(registry)), icons_(std::move(icons)) {
    std::error_code ec;
    // inside() compares resolved paths with this root, so the root must have its links resolved
    // too.
    root_ = fs::weakly_canonical(fs::absolute(root), ec);
    if (ec) root_ = fs::absolute(root).lexically_normal();
}

// The file a path names when it lies inside `base` once links and ".." are resolved.
std::optional<fs::path> DirHost::inside(const fs::path& base, const std::string& path) const {
    std::error_code ec;
    fs::path p = fs::path(path).is_absolute() ? fs::path(path) : base / path;
    fs::path resolved = fs::weakly_canonical(p, ec);
    if (ec) return std::nullopt;
    // Compares whole path components, not characters: with base /a/app, /a/app/x.ts passes and
    // /a/app2/x.ts does not.
    auto [b, r] = std::mismatch(base.begin(), base.end(), resolved.begin(), resolved.end());
    if (b != base.end()) return std::nullopt;
    return resolved;
}

std::optional<std::string> DirHost::read(const std::string& path) {
    auto file = inside(root_, path);
    if (!file) return std::nullopt;
    auto text = read_file(*file);
    // Only successful reads count; exists() leaves the counter alone.
    if (text) ++reads_;
    return text;
}

bool DirHost::exists(const std::string& path) {
    auto file = inside(root_, path);
    std::error_code ec;
    return file && fs::is_regular_file(*file, ec);
}

std::optional<std::string> DirHost::icon(std::string_view library, std::string_view name) {
    if (!icons_ || !plain_name(name)) return std::nullopt;
    // A scoped library is one folder: "a/b" is looked up in "a-b".
    std::string folder(library);
    for (char& c : folder)
        if (c == '/') c = '-';
    return read_file(*icons_ / folder / (std::string(name) + ".svg"));
}

std::optional<std::string> DirHost::snippet_theme(std::string_view) { return std::nullopt; }

std::optional<std::string> DirHost::registry_item(std::string_view name) {
    if (!registry_ || !plain_name(name)) return std::nullopt;
    return read_file(*registry_ / (std::string(name) + ".tsx"));
}

}  // namespace design_core::jsx
