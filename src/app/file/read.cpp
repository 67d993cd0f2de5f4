/*
 * Turns a path into page text or sealed design bytes, and opens the sealed ones when no dialog can
 * be shown. The first eight bytes decide before the path does: only data without the magic is
 * looked at as a component or a page. The blocking load builds on the same reading step with
 * fetching on, then decrypts and prepares the bundle. Each failing step ends the work and hands
 * its message up as the error.
 */
#include "app/file/read.h"

#include <cstring>

#include "app/disk/disk.h"
#include "app/disk/paths.h"
#include "app/file/component_html.h"
#include "app/file/import.h"
#include "design-core/html/encoding.h"
#include "design-file/container.h"
#include "images/svg.h"

namespace olvik::file {
namespace {

ComponentRenderer& component_renderer() {
    static ComponentRenderer renderer;
    return renderer;
}

constexpr std::uint8_t magic[8] = {'O', 'L', 'V', 'I', 'K', 0x0D, 0x0A, 0x1A};

}  // namespace

// An empty function brings back `component_html_with`, since `read` tests the slot before calling
// it.
void set_component_renderer(ComponentRenderer renderer) { component_renderer() = std::move(renderer); }

Result<Contents> read(std::string_view path, bool fetch) {
    auto bytes = read_bounded(path, design_file_limit);
    if (!bytes.ok()) return design_core::err(bytes.error());
    std::vector<std::uint8_t>& data = bytes.value();
    if (data.size() >= 8 && std::memcmp(data.data(), magic, 8) == 0) {
        // The checks that need no key come first, so that a damaged file says so before anyone is asked
        // for a key.
        auto header = design_file::Header::read(data);
        if (!header) return design_core::err(header.error().display());
        return Contents{Contents::Sealed{std::move(data)}};
    }
    // From here the magic is absent, so a .olvik path means damage, even for an empty file or one
    // under eight bytes; it must not go on to be decoded as a page.
    std::string name = file_name(path);
    if (is_olvik_path(path)) return design_core::err(name + " is damaged: it doesn't start like a .olvik file");
    // Text in a legacy encoding is read as a browser reads it; bytes that no text holds are refused.
    if (!images::is_utf8(data) && design_core::html::looks_binary(data))
        return design_core::err(name + " is not an HTML or .olvik file");
    std::string text = design_core::html::decode_page(data).text;
    if (is_component_path(path)) {
        auto html = component_renderer() ? component_renderer()(text, path, fetch) : component_html_with(text, path, fetch);
        if (!html.ok()) return design_core::err(html.error());
        return Contents{Contents::Html{std::move(html.value())}};
    }
    return Contents{Contents::Html{std::move(text)}};
}

Result<Loaded> load_blocking(std::string_view path, const design_file::SecretBytes* passphrase) {
    auto contents = read(path, true);
    if (!contents.ok()) return design_core::err(contents.error());
    // A page returns before the passphrase is looked at, so it loads without one.
    if (auto* html = std::get_if<Contents::Html>(&contents.value().value)) return Loaded{std::move(*html)};
    const auto& sealed = std::get<Contents::Sealed>(contents.value().value);
    if (passphrase == nullptr) return design_core::err(std::string("no document key is set up on this computer"));
    auto opened = design_file::open_with_passphrase(sealed.bytes, passphrase->text());
    if (!opened.ok()) return design_core::err(opened.error().display());
    // The bundle is moved out here and the key only once preparing has succeeded; they are
    // separate members, so the key is still whole below.
    auto prepared = prepare_bundle(std::move(opened.value().bundle));
    if (!prepared.ok()) return design_core::err(prepared.error());
    return Loaded{LoadedDesign{std::move(prepared.value()), std::move(opened.value().key)}};
}

}  // namespace olvik::file
