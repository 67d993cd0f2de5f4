#include "app/file/bundle.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "app/file/disk.h"
#include "app/file/paths.h"
#include "design-core/html/writer.h"

namespace olvik::file {
namespace {

using nlohmann::ordered_json;

// The program's own writer: the stored form of every page, without node ids.
std::string write_stored_html(const design_core::Document& document, std::string_view default_font,
                              std::string_view title) {
    return design_core::html::document_to_html(document, {}, default_font, title, false);
}

StoredHtmlWriter& stored_html_writer() {
    static StoredHtmlWriter writer = write_stored_html;
    return writer;
}

// Entry names are at most 65,535 bytes: "assets/" and a source of at most 65,528.
constexpr std::size_t longest_image_source = 65528;

std::string compact(const ordered_json& value) { return value.dump(-1, ' ', false, ordered_json::error_handler_t::replace); }

SharedBytes share(const design_file::SecretBytes& bytes) {
    return std::make_shared<const std::vector<std::uint8_t>>(bytes.data(), bytes.data() + bytes.size());
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool starts_with(std::span<const std::uint8_t> bytes, std::string_view prefix, std::size_t at = 0) {
    return bytes.size() >= at + prefix.size() && std::memcmp(bytes.data() + at, prefix.data(), prefix.size()) == 0;
}

}  // namespace

std::string json_number(double value) {
    if (!std::isfinite(value)) return "null";
    // The shortest round-trip digits, then laid out as repr does: positional for exponents -4 to 15.
    char buffer[64];
    auto [end, status] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string text(buffer, end);
    std::string sign;
    if (text[0] == '-') {
        sign = "-";
        text.erase(0, 1);
    }
    std::size_t e = text.find('e');
    int exponent = std::stoi(text.substr(e + 1));
    std::string digits = text.substr(0, e);
    digits.erase(std::remove(digits.begin(), digits.end(), '.'), digits.end());
    int count = static_cast<int>(digits.size());
    std::string out;
    if (exponent >= -4 && exponent < 16) {
        if (exponent >= count - 1) {
            out = digits + std::string(static_cast<std::size_t>(exponent - count + 1), '0') + ".0";
        } else if (exponent >= 0) {
            out = digits.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                  digits.substr(static_cast<std::size_t>(exponent + 1));
        } else {
            out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        }
    } else {
        out = digits.substr(0, 1);
        if (count > 1) out += "." + digits.substr(1);
        std::string magnitude = std::to_string(std::abs(exponent));
        if (magnitude.size() < 2) magnitude = "0" + magnitude;
        out += std::string("e") + (exponent < 0 ? "-" : "+") + magnitude;
    }
    return sign + out;
}

std::string view_json(const ViewRecord& view) {
    // Numbers are spliced in as text, so they keep the repr form.
    std::string canvas = view.canvas ? compact(ordered_json(*view.canvas)) : "null";
    return "{\"zoom\":" + json_number(view.zoom) + ",\"pan_x\":" + json_number(view.pan_x) +
           ",\"pan_y\":" + json_number(view.pan_y) + ",\"page\":" + std::to_string(view.page) +
           ",\"canvas\":" + canvas + "}";
}

std::string pages_json(const std::vector<std::string>& names) { return compact(ordered_json(names)); }

std::string fonts_json(const std::vector<WebFont>& fonts) {
    ordered_json list = ordered_json::array();
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        ordered_json item;
        item["family"] = fonts[i].family;
        item["name"] = fonts[i].name;
        item["file"] = "fonts/" + std::to_string(i);
        if (fonts[i].coverage) {
            ordered_json ranges = ordered_json::array();
            for (auto [start, end] : *fonts[i].coverage) ranges.push_back({start, end});
            item["coverage"] = ranges;
        } else {
            item["coverage"] = nullptr;
        }
        list.push_back(std::move(item));
    }
    return compact(list);
}

void set_stored_html_writer(StoredHtmlWriter writer) {
    stored_html_writer() = writer ? std::move(writer) : StoredHtmlWriter(write_stored_html);
}

bool looks_like_image(std::span<const std::uint8_t> bytes) {
    using namespace std::string_view_literals;
    const std::string_view signatures[] = {"\x89PNG\r\n\x1a\n"sv, "\xFF\xD8\xFF"sv, "GIF87a"sv, "GIF89a"sv, "BM"sv,
                                           "II*\0"sv, "MM\0*"sv, "qoif"sv, "v/1\x01"sv, "\0\0\x01\0"sv};
    for (std::string_view signature : signatures)
        if (starts_with(bytes, signature)) return true;
    if (starts_with(bytes, "RIFF") && starts_with(bytes, "WEBP", 8)) return true;
    if (starts_with(bytes, "ftyp", 4) && (starts_with(bytes, "avif", 8) || starts_with(bytes, "heic", 8) ||
                                          starts_with(bytes, "mif1", 8)))
        return true;
    std::string_view head(reinterpret_cast<const char*>(bytes.data()), std::min<std::size_t>(bytes.size(), 1024));
    return head.find("<svg") != std::string_view::npos;
}

Result<ReadImages> write_olvik(const SaveSnapshot& snapshot, const design_file::FileKey& key, const std::string& path,
                               std::uint64_t largest_file) {
    if (!stored_html_writer()) return design_core::err(std::string("no writer for the stored HTML form is installed"));
    std::string html = stored_html_writer()(snapshot.document, snapshot.default_font, snapshot.title);

    ReadImages read_images;
    std::vector<std::string> names;
    std::vector<SharedBytes> datas;
    for (const auto& [source, embed] : snapshot.images) {
        if (source.size() > longest_image_source) continue;
        SharedBytes bytes;
        if (auto held = std::get_if<SharedBytes>(&embed)) {
            bytes = *held;
        } else {
            auto read = read_bounded(std::get<std::string>(embed), media_limit);
            if (!read.ok() || !looks_like_image(read.value())) continue;
            bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(read.value()));
            read_images.emplace_back(source, bytes);
        }
        names.push_back("assets/" + source);
        datas.push_back(std::move(bytes));
    }
    std::string fonts = fonts_json(snapshot.fonts);

    std::vector<design_file::EntryView> entries = {{"document.html", as_bytes(html)},
                                                   {"view.json", as_bytes(snapshot.view_json)},
                                                   {"pages.json", as_bytes(snapshot.pages_json)}};
    for (std::size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], *datas[i]});
    std::vector<std::string> font_names;
    for (std::size_t i = 0; i < snapshot.fonts.size(); ++i) font_names.push_back("fonts/" + std::to_string(i));
    for (std::size_t i = 0; i < snapshot.fonts.size(); ++i)
        entries.push_back({font_names[i], snapshot.fonts[i].bytes ? std::span<const std::uint8_t>(*snapshot.fonts[i].bytes)
                                                                  : std::span<const std::uint8_t>()});
    if (!snapshot.fonts.empty()) entries.push_back({"fonts.json", as_bytes(fonts)});

    auto sealed = design_file::seal_entries(entries, key);
    if (!sealed.ok()) return design_core::err(sealed.error().display());
    // Opening reads at most 512 MiB: a larger file would be saved and never open again.
    if (sealed->size() > largest_file)
        return design_core::err(std::string("the design is larger than 512 MiB, the largest design file that can be opened"));
    auto written = write_atomic(path, sealed->bytes());
    if (!written.ok()) return design_core::err(written.error());
    return read_images;
}

Result<PreparedEntries> prepare_entries(design_file::Bundle bundle) {
    std::map<std::string, design_file::SecretBytes> entries;
    for (auto& entry : bundle.entries) entries.emplace(std::move(entry.name), std::move(entry.data));
    auto take = [&](const std::string& name) -> std::optional<design_file::SecretBytes> {
        auto found = entries.find(name);
        if (found == entries.end()) return std::nullopt;
        design_file::SecretBytes bytes = std::move(found->second);
        entries.erase(found);
        return bytes;
    };
    auto parse = [](const design_file::SecretBytes& bytes) {
        return nlohmann::json::parse(bytes.text().begin(), bytes.text().end(), nullptr, false);
    };

    PreparedEntries prepared;
    auto html = take("document.html");
    if (!html) return design_core::err(std::string("the file has no design in it"));
    if (display(html->text()) != html->text()) return design_core::err(std::string("the design is not valid text"));
    prepared.document_html = std::move(*html);

    if (auto pages = take("pages.json")) {
        auto json = parse(*pages);
        bool strings = json.is_array();
        if (strings)
            for (const auto& item : json) strings = strings && item.is_string();
        if (strings)
            for (const auto& item : json) prepared.page_names.push_back(item.get<std::string>());
    }
    if (auto view = take("view.json")) {
        auto json = parse(*view);
        if (!json.is_discarded()) {
            if (json.is_object() && json.contains("canvas") && json["canvas"].is_string())
                prepared.canvas = json["canvas"].get<std::string>();
            prepared.view = std::move(json);
        }
    }
    std::map<std::string, SharedBytes> font_files;
    if (auto fonts = take("fonts.json")) {
        auto json = parse(*fonts);
        if (json.is_array()) {
            for (const auto& item : json) {
                if (!item.is_object()) continue;
                auto text = [&](const char* key) -> std::optional<std::string> {
                    if (!item.contains(key) || !item[key].is_string()) return std::nullopt;
                    return item[key].get<std::string>();
                };
                auto family = text("family"), name = text("name"), file = text("file");
                if (!family || !name || !file) continue;
                SharedBytes bytes;
                if (auto shared = font_files.find(*file); shared != font_files.end()) {
                    bytes = shared->second;
                } else if (auto data = take(*file)) {
                    bytes = share(*data);
                    font_files.emplace(*file, bytes);
                } else {
                    continue;
                }
                WebFont font{*family, *name, std::nullopt, bytes};
                if (item.contains("coverage") && item["coverage"].is_array()) {
                    std::vector<std::pair<std::uint32_t, std::uint32_t>> ranges;
                    bool valid = true;
                    for (const auto& range : item["coverage"]) {
                        if (!range.is_array() || range.size() != 2 || !range[0].is_number_unsigned() ||
                            !range[1].is_number_unsigned() || range[0].get<std::uint64_t>() > 0xFFFFFFFFu ||
                            range[1].get<std::uint64_t>() > 0xFFFFFFFFu) {
                            valid = false;
                            break;
                        }
                        ranges.emplace_back(range[0].get<std::uint32_t>(), range[1].get<std::uint32_t>());
                    }
                    if (valid) font.coverage = std::move(ranges);
                }
                prepared.fonts.push_back(std::move(font));
            }
        }
    }
    for (auto& [name, data] : entries)
        if (name.rfind("assets/", 0) == 0) prepared.images.emplace(name.substr(7), share(data));
    for (const auto& [name, bytes] : font_files)
        if (name.rfind("assets/", 0) == 0) prepared.images.emplace(name.substr(7), bytes);
    return prepared;
}

}  // namespace olvik::file
