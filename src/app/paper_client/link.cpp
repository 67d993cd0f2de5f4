#include "app/paper_client/link.h"

#include <algorithm>
#include <vector>

namespace olvik::paper {
namespace {

constexpr std::string_view host = "app.paper.design";

bool ascii_iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Ids are Paper's: letters, digits, "-" and "_".
bool is_id(std::string_view segment) {
    return !segment.empty() && std::all_of(segment.begin(), segment.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    });
}

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f\v";
    std::size_t start = text.find_first_not_of(space);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(space) - start + 1);
}

}  // namespace

std::optional<Link> parse_link(std::string_view text) {
    std::string_view rest = trimmed(text);
    for (std::string_view scheme : {"https://", "http://"}) {
        if (rest.size() >= scheme.size() && ascii_iequal(rest.substr(0, scheme.size()), scheme)) {
            rest.remove_prefix(scheme.size());
            break;
        }
    }
    rest = rest.substr(0, rest.find_first_of("?#"));
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos || !ascii_iequal(rest.substr(0, slash), host)) return std::nullopt;
    rest.remove_prefix(slash + 1);
    if (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);

    std::vector<std::string_view> segments;
    while (!rest.empty()) {
        std::size_t end = rest.find('/');
        segments.push_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    if (segments.size() < 3 || segments.size() > 4 || segments[0] != "file") return std::nullopt;
    if (!std::all_of(segments.begin() + 1, segments.end(), is_id)) return std::nullopt;
    return Link{std::string(segments[1]), std::string(segments.back())};
}

}  // namespace olvik::paper
