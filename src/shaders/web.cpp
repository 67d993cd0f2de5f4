#include "shaders/web.h"

#include "shaders/catalog.h"
#include "shaders/params.h"

namespace shaders::web {
namespace {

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

Json entry(const Shader& shader) {
    Json uniforms = Json::array();
    for (const UniformRule& rule : shader.uniforms) {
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
    return {{"fragment", camel(shader.id) + "FragmentShader"},
            {"defaults", shader.default_preset().params},
            {"uniforms", uniforms},
            {"maxColorCount", shader.max_color_count ? Json(*shader.max_color_count) : Json()},
            {"maxPixelCount", shader.max_pixel_count ? Json(*shader.max_pixel_count) : Json()},
            {"mipmaps", shader.mipmaps},
            {"processor", shader.processor ? Json(*shader.processor) : Json()}};
}

std::string compact(const Json& value) {
    std::string json = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    // "</" inside a string would end the script element early (HTML §4.12.1.3); "<\/" is the same JSON text.
    for (std::size_t at = json.find("</"); at != std::string::npos; at = json.find("</", at + 3)) json.insert(at + 1, "\\");
    return json;
}

// Each shader's table member, `"id":{…}`, written once: the catalog never changes.
const std::string* member_text(std::string_view id) {
    static const std::vector<std::pair<std::string, std::string>> members = [] {
        std::vector<std::pair<std::string, std::string>> out;
        for (const Shader& shader : catalog().shaders) {
            out.emplace_back(shader.id, compact(Json(shader.id)) + ":" + compact(entry(shader)));
        }
        return out;
    }();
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
        std::string_view stretch = html.substr(start, next == std::string_view::npos ? std::string_view::npos : next - start);
        if (const auto quote = stretch.find('"'); quote != std::string_view::npos) stretch = stretch.substr(0, quote);
        if (c.shader(stretch)) ids.emplace(stretch);
        at = next;
    }
    return ids;
}

std::string import_address() {
    return "https://" + std::string(CDN_HOST) + "/npm/@paper-design/shaders@" + catalog().version + "/+esm";
}

std::string runtime(const std::set<std::string>& ids) {
    if (ids.empty()) return "";
    std::string json = "{";
    for (const std::string& id : ids) {
        const std::string* member = member_text(id);
        if (!member) continue;
        if (json.size() > 1) json += ',';
        json += *member;
    }
    json += '}';
    std::string out = "<script type=\"module\" data-paper-shaders>\n";
    out += "import * as S from \"" + import_address() + "\";\n";
    out += "const SHADERS = " + json + ";";
    out += MOUNT;
    out += "</script>\n";
    return out;
}

}  // namespace shaders::web
