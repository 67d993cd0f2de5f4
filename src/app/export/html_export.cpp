/*
 * Turns part of a design into one HTML text with its pictures and fonts inlined. Preparation takes
 * a document snapshot, walks the exported subtrees and pairs each distinct picture source with
 * what the image store offers for embedding. Building then reads those pictures, encodes them as
 * data URLs, swaps them in on the snapshot's nodes, has the HTML writer print the page and inserts
 * the font rules into its head. The source string links the two halves: it is collected in the
 * first and looked up unchanged in the second, so both must see a node's sources alike.
 */
#include "app/export/html_export.h"

#include "app/images/encode.h"

#include <sodium.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MULTIPLE_MASTERS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <charconv>
#include <unordered_map>

#include "app/disk/disk.h"
#include "design-core/html/standalone.h"
#include "design-core/html/writer.h"
#include "images/format.h"
#include "images/svg.h"
#include "images/decode.h"

namespace olvik::exports {

namespace {

using design_core::NodeId;


// The first attribute of that name wins. The pointer leads into the node's own attributes, so it
// must not be kept across a change to them.
const std::string* attribute(const design_core::Node& node, std::string_view name) {
    for (const auto& [key, value] : node.attributes) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::string_view media_type(images::Format format) {
    using images::Format;
    switch (format) {
        case Format::Png: return "image/png";
        case Format::Jpeg: return "image/jpeg";
        case Format::Gif: return "image/gif";
        case Format::WebP: return "image/webp";
        case Format::Tiff: return "image/tiff";
        case Format::Dds: return "image/vnd-ms.dds";
        case Format::Bmp: return "image/bmp";
        case Format::Ico: return "image/vnd.microsoft.icon";
        case Format::Hdr: return "image/vnd.radiance";
        case Format::Avif: return "image/avif";
        case Format::Exr: return "image/x-exr";
        case Format::Qoi: return "image/qoi";
        case Format::Pnm: return "image/x-portable-anymap";
        case Format::Farbfeld: return "image/x-farbfeld";
        case Format::Tga: return "image/x-tga";
    }
    // Reached only by a value outside the cases above; the generic type keeps the function total.
    return "application/octet-stream";
}

std::string number(double value) {
    char text[32];
    // The shortest text that reads back as the same double, whatever the locale: 400.0 gives "400"
    // and 62.5 gives "62.5". No double needs more than 24 characters this way, so the buffer
    // suffices.
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

std::string hex(std::uint32_t value) {
    char text[16];
    auto [end, error] = std::to_chars(text, text + sizeof text, value, 16);
    std::string out(text, end);
    // to_chars writes hex digits in lower case; 0x1f600 comes out as "1F600", without prefix or
    // leading zeros.
    for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The family in a quoted CSS string that cannot end the style element.
std::string escape_family(std::string_view family) {
    std::string out;
    for (char c : family) {
        // Each character is escaped on its own, so a backslash added here is never escaped again.
        // The space after "\3c" ends the CSS escape; without it a following hex digit, as in "<b",
        // would be read as part of the code.
        if (c == '\\') out += "\\\\";
        else if (c == '"') out += "\\\"";
        else if (c == '<') out += "\\3c ";
        else out += c;
    }
    return out;
}

// ";font-weight:…" and ";font-style:italic" as the font file says, or nothing when it does not parse.
std::string weight_and_style(std::span<const std::uint8_t> bytes) {
    // A FreeType library of its own for each call leaves no state shared between threads, which
    // lets the build run off the UI thread.
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return "";
    std::string out;
    FT_Face face = nullptr;
    // FreeType reads from this memory without copying it, so the bytes must outlive the face.
    if (FT_New_Memory_Face(library, bytes.data(), FT_Long(bytes.size()), 0, &face) == 0) {
        std::optional<std::pair<double, double>> range;
        FT_MM_Var* axes = nullptr;
        if (FT_HAS_MULTIPLE_MASTERS(face) && FT_Get_MM_Var(face, &axes) == 0) {
            for (FT_UInt i = 0; i < axes->num_axis; ++i) {
                const FT_Var_Axis& axis = axes->axis[i];
                if (axis.tag != FT_MAKE_TAG('w', 'g', 'h', 't')) continue;
                // Axis values are 16.16 fixed point: 6553600 / 65536 is weight 100. Taking the
                // default into both ends keeps it inside the range and low no greater than high.
                double low = std::min(axis.minimum, axis.def) / 65536.0, high = std::max(axis.maximum, axis.def) / 65536.0;
                range = std::pair{low, high};
                break;
            }
            FT_Done_MM_Var(library, axes);
        }
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
        // A variable font declares its whole span, such as "100 900", so that the browser can pick
        // any weight in it; a static one declares a single weight.
        if (range) {
            out += ";font-weight:" + number(range->first) + " " + number(range->second);
        } else {
            // FreeType marks an absent OS/2 table with version 0xFFFF; its weight is then not read
            // and 400, the normal weight, stands in.
            out += ";font-weight:" + std::to_string(os2 && os2->version != 0xFFFF ? os2->usWeightClass : 400);
        }
        // Bit 0 of fsSelection is the italic flag. A slanted angle in the post table is enough by
        // itself, which also covers fonts without an OS/2 table.
        bool italic = (os2 && os2->version != 0xFFFF && (os2->fsSelection & 1)) || (post && post->italicAngle != 0);
        if (italic) out += ";font-style:italic";
        FT_Done_Face(face);
    }
    // The library goes last, after the axes and the face that were made from it.
    FT_Done_FreeType(library);
    return out;
}

std::vector<NodeId> all_top_level(const design_core::Document& document) {
    std::vector<NodeId> roots;
    for (std::size_t i = 0; i < document.pages().size(); ++i) {
        // The current page's layers come from roots(), the other pages' from their own entries;
        // page order is kept.
        const std::vector<NodeId>& page = i == document.current_page() ? document.roots() : document.pages()[i].roots;
        roots.insert(roots.end(), page.begin(), page.end());
    }
    return roots;
}

}  // namespace

// An image's own source takes precedence: "data-image" is looked at only when the node has none
// and carries "data-shader". Background layers are added in either case, and a source used twice
// is handed over twice.
void for_each_image_src(const design_core::Node& node, const std::function<void(const std::string&)>& each) {
    // The picture of an image, or the picture under a shader fill.
    if (const std::string* source = node.content.image_src()) {
        each(*source);
    } else if (attribute(node, "data-shader") != nullptr) {
        if (const std::string* picture = attribute(node, "data-image")) each(*picture);
    }
    // Every URL among the background layers.
    if (const design_core::BgImages* layers = node.style.background_image()) {
        for (const design_core::BgImage& layer : layers->layers) {
            if (const auto* url = std::get_if<design_core::BgImage::Url>(&layer.layer)) each(url->url);
        }
    }
}

std::vector<std::string> image_srcs(const design_core::Node& node) {
    std::vector<std::string> sources;
    for_each_image_src(node, [&](const std::string& source) { sources.push_back(source); });
    return sources;
}

std::optional<std::string_view> picture_media_type(std::span<const std::uint8_t> bytes) {
    // SVG is tested first because it is text and has no case among the formats that media_type
    // maps.
    if (images::looks_like_svg(bytes)) return "image/svg+xml";
    if (std::optional<images::Format> format = images::guess_format(bytes)) return media_type(*format);
    return std::nullopt;
}

std::optional<std::string> image_data_url(std::span<const std::uint8_t> bytes) {
    const std::optional<std::string_view> type = picture_media_type(bytes);
    // A recognised signature is not enough: the bytes must also pass is_image, otherwise the
    // caller keeps the original reference.
    if (!type || !images::is_image(bytes)) return std::nullopt;
    std::string url = "data:" + std::string(*type) + ";base64,";
    const std::size_t head = url.size();
    // The encoded length counts a terminating NUL. Three bytes of PNG need 4 characters and the
    // NUL, so the 22-character prefix grows to 27 and pop_back leaves 26.
    url.resize(head + sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL));
    sodium_bin2base64(url.data() + head, url.size() - head, bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    url.pop_back();  // the terminating NUL
    return url;
}

std::vector<NodeId> subtree_nodes(const design_core::Document& document, std::span<const NodeId> roots) {
    std::vector<NodeId> nodes;
    for (NodeId root : roots) {
        // Roots are not checked for overlap: a root lying inside another's subtree has its nodes
        // listed twice.
        std::vector<NodeId> subtree = document.descendants(root);
        nodes.insert(nodes.end(), subtree.begin(), subtree.end());
    }
    return nodes;
}

HtmlExport HtmlExport::make(const HtmlExportSource& source, std::optional<NodeId> layer, std::vector<NodeId> roots,
                            std::string name) {
    // The export gets its own snapshot and font list, so building needs nothing from the source.
    // The roots are moved in here and must be read from `out` afterwards.
    HtmlExport out{layer, source.document.snapshot_for_save(), std::move(roots), source.font_family, std::move(name),
                   {}, source.fonts};
    // The subtrees exported: the roots given, or every top-level node.
    const std::vector<NodeId> walked = out.roots.empty() ? all_top_level(source.document) : out.roots;
    // Each source asked of the store once.
    std::unordered_map<std::string, bool> asked;
    for (NodeId id : subtree_nodes(source.document, walked)) {
        const design_core::Node* node = source.document.get(id);
        if (node == nullptr) continue;
        for (std::string& picture : image_srcs(*node)) {
            // The set is filled before the store is asked, so a source the store cannot embed is
            // not asked for again either. emplace copies the string, which leaves `picture` whole
            // for the move below.
            if (!asked.emplace(picture, true).second) continue;
            if (std::optional<images::EmbedSource> embed = source.images.embed_source(picture)) {
                out.images.emplace_back(std::move(picture), std::move(*embed));
            }
        }
    }
    return out;
}

HtmlExport HtmlExport::of_layer(const HtmlExportSource& source, NodeId layer) {
    const design_core::Node* node = source.document.get(layer);
    // The layer is both the fragment to print and the only root, so pictures are gathered from its
    // subtree alone.
    return make(source, layer, {layer}, node ? node->display_name() : "Export");
}

HtmlExport HtmlExport::artboards(const HtmlExportSource& source, std::span<const NodeId> layers, std::string name) {
    std::vector<NodeId> roots;
    for (NodeId id : layers) {
        // An id without a node stands for itself. Two layers on one artboard give the same top,
        // and the first occurrence sets the order. An empty list of layers leaves no roots, which
        // `make` takes as every top-level layer.
        NodeId top = source.document.get(id) ? source.document.root_of(id) : id;
        if (std::find(roots.begin(), roots.end(), top) == roots.end()) roots.push_back(top);
    }
    return make(source, std::nullopt, std::move(roots), std::move(name));
}

std::string HtmlExport::build() && {
    // The data URLs.
    std::unordered_map<std::string, std::string> urls;
    for (const auto& [picture, embed] : images) {
        // The read is bounded and may fail or yield nothing; such a picture gets no entry in the
        // map, and its uses stay as they are.
        auto bytes = embed.read([](std::string_view path, std::uint64_t limit) { return file::read_bounded(path, limit); });
        if (!bytes.ok() || !bytes.value()) continue;
        if (std::optional<std::string> url = image_data_url(*bytes.value())) urls.emplace(picture, std::move(*url));
    }
    // Every use of a mapped source rewritten, on every node of the exported subtrees.
    // NOTE: a "data-image" is rewritten on any node, shader fill or not, whenever its value is mapped.
    const std::vector<NodeId> walked = roots.empty() ? all_top_level(document) : roots;
    // The pointer leads into `urls`, which is complete by now and no longer changes.
    auto mapped = [&](const std::string& text) -> const std::string* {
        auto found = urls.find(text);
        return found == urls.end() ? nullptr : &found->second;
    };
    for (NodeId id : subtree_nodes(document, walked)) {
        const design_core::Node* node = document.get(id);
        if (node == nullptr || urls.empty()) continue;
        bool touches = false;
        for (const std::string& picture : image_srcs(*node)) touches = touches || mapped(picture);
        // image_srcs leaves out a "data-image" on a node that is an image or has no shader, so the
        // attributes are checked separately to match the rewrite below.
        for (const auto& [key, value] : node->attributes) touches = touches || (key == "data-image" && mapped(value));
        // Nodes without a mapped source are left before node_mut, so only nodes that will change
        // are opened for editing.
        if (!touches) continue;
        design_core::Node* edit = document.node_mut(id);
        if (auto* image = std::get_if<design_core::Content::Image>(&edit->content.payload)) {
            if (const std::string* url = mapped(image->src)) image->src = *url;
        }
        for (auto& [key, value] : edit->attributes) {
            if (key != "data-image") continue;
            if (const std::string* url = mapped(value)) value = *url;
        }
        if (const design_core::BgImages* layers = edit->style.background_image()) {
            // The layers are only readable in place: a copy is changed and set back whole, keeping
            // colours, gradients or other layers that are no URL.
            design_core::BgImages rewritten = *layers;
            for (design_core::BgImage& layer : rewritten.layers) {
                if (auto* url = std::get_if<design_core::BgImage::Url>(&layer.layer)) {
                    if (const std::string* data = mapped(url->url)) url->url = *data;
                }
            }
            edit->style.set_background_image(std::move(rewritten));
        }
    }
    // The page, its fonts.
    std::string page = layer ? design_core::html::fragment_to_html(document, *layer, font_family, name)
                             : design_core::html::document_to_html(document, walked, font_family, name, false);
    return fonts.empty() ? page : with_font_faces(page, fonts);
}

std::string with_font_faces(const std::string& page, const std::vector<WebFont>& fonts) {
    if (fonts.empty()) return page;
    // Only the fonts of families the page names (compared in ASCII lower case), with their bytes.
    auto ascii_lower = [](std::string text) {
        // Only A to Z change, so the bytes of UTF-8 names stay intact and the result does not
        // depend on the locale.
        for (char& c : text) c = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
        return text;
    };
    const std::string lower = ascii_lower(page);
    std::string rules;
    for (const WebFont& font : fonts) {
        const std::string family = ascii_lower(font.family);
        // A plain substring test: any mention in the page counts, wherever it stands. "Inter" is
        // found in "font-family: inter".
        if (lower.find(family) == std::string::npos || !font.data) continue;
        // The font's bytes as a data URL, in the format its signature gives.
        const std::vector<std::uint8_t>& bytes = *font.data;
        // TrueType is the fallback, also for data too short to hold a four-byte signature.
        std::string_view type = "font/ttf", format = "truetype";
        if (bytes.size() >= 4) {
            std::string_view tag(reinterpret_cast<const char*>(bytes.data()), 4);
            if (tag == "wOF2") type = "font/woff2", format = "woff2";
            else if (tag == "wOFF") type = "font/woff", format = "woff";
            else if (tag == "OTTO") type = "font/otf", format = "opentype";
        }
        rules += "@font-face{font-family:\"" + escape_family(font.family) + "\";src:url(data:" + std::string(type) +
                 ";base64," + base64(bytes) + ") format(\"" + std::string(format) + "\")";
        // The weight and style of its face.
        rules += weight_and_style(bytes);
        // Its coverage as a unicode range.
        if (font.ranges && !font.ranges->empty()) {
            rules += ";unicode-range:";
            for (std::size_t i = 0; i < font.ranges->size(); ++i) {
                const auto& [first, last] = (*font.ranges)[i];
                // Bounds are inclusive: {0x20, 0x7E} and {0xA0, 0xFF} give "U+20-7E,U+A0-FF".
                rules += (i ? "," : "") + std::string("U+") + hex(first) + "-" + hex(last);
            }
        }
        // The rule ends.
        rules += "}\n";
    }
    // The rules go into the head, in a style of their own.
    const std::size_t head = page.find("</head>");
    // Without a rule or a head to hold it the page is returned unchanged.
    if (rules.empty() || head == std::string::npos) return page;
    return page.substr(0, head) + "<style data-fonts>\n" + rules + "</style>\n" + page.substr(head);
}

}  // namespace olvik::exports
