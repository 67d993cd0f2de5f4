// Which local picture files an agent call names, before the call reaches the editor.

#include <algorithm>

#include "app/editor/editor.h"
#include "app/mcp_tools/local_images.h"

namespace olvik::mcp_tools {

namespace {

using nlohmann::ordered_json;

bool is_local(std::string_view source) {
    return (!source.empty() && source.front() == '/') || source.rfind("file://", 0) == 0;
}

void keep(std::string_view source, std::vector<std::string>& out) {
    if (is_local(source)) out.emplace_back(source);
}

// The values of src="…"/src='…' attributes and of url(…) references in an HTML text: every place a
// picture source can stand in markup or inline styles. Other local-looking texts are not sources.
void scan_html(std::string_view html, std::vector<std::string>& out) {
    // Only the HTML side is lowered, so the word passed in must be lower case: SRC and Url( match
    // "src" and "url(". The length check keeps the reads inside the text near its end.
    auto lower_at = [&](std::size_t at, std::string_view word) {
        if (at + word.size() > html.size()) return false;
        for (std::size_t i = 0; i < word.size(); ++i) {
            if (std::tolower(static_cast<unsigned char>(html[at + i])) != word[i]) return false;
        }
        return true;
    };
    for (std::size_t i = 0; i < html.size(); ++i) {
        // The white space before the name keeps longer attribute names out: in data-src="/a.png"
        // the character before src is a hyphen, so nothing is taken.
        if (lower_at(i, "src") && (i == 0 || std::isspace(static_cast<unsigned char>(html[i - 1])))) {
            std::size_t j = i + 3;
            while (j < html.size() && std::isspace(static_cast<unsigned char>(html[j]))) ++j;
            // Names that merely begin with src, such as srcset, stop here because the next
            // character is no equals sign; the scan goes on one character later.
            if (j >= html.size() || html[j] != '=') continue;
            ++j;
            while (j < html.size() && std::isspace(static_cast<unsigned char>(html[j]))) ++j;
            if (j >= html.size()) break;
            const char quote = html[j];
            std::size_t end;
            if (quote == '"' || quote == '\'') {
                end = html.find(quote, j + 1);
                if (end == std::string_view::npos) break;
                keep(html.substr(j + 1, end - j - 1), out);
            } else {
                // An unquoted value runs to the next white space or >, or to the end of the text.
                end = html.find_first_of(" \t\n\r>", j);
                if (end == std::string_view::npos) end = html.size();
                keep(html.substr(j, end - j), out);
            }
            // Jumping to the end of the value means its text is not scanned again, so a url(
            // inside a src value gives no second source.
            i = end;
        } else if (lower_at(i, "url(")) {
            std::size_t j = i + 4;
            const std::size_t close = html.find(')', j);
            if (close == std::string_view::npos) break;
            std::string_view inner = html.substr(j, close - j);
            while (!inner.empty() && std::isspace(static_cast<unsigned char>(inner.front()))) inner.remove_prefix(1);
            while (!inner.empty() && std::isspace(static_cast<unsigned char>(inner.back()))) inner.remove_suffix(1);
            // The size test matters for a lone quote, which is both front and back and would make
            // the length below wrap around.
            if (inner.size() >= 2 && (inner.front() == '"' || inner.front() == '\'') && inner.back() == inner.front()) {
                inner = inner.substr(1, inner.size() - 2);
            } else if (inner.size() >= 12 && inner.substr(0, 6) == "&quot;" && inner.substr(inner.size() - 6) == "&quot;") {
                // Inside a double-quoted style attribute the quotes are written as entities of six
                // characters each. For &quot;/a.png&quot; the 18 characters lose 6 at each end and
                // leave /a.png; the minimum of 12 keeps the two entities from overlapping.
                inner = inner.substr(6, inner.size() - 12);
            }
            keep(inner, out);
            i = close;
        }
    }
}

// Arguments of the wrong shape are passed over without an error, since this walk only gathers
// sources and has no way to report one. Tools other than the three named here add nothing.
void collect(std::string_view tool, const ordered_json& arguments, std::vector<std::string>& out, int depth) {
    if (!arguments.is_object()) return;
    if (tool == "write_html") {
        if (auto html = arguments.find("html"); html != arguments.end() && html->is_string()) {
            scan_html(html->get_ref<const std::string&>(), out);
        }
    } else if (tool == "update_nodes") {
        auto updates = arguments.find("updates");
        if (updates == arguments.end() || !updates->is_array()) return;
        for (const ordered_json& update : *updates) {
            if (!update.is_object()) continue;
            if (auto src = update.find("image_src"); src != update.end() && src->is_string()) {
                keep(src->get_ref<const std::string&>(), out);
            }
        }
    } else if (tool == "batch_edit" && depth == 0) {
        // Each operation is read as a call of its own with depth 1, so a batch_edit inside a
        // batch_edit contributes no sources.
        auto operations = arguments.find("operations");
        if (operations == arguments.end() || !operations->is_array()) return;
        for (const ordered_json& operation : *operations) {
            if (!operation.is_object()) continue;
            auto name = operation.find("tool");
            auto inner = operation.find("arguments");
            if (name == operation.end() || !name->is_string() || inner == operation.end()) continue;
            collect(name->get_ref<const std::string&>(), *inner, out, depth + 1);
        }
    }
}

}  // namespace

std::vector<std::string> LocalImages::sources(std::string_view tool, const ordered_json& arguments) {
    std::vector<std::string> out;
    collect(tool, arguments, out, 0);
    return out;
}

std::vector<std::pair<std::string, std::string>> LocalImages::files(const Editor& editor, std::string_view,
                                                                    const ordered_json&,
                                                                    std::vector<std::string> sources) {
    // Sorting comes first because std::unique drops only neighbouring repeats; a picture named
    // three times is then read once.
    std::sort(sources.begin(), sources.end());
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    std::vector<std::pair<std::string, std::string>> out;
    for (std::string& source : sources) {
        std::optional<images::EmbedSource> found = editor.images.embed_source(source);
        // Sources the image store does not resolve to a file path are dropped here, so the result
        // can be shorter than the list passed in.
        if (!found || found->kind != images::EmbedSource::Kind::Path) continue;
        out.emplace_back(std::move(source), found->path);
    }
    return out;
}

}  // namespace olvik::mcp_tools
