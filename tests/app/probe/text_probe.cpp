// olvik-probe's text commands: fonts (best, metrics, resolve, installed), shape and metrics.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "app/net/webfonts.h"
#include "app/text/font_metrics.h"
#include "app/text/font_resolver.h"
#include "app/text/fontconfig.h"
#include "app/text/shaper.h"
#include "app/text/text_system.h"
#include "commands.h"
#include "design-core/css/font.h"
#include "design-core/css/value.h"
#include "design-core/style/style.h"
#include "design-core/stylesheet/stylesheet.h"

namespace probe {

namespace {

using Command = std::function<int(const Arguments&)>;

// A number in its shortest decimal form that reads back as the same float.
std::string shortest(float value) {
    char buffer[32];
    // Without a precision to_chars picks the shortest digits that round-trip: 0.1f prints as 0.1,
    // not 0.100000001. It writes no terminating zero, so the end pointer bounds the string. The
    // longest float form is well under 32 characters; an error would give an empty string.
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, ec == std::errc() ? end : buffer);
}

// fonts best NAME: Fontconfig's match as family|file|index, or none.
int fonts_best(const Arguments& args) {
    // The comma drops fprintf's result and returns the 2 after it; the other one-line exits in
    // these commands work the same way.
    if (args.size() != 1) return std::fprintf(stderr, "usage: olvik-probe fonts best NAME\n"), 2;
    auto match = olvik::fontconfig::best(args[0]);
    // No match is an answer like another, so it goes to standard output with status 0.
    if (!match) return std::printf("none\n"), 0;
    std::printf("%s|%s|%u\n", match->family.c_str(), match->file.c_str(), match->index);
    return 0;
}

// fonts metrics FAMILY: the line gap and x-height per em, or none.
int fonts_metrics(const Arguments& args) {
    if (args.size() != 1) return std::fprintf(stderr, "usage: olvik-probe fonts metrics FAMILY\n"), 2;
    auto metrics = olvik::text::freetype_metrics(args[0]);
    if (!metrics) return std::printf("none\n"), 0;
    std::printf("line_gap %s x_height %s\n", shortest(metrics->line_gap).c_str(),
                shortest(metrics->x_height).c_str());
    return 0;
}

// fonts resolve 'LIST' [--weight N] [--italic]: the family the resolver chooses for a CSS font-family list.
int fonts_resolve(const Arguments& args) {
    const char* usage = "usage: olvik-probe fonts resolve 'LIST' [--weight N] [--italic]\n";
    if (args.empty()) return std::fprintf(stderr, "%s", usage), 2;
    auto list = design_core::FontFamily::parse_css(args[0]);
    if (!list) return std::fprintf(stderr, "olvik-probe: not a font-family list: %s\n", args[0].c_str()), 2;
    int weight = 400;
    bool italic = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--italic") {
            italic = true;
        } else if (args[i] == "--weight" && i + 1 < args.size()) {
            // The index moves on to the value, so the loop does not take it for an option. A
            // --weight in last place has no value and falls to the usage message.
            auto parsed = design_core::parse_integer(args[++i], 1, 1000);
            if (!parsed)
                return std::fprintf(stderr, "olvik-probe: the weight is a number from 1 to 1000\n"), 2;
            weight = static_cast<int>(*parsed);
        } else {
            return std::fprintf(stderr, "%s", usage), 2;
        }
    }
    olvik::text::TextSystem text_system;
    olvik::FontResolver resolver;
    // The resolver is given the installed names before font_with asks it to choose from the list.
    resolver.set_installed(olvik::installed_font_names(text_system));
    auto families = design_core::Shared<design_core::FontFamily>::make(std::move(list).value());
    auto font = resolver.font_with(families, static_cast<std::uint16_t>(weight), italic, {});
    std::printf("%s\n", font.family_name().data());
    return 0;
}

// fonts installed: the installed family names, one a line.
int fonts_installed(const Arguments& args) {
    if (!args.empty()) return std::fprintf(stderr, "usage: olvik-probe fonts installed\n"), 2;
    olvik::text::TextSystem text_system;
    for (const std::string& name : olvik::installed_font_names(text_system))
        std::printf("%s\n", name.c_str());
    return 0;
}

// The style and text of the shape and metrics commands, with the text system that knows the fonts
// they name. Prints the problem and answers none on bad arguments.
struct ShapeRequest {
    // The shaper is built over this text system and resolver, so the request has to outlive it.
    // Both commands declare the request first, which destroys it last.
    olvik::text::TextSystem text_system;
    olvik::FontResolver resolver;
    design_core::TextStyle style;
    std::optional<std::string> text;
    std::string font_file;  // --font: the file added from memory
};

// Works in three stages: read the words, check that they fit together, then turn --family or
// --font into one parsed family list in the style. wants_text separates shape from metrics, for
// which a bare word is an error. On false the message is already printed and the request may be
// half filled, so callers just return 2.
bool read_shape_request(const Arguments& args, bool wants_text, ShapeRequest& request) {
    std::optional<float> size;
    std::string features;
    std::optional<std::string> family_list;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool has_value = i + 1 < args.size();
        if (a == "--italic") {
            request.style.font_style = design_core::FontStyle::Italic;
        } else if (a == "--family" && has_value) {
            family_list = args[++i];
        } else if (a == "--font" && has_value) {
            request.font_file = args[++i];
        } else if (a == "--size" && has_value) {
            size = design_core::parse_decimal(args[++i]);
            // !(size > 0) refuses NaN along with zero and negative sizes; isfinite refuses
            // infinity, which is above zero.
            if (!size || !(*size > 0) || !std::isfinite(*size)) {
                std::fprintf(stderr, "olvik-probe: the size is a positive number\n");
                return false;
            }
        } else if (a == "--weight" && has_value) {
            auto weight = design_core::parse_integer(args[++i], 1, 1000);
            if (!weight) {
                std::fprintf(stderr, "olvik-probe: the weight is a number from 1 to 1000\n");
                return false;
            }
            request.style.font_weight = static_cast<std::uint16_t>(*weight);
        } else if (a == "--features" && has_value) {
            features = args[++i];
        } else if (wants_text && !request.text && !a.starts_with("--")) {
            // The first bare word is the text. A second one falls to the error below, as does a
            // word starting with "--" that is unknown or lacks its value, so the text itself
            // cannot start with "--".
            request.text = a;
        } else {
            std::fprintf(stderr, "olvik-probe: unexpected argument %s\n", a.c_str());
            return false;
        }
    }
    // The middle test is true when --family and --font are both given or both absent, so exactly
    // one has to be there. With --family alone it compares true with false and passes; with both
    // it compares true with true and prints the usage.
    if (!size || (family_list.has_value() == !request.font_file.empty()) || (wants_text && !request.text)) {
        std::fprintf(stderr,
                     wants_text
                         ? "usage: olvik-probe shape (--family LIST | --font FILE) --size N [--weight W] "
                           "[--italic] [--features LIST] TEXT\n"
                         : "usage: olvik-probe metrics --family LIST --size N [--weight W] [--italic]\n");
        return false;
    }
    request.style.font_size = *size;
    if (!request.font_file.empty()) {
        std::ifstream in(request.font_file, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        // A file that did not open leaves the stream failed and the list empty. The empty list
        // still goes to add_fonts, whose error, if it gives one, is printed with the file's name.
        if (!in.good() && !in.eof()) bytes.clear();
        auto font = olvik::text::FontBytes::make(std::move(bytes));
        auto added = request.text_system.add_fonts({font});
        if (!added) {
            std::fprintf(stderr, "olvik-probe: %s: %s\n", request.font_file.c_str(), added.error().c_str());
            return false;
        }
        // Fonts added from memory come first for their own family name.
        auto name = olvik::webfonts::font_name(font);
        if (!name) {
            std::fprintf(stderr, "olvik-probe: %s: the font has no family name\n", request.font_file.c_str());
            return false;
        }
        // The quotes make the name a single family in CSS syntax: one with spaces or digits stays
        // whole, and a font called serif is not read as the generic keyword. From here --font
        // follows the same path as --family.
        family_list = "\"" + *name + "\"";
    }
    auto families = design_core::FontFamily::parse_css(*family_list);
    if (!families) {
        std::fprintf(stderr, "olvik-probe: not a font-family list: %s\n", family_list->c_str());
        return false;
    }
    request.style.font_family =
        design_core::Shared<design_core::FontFamily>::make(std::move(families).value());
    if (!features.empty()) {
        // The feature list is declared as a stylesheet would declare it and then computed by
        // text_extras, with the font size in the length context. Without --features the style
        // keeps its default extras.
        design_core::Style declared;
        declared.set_extra("font-feature-settings", features);
        request.style.extras =
            design_core::text_extras(declared, true, design_core::TextExtras::shared_default(),
                                     design_core::LengthContext{0, 0, *size, 16});
    }
    // Comes after add_fonts, so the names are read from the text system with the --font file
    // already in it.
    request.resolver.set_installed(olvik::installed_font_names(request.text_system));
    return true;
}

}  // namespace

// shape ...: the shaped paragraph as one JSON object, with the file of every font it uses.
int shape(const Arguments& args) {
    ShapeRequest request;
    // Every refusal ends in status 2, including a font file that could not be added.
    if (!read_shape_request(args, true, request)) return 2;
    olvik::ShapeCache cache;
    olvik::ToolkitShaper shaper(request.text_system, cache, request.resolver);
    auto paragraph = shaper.shape(*request.text, request.style);
    nlohmann::ordered_json out;
    // Made an array up front so that an empty paragraph prints [] and not null. Each pushed brace
    // list becomes a nested array, here [offset, x].
    out["positions"] = nlohmann::ordered_json::array();
    for (const auto& stop : paragraph->positions) out["positions"].push_back({stop.offset, stop.x});
    out["glyphs"] = nlohmann::ordered_json::array();
    // Keyed by font id as text, since JSON object keys are strings. The ordered type keeps the
    // fonts in the order the glyphs first use them.
    nlohmann::ordered_json fonts = nlohmann::ordered_json::object();
    for (const auto& g : paragraph->glyphs) {
        out["glyphs"].push_back({g.index, g.font, g.glyph, g.x, g.y, g.emoji});
        std::string id = std::to_string(g.font);
        // The glyph is already written, so this skips just the description: glyphs in fonts 0, 0
        // and 3 give three glyph entries and two font entries, "0" and "3".
        if (fonts.contains(id)) continue;
        auto described = request.text_system.description(g.font);
        auto source = request.text_system.face_source(g.font);
        // A face without a file of its own is reported under the --font path, as its bytes came
        // from memory. With --family that path is empty, so the file is then an empty string. A
        // face with no description gets an empty family, and one with no source gets index 0.
        fonts[id] = {{"family", described ? std::string(described->family_name()) : ""},
                     {"file", source && !source->file.empty() ? source->file : request.font_file},
                     {"index", source ? source->index : 0}};
    }
    out["fallbacks"] = nlohmann::ordered_json::array();
    for (const auto& f : paragraph->fallbacks)
        out["fallbacks"].push_back({f.offset, f.ascent, f.descent, f.line_gap});
    out["rtl"] = paragraph->rtl;
    out["fonts"] = fonts;
    // dump() without an indent keeps the object on one line, so a reader can take the output line
    // by line.
    std::printf("%s\n", out.dump().c_str());
    return 0;
}

// metrics --family LIST --size N: the style's metrics in pixels.
int metrics(const Arguments& args) {
    ShapeRequest request;
    if (!read_shape_request(args, false, request)) return 2;
    olvik::ShapeCache cache;
    olvik::ToolkitShaper shaper(request.text_system, cache, request.resolver);
    // The metrics come from the style alone; no text is shaped, which is why the request is read
    // without one.
    auto m = shaper.metrics(request.style);
    std::printf("ascent %s\ndescent %s\nline_gap %s\nx_height %s\n", shortest(m.ascent).c_str(),
                shortest(m.descent).c_str(), shortest(m.line_gap).c_str(), shortest(m.x_height).c_str());
    return 0;
}

int fonts(const Arguments& args) {
    static const std::map<std::string, Command, std::less<>> table = {{"best", fonts_best},
                                                                      {"metrics", fonts_metrics},
                                                                      {"resolve", fonts_resolve},
                                                                      {"installed", fonts_installed}};
    // No word at all is treated as an unknown word, so both end in the same usage message and
    // args[0] is not touched when the list is empty.
    auto found = args.empty() ? table.end() : table.find(args[0]);
    if (found == table.end()) {
        std::fprintf(stderr, "usage: olvik-probe fonts best|metrics|resolve|installed ...\n");
        return 2;
    }
    // The command's own name is dropped, so each handler finds its first argument at index 0.
    return found->second(Arguments(args.begin() + 1, args.end()));
}

namespace {

std::optional<std::string> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    // For an empty file this insertion sets the failure bit on the text stream, but str() still
    // gives an empty string. An empty file thus stays distinct from one that does not open, which
    // gives none.
    text << in.rdbuf();
    return text.str();
}

// 0-ff,131-131, or - for none.
std::string ranges_text(const std::optional<std::vector<olvik::UnicodeRange>>& ranges) {
    if (!ranges) return "-";
    std::string out;
    // Two eight-digit values with the comma and the dash take 18 characters, so a pair fits. The
    // comma is left out while the result is empty, that is, before the first pair. A list that is
    // present but has no pairs gives an empty string, not "-".
    char buffer[32];
    for (const auto& [first, last] : *ranges) {
        std::snprintf(buffer, sizeof buffer, "%s%x-%x", out.empty() ? "" : ",", first, last);
        out += buffer;
    }
    return out;
}

// webfonts FILE.css [--base DIR]: one line per web font the sheet's @font-face rules give.
int webfonts_sheet(const Arguments& args) {
    std::optional<std::string> base;
    if (args.size() == 3 && args[1] == "--base") base = args[2];
    // The base is set solely in the three-word form, so this also refuses two words, more than
    // three, and three whose second is not --base.
    if (args.size() != 1 && !base)
        return std::fprintf(stderr, "usage: olvik-probe webfonts FILE.css [--base DIR]\n"), 2;
    auto css = read_file(args[0]);
    if (!css) return std::fprintf(stderr, "olvik-probe: %s cannot be read\n", args[0].c_str()), 1;
    design_core::Stylesheets sheets;
    design_core::NoLoader loader;
    sheets.add(*css, design_core::MediaEnv{}, loader);
    // Ranges are gathered over all rules before the download starts. A family split over several
    // @font-face rules then has the ranges of each in one entry: rules with U+0-FF and U+131 for
    // the same family give the two pairs 0-ff and 131-131.
    olvik::webfonts::RangesMap ranges;
    for (const auto& rule : sheets.font_faces) {
        std::string family;
        std::optional<std::string> range;
        // The whole rule is read before either value is used, so the descriptors may come in any
        // order; when one is repeated, the later value counts, as in CSS.
        for (const auto& d : rule) {
            if (d.name == "font-family") family = d.value;
            if (d.name == "unicode-range") range = d.value;
        }
        // A rule without unicode-range adds nothing to the map, not even an empty entry for its
        // family.
        if (!range) continue;
        auto pairs = olvik::webfonts::unicode_ranges(*range);
        // The key goes through descriptor_family rather than being the raw descriptor text. The
        // entry is created at the family's first range, and later rules append to it.
        auto& entry = ranges[std::string(olvik::webfonts::descriptor_family(family))];
        entry.insert(entry.end(), pairs.begin(), pairs.end());
    }
    for (const auto& font : olvik::webfonts::download(sheets.font_faces, base, ranges)) {
        std::printf("%s|%s|%s|%zu\n", font.family.c_str(), font.name.c_str(),
                    ranges_text(font.ranges).c_str(), font.data->size());
    }
    return 0;
}

int webfonts_ranges(const Arguments& args) {
    if (args.size() != 1) return std::fprintf(stderr, "usage: olvik-probe webfonts ranges VALUE\n"), 2;
    // The parsed list turns into an optional that holds a value, so this command does not print
    // "-"; a value that gives no pairs prints an empty line.
    std::printf("%s\n", ranges_text(olvik::webfonts::unicode_ranges(args[0])).c_str());
    return 0;
}

// webfonts register FILE...: whether the text system took the files as new web fonts.
int webfonts_register(const Arguments& args) {
    if (args.empty()) return std::fprintf(stderr, "usage: olvik-probe webfonts register FILE...\n"), 2;
    std::vector<olvik::WebFont> fonts;
    for (const std::string& path : args) {
        auto bytes = read_file(path);
        // One unreadable file ends the command before anything is registered, since registration
        // waits until the loop has read them all.
        if (!bytes) return std::fprintf(stderr, "olvik-probe: %s cannot be read\n", path.c_str()), 1;
        auto data = olvik::text::FontBytes::make(std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
        // A file whose family name cannot be read goes under its path, so it still has a name to
        // register by.
        std::string name = olvik::webfonts::font_name(data).value_or(path);
        fonts.push_back({name, name, std::nullopt, data});
    }
    // A fresh text system, so the answer does not depend on web fonts registered elsewhere. Either
    // answer leaves status 0; the printed word carries the result.
    olvik::text::TextSystem text_system;
    std::printf("%s\n", olvik::webfonts::register_fonts(fonts, text_system) ? "true" : "false");
    return 0;
}

}  // namespace

int webfonts(const Arguments& args) {
    if (args.empty()) {
        std::fprintf(stderr,
                     "usage: olvik-probe webfonts FILE.css [--base DIR] | ranges VALUE | register FILE...\n");
        return 2;
    }
    // These two words are taken before file names, so a stylesheet called exactly "ranges" or
    // "register" has to be given as "./ranges" or "./register".
    if (args[0] == "ranges") return webfonts_ranges(Arguments(args.begin() + 1, args.end()));
    if (args[0] == "register") return webfonts_register(Arguments(args.begin() + 1, args.end()));
    // Passed on whole, unlike the two above: here the first word is the stylesheet's path, which
    // webfonts_sheet reads at index 0.
    return webfonts_sheet(args);
}

}  // namespace probe
