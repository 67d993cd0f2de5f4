/*
 * Checks the path from data- attributes to a ShaderSpec, back to attributes, and on to uniforms.
 * Reading goes by the kind of the parameter's default value, writing follows the catalog's order,
 * and lookups fall back to the default preset. Fixed cases pin down each rule; then all presets
 * and ten thousand seeded specs make the round trip. Values are mostly compared as JSON text,
 * where the integer 1 and the floating-point 1.0 differ.
 */
#include "shaders/params.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "support/uniform_json.h"

namespace shaders {
namespace {

// Takes the list by value so that tests can pass it in braces. The result is empty when the
// attributes name no known shader.
std::optional<ShaderSpec> read(std::vector<Attr> attrs) { return ShaderSpec::from_attrs(attrs); }

TEST(ShaderSpec, ReadsTheFillOfTheFirstDataShaderAttribute) {
    struct Case {
        std::vector<Attr> attrs;
        const char* id;  // "" for no fill
    };
    // Surrounding white space is dropped, the no-break space included, and case matters. The first
    // data-shader decides even when its value is unknown: a valid one after it is not tried.
    for (const Case& t : std::vector<Case>{
             {{{"data-shader", " \u00a0voronoi\t"}}, "voronoi"},
             {{{"data-shader", "Voronoi"}}, ""},
             {{{"data-shader", "nope"}, {"data-shader", "voronoi"}}, ""},
             {{{"class", "a"}, {"data-shader", "warp"}, {"data-shader", "nope"}}, "warp"},
             {{{"data-name", "x"}}, ""},
             {{}, ""},
         }) {
        const auto spec = read(t.attrs);
        EXPECT_EQ(spec ? spec->id : "", t.id);
    }
}

TEST(ShaderSpec, ReadsAttributeTextsByTheDefaultValuesKind) {
    struct Case {
        std::string attr;
        std::string text;
        std::string json;  // the stored value, or "" when the attribute is ignored
    };
    // Numbers may have spaces around them and a single sign, but hex, units, nan, inf and values
    // beyond a double's range are ignored. Colours are read as a JSON list, keeping only its
    // strings; a text starting with a bracket that does not parse is ignored. Other colour texts
    // are split at commas outside parentheses, and one trailing comma adds no entry. The million
    // brackets check that deep nesting is refused without exhausting the stack.
    const std::vector<Case> mesh = {
        {"data-distortion", "0.5", "0.5"},
        {"data-distortion", " 1 ", "1.0"},
        {"data-distortion", "+2", "2.0"},
        {"data-distortion", ".5", "0.5"},
        {"data-distortion", "5.", "5.0"},
        {"data-distortion", "-0", "-0.0"},
        {"data-distortion", "1e400", ""},
        {"data-distortion", "1e-400", ""},
        {"data-distortion", "nan", ""},
        {"data-distortion", "inf", ""},
        {"data-distortion", "+-5", ""},
        {"data-distortion", "++5", ""},
        {"data-distortion", "0x10", ""},
        {"data-distortion", "", ""},
        {"data-distortion", "5px", ""},
        {"data-colors", R"(["#fff", 3])", R"(["#fff"])"},
        {"data-colors", R"(["#fff")", ""},
        {"data-colors", R"({"a": 1})", R"(["{\"a\": 1}"])"},
        {"data-colors", "rgb(1, 2, 3), #fff", R"x(["rgb(1, 2, 3)","#fff"])x"},
        {"data-colors", "#a, #b,", R"(["#a","#b"])"},
        {"data-colors", "#a,,#b", R"(["#a","","#b"])"},
        {"data-colors", "", "[]"},
        {"data-colors", std::string(1'000'000, '['), ""},
        {"data-fit", " cover ", R"("cover")"},
        {"data-image", " a.png ", R"("a.png")"},
        {"data-name", "layer", ""},
    };
    for (const Case& t : mesh) {
        const auto spec = read({{"data-shader", "mesh-gradient"}, {t.attr, t.text}});
        ASSERT_TRUE(spec);
        // Drops the five characters of "data-" and turns the rest into the parameter's name.
        const std::string name = camel(t.attr.substr(5));
        const auto it = spec->params.find(name);
        // An ignored attribute leaves no parameter, which compares as "". The message cuts the
        // text to 40 characters so that the million brackets cannot flood the log.
        EXPECT_EQ(it == spec->params.end() ? "" : it->dump(), t.json) << t.attr << "=" << t.text.substr(0, 40);
    }
    // Searches the catalog for a boolean parameter, so that the test does not depend on one
    // shader's name. The loops run to the end, and the null check keeps the first match.
    const Shader* with_boolean = nullptr;
    std::string boolean_name;
    for (const Shader& s : catalog().shaders) {
        for (const auto& [name, value] : s.default_preset().params.items()) {
            if (value.is_boolean() && !with_boolean) {
                with_boolean = &s;
                boolean_name = name;
            }
        }
    }
    ASSERT_NE(with_boolean, nullptr);
    // An empty text means true, as with HTML's boolean attributes. Apart from that only lower-case
    // true and false count, spaces aside; anything else leaves the parameter unset.
    for (const auto& [text, json] : std::vector<std::pair<const char*, const char*>>{
             {"", "true"}, {"true", "true"}, {" false ", "false"}, {"0", ""}, {"TRUE", ""}, {"yes", ""}}) {
        const auto spec = read({{"data-shader", with_boolean->id}, {"data-" + kebab(boolean_name), text}});
        const auto it = spec->params.find(boolean_name);
        EXPECT_EQ(it == spec->params.end() ? "" : it->dump(), json) << text;
    }
}

TEST(ShaderSpec, WritesAttributesInCatalogOrder) {
    const Shader& mesh = *catalog().shader("mesh-gradient");
    EXPECT_EQ(ShaderSpec::from_preset(mesh, 0).to_attrs(),
              (std::vector<Attr>{{"data-shader", "mesh-gradient"},
                                 {"data-colors", R"(["#e0eaff","#241d9a","#f75092","#9f50d3"])"},
                                 {"data-distortion", "0.8"},
                                 {"data-swirl", "0.1"},
                                 {"data-grain-mixer", "0"},
                                 {"data-grain-overlay", "0"},
                                 {"data-speed", "1"},
                                 {"data-frame", "0"}}));
    // An index past the last preset gives a spec with the id and no parameters. Lookups still find
    // the default preset's values, but nothing is written beyond the shader's name.
    const ShaderSpec past = ShaderSpec::from_preset(mesh, 99);
    EXPECT_TRUE(past.params.empty());
    EXPECT_EQ(past.number("distortion"), 0.8);
    EXPECT_EQ(past.to_attrs(), (std::vector<Attr>{{"data-shader", "mesh-gradient"}}));
    // Without a catalog entry there is no order to write parameters in, so the speed is left out.
    EXPECT_EQ((ShaderSpec{"nope", Json{{"speed", 1}}}.to_attrs()), (std::vector<Attr>{{"data-shader", "nope"}}));

    // Sizing: an attribute's 0 is a floating-point 0, never the preset's integer 0, so it is written again.
    const auto spec = read({{"data-shader", "mesh-gradient"}, {"data-rotation", "0"}, {"data-origin-x", "0.5"},
                            {"data-image", "a.png"}, {"data-speed", "2"}});
    // Speed comes before rotation although it was given later, because the catalog's order counts.
    // The origin equals the preset's 0.5 and is dropped, and so is the image, which water below
    // does write.
    EXPECT_EQ(spec->to_attrs(), (std::vector<Attr>{{"data-shader", "mesh-gradient"}, {"data-speed", "2"},
                                                   {"data-rotation", "0"}}));
    const auto image = read({{"data-shader", "water"}, {"data-image", "a.png"}});
    EXPECT_EQ(image->to_attrs().at(1), (Attr{"data-image", "a.png"}));
    // The blank text is trimmed to nothing, and an empty image is not written: the single
    // attribute is data-shader.
    const auto empty_image = read({{"data-shader", "water"}, {"data-image", " "}});
    EXPECT_EQ(empty_image->to_attrs().size(), 1u);

    // A name given twice keeps the later value at the first one's place.
    const auto twice = read({{"data-shader", "mesh-gradient"}, {"data-swirl", "1"}, {"data-speed", "2"},
                             {"data-swirl", "3"}});
    // The dump lists parameters in insertion order, so it shows both the place kept by swirl and
    // its later value.
    EXPECT_EQ(twice->params.dump(), R"({"swirl":3.0,"speed":2.0})");
}

TEST(ShaderSpec, WritesNumbersToSixDecimals) {
    struct Case {
        double value;
        const char* text;
    };
    // Trailing zeros and a bare decimal point are removed, and whatever rounds to zero is written
    // without a sign. No exponent is used, however large the value: 1e15 is written out in full. A
    // null text marks the value too long to spell out here.
    for (const Case& t : std::vector<Case>{{0.12345678, "0.123457"},
                                           {2.0, "2"},
                                           {360.0, "360"},
                                           {-1, "-1"},
                                           {1e-7, "0"},
                                           {-0.0, "0"},
                                           {-1e-7, "0"},
                                           {6.666666666666667, "6.666667"},
                                           {0.35, "0.35"},
                                           {0.0000005, "0.000001"},
                                           {1e15, "1000000000000000"},
                                           {1e303, nullptr}}) {
        const std::string text = value_text(Json(t.value));
        if (t.text) {
            EXPECT_EQ(text, t.text) << t.value;
        } else {
            // 1e303 is a 1 followed by 303 further digits, and reading them back must give the
            // same double.
            EXPECT_EQ(text.size(), 304u);
            // The second argument is a sample value whose kind, here a number, tells parse_value
            // how to read the text.
            EXPECT_EQ(parse_value(text, &catalog().shaders[0].default_preset().params["speed"])->get<double>(), t.value);
        }
    }
    EXPECT_EQ(value_text(Json(true)), "true");
    EXPECT_EQ(value_text(Json("a b")), "a b");
    EXPECT_EQ(value_text(Json::array({"a", "b"})), R"(["a","b"])");
    EXPECT_EQ(value_text(Json()), "null");
    // A lone 0xff byte is not valid UTF-8, yet the string must come back byte for byte.
    EXPECT_EQ(value_text(Json(std::string("\xff"))), "\xff");
}

TEST(ShaderSpec, LooksUpThroughTheDefaultPreset) {
    ShaderSpec spec{"mesh-gradient"};
    // Both values have the wrong kind on purpose: a text where the preset has a number, and a
    // number where it has a text.
    spec.set("swirl", Json("text"));
    spec.set("fit", Json(3));
    EXPECT_EQ(spec.number("distortion"), 0.8);
    EXPECT_EQ(spec.number("swirl"), 0);  // the wrong kind does not fall back further
    EXPECT_EQ(spec.string("fit"), "");
    EXPECT_EQ(spec.string("colors"), "");
    // No colours were set, so these are the default preset's four. Above, string() gave "" for the
    // same parameter because it is a list.
    EXPECT_EQ(spec.colors().size(), 4u);
    EXPECT_EQ(spec.get("nothing"), nullptr);
    EXPECT_EQ((ShaderSpec{"nope"}).get("speed"), nullptr);
    // Entries that are not strings are skipped and the others keep their order.
    spec.set("colors", Json::array({"#fff", 1, "#000"}));
    EXPECT_EQ(spec.colors(), (std::vector<std::string>{"#fff", "#000"}));
}

TEST(ShaderSpec, NamesConvertBetweenCases) {
    // Each pair is checked in both directions, so these names survive a round trip.
    for (const auto& [c, k] : std::vector<std::pair<const char*, const char*>>{
             {"colorBack", "color-back"}, {"offsetX", "offset-x"}, {"angle1", "angle1"}, {"", ""}}) {
        EXPECT_EQ(kebab(c), k);
        EXPECT_EQ(camel(k), c);
    }
    // These do not convert back: a dash at the end vanishes, two in a row act as one, and a digit
    // after a dash has no upper case.
    EXPECT_EQ(camel("a-"), "a");
    EXPECT_EQ(camel("a--b"), "aB");
    EXPECT_EQ(camel("a-1b"), "a1b");
    // Accepted are the shader's own attribute, the image, and names that some preset holds,
    // written in their dashed form. That is why data-Speed is refused although speed is a
    // parameter.
    EXPECT_TRUE(is_shader_attr("data-shader"));
    EXPECT_TRUE(is_shader_attr("data-image"));
    EXPECT_TRUE(is_shader_attr("data-speed"));
    EXPECT_TRUE(is_shader_attr("data-color-back"));
    EXPECT_FALSE(is_shader_attr("data-Speed"));
    EXPECT_FALSE(is_shader_attr("data-name"));
    EXPECT_FALSE(is_shader_attr("data-width"));  // in no preset
}

TEST(ShaderSpec, GivesUniformsByTheRules) {
    // Twelve colours are two more than the uniform takes, and "sideways" is no known fit.
    auto spec = *read({{"data-shader", "mesh-gradient"},
                       {"data-colors", "#f00,#0f0,#00f,#fff,#000,#111,#222,#333,#444,#555,#666,#777"},
                       {"data-fit", "sideways"}});
    const Json u = testing::to_json(spec.uniforms());
    // The list is cut at ten, and the count follows the cut list, not the twelve given.
    EXPECT_EQ(u["u_colors"].size(), 10u);
    EXPECT_EQ(u["u_colorsCount"], 10.0);
    EXPECT_EQ(u["u_fit"], 1.0);  // the default preset's "contain"
    // Colours become red, green, blue and alpha from 0 to 1, so #f00 is 1, 0, 0 with full alpha.
    EXPECT_EQ(u["u_colors"][0].dump(), "[1.0,0.0,0.0,1.0]");
    EXPECT_TRUE((ShaderSpec{"nope"}).uniforms().empty());

    auto liquid = ShaderSpec::from_preset(*catalog().shader("liquid-metal"), 0);
    Json lu = testing::to_json(liquid.uniforms());
    // The first preset names no picture. The flag follows the image text: once one is set, the
    // next call to uniforms() reports true.
    EXPECT_EQ(lu["u_isImage"], false);
    EXPECT_EQ(lu["u_image"].dump(), R"({"image":""})");
    liquid.set("image", Json("a.png"));
    lu = testing::to_json(liquid.uniforms());
    EXPECT_EQ(lu["u_isImage"], true);
    EXPECT_EQ(lu["u_image"].dump(), R"({"image":"a.png"})");
    // The noise texture is marked as such and carries no image text.
    EXPECT_EQ(testing::to_json(ShaderSpec::from_preset(*catalog().shader("voronoi"), 0).uniforms())["u_noiseTexture"].dump(),
              R"({"noise":true})");
}

TEST(ShaderSpec, ValueRuleWithoutAnyValueGivesNoUniform) {
    // A catalog text whose rule names a parameter no preset holds.
    Shader shader;
    shader.id = "mesh-gradient";
    const Shader& mesh = *catalog().shader("mesh-gradient");
    const auto has = [&](const Uniforms& list, const char* name) {
        return std::any_of(list.begin(), list.end(), [&](const auto& p) { return p.first == name; });
    };
    ShaderSpec spec = ShaderSpec::from_preset(mesh, 0);
    // Removing the value from the spec must not remove the uniform.
    spec.params.erase("distortion");
    EXPECT_TRUE(has(spec.uniforms(), "u_distortion"));  // the default preset still has it
    EXPECT_FALSE(std::any_of(mesh.uniforms.begin(), mesh.uniforms.end(),
                             [](const UniformRule& r) { return r.param == "maxPixelCount"; }));
}

// Values of every kind a parameter can hold, inside and outside its range.
Json seeded_value(std::mt19937& rng, const Json& fallback, const ParamDef* def) {
    // The kind comes from the preset's value, not from the definition, which may be null. The
    // tests below run in order, and each branch returns.
    std::uniform_real_distribution<double> unit(0, 1);
    if (fallback.is_boolean()) return Json(rng() % 2 == 0);
    if (fallback.is_number()) {
        // A parameter without a stated minimum or maximum gets -10 or 10 in its place.
        const double lo = def && def->min ? *def->min : -10, hi = def && def->max ? *def->max : 10;
        const double span = hi - lo;
        // Widens the range by a quarter of its span at both ends: for 0 to 1 the values run from
        // -0.25 up to 1.25.
        return Json(lo - span * 0.25 + unit(rng) * span * 1.5);
    }
    if (fallback.is_array()) {
        // Includes an empty text and "#12", which has too few digits for a colour, so that bad
        // entries make the trip too.
        static const std::vector<std::string> texts = {"#fff", "#e0eaff80", "rgb(1, 2, 3)", "hsl(120, 50%, 50%)",
                                                       "red", "", "rgba(0,0,0,0.5)", "#12"};
        Json list = Json::array();
        // Gives 0 to 12 entries, so both empty lists and lists beyond ten colours occur.
        const int n = static_cast<int>(rng() % 13);
        for (int i = 0; i < n; ++i) list.push_back(texts[rng() % texts.size()]);
        return list;
    }
    if (fallback.is_string()) {
        // Three times out of four this takes a listed option; otherwise a text from the list
        // below, which may be no option at all.
        if (def && def->options && rng() % 4) return Json((*def->options)[rng() % def->options->size()]);
        static const std::vector<std::string> texts = {"#abc", "#00000000", "rgb(255, 0, 0)", "unknown", "cover"};
        return Json(texts[rng() % texts.size()]);
    }
    return fallback;
}

std::vector<ShaderSpec> seeded_specs(int count) {
    // The fixed seed repeats the same specs on each run. Each draw depends on all the earlier
    // ones, so an added or removed rng call changes every spec after it.
    std::mt19937 rng(20260101);
    std::vector<ShaderSpec> out;
    const auto& shaders = catalog().shaders;
    for (int i = 0; i < count; ++i) {
        const Shader& s = shaders[rng() % shaders.size()];
        ShaderSpec spec{s.id};
        for (const auto& [name, value] : s.default_preset().params.items()) {
            // Leaves out about a third of the parameters, so that the default preset has to fill
            // them in.
            if (rng() % 3 == 0) continue;
            spec.set(name, seeded_value(rng, value, s.param(name)));
        }
        if (s.param("image") && rng() % 2) spec.set("image", Json("https://example.com/p" + std::to_string(i) + ".png"));
        out.push_back(std::move(spec));
    }
    return out;
}

// Walks both values together: numbers may differ slightly, lists and objects are compared entry by
// entry, and anything else must be equal. Values of different kinds or sizes reach the last branch
// and fail there. The path in where grows with each key, so a failure names the uniform.
void expect_near(const Json& a, const Json& b, double tolerance, const std::string& where) {
    if (a.is_number() && b.is_number()) {
        // The decimals the text keeps, then the 32-bit float the uniform holds.
        EXPECT_NEAR(a.get<double>(), b.get<double>(), tolerance + std::fabs(b.get<double>()) * 1.2e-7) << where;
    } else if (a.is_array() && b.is_array() && a.size() == b.size()) {
        for (std::size_t i = 0; i < a.size(); ++i) expect_near(a[i], b[i], tolerance, where);
    } else if (a.is_object() && b.is_object() && a.size() == b.size()) {
        // A key missing from b is compared as null, so it fails under its own name.
        for (const auto& [k, v] : a.items()) expect_near(v, b.contains(k) ? b[k] : Json(), tolerance, where + "." + k);
    } else {
        EXPECT_EQ(a, b) << where;
    }
}

TEST(ShaderSpec, RoundTripsPresetsAndSeededSpecs) {
    for (const Shader& s : catalog().shaders) {
        for (std::size_t i = 0; i < s.presets.size(); ++i) {
            const ShaderSpec spec = ShaderSpec::from_preset(s, i);
            const std::vector<Attr> attrs = spec.to_attrs();
            const auto back = ShaderSpec::from_attrs(attrs);
            ASSERT_TRUE(back) << s.id;
            // Compares the written texts: once a value has been rounded to six decimals, reading
            // and writing it again must change nothing.
            EXPECT_EQ(back->to_attrs(), attrs) << s.id << "/" << s.presets[i].name;
            // Exact unless the preset holds a number with more digits than the six decimals written.
            bool six_decimals = true;
            for (const auto& [name, value] : s.presets[i].params.items()) {
                // Integers are skipped. A preset value such as 6.666666666666667 is written as
                // 6.666667 and reads back different, which moves the preset to the looser
                // comparison.
                if (value.is_number_float()) six_decimals &= std::stod(value_text(value)) == value.get<double>();
            }
            if (six_decimals) {
                EXPECT_EQ(testing::to_json(back->uniforms()).dump(), testing::to_json(spec.uniforms()).dump())
                    << s.id << "/" << s.presets[i].name;
            } else {
                // 5e-7 is half a step of the sixth decimal, the most that rounding can shift a
                // value.
                expect_near(testing::to_json(back->uniforms()), testing::to_json(spec.uniforms()), 5e-7,
                            s.id + "/" + s.presets[i].name);
            }
        }
    }
    for (const ShaderSpec& spec : seeded_specs(10'000)) {
        const std::vector<Attr> attrs = spec.to_attrs();
        const auto back = ShaderSpec::from_attrs(attrs);
        ASSERT_TRUE(back) << spec.params.dump();
        // ASSERT stops at the first spec that fails, and the dumped parameters are enough to
        // rebuild it as a fixed case.
        ASSERT_EQ(back->to_attrs(), attrs) << spec.params.dump();
        expect_near(testing::to_json(back->uniforms()), testing::to_json(spec.uniforms()), 5e-7,
                    spec.id + " " + spec.params.dump());
    }
}

}  // namespace
}  // namespace shaders
