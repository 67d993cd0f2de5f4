/*
 * Fetches the bytes of a picture for two asset tools, one that hands a layer's picture out and one
 * that brings a picture in. The outgoing path takes a vector layer's markup as it stands, or looks
 * for bytes in the store's entry, a local file, a data: address or the web, and then answers with
 * base64 text or a written file. The incoming path reads a local file or downloads an address and
 * returns the bytes with a name hint. Both share the same bounded readers, and an error text from
 * any step ends the call.
 */
#include "app/mcp_tools/assets.h"

#include "app/disk/disk.h"
#include "app/export/html_export.h"
#include "app/images/encode.h"
#include "app/mcp_tools/output.h"
#include "app/net/api.h"
#include "images/data_url.h"
#include "images/decode.h"

namespace olvik::mcp_tools {

namespace {

using design_core::err;
using Bytes = images::Bytes;
using nlohmann::ordered_json;

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool is_web_address(std::string_view text) { return starts_with(text, "http://") || starts_with(text, "https://"); }

std::string too_large(std::string_view what) { return std::string(what) + " is larger than 16 MiB"; }

// The switch is tested before any request goes out, so with fetching turned off the address is not
// contacted. The size test refuses what is above the limit: a body of exactly 16,777,216 bytes
// passes.
design_core::Result<Bytes, std::string> download(const std::string& url, bool fetch_from_web) {
    if (!fetch_from_web) return err("fetching from the web is turned off in Settings; `" + url + "` was not downloaded");
    auto body = net::get_as(url);
    if (!body.ok()) return err(std::move(body).error());
    if (body.value().size() > max_asset_bytes) return err(too_large(url));
    return std::move(body).value();
}

design_core::Result<Bytes, std::string> read_local(const std::string& path) {
    auto bytes = file::read_bounded(path, max_asset_bytes);
    if (!bytes.ok()) return err(std::move(bytes).error());
    return std::move(bytes).value();
}

// The bytes a source names, and whether they came from outside the store (a file, an address, a download).
design_core::Result<Bytes, std::string> source_bytes(const AssetRequest& request) {
    // What the store yields goes before the source text. An entry of kind Bytes whose pointer is
    // null falls through to the text below, while an entry of kind Path is final: if its file
    // can't be read, that error is the answer.
    if (request.stored) {
        if (request.stored->kind == images::EmbedSource::Kind::Bytes && request.stored->bytes) {
            if (request.stored->bytes->size() > max_asset_bytes) return err(too_large(request.source));
            return *request.stored->bytes;
        }
        if (request.stored->kind == images::EmbedSource::Kind::Path) return read_local(request.stored->path);
    }
    if (starts_with(request.source, "data:")) {
        auto decoded = images::decode_data_url(request.source);
        if (!decoded.ok()) return err(std::move(decoded).error());
        if (decoded.value().size() > max_asset_bytes) return err(too_large("the data: address"));
        return std::move(decoded).value();
    }
    if (is_web_address(request.source)) return download(request.source, request.fetch_from_web);
    return err("no picture is stored or found for `" + request.source + "`");
}

// The last segment of a path or address, without a query or fragment.
std::string last_segment(std::string_view text) {
    // The query goes first because it may hold slashes itself: "/a/pic.png?from=x/y" gives
    // "pic.png", where searching for the last slash first would give "y". Without "?" or "#" the
    // search yields npos and the text stays whole; a text that ends in a slash gives an empty
    // name.
    text = text.substr(0, text.find_first_of("?#"));
    if (const std::size_t slash = text.rfind('/'); slash != std::string_view::npos) text.remove_prefix(slash + 1);
    return std::string(text);
}

// The name without its extension, as the asset's name hint.
std::string stem(std::string name) {
    // Only the last extension goes, so "photo.final.png" becomes "photo.final". A dot in first
    // place is kept, or ".png" would become an empty hint.
    if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

// Markup wins over the source and needs no lookup; its type stays the SVG one set at the start.
// Other bytes get their type from their content, not from a file name or address.
design_core::Result<ordered_json, std::string> get_asset(AssetRequest request) {
    Bytes bytes;
    std::string_view mime = "image/svg+xml";
    if (request.markup) {
        bytes.assign(request.markup->begin(), request.markup->end());
    } else {
        auto found = source_bytes(request);
        if (!found.ok()) return err(std::move(found).error());
        bytes = std::move(found).value();
        // Whatever a layer names, only a picture leaves: never a key, a mailbox or a page.
        if (!images::is_image(bytes)) return err(std::string(not_an_image));
        mime = exports::picture_media_type(bytes).value_or("application/octet-stream");
    }
    ordered_json value = ordered_json::object();
    value["mime_type"] = std::string(mime);
    value["source"] = request.markup ? ordered_json(nullptr) : ordered_json(request.source);  // a vector layer has none
    // Counts the raw picture bytes, not the base64 text, which is about a third longer.
    value["bytes"] = bytes.size();
    if (request.destination) {
        // The file is written before the answer is complete, so a failed write returns its error
        // alone and "path" appears only for a file that was written.
        auto written = write_output(*request.destination, bytes, request.overwrite);
        if (!written.ok()) return err(std::move(written).error());
        value["path"] = *request.destination;
    } else {
        value["data"] = exports::base64(bytes);
    }
    return value;
}

// With both given, `path` is used and `url` is ignored, even when reading the path fails.
design_core::Result<NewAsset, std::string> add_asset(std::optional<std::string> path, std::optional<std::string> url,
                                                     bool fetch_from_web) {
    if (path) {
        // The empty test must come first, since front() on an empty string is undefined.
        if (path->empty() || path->front() != '/') return err("path must be absolute: `" + *path + "`");
        auto bytes = read_local(*path);
        if (!bytes.ok()) return err(std::move(bytes).error());
        return NewAsset{stem(last_segment(*path)), std::move(bytes).value()};
    }
    if (url) {
        if (!is_web_address(*url)) return err("url must start with http:// or https://");
        auto bytes = download(*url, fetch_from_web);
        if (!bytes.ok()) return err(std::move(bytes).error());
        return NewAsset{stem(last_segment(*url)), std::move(bytes).value()};
    }
    return err(std::string("path or url is required"));
}

}  // namespace olvik::mcp_tools
