/*
 * Scans page HTML for shader fills and writes the two blocks such a page carries: a module script
 * that mounts the shaders, and a style block with one flat colour per coloured fill. The ids found
 * by the scan go to the script builder, which joins cached JSON members into the SHADERS table
 * that the MOUNT script reads in the browser. The style builder instead re-reads each fill's start
 * tag, turns its attributes into a ShaderSpec and derives a CSS rule. Both scans are plain text
 * searches for MARKER, so they depend on that exact spelling. The JSON keys written here and the
 * fields MOUNT reads must change together.
 */
#include "shaders/web.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "shaders/catalog.h"
#include "shaders/params.h"

namespace shaders::web {
namespace {

// The opening quote belongs to the marker, so the id starts right behind it, and a fill written
// with single quotes or none is not found.
constexpr std::string_view MARKER = "data-shader=\"";
// jsDelivr serves npm packages as ES modules at versioned paths.
constexpr std::string_view CDN_HOST = "cdn.jsdelivr.net";

// Runs in the browser after the document is parsed. One element at a time, so image loads and
// processors run one after another; a failure leaves only that element unmounted.
constexpr std::string_view MOUNT = R"js(
const loadImage = (src) => new Promise((resolve, reject) => {
  const image = new Image();
  image.crossOrigin = "anonymous";
  image.onload = () => resolve(image);
  image.onerror = () => reject(new Error("the picture " + src + " did not load"));
  image.src = src;
});
const PROCESSORS = {"liquid-metal": S.toProcessedLiquidMetal, "heatmap": S.toProcessedHeatmap, "gem-smoke": S.toProcessedGemSmoke};
const readParam = (text, fallback) => {
  if (typeof fallback === "number") return Number(text);
  if (typeof fallback === "boolean") return text !== "false";
  if (Array.isArray(fallback)) return text.trim().startsWith("[") ? JSON.parse(text) : text.split(",").map((part) => part.trim());
  return text;
};
const mountShader = async (element, entry) => {
  const params = {...entry.defaults, image: ""};
  for (const [name, text] of Object.entries(element.dataset)) {
    if (name === "shader" || !(name in params)) continue;
    params[name] = readParam(text, entry.defaults[name]);
  }
  const cut = (list) => entry.maxColorCount === null ? list : list.slice(0, entry.maxColorCount);
  const uniforms = {};
  for (const rule of entry.uniforms) {
    const v = params[rule.param];
    if (rule.kind === "value") uniforms[rule.uniform] = v;
    else if (rule.kind === "color") uniforms[rule.uniform] = S.getShaderColorFromString(v);
    else if (rule.kind === "colors") uniforms[rule.uniform] = cut(v).map(S.getShaderColorFromString);
    else if (rule.kind === "count") uniforms[rule.uniform] = cut(v).length;
    else if (rule.kind === "enum") uniforms[rule.uniform] = rule.table[v] ?? rule.table[entry.defaults[rule.param]];
    else if (rule.kind === "present") uniforms[rule.uniform] = params.image !== "";
    else if (rule.kind === "noise") {
      const noise = S.getShaderNoiseTexture();
      await noise.decode();
      uniforms[rule.uniform] = noise;
    } else if (rule.kind === "image") {
      let source = params.image || S.emptyPixel;
      if (params.image && entry.processor) {
        const result = await PROCESSORS[entry.processor](params.image);
        source = URL.createObjectURL(result.pngBlob ?? result.blob);
      }
      const image = await loadImage(source);
      if (image.naturalWidth >= 1 && image.naturalWidth < 1024 && image.naturalHeight < 1024) {
        // As the React mount does: vector images rasterize at 1024 px or more.
        const a = image.naturalWidth / image.naturalHeight;
        image.width = Math.round(a > 1 ? 1024 * a : 1024);
        image.height = Math.round(a > 1 ? 1024 : 1024 / a);
      }
      uniforms[rule.uniform] = image;
    }
  }
  new S.ShaderMount(element, S[entry.fragment], uniforms, undefined, params.speed ?? 0, params.frame ?? 0, undefined,
    entry.maxPixelCount ?? undefined, entry.mipmaps);
};
for (const element of document.querySelectorAll("[data-shader]")) {
  const entry = SHADERS[element.dataset.shader];
  if (!entry) continue;
  try {
    await mountShader(element, entry);
  } catch (error) {
    console.error("The shader fill of element " + (element.id ? "#" + element.id : element.dataset.shader) + " was not drawn:", error);
  }
}
)js";

// Builds the record MOUNT knows as `entry`. Absent optional values become JSON null, which the
// script tests for: a null maxColorCount leaves the colour list uncut, and a null maxPixelCount is
// passed on as undefined.
Json entry(const Shader& shader) {
    Json uniforms = Json::array();
    for (const UniformRule& rule : shader.uniforms) {
        // Stays JSON null for a rule without a table; the script looks into the table only for the
        // "enum" kind.
        Json table;
        if (rule.table) {
            table = Json::object();
            for (const auto& [key, value] : *rule.table) table[key] = value;
        }
        uniforms.push_back({{"uniform", rule.uniform},
                            {"kind", to_text(rule.kind)},
                            {"param", rule.param ? Json(*rule.param) : Json()},
                            {"table", table}});
    }
    // MOUNT looks this name up among the package's exports as S[entry.fragment], so it has to
    // equal the exported name exactly.
    return {{"fragment", camel(shader.id) + "FragmentShader"},
            {"defaults", shader.default_preset().params},
            {"uniforms", uniforms},
            {"maxColorCount", shader.max_color_count ? Json(*shader.max_color_count) : Json()},
            {"maxPixelCount", shader.max_pixel_count ? Json(*shader.max_pixel_count) : Json()},
            {"mipmaps", shader.mipmaps},
            {"processor", shader.processor ? Json(*shader.processor) : Json()}};
}

// Writes JSON on one line, fit to stand inside a script element. Each inserted backslash makes the
// two bytes "</" three, so the search resumes at + 3: in `a</b` the match is at 1, the text
// becomes `a<\/b`, and the search goes on at 4, the `b`.
std::string compact(const Json& value) {
    // With the replace handler invalid UTF-8 becomes U+FFFD; the default handler would throw.
    std::string json = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // "</" inside a string would end the script element early (HTML §4.12.1.3); "<\/" is the same JSON text.
    for (std::size_t at = json.find("</"); at != std::string::npos; at = json.find("</", at + 3)) json.insert(at + 1, "\\");
    return json;
}

// Each shader's table member, `"id":{…}`, written once: the catalog never changes.
const std::string* member_text(std::string_view id) {
    // Built on the first call and const from then on, so the pointers handed out stay valid
    // between calls.
    static const std::vector<std::pair<std::string, std::string>> members = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const Shader& shader : catalog().shaders) {
            out.emplace_back(shader.id, compact(Json(shader.id)) + ":" + compact(entry(shader)));
        }
        return out;
    }();
    // A linear search by id; a null result tells the caller that the catalog has no such shader.
    for (const auto& [key, text] : members) {
        if (key == id) return &text;
    }
    return nullptr;
}

}  // namespace

std::set<std::string> used(std::string_view html) {
    std::set<std::string> ids;
    const Catalog& c = catalog();
    std::size_t at = html.find(MARKER);
    while (at != std::string_view::npos) {
        const std::size_t start = at + MARKER.size();
        const std::size_t next = html.find(MARKER, start);
        // The stretch ends at the next marker or at the end of the page, and is then cut at its
        // first quote, which leaves the bare id. Without a closing quote the whole stretch is
        // looked up.
        std::string_view stretch = html.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        if (const auto quote = stretch.find('"'); quote != std::string_view::npos) stretch = stretch.substr(0, quote);
        if (c.shader(stretch)) ids.emplace(stretch);
        at = next;
    }
    return ids;
}

namespace {

// The attributes of one start tag as the page writer writes them (name="value", the value's &amp;,
// &lt;, &gt;, &quot; and &nbsp; decoded; a bare name has the empty value).
std::vector<Attr> tag_attributes(std::string_view tag) {
    std::vector<Attr> out;
    // Skips the tag name, since the text starts at `<`. From here on each pass starts just behind
    // the previous name or value: in `<div id="a" hidden` the position is 4, then 11 after the
    // closing quote, then npos.
    std::size_t at = tag.find_first_of(" \t\n\r\f");
    while (at != std::string_view::npos && at < tag.size()) {
        at = tag.find_first_not_of(" \t\n\r\f/", at);
        if (at == std::string_view::npos) break;
        const std::size_t name_end = tag.find_first_of(" \t\n\r\f=/", at);
        // When the name reaches the end of the tag, name_end is npos and the count is far too
        // large; substr clamps it to what is left.
        std::string name(tag.substr(at, name_end - at));
        at = name_end;
        std::string value;
        if (at != std::string_view::npos && tag[at] == '=' && at + 1 < tag.size() && tag[at + 1] == '"') {
            const std::size_t end = tag.find('"', at + 2);
            // A value without its closing quote takes the rest of the tag, and the npos stored
            // below then ends the loop.
            const std::string_view raw = tag.substr(at + 2, end == std::string_view::npos ? end : end - at - 2);
            for (std::size_t i = 0; i < raw.size(); ++i) {
                static constexpr std::pair<std::string_view, std::string_view> ENTITIES[] = {
                    {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", "\xC2\xA0"}};
                bool replaced = false;
                for (const auto& [entity, text] : ENTITIES) {
                    if (raw.substr(i, entity.size()) != entity) continue;
                    value += text;
                    // One less than the entity's length, because the loop adds one itself. Decoded
                    // text is not scanned again, so `&amp;lt;` gives `&lt;` and not `<`.
                    i += entity.size() - 1;
                    replaced = true;
                    break;
                }
                if (!replaced) value += raw[i];
            }
            at = end == std::string_view::npos ? end : end + 1;
        } else if (at != std::string_view::npos && tag[at] == '=') {
            // Unquoted: not the writer's form; the value is skipped.
            at = tag.find_first_of(" \t\n\r\f", at);
        }
        // A stray `=` yields an empty name, which is dropped; the branches above have already
        // moved past it, so the loop still advances.
        if (!name.empty()) out.emplace_back(std::move(name), std::move(value));
    }
    return out;
}

// `text` as a CSS string between double quotes, safe inside a style element.
std::string css_string(std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    std::string out = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20 || byte == 0x7F || c == '<' || c == '>') {
            // A CSS hex escape runs on over following hex digits, so the space is needed to end
            // it: `<a` becomes `\3c a`, and a newline becomes `\a ` with a single digit.
            out += '\\';
            if (byte >= 16) out += HEX[byte >> 4];
            out += HEX[byte & 0xF];
            out += ' ';
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// The rule that shows the fill of the tag's attributes in its first colour until a canvas is mounted in
// it; nothing for a fill without colours.
std::optional<std::string> fallback_rule(const std::vector<Attr>& attrs) {
    const std::optional<ShaderSpec> spec = ShaderSpec::from_attrs(attrs);
    if (!spec) return std::nullopt;
    const Shader* shader = catalog().shader(spec->id);
    if (!shader) return std::nullopt;
    const Uniforms values = spec->uniforms();
    // Rules and values are read in step, so value i has to belong to rule i.
    for (std::size_t i = 0; i < shader->uniforms.size() && i < values.size(); ++i) {
        const UniformRule& rule = shader->uniforms[i];
        if (!rule.param || (rule.kind != RuleKind::Color && rule.kind != RuleKind::Colors)) continue;
        std::optional<Color> first;
        if (const auto* one = std::get_if<Color>(&values[i].second)) first = *one;
        if (const auto* many = std::get_if<std::vector<Color>>(&values[i].second); many && !many->empty())
            first = many->front();
        // An empty colour list does not end the search; a later colour uniform may still supply
        // the colour.
        if (!first) continue;
        const std::string attribute = "data-" + kebab(*rule.param);
        std::string selector = "[data-shader=" + css_string(spec->id) + "]";
        const auto own = std::find_if(attrs.begin(), attrs.end(), [&](const Attr& a) { return a.first == attribute; });
        // A fill that leaves its colour to the default is matched by the attribute's absence, so
        // its rule does not also colour fills of the same shader that set their own. The value
        // compared is the decoded one, because CSS matches the parsed attribute.
        selector += own == attrs.end() ? ":not([" + attribute + "])" : "[" + attribute + "=" + css_string(own->second) + "]";
        // Once a canvas is a direct child of the fill, the selector no longer matches and the flat
        // colour goes away.
        return selector + ":not(:has(>canvas)){background-color:" + color::to_hex(*first) + "}";
    }
    return std::nullopt;
}

}  // namespace

std::string fallbacks(std::string_view html) {
    std::vector<std::string> rules;
    for (std::size_t at = html.find(MARKER); at != std::string_view::npos; at = html.find(MARKER, at + MARKER.size())) {
        // The tag is taken between the nearest brackets around the marker, which needs `<` and `>`
        // inside attribute values to be written as entities.
        const std::size_t open = html.rfind('<', at);
        const std::size_t close = html.find('>', at);
        if (open == std::string_view::npos || close == std::string_view::npos) continue;
        std::optional<std::string> rule = fallback_rule(tag_attributes(html.substr(open, close - open)));
        // Fills with the same id and colour attribute give the same text, so the rule is written
        // once, at its first appearance.
        if (rule && std::find(rules.begin(), rules.end(), *rule) == rules.end()) rules.push_back(std::move(*rule));
    }
    if (rules.empty()) return "";
    std::string out = "<style data-shader-fallbacks>";
    for (const std::string& rule : rules) out += rule;
    return out + "</style>\n";
}

// The version comes from the catalog, as the table's defaults and uniforms do, so the two stay in
// step.
std::string import_address() {
    return "https://" + std::string(CDN_HOST) + "/npm/@paper-design/shaders@" + catalog().version + "/+esm";
}

std::string runtime(const std::set<std::string>& ids) {
    if (ids.empty()) return "";
    std::string json = "{";
    for (const std::string& id : ids) {
        const std::string* member = member_text(id);
        if (!member) continue;
        // Anything beyond the opening brace means a member is already there. Counting ids instead
        // would misplace commas, since unknown ids are skipped.
        if (json.size() > 1) json += ',';
        json += *member;
    }
    json += '}';
    std::string out = "<script type=\"module\" data-paper-shaders>\n";
    out += "import * as S from \"" + import_address() + "\";\n";
    // The JSON text stands directly as a JavaScript object literal. It and the import have to come
    // before MOUNT, whose code uses SHADERS and S as it runs.
    out += "const SHADERS = " + json + ";";
    out += MOUNT;
    out += "</script>\n";
    return out;
}

}  // namespace shaders::web
