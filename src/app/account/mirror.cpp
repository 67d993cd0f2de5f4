#include "app/account/mirror.h"

#include <filesystem>

#include "app/account/account.h"
#include "app/program/globals.h"
#include "app/settings/settings.h"

namespace olvik::cloud {
namespace {

bool plain_folder_name(std::string_view name) {
    return !name.empty() && name.size() <= 255 && name != "." && name != ".." &&
           name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// Whether `path` is `folder` or lies under it, both made lexically normal first.
bool lies_under(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const std::filesystem::path normal = path.lexically_normal();
    const std::filesystem::path base = folder.lexically_normal();
    auto at = normal.begin();
    for (auto part = base.begin(); part != base.end(); ++part) {
        if (part->empty()) continue;  // the empty last part of a folder written with a trailing "/"
        if (at == normal.end() || *at != *part) return false;
        ++at;
    }
    return true;
}

}  // namespace

std::optional<std::string> root() {
    const std::optional<std::filesystem::path> settings_file = settings::file_path();
    if (!settings_file) return std::nullopt;
    return (settings_file->parent_path() / "Cloud").string();
}

std::optional<std::string> organization() {
    const account::Account* account = account::current();
    if (account == nullptr || !account->token || !account->profile) return std::nullopt;
    const std::string& id = account->profile->organization.id;
    if (!plain_folder_name(id)) return std::nullopt;
    return id;
}

std::optional<std::string> dir() {
    const std::optional<std::string> id = organization();
    if (!id) return std::nullopt;
    const std::optional<std::string> mirrors = root();
    if (!mirrors) return std::nullopt;
    const std::filesystem::path folder = std::filesystem::path(*mirrors) / *id;
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    if (failed || !std::filesystem::is_directory(folder, failed)) return std::nullopt;
    return folder.string();
}

bool is_cloud_path(std::string_view path) {
    const std::optional<std::string> mirrors = root();
    if (!mirrors || path.empty()) return false;
    return lies_under(std::filesystem::path(path), std::filesystem::path(*mirrors));
}

}  // namespace olvik::cloud
