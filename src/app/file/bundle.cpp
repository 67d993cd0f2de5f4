#include "app/file/bundle.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <span>
#include <unordered_set>

#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/editor/editor.h"
#include "app/export/html_export.h"
#include "app/images/embed.h"
#include "design-core/html/parse.h"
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

text::FontBytes share_font(const design_file::SecretBytes& bytes) {
    return text::FontBytes::make(bytes.data(), bytes.data() + bytes.size());
}

// A data-page value as a page index: an unsigned decimal with an optional "+", below `pages`.
std::size_t page_index(std::optional<std::string_view> value, std::size_t pages) {
    if (!value) return 0;
    std::string_view digits = *value;
    if (!digits.empty() && digits.front() == '+') digits.remove_prefix(1);
    if (digits.empty()) return 0;
    std::uint64_t index = 0;
    auto [end, status] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
    if (status != std::errc() || end != digits.data() + digits.size() || index >= pages) return 0;
    return static_cast<std::size_t>(index);
}

std::optional<std::string_view> first_attribute(const design_core::Attributes& attributes, std::string_view name) {
    for (const auto& [key, value] : attributes)
        if (key == name) return std::string_view(value);
    return std::nullopt;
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
        if (fonts[i].ranges) {
            ordered_json ranges = ordered_json::array();
            for (auto [start, end] : *fonts[i].ranges) ranges.push_back({start, end});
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

Result<ReadImages> write_olvik(const SaveSnapshot& snapshot, const design_file::FileKey& key, const std::string& path,
                               std::uint64_t largest_file) {
    if (!stored_html_writer()) return design_core::err(std::string("no writer for the stored HTML form is installed"));
    std::string html = stored_html_writer()(snapshot.document, snapshot.default_font, snapshot.title);

    ReadImages read_images;
    std::vector<std::string> names;
    std::vector<SharedBytes> datas;
    for (const auto& [source, embed] : snapshot.images) {
        if (source.size() > longest_image_source) continue;
        // A file that cannot be read or holds no picture is left out; the design still names it.
        auto bytes = images::embed_bytes(embed);
        if (!bytes.ok() || !bytes.value()) continue;
        if (embed.kind == EmbedSource::Kind::Path) read_images.emplace_back(source, bytes.value());
        names.push_back("assets/" + source);
        datas.push_back(std::move(bytes.value()));
    }
    std::string fonts = fonts_json(snapshot.fonts);

    std::vector<design_file::EntryView> entries = {{"document.html", as_bytes(html)},
                                                   {"view.json", as_bytes(snapshot.view_json)},
                                                   {"pages.json", as_bytes(snapshot.pages_json)}};
    for (std::size_t i = 0; i < names.size(); ++i) entries.push_back({names[i], *datas[i]});
    std::vector<std::string> font_names;
    for (std::size_t i = 0; i < snapshot.fonts.size(); ++i) font_names.push_back("fonts/" + std::to_string(i));
    for (std::size_t i = 0; i < snapshot.fonts.size(); ++i)
        entries.push_back({font_names[i], snapshot.fonts[i].data ? std::span<const std::uint8_t>(*snapshot.fonts[i].data)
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


SaveSnapshot snapshot(const Editor& editor, std::string_view title) {
    const design_core::Document& document = editor.document;
    SaveSnapshot out;
    // The view record (camera, current page, canvas colour) and the page names.
    ViewRecord view{editor.camera.zoom, editor.camera.pan_x, editor.camera.pan_y, document.current_page(), std::nullopt};
    if (document.canvas_color()) view.canvas = document.canvas_color()->to_css();
    std::vector<std::string> names;
    names.reserve(document.pages().size());
    for (const design_core::Page& page : document.pages()) names.push_back(page.name);
    // Pages in order, each root's subtree depth first; every source once, at its first occurrence. The
    // list is walked again only when the document's sources or tree changed since the last save. The store
    // answers from memory or with a path; nothing is read here.
    Editor::SaveSources& kept = editor.save_sources;
    if (const std::uint64_t assets = document.assets_revision(); kept.assets_revision != assets) {
        kept.sources.clear();
        std::unordered_set<std::string_view> seen;
        std::vector<const design_core::Node*> stack;
        for (design_core::NodeId root : document.all_roots()) {
            if (const design_core::Node* node = document.get(root)) stack.push_back(node);
            while (!stack.empty()) {
                const design_core::Node* node = stack.back();
                stack.pop_back();
                exports::for_each_image_src(*node, [&](const std::string& source) {
                    if (seen.insert(source).second) kept.sources.push_back(source);
                });
                if (const auto* children = node->content.child_ids())
                    for (auto child = children->rbegin(); child != children->rend(); ++child)
                        if (const design_core::Node* below = document.get(*child)) stack.push_back(below);
            }
        }
        kept.assets_revision = assets;
    }
    for (const std::string& source : kept.sources)
        if (std::optional<EmbedSource> embed = editor.images.embed_source(source))
            out.images.emplace_back(source, std::move(*embed));
    // The document's snapshot for saving, with its title, view, pages and fonts, at its revision.
    out.document = document.snapshot_for_save();
    out.default_font = editor.default_family;
    out.title = std::string(title);
    out.view_json = view_json(view);
    out.pages_json = pages_json(names);
    out.fonts = editor.web_fonts;
    out.revision = document.version();
    return out;
}

Result<PreparedBundle> prepare_bundle(design_file::Bundle bundle) {
    // The entries by name, each taken out at most once.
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

    // The decrypted page is wiped when `html` goes, right after it is parsed.
    auto html = take("document.html");
    if (!html) return design_core::err(std::string("the file has no design in it"));
    if (!valid_utf8(html->text())) return design_core::err(std::string("the design is not valid text"));
    design_core::import::Imported stored = design_core::html::parse_html_document(html->text());
    html.reset();
    std::vector<design_core::ParsedNode> roots = std::move(stored.nodes);

    // The page names, when they are a list of texts.
    std::vector<std::string> page_names;
    if (auto pages = take("pages.json")) {
        auto json = parse(*pages);
        bool strings = json.is_array();
        if (strings)
            for (const auto& item : json) strings = strings && item.is_string();
        if (strings)
            for (const auto& item : json) page_names.push_back(item.get<std::string>());
    }

    // The document from the parsed page.
    PreparedBundle prepared;
    prepared.document = document_from_parsed(roots, std::move(stored.theme), page_names);
    prepared.document.set_root_font_size(stored.root_font_size);
    roots.clear();

    // The view record, and the canvas colour it names.
    std::optional<design_core::Color> canvas;
    if (auto view = take("view.json")) {
        auto json = parse(*view);
        if (!json.is_discarded()) {
            if (json.is_object() && json.contains("canvas") && json["canvas"].is_string()) {
                auto colour = design_core::Color::parse(json["canvas"].get<std::string>());
                if (colour) canvas = colour.value();
            }
            prepared.view = std::move(json);
        }
    }
    prepared.document.set_canvas_color(canvas);

    // Items naming one file share its bytes.
    std::map<std::string, text::FontBytes> font_files;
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
                text::FontBytes bytes;
                if (auto shared = font_files.find(*file); shared != font_files.end()) {
                    bytes = shared->second;
                } else if (auto data = take(*file)) {
                    bytes = share_font(*data);
                    font_files.emplace(*file, bytes);
                } else {
                    continue;
                }
                WebFont font{*family, *name, std::nullopt, bytes};
                if (item.contains("coverage") && item["coverage"].is_array()) {
                    std::vector<UnicodeRange> ranges;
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
                    if (valid) font.ranges = std::move(ranges);
                }
                prepared.fonts.push_back(std::move(font));
            }
        }
    }
    // What is left is wiped with the map unless it is an image.
    for (auto& [name, data] : entries)
        if (name.rfind("assets/", 0) == 0) prepared.images.emplace(name.substr(7), share(data));
    for (const auto& [name, bytes] : font_files)
        if (name.rfind("assets/", 0) == 0)
            prepared.images.emplace(name.substr(7), std::make_shared<const std::vector<std::uint8_t>>(*bytes));
    return prepared;
}

design_core::Document document_from_parsed(const std::vector<design_core::ParsedNode>& roots,
                                           design_core::Theme theme, const std::vector<std::string>& page_names) {
    // The theme, and the pages by their names.
    design_core::Document document;
    document.set_theme(std::move(theme));
    if (!page_names.empty()) {
        document.rename_page(0, page_names.front());
        for (std::size_t i = 1; i < page_names.size(); ++i) document.add_page(page_names[i], std::nullopt);
    }
    // One row across all pages; a root with its own canvas position keeps it.
    float cursor = 0;
    for (const design_core::ParsedNode& root : roots) {
        document.set_current_page(page_index(first_attribute(root.attributes, "data-page"), document.pages().size()));
        for (design_core::NodeId id : design_core::insert_parsed(document, std::nullopt, std::nullopt, {cursor, 0},
                                                                 std::span<const design_core::ParsedNode>(&root, 1))) {
            const design_core::Node* node = document.get(id);
            const design_core::Dim* width = node ? node->style.width() : nullptr;
            cursor += width && width->is(design_core::Dim::Kind::Px) ? width->number() + 80.0f : 480.0f;
        }
    }
    // The document opens at its first page.
    document.set_current_page(0);
    return document;
}

void apply_bundle(Editor& editor, std::string_view path, PreparedBundle prepared, design_file::FileKey key,
                  std::uint64_t generation) {
    Editor::Update update(editor);
    // The opened document, at the page its view names.
    editor.document = std::move(prepared.document);
    // The opened components are where reconciling starts from, and no edit groups with an earlier one.
    design_core::components::baseline(editor.document, editor.baselines);
    editor.last_edit.reset();
    const nlohmann::json* view = prepared.view && prepared.view->is_object() ? &*prepared.view : nullptr;
    if (view && view->contains("page") && (*view)["page"].is_number_unsigned())
        editor.document.set_current_page(static_cast<std::size_t>((*view)["page"].get<std::uint64_t>()));
    // A fresh layout engine, with no cache of the document before.
    editor.layout = std::make_unique<design_core::LayoutEngine>("system-ui, sans-serif");
    editor.reset_caches();
    // The live camera belongs to the current page; no other page has one yet.
    editor.cameras.clear();
    editor.camera_page = editor.document.pages()[editor.document.current_page()].id;
    // Nothing selected or hovered.
    editor.selection.clear();
    editor.hovered.reset();
    // The file's pictures and web fonts in place of the earlier ones.
    for (auto& [source, bytes] : prepared.images) editor.images.sources.insert_or_assign(source, std::move(bytes));
    editor.web_fonts.clear();
    editor.add_web_fonts(std::move(prepared.fonts));
    // Pictures resolve against the file's folder; the editor names the file.
    const std::string folder = parent(path);
    editor.images.folder = folder.empty() ? std::nullopt : std::optional<std::string>(folder);
    editor.path = std::filesystem::path(std::string(path));
    // The key held before is wiped as it is replaced.
    editor.key_slot.reset();
    editor.key_slot = KeySlot{std::move(key), generation};
    // A design just opened has no new name and nothing unsaved.
    editor.name.reset();
    editor.saved_revision = editor.document.version();
    // The camera the view kept, or a fit to the content when it kept none.
    auto number = [&](const char* name) -> std::optional<double> {
        if (!view || !view->contains(name) || !(*view)[name].is_number()) return std::nullopt;
        return (*view)[name].get<double>();
    };
    auto zoom = number("zoom"), pan_x = number("pan_x"), pan_y = number("pan_y");
    if (zoom && pan_x && pan_y && *zoom > 0) {
        editor.camera = Camera{static_cast<float>(*pan_x), static_cast<float>(*pan_y), static_cast<float>(*zoom)};
        editor.pending_fit.reset();
    } else {
        editor.pending_fit = std::vector<design_core::NodeId>{};
    }
    // Views and observers hear of the change.
    editor.changed();
}

}  // namespace olvik::file
