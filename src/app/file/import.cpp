#include "app/file/import.h"

#include <charconv>

#include "app/file/paths.h"
#include "app/net/api.h"

namespace olvik::file {
namespace {

std::string_view trim(std::string_view text, std::string_view characters) {
    std::size_t start = text.find_first_not_of(characters);
    if (start == std::string_view::npos) return {};
    std::size_t end = text.find_last_not_of(characters);
    return text.substr(start, end - start + 1);
}

constexpr std::string_view white_space = " \t\n\r\f";

std::optional<std::uint32_t> hex(std::string_view digits) {
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    std::uint32_t value = 0;
    auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 16);
    if (status != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::string text_of(std::vector<std::uint8_t> bytes) {
    return display(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Records the @font-face ranges of a font-service answer, by family, in rule order.
void record_ranges(std::string_view sheet, FontRanges& ranges) {
    design_core::Stylesheets parsed;
    design_core::NoLoader nothing;
    parsed.add(sheet, design_core::MediaEnv{}, nothing);
    for (const auto& face : parsed.font_faces) {
        std::optional<std::string_view> family, range;
        for (const auto& declaration : face) {
            if (declaration.name == "font-family") family = declaration.value;
            if (declaration.name == "unicode-range") range = declaration.value;
        }
        if (!family || !range) continue;
        std::string name(trim(trim(*family, white_space), "'\""));
        auto pairs = unicode_ranges(trim(*range, white_space));
        auto& list = ranges[name];
        list.insert(list.end(), pairs.begin(), pairs.end());
    }
}

class RemoteOnly final : public design_core::Loader {
public:
    explicit RemoteOnly(design_core::FileLoader::Fetch fetch) : fetch_(std::move(fetch)) {}
    std::optional<design_core::LoadedSheet> stylesheet(std::string_view url, std::string_view base) override {
        std::string absolute = design_core::resolve_url(base, url);
        bool remote = absolute.rfind("http://", 0) == 0 || absolute.rfind("https://", 0) == 0 ||
                      absolute.rfind("//", 0) == 0;
        if (!remote || !fetch_) return std::nullopt;
        return fetch_(absolute);
    }

private:
    design_core::FileLoader::Fetch fetch_;
};

}  // namespace

bool is_component_path(std::string_view path) {
    std::string extension = ascii_lower(file::extension(path));
    return extension == "js" || extension == "ts" || extension == "jsx" || extension == "tsx" || extension == "mjs";
}

bool is_importable_path(std::string_view path) {
    std::string extension = ascii_lower(file::extension(path));
    return is_component_path(path) || extension == "htm" || extension == "html";
}

UnicodeRanges unicode_ranges(std::string_view value) {
    UnicodeRanges out;
    std::size_t at = 0;
    while (at <= value.size()) {
        std::size_t comma = value.find(',', at);
        if (comma == std::string_view::npos) comma = value.size();
        std::string_view item = trim(value.substr(at, comma - at), white_space);
        at = comma + 1;
        if (item.size() < 3 || (item[0] != 'U' && item[0] != 'u') || item[1] != '+') continue;
        item.remove_prefix(2);
        std::optional<std::uint32_t> first, last;
        if (auto dash = item.find('-'); dash != std::string_view::npos) {
            first = hex(item.substr(0, dash));
            last = hex(item.substr(dash + 1));
        } else if (auto wild = item.find('?'); wild != std::string_view::npos) {
            // Wildcards only at the end: U+4?? is 400 to 4FF.
            if (item.find_first_not_of('?', wild) == std::string_view::npos) {
                std::string low(item), high(item);
                for (std::size_t i = wild; i < item.size(); ++i) low[i] = '0', high[i] = 'F';
                first = hex(low);
                last = hex(high);
            }
        } else {
            first = last = hex(item);
        }
        if (first && last && *first <= *last && *last <= 0x10FFFF) out.emplace_back(*first, *last);
    }
    return out;
}

std::unique_ptr<design_core::Loader> page_loader(std::optional<std::string> base_folder, SheetFetchOptions options,
                                                 std::shared_ptr<FontRanges> ranges) {
    if (!options.get) {
        options.get = [](const std::string& url, const std::optional<std::string>& agent) -> std::optional<std::string> {
            auto body = net::get_as(url, agent);
            if (!body.ok()) return std::nullopt;
            return text_of(std::move(body.value()));
        };
    }
    design_core::FileLoader::Fetch fetch;
    if (options.fetch) {
        fetch = [options, ranges](std::string_view absolute) -> std::optional<design_core::LoadedSheet> {
            std::string url(absolute);
            if (url.find(options.fonts_host) != std::string::npos) {
                if (auto browser = options.get(url, std::string(desktop_browser_agent)); browser && ranges)
                    record_ranges(*browser, *ranges);
            }
            auto body = options.get(url, std::nullopt);
            if (!body) return std::nullopt;
            return design_core::LoadedSheet{std::move(*body), url};
        };
    }
    if (!base_folder) return std::make_unique<RemoteOnly>(std::move(fetch));
    return std::make_unique<design_core::FileLoader>(*base_folder, std::move(fetch));
}

}  // namespace olvik::file
