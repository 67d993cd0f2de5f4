#include "app/documents/open.h"

#include <stdlib.h>

#include <optional>
#include <string>

#include "app/file/paths.h"

namespace olvik::documents {
namespace {

std::optional<std::string> canonical(std::string_view path) {
    std::string text(path);
    if (text.find('\0') != std::string::npos) return std::nullopt;
    char* resolved = ::realpath(text.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string out(resolved);
    std::free(resolved);
    return out;
}

}  // namespace

bool same_document_file(std::string_view open_path, std::string_view asked) {
    if (file::same_path(open_path, asked)) return true;
    auto wanted = canonical(asked);
    if (!wanted) return false;
    auto held = canonical(open_path);
    return held && *held == *wanted;
}

bool untouched(const TabState& tab) {
    return !tab.has_path && !tab.has_name && !tab.has_layers && tab.revision == tab.saved_revision;
}

}  // namespace olvik::documents
