/*
 * Pins the contents of the embedded shader catalog and the behaviour of the reader that parses it.
 * One group of tests compares the shared object returned by catalog() with tables written out
 * here: ids, parameters, controls, presets and uniform rules. Another feeds altered texts to
 * read_catalog, to show which differences it ignores and which it refuses with a message naming
 * the place. The last ones cover the JSON comparison that the other tests rely on and the embedded
 * shader sources and noise picture.
 */
#include "shaders/catalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shaders/embedded.h"
#include "shaders/glsl/sources.h"
#include "support/catalog_json.h"

namespace shaders {
namespace {

// The expected ids in catalog order. The first test compares by position, so a new shader has to
// be entered here at the same place as in the catalog.
const std::vector<std::string> IDS = {
    "mesh-gradient", "simplex-noise", "neuro-noise", "perlin-noise", "dot-grid", "dot-orbit",
    "smoke-ring", "metaballs", "voronoi", "waves", "warp", "god-rays", "spiral", "swirl", "dithering",
    "grain-gradient", "pulsing-border", "color-panels", "static-mesh-gradient", "static-radial-gradient",
    "fluted-glass", "image-dithering", "paper-texture", "water", "heatmap", "liquid-metal",
    "halftone-dots", "halftone-cmyk", "gem-smoke", "lens-distortion"};

TEST(Catalog, HoldsTheInstalledPackageInCatalogOrder) {
    const Catalog& c = catalog();
    EXPECT_EQ(c.version, OLVIK_PAPER_VERSION);
    EXPECT_EQ(c.default_max_pixel_count, 8294400.0);
    // Stops the test on a length mismatch, since the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(c.shaders.size(), IDS.size());
    for (std::size_t i = 0; i < IDS.size(); ++i) {
        EXPECT_EQ(c.shaders[i].id, IDS[i]);
        EXPECT_EQ(c.shaders[i].default_preset().name, "Default") << IDS[i];
        // The lookup returns a pointer into the catalog's own list, not to a copy.
        EXPECT_EQ(c.shader(IDS[i]), &c.shaders[i]);
        // Ties the two embedded sets together: a shader listed in the catalog must also have a
        // fragment source under the same id.
        EXPECT_TRUE(glsl::fragment_source(IDS[i]).has_value()) << IDS[i];
    }
    // Repeated calls return the same object, so pointers taken from it stay usable across calls.
    EXPECT_EQ(&catalog(), &c);
}

// Neither lookup trims, folds case or accepts the other's kind of name. The display name "Mesh
// Gradient" finds nothing through either, and neither does an empty text.
TEST(Catalog, FindsShadersByExactComponentAndId) {
    const Catalog& c = catalog();
    // Turns a failed lookup, a null pointer, into text, so hits and misses can stand in one table.
    const auto id_of = [](const Shader* s) { return s ? s->id : std::string("(none)"); };
    struct Case {
        const char* text;
        const char* by_component;
        const char* by_id;
    };
    for (const Case& t : std::vector<Case>{{"MeshGradient", "mesh-gradient", "(none)"},
                                           {"Mesh Gradient", "(none)", "(none)"},
                                           {"mesh-gradient", "(none)", "mesh-gradient"},
                                           {"meshgradient", "(none)", "(none)"},
                                           {"", "(none)", "(none)"},
                                           {"HalftoneCmyk", "halftone-cmyk", "(none)"},
                                           {" voronoi", "(none)", "(none)"}}) {
        EXPECT_EQ(id_of(c.by_component(t.text)), t.by_component) << t.text;
        EXPECT_EQ(id_of(c.shader(t.text)), t.by_id) << t.text;
    }
}

// Checks one shader in full depth, so that a field the reader loses or mixes up shows here even
// though the other shaders are checked more broadly.
TEST(Catalog, GivesMeshGradientWhole) {
    const Shader& s = *catalog().shader("mesh-gradient");
    EXPECT_EQ(s.component, "MeshGradient");
    EXPECT_EQ(s.name, "Mesh Gradient");
    EXPECT_EQ(s.description,
              "A flowing composition of color spots, moving along distinct trajectories and transformed by "
              "organic distortion.");
    EXPECT_EQ(s.max_color_count, 10u);
    EXPECT_TRUE(s.mipmaps.empty());
    EXPECT_FALSE(s.processor || s.sample || s.max_pixel_count);

    // An empty min or max means that the catalog gives no bound, which is not the same as a bound
    // of 0.
    struct P {
        const char* name;
        const char* type;
        std::optional<double> min, max;
    };
    const std::vector<P> params = {
        {"colors", "string[]", {}, {}}, {"distortion", "number", 0, 1}, {"swirl", "number", 0, 1},
        {"grainMixer", "number", 0, 1}, {"grainOverlay", "number", 0, 1}, {"speed", "number", {}, {}},
        {"frame", "number", {}, {}}, {"scale", "number", 0.01, 4}, {"rotation", "number", 0, 360},
        {"offsetX", "number", -1, 1}, {"offsetY", "number", -1, 1}, {"width", "number | string", {}, {}},
        {"height", "number | string", {}, {}}, {"fit", "enum", {}, {}}, {"worldWidth", "number", {}, {}},
        {"worldHeight", "number", {}, {}}, {"originX", "number", 0, 1}, {"originY", "number", 0, 1},
        {"minPixelRatio", "number", {}, {}}, {"maxPixelCount", "number", {}, {}}};
    ASSERT_EQ(s.params.size(), params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        EXPECT_EQ(s.params[i].name, params[i].name);
        EXPECT_EQ(s.params[i].type, params[i].type) << params[i].name;
        EXPECT_EQ(s.params[i].min, params[i].min) << params[i].name;
        EXPECT_EQ(s.params[i].max, params[i].max) << params[i].name;
        // Index 0 is "colors", the one parameter of this shader that holds colours.
        EXPECT_EQ(s.params[i].is_color, i == 0) << params[i].name;
    }
    // The options offered are fewer than the values the uniform understands: the table for u_fit
    // also has "none".
    EXPECT_EQ(s.param("fit")->options, (std::vector<std::string>{"contain", "cover"}));

    struct K {
        const char* name;
        double min, max, step;
    };
    // A control's range is separate from its parameter's. "speed" has no bounds as a parameter,
    // but its control runs from 0 to 2.
    const std::vector<K> controls = {{"distortion", 0, 1, 0.01}, {"swirl", 0, 1, 0.01},     {"grainMixer", 0, 1, 0.01},
                                     {"grainOverlay", 0, 1, 0.01}, {"speed", 0, 2, 0.01},   {"scale", 0.01, 4, 0.01},
                                     {"rotation", 0, 360, 1},      {"offsetX", -1, 1, 0.01}, {"offsetY", -1, 1, 0.01}};
    ASSERT_EQ(s.controls.size(), controls.size());
    for (std::size_t i = 0; i < controls.size(); ++i) {
        EXPECT_EQ(s.controls[i].kind, ControlKind::Number);
        EXPECT_EQ(s.controls[i].name, controls[i].name);
        EXPECT_FALSE(s.controls[i].folder);
        EXPECT_EQ(s.controls[i].min, controls[i].min) << controls[i].name;
        EXPECT_EQ(s.controls[i].max, controls[i].max) << controls[i].name;
        EXPECT_EQ(s.controls[i].step, controls[i].step) << controls[i].name;
    }

    // Whole numbers and fractions are written as in the catalog, because the comparison below
    // tells 1 from 1.0.
    const Json defaults = Json::parse(R"({"fit": "contain", "scale": 1, "rotation": 0, "offsetX": 0, "offsetY": 0,
        "originX": 0.5, "originY": 0.5, "worldWidth": 0, "worldHeight": 0, "speed": 1, "frame": 0,
        "colors": ["#e0eaff", "#241d9a", "#f75092", "#9f50d3"], "distortion": 0.8, "swirl": 0.1,
        "grainMixer": 0, "grainOverlay": 0})");
    ASSERT_EQ(s.presets.size(), 4u);
    std::vector<std::string> names;
    for (const Preset& p : s.presets) names.push_back(p.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Default", "Ink", "Purple", "Beach"}));
    EXPECT_TRUE(json_equal(s.presets[0].params, defaults));
    // json_equal ignores the order of keys, so the serialized texts are compared as well.
    EXPECT_EQ(s.presets[0].params.dump(), defaults.dump());  // key order kept
    EXPECT_TRUE(s.presets[0].params["scale"].is_number_integer());
    EXPECT_TRUE(s.presets[0].params["originX"].is_number_float());
    // Each preset must spell out the full set of keys in the same order as the default one; a
    // preset that listed just its differences would fail.
    for (const Preset& p : s.presets) {
        std::vector<std::string> keys;
        for (const auto& [k, v] : p.params.items()) keys.push_back(k);
        std::vector<std::string> default_keys;
        for (const auto& [k, v] : defaults.items()) default_keys.push_back(k);
        EXPECT_EQ(keys, default_keys) << p.name;
    }
    EXPECT_TRUE(json_equal(s.presets[1].params["rotation"], Json(90)));
    EXPECT_TRUE(json_equal(s.presets[3].params["swirl"], Json(0.35)));

    // Name and kind of each uniform in catalog order. The parameter it reads is not listed, since
    // the loop below derives it from the name.
    const std::vector<std::pair<std::string, RuleKind>> rules = {
        {"u_colors", RuleKind::Colors},  {"u_colorsCount", RuleKind::Count}, {"u_distortion", RuleKind::Value},
        {"u_swirl", RuleKind::Value},    {"u_grainMixer", RuleKind::Value},  {"u_grainOverlay", RuleKind::Value},
        {"u_fit", RuleKind::Enum},       {"u_rotation", RuleKind::Value},    {"u_scale", RuleKind::Value},
        {"u_offsetX", RuleKind::Value},  {"u_offsetY", RuleKind::Value},     {"u_originX", RuleKind::Value},
        {"u_originY", RuleKind::Value},  {"u_worldWidth", RuleKind::Value},  {"u_worldHeight", RuleKind::Value}};
    ASSERT_EQ(s.uniforms.size(), rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i) {
        EXPECT_EQ(s.uniforms[i].uniform, rules[i].first);
        EXPECT_EQ(s.uniforms[i].kind, rules[i].second) << rules[i].first;
        // The first two uniforms both read "colors", one for the values and one for their number.
        // For the others the parameter is the name without "u_", so "u_swirl" reads "swirl".
        const std::string param = i < 2 ? "colors" : rules[i].first.substr(2);
        EXPECT_EQ(s.uniforms[i].param, param);
    }
}

// Looks for rules that hold across the whole catalog, to catch a shader that departs from the
// common shape.
TEST(Catalog, EveryShaderFitsTheSameSortedTableAndPresetCounts) {
    const std::map<std::string, double> fit = {{"contain", 1}, {"cover", 2}, {"none", 0}};
    for (const Shader& s : catalog().shaders) {
        // Searched by name, since the position of u_fit in the list may differ between shaders.
        const auto rule = std::find_if(s.uniforms.begin(), s.uniforms.end(),
                                       [](const UniformRule& r) { return r.uniform == "u_fit"; });
        ASSERT_NE(rule, s.uniforms.end()) << s.id;
        EXPECT_EQ(rule->kind, RuleKind::Enum);
        EXPECT_EQ(rule->table, fit) << s.id;
        // Four presets is the normal case; the named shaders are the exceptions.
        const std::size_t presets = s.id == "heatmap" ? 2
                                    : s.id == "warp" || s.id == "dithering" || s.id == "grain-gradient" ? 6
                                                                                                          : 4;
        EXPECT_EQ(s.presets.size(), presets) << s.id;
        const bool image = s.param("image") != nullptr;
        // Holds in both directions: a shader with an "image" parameter has an image control in
        // first place, and one without does not. The check for an empty list comes first because
        // controls[0] would not exist there.
        EXPECT_EQ(!s.controls.empty() && s.controls[0].kind == ControlKind::Image, image) << s.id;
        if (image) {
            EXPECT_EQ(s.controls[0].folder, "Image");
        }
    }
    EXPECT_EQ(catalog().shader("heatmap")->presets[1].name, "Sepia");
}

// Strips keys that the reader does not use and adds one it does not know. The result must equal
// the built-in catalog, so neither a missing unused key nor an unknown one is an error.
TEST(Catalog, SkipsKeysItDoesNotKeep) {
    Json text = Json::parse(embedded::catalog_text());
    // Makes sure that the key is there to begin with; otherwise erasing it would prove nothing.
    ASSERT_TRUE(text.contains("fit"));
    text.erase("fit");
    for (Json& s : text["shaders"]) {
        for (Json& c : s["controls"]) c.erase("order");
        for (Json& p : s["params"]) p.erase("step");
        for (Json& r : s["uniforms"]) r.erase("processed");
        s["unknown"] = {{"nested", {1, 2, 3}}};
    }
    const Result<Catalog> stripped = read_catalog(text.dump());
    ASSERT_TRUE(stripped) << stripped.error();
    // Both catalogs are written back to JSON and compared as text, which covers all fields that
    // to_json writes in one step.
    EXPECT_EQ(testing::to_json(*stripped).dump(), testing::to_json(catalog()).dump());
}

// Starts from a small valid catalog and breaks one thing per row, so each message can be traced to
// a single change.
TEST(Catalog, ReaderRefusesBrokenTexts) {
    // CONTROL and KIND are placeholders that catalog_text fills in. The line breaks inside the
    // text matter, because some expected messages contain line numbers.
    const std::string shader = R"({"id": "a", "component": "A", "name": "A", "description": "", "mipmaps": [],
        "params": [], "controls": [CONTROL], "presets": [{"name": "Default", "params": {"scale": 1}}],
        "uniforms": [{"uniform": "u_fit", "kind": "KIND", "param": "fit"}]})";
    const auto catalog_text = [&](std::string control, std::string kind, std::string extra_shader_key,
                                  std::string count) {
        std::string s = shader;
        s.replace(s.find("CONTROL"), 7, control);
        // The search is case-sensitive, so it finds the placeholder and not the "kind" key of the
        // control inserted just before.
        s.replace(s.find("KIND"), 4, kind);
        // Position 1 is right after the opening brace, so an extra "id" comes before the original
        // one, and the original is then reported as the repeat.
        s.insert(1, extra_shader_key);
        return "{\"version\": \"1\", \"defaultMaxPixelCount\": " + count +
               ", \"objectSizing\": {}, \"patternSizing\": {},\n\"shaders\": [" + s + "]}";
    };
    const std::string control = R"({"kind": "number", "name": "scale"})";
    // The unbroken text must be accepted first; otherwise the refusals below could come from a
    // mistake in the template.
    ASSERT_TRUE(read_catalog(catalog_text(control, "enum", "", "1"))) ;
    struct Case {
        std::string text;
        std::string error;
    };
    for (const Case& t : std::vector<Case>{
             {catalog_text(control, "enum", R"("id": "b", )", "1"), "repeated key \"id\" at line 2, column"},
             {catalog_text(control, "sampler", "", "1"), "catalog.shaders[0].uniforms[0].kind is an unknown rule kind \"sampler\""},
             {catalog_text(R"({"name": "scale"})", "enum", "", "1"), "catalog.shaders[0].controls[0].kind is missing"},
             {catalog_text(control, "enum", "", "\"8294400\""), "catalog.defaultMaxPixelCount is not a number"},
             {catalog_text(control, "enum", "", "1") + " []", "at line 4, column 79: syntax error"},
             {catalog_text(control, "enum", R"("maxColorCount": -1, )", "1"), "maxColorCount is not a non-negative integer"},
             {"[]", "the root is not an object"},
         }) {
        const Result<Catalog> read = read_catalog(t.text);
        ASSERT_FALSE(read) << t.error;
        // A substring is enough, so a row can leave out the path or the column where they add
        // nothing.
        EXPECT_NE(read.error().find(t.error), std::string::npos) << read.error();
    }
}

// Two numbers are equal only if both are integers or both are floating point. The rule applies
// inside arrays and objects too, while the order of object keys does not matter.
TEST(Catalog, NumberKindsCompareByKind) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    };
    for (const Case& t : std::vector<Case>{{"1", "1", true},
                                           {"1", "1.0", false},
                                           {"0.5", "0.5", true},
                                           {"-1", "-1", true},
                                           {"[1, \"a\"]", "[1, \"a\"]", true},
                                           {"[1]", "[1.0]", false},
                                           {R"({"a": 1, "b": 2})", R"({"b": 2, "a": 1})", true},
                                           {R"({"a": 1})", R"({"a": 1.0})", false},
                                           {"true", "1", false}}) {
        EXPECT_EQ(json_equal(Json::parse(t.a), Json::parse(t.b)), t.equal) << t.a << " vs " << t.b;
    }
    EXPECT_TRUE(json_equal(Json(1), Json::parse("1")));  // signed and unsigned storage are one kind
    // As 64-bit patterns these two are the same, so a comparison of the raw bits would wrongly
    // call them equal.
    EXPECT_FALSE(json_equal(Json(-1), Json::parse("18446744073709551615")));
}

TEST(Catalog, EmbedsSourcesAndNoise) {
    EXPECT_TRUE(glsl::vertex_source().starts_with("#version 300 es"));
    // Near misses of a real id: other case, a leading space, nothing at all and a mere prefix.
    for (const char* other : {"Mesh-Gradient", " mesh-gradient", "", "mesh"}) {
        EXPECT_FALSE(glsl::fragment_source(other)) << other;
    }
    const auto png = embedded::noise_png();
    // Asserted before the bytes are read, so the next line does not reach past the end of a short
    // or empty array.
    ASSERT_EQ(png.size(), 17418u);
    // A PNG file starts with the byte 0x89, followed by these three letters, hence the offset of
    // 1.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(png.data()) + 1, 3), "PNG");
}

}  // namespace
}  // namespace shaders
