// design-core-probe: what the design core's test shapers make of an input, printed as JSON.
//
//   design-core-probe shape --font F --size S [--weight W] [--italic] [--features 'liga 0'] TEXT
//
// prints the font file Fontconfig chose, the caret stops, the glyphs and the metrics of the font-file
// shaper (tests/design-core/support/font_shaper.h).
//
//   design-core-probe prepare [--white-space M] [--transform T]
//
// prints standard input prepared for layout (white-space M, default normal; text-transform T, default
// none), as text.
//
//   design-core-probe paragraph --font F --size S --width W [--line-height L] [--letter-spacing X]
//                     [--white-space M] [--columns N --gap G] TEXT
//
// prepares TEXT in white-space M and prints its paragraph layout with the font-file shaper at pixel
// scale 2 as JSON: the paragraphs, the lines and the layout's sizes. L is "normal" (the default), a
// number (a multiple of the size) or pixels ("24px"). With N columns the lines are laid out at the
// column width (W − (N − 1) × G) / N and balanced into the columns.
//
//   design-core-probe compute FILE
//
// reads FILE as an HTML fragment (tests/design-core/support/html_fragment.h) and prints every node's
// computed style and box-layout style, in document order, each node under the default family
// "system-ui, sans-serif" and the default environment.
//
//   design-core-probe text FILE --width W
//
// reads FILE as an HTML fragment and prints, for every text node in document order, its text leaf laid
// out at width W with the font-file shaper: the prepared text, the segments, the inline boxes, the
// lines and the caret stops of each paragraph.
//
//   design-core-probe engine FILE [--edit 'nID:property=value' | --text 'nID=TEXT']...
//
// reads FILE as an HTML fragment into a document whose top-level nodes are canvas roots, lays it out
// with the layout engine and the fixed-advance shaper (10 px a character, tests/design-core/support/
// fixed_shaper.h; no image has a natural size), then applies each edit
// in turn with an update after each. For the first update and every edit it prints the roots walked,
// the nodes recomputed, the roots laid out, the layout passes, the generation and, for every laid-out
// node in document order, its platform children and its platform layout (position relative to its
// platform parent, size, and whether its platform box is absolutely positioned).
//
//   design-core-probe hit FILE X Y
//   design-core-probe paint FILE
//
// lay FILE out as the engine subcommand does and print the path (tag[index]/...) of the node hit at the
// canvas point (X, Y), or "none"; or every element's children in paint order, one element a line.
//
// Exit status 2 for a usage error, 1 for a font that is not installed ("font 'X' is not installed") or a
// file that cannot be read.

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "design-core/compute/computed.h"
#include "design-core/document/document.h"
#include "design-core/document/parsed_node.h"
#include "design-core/layout/engine.h"
#include "design-core/text/paragraph.h"
#include "design-core/text/prepare.h"
#include "fixed_shaper.h"
#include "font_shaper.h"
#include "fragment_text.h"
#include "html_fragment.h"

using namespace design_core;
using nlohmann::json;

namespace {

// Parses the whole string or gives none: from_chars stops at the first character it cannot use, so
// the check against the end refuses "12px", where it stops after "12". Empty text, leading blanks,
// a leading plus sign and values that overflow T are refused too. For a float it still accepts
// "inf" and "nan", so callers must check the range themselves.
template <typename T>
std::optional<T> number(const std::string& text) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// Returns the exit status as well as printing the help to standard error, so a subcommand can end
// with "return usage();" and leave standard output empty for whoever parses it.
int usage() {
    std::cerr << "usage: design-core-probe shape --font F --size S [--weight W] [--italic] "
                 "[--features 'liga 0'] TEXT\n"
                 "       design-core-probe prepare [--white-space M] [--transform T] < TEXT\n"
                 "       design-core-probe paragraph --font F --size S --width W [--line-height L] "
                 "[--letter-spacing X] [--white-space M] [--columns N --gap G] TEXT\n"
                 "       design-core-probe compute FILE\n"
                 "       design-core-probe text FILE --width W\n"
                 "       design-core-probe engine FILE [--edit 'nID:property=value' | --text 'nID=TEXT']...\n"
                 "       design-core-probe hit FILE X Y\n"
                 "       design-core-probe paint FILE\n";
    return 2;
}

// The options of a subcommand: "--name value" pairs, bare flags and at most one free argument.
struct Options {
    // Pairs stay in command-line order and repeats are kept, not merged. Names include their
    // leading dashes, so lookups must pass "--size" and not "size".
    std::vector<std::pair<std::string, std::string>> values;
    std::optional<std::string> free;

    std::optional<std::string> get(std::string_view name) const {
        // Scans from the front, so when an option is given twice the first value wins.
        for (const auto& [n, v] : values) {
            if (n == name) return v;
        }
        return std::nullopt;
    }
};

// Splits the arguments into name and value pairs for the names listed, plus one free argument.
// None means a usage error: an unknown option, a second free argument or a name at the end with no
// value. It has no notion of a flag without a value, which is why shape() reads its own arguments
// for --italic.
std::optional<Options> read_options(const std::vector<std::string_view>& args,
                                    std::initializer_list<std::string_view> names) {
    Options options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        if (std::find(names.begin(), names.end(), a) != names.end()) {
            if (i + 1 >= args.size()) return std::nullopt;
            // The next argument is taken as the value whatever it looks like, so negative numbers
            // such as "-2" work for --letter-spacing. The increment here makes the loop skip the
            // value it has just used.
            options.values.emplace_back(std::string(a), std::string(args[++i]));
        } else if (!options.free && !(a.size() > 2 && a.starts_with("--"))) {
            // Text may start with a single dash, and "-" or "--" alone count as text. A longer
            // argument starting with "--" is treated as a misspelt option and falls through to the
            // refusal.
            options.free = std::string(a);
        } else {
            return std::nullopt;
        }
    }
    return options;
}

// Tells a missing option from a bad one: a missing option gives the fallback, and a value that
// parse_css refuses gives none. Callers can therefore treat none as a usage error without asking
// whether the option was there.
template <typename Keyword>
std::optional<Keyword> keyword(const Options& options, std::string_view name, Keyword fallback) {
    std::optional<std::string> text = options.get(name);
    if (!text) return fallback;
    auto parsed = Keyword::parse_css(*text);
    if (!parsed) return std::nullopt;
    return parsed.value();
}

// Checks the options before touching standard input, so a usage error returns at once and does not
// wait for input. The prepared text is written without an added newline, which keeps the output
// exactly what prepare_text returned.
int prepare(const std::vector<std::string_view>& args) {
    auto options = read_options(args, {"--white-space", "--transform"});
    if (!options || options->free) return usage();
    auto white_space = keyword(*options, "--white-space", WhiteSpace(WhiteSpace::Normal));
    auto transform = keyword(*options, "--transform", TextTransform(TextTransform::None));
    if (!white_space || !transform) return usage();
    std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
    std::cout << prepare_text(input, *white_space, *transform);
    return 0;
}

// A finite number within (low, high), or none.
std::optional<float> bounded(const std::optional<std::string>& text, float low, float high) {
    if (!text) return std::nullopt;
    auto n = number<float>(*text);
    // Both ends are allowed. The comparisons are negated on purpose: from_chars accepts "nan", for
    // which each comparison is false, so the negated form refuses it where "*n < low || *n > high"
    // would let it through. Infinity fails against the finite bounds that callers pass.
    if (!n || !(*n >= low) || !(*n <= high)) return std::nullopt;
    return n;
}

// Works in a fixed order: validate the options, build the style, check the font, prepare the text,
// lay it out at the column width, spread the lines over the columns, then print. Nothing reaches
// standard output before the last step, so a failure leaves it empty.
int paragraph(const std::vector<std::string_view>& args) {
    auto options = read_options(args, {"--font", "--size", "--width", "--line-height", "--letter-spacing",
                                       "--white-space", "--columns", "--gap"});
    if (!options || !options->free) return usage();
    std::optional<std::string> font = options->get("--font");
    std::optional<float> size = bounded(options->get("--size"), 0.01f, 100000);
    std::optional<float> width = bounded(options->get("--width"), 0, 1e9f);
    auto white_space = keyword(*options, "--white-space", WhiteSpace(WhiteSpace::Normal));
    // An absent and an out-of-range --size or --width look the same here, since bounded() gives
    // none for both; both options are required. White space is none only when the given keyword
    // did not parse.
    if (!font || font->empty() || !size || !width || !white_space) return usage();
    TextStyle style = testing::font_style(*font, *size);
    style.white_space = *white_space;
    if (auto spacing = options->get("--letter-spacing")) {
        auto n = bounded(spacing, -1e6f, 1e6f);
        if (!n) return usage();
        style.letter_spacing = *n;
    }
    // "normal" skips the block and leaves the style's own line height in place. Otherwise the
    // suffix decides the kind: "24px" is cut to "24" and becomes a pixel height, while "1.5"
    // becomes a multiple of the font size.
    if (auto lh = options->get("--line-height"); lh && *lh != "normal") {
        bool px = lh->ends_with("px");
        auto n = bounded(px ? lh->substr(0, lh->size() - 2) : *lh, 0, 1e9f);
        if (!n) return usage();
        style.line_height = px ? TextLineHeight::px(*n) : TextLineHeight::multiple(*n);
    }
    std::size_t columns = 1;
    float gap = 0;
    if (auto c = options->get("--columns")) {
        auto n = number<std::size_t>(*c);
        auto g = bounded(options->get("--gap"), 0, 1e9f);
        // The lower limit protects the arithmetic below: with zero columns the unsigned "columns -
        // 1" would wrap round and the width would be divided by zero. A gap is required whenever
        // --columns is given, even for one column.
        if (!n || *n < 1 || *n > 1000 || !g) return usage();
        columns = *n;
        gap = *g;
    } else if (options->get("--gap")) {
        // A gap without columns is refused, not ignored, so a forgotten --columns does not pass
        // unnoticed.
        return usage();
    }

    testing::FontShaper shaper(false);
    // Looks the font up before any layout so that a missing font ends with a message and status 1.
    // The weight comes from the style and the italic argument is false because this subcommand has
    // no option for either.
    if (auto found = shaper.find(*font, style.font_weight, false); !found) {
        std::cerr << "design-core-probe: " << found.error() << "\n";
        return 1;
    }
    // The layout's offsets count into this prepared string and not into the argument, because
    // preparing can change the length. The same string must therefore go to layout_text and to the
    // substr calls below.
    const std::string text = prepare_text(*options->free, style.white_space, style.text_transform);
    // The gaps lie between columns, so N columns have N − 1 of them. With width 320, 3 columns and
    // gap 10 the result is (320 − 20) / 3 = 100; with one column the gap term is zero and the full
    // width remains.
    const float column_width = (*width - gap * static_cast<float>(columns - 1)) / static_cast<float>(columns);
    TextLayout layout = layout_text(text, style, true, shaper, column_width, 2);
    // Changes the layout in place, so it has to run before any line or size is read for the
    // output.
    if (columns > 1) into_columns(layout, columns, column_width, gap);

    // The ordered variant keeps keys in the order they are added, so the output reads from the
    // text to the lines to the totals. The plain json type used by shape and compute sorts its
    // keys by name.
    nlohmann::ordered_json out;
    out["text"] = text;
    auto paragraphs = nlohmann::ordered_json::array();
    for (const TextRange& p : layout.paragraphs) paragraphs.push_back({p.start, p.end});
    out["paragraphs"] = paragraphs;
    auto lines = nlohmann::ordered_json::array();
    for (const TextLine& l : layout.lines) {
        lines.push_back({{"start", l.start}, {"end", l.end}, {"paragraph", l.paragraph},
                         {"text", text.substr(l.start, l.end - l.start)}, {"width", l.width}, {"top", l.top},
                         {"height", l.height}, {"baseline", l.baseline}, {"x", l.x}});
    }
    out["lines"] = lines;
    out["width"] = layout.width;
    out["height"] = layout.height;
    out["line_height"] = layout.line_height;
    std::cout << out.dump(2) << "\n";
    return 0;
}

// Reads its arguments in its own loop because --italic takes no value. A repeated option
// overwrites the earlier one here, so the last wins, the reverse of Options::get. The font and the
// text are required; size, weight, slant and features have defaults.
int shape(const std::vector<std::string_view>& args) {
    std::string font;
    float size = 16;
    long weight = 400;
    bool italic = false;
    std::string features;
    std::optional<std::string> text;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view a = args[i];
        // Captures the loop index by reference and moves it on, so the value is not read again as
        // an argument. At the end of the list it gives none and leaves the index alone.
        auto next = [&]() -> std::optional<std::string> {
            if (i + 1 >= args.size()) return std::nullopt;
            return std::string(args[++i]);
        };
        if (a == "--font") {
            auto v = next();
            if (!v) return usage();
            font = *v;
        } else if (a == "--size") {
            auto v = next();
            if (!v) return usage();
            auto n = number<float>(*v);
            // Both limits are exclusive, so 0 and 100000 are refused. As in bounded(), the negated
            // comparisons also refuse "nan".
            if (!n || !(*n > 0) || !(*n < 100000)) return usage();
            size = *n;
        } else if (a == "--weight") {
            auto v = next();
            if (!v) return usage();
            auto n = number<long>(*v);
            // The range check also makes the later cast to a 16-bit weight lossless, since 1000 is
            // well below 65535.
            if (!n || *n < 1 || *n > 1000) return usage();
            weight = *n;
        } else if (a == "--italic") {
            italic = true;
        } else if (a == "--features") {
            auto v = next();
            if (!v) return usage();
            features = *v;
        } else if (!text && !(a.size() > 2 && a.starts_with("--"))) {
            text = std::string(a);
        } else {
            return usage();
        }
    }
    if (font.empty() || !text) return usage();

    testing::FontShaper shaper(false);
    TextStyle style = testing::font_style(font, size, static_cast<std::uint16_t>(weight), italic, features);
    // Asks for the same family, weight and slant that the style carries, so the file reported
    // below describes the font the text is shaped with.
    auto found = shaper.find(font, style.font_weight, italic);
    if (!found) {
        std::cerr << "design-core-probe: " << found.error() << "\n";
        return 1;
    }
    {
        const testing::FontFile& file = found.value();
        // Shapes the argument as it was typed, without prepare_text, as a single paragraph. The
        // caret offsets printed below thus count from the start of the argument.
        Shared<ShapedParagraph> p = shaper.shape(*text, style);
        FontMetrics m = shaper.metrics(style);
        json out;
        out["font"] = {{"family", file.family}, {"file", file.path}, {"index", file.index}};
        out["size"] = size;
        out["weight"] = weight;
        out["italic"] = italic;
        json feats = json::array();
        // Taken from the style and not from the --features text, so the output shows the tags and
        // values the shaper was given.
        for (const FontFeature& f : style.text_extras().feature_list()) feats.push_back({f.tag, f.value});
        out["features"] = feats;
        out["advance"] = p->advance();
        json positions = json::array();
        for (const CaretStop& s : p->positions) positions.push_back({s.offset, s.x});
        out["positions"] = positions;
        json glyphs = json::array();
        for (const PlacedGlyph& g : p->glyphs) {
            glyphs.push_back({{"index", g.index}, {"glyph", g.glyph}, {"x", g.x}, {"y", g.y}});
        }
        out["glyphs"] = glyphs;
        out["rtl"] = p->rtl;
        out["metrics"] = {{"ascent", m.ascent}, {"descent", m.descent}, {"line_gap", m.line_gap},
                          {"x_height", m.x_height}};
        std::cout << out.dump(2) << "\n";
    }
    return 0;
}

json color_json(const Color& c) {
    return c.to_css();
}

// Each term prints as an [offset, factor] pair. The "op" key appears only when the calc has an
// operator, so a reader must test for the key and not expect null.
json calc_terms(const LayoutCalc& calc) {
    json terms = json::array();
    for (const CalcTerm& t : calc.terms) terms.push_back({t.offset, t.factor});
    json out = {{"terms", terms}};
    if (calc.op) out["op"] = std::string(math_op_name(*calc.op));
    return out;
}

// A length of the layout style: px as a number, a percentage as "50%", a calc as its record.
template <typename L>
json length_json(const L& l) {
    using Kind = typename L::Kind;
    // Percentages are held as fractions, so 0.5 is multiplied by 100 and prints as "50%". In the
    // calc case the pointer is reinterpreted as a LayoutCalc, which must still be alive when this
    // runs. Any other kind of the length type prints as "auto".
    switch (l.kind) {
        case Kind::Length: return l.value;
        case Kind::Percent: return fmt_num(l.value * 100) + "%";
        case Kind::Calc: return calc_terms(*reinterpret_cast<const LayoutCalc*>(l.calc));
        default: return "auto";
    }
}

// Lists the sides in the CSS shorthand order: top, right, bottom, left.
template <typename T>
json sides(const box_layout::Rect<T>& r) {
    return {length_json(r.top), length_json(r.right), length_json(r.bottom), length_json(r.left)};
}

// Keeps unset apart from the first enumerator: no value prints as null, while an enumerator with
// ordinal 0 prints as 0.
template <typename E>
json optional_enum(const std::optional<E>& e) {
    return e ? json(static_cast<int>(*e)) : json(nullptr);
}

// Prints a track as a [min, max] pair, so a fixed 100 px minimum with a 1fr maximum gives [100.0,
// "1fr"]. The tables are indexed by the enumerator's ordinal, so their strings must stay in the
// order of the Kind enumerators; a reordered enum would still compile and print the wrong keyword.
json track_json(const box_layout::TrackSizing& t) {
    static const char* const MIN[] = {"fixed", "auto", "min-content", "max-content"};
    static const char* const MAX[] = {"fixed", "auto", "min-content", "max-content", "fr", "fit-content"};
    json min = t.min.kind == box_layout::MinTrackSizing::Kind::Fixed ? length_json(t.min.fixed)
                                                                     : json(MIN[static_cast<int>(t.min.kind)]);
    json max;
    switch (t.max.kind) {
        case box_layout::MaxTrackSizing::Kind::Fixed: max = length_json(t.max.fixed); break;
        case box_layout::MaxTrackSizing::Kind::Fr: max = fmt_num(t.max.fr) + "fr"; break;
        // The doubled braces build an object with one key, which keeps fit-content and its limit
        // together and distinct from a plain fixed length.
        case box_layout::MaxTrackSizing::Kind::FitContent: max = {{"fit-content", length_json(t.max.fixed)}}; break;
        default: max = MAX[static_cast<int>(t.max.kind)];
    }
    return {min, max};
}

json tracks_json(const std::vector<box_layout::TrackSizing>& tracks) {
    json out = json::array();
    for (const auto& t : tracks) out.push_back(track_json(t));
    return out;
}

// A repeat is printed as stored and not expanded: a count of 2 over two tracks gives one object
// with "repeat": 2 and a list of two tracks, not four entries. Single tracks print as bare pairs,
// so a reader tells the two apart by array against object.
json template_json(const std::vector<box_layout::TemplateComponent>& components) {
    json out = json::array();
    for (const auto& c : components) {
        if (c.kind == box_layout::TemplateComponent::Kind::Single) {
            out.push_back(track_json(c.single));
        } else {
            // Indexed by the ordinal of the repeat kind, so the order must match that enum. The
            // condition below handles the Count kind with its number, leaving the table for the
            // automatic kinds.
            static const char* const COUNT[] = {"count", "auto-fill", "auto-fit"};
            out.push_back({{"repeat", c.repeat.kind == box_layout::RepeatCount::Kind::Count
                                          ? json(c.repeat.count)
                                          : json(COUNT[static_cast<int>(c.repeat.kind)])},
                           {"tracks", tracks_json(c.tracks)}});
        }
    }
    return out;
}

// Gives [start, end]. A span prints as text such as "span 2" and a line as the bare number 2, so
// the two cannot be mistaken for each other.
json placement_json(const box_layout::GridPlacement& p) {
    auto line = [](const box_layout::GridLine& l) -> json {
        if (l.kind == box_layout::GridLine::Kind::Auto) return "auto";
        if (l.kind == box_layout::GridLine::Kind::Span) return "span " + std::to_string(l.value);
        return l.value;
    };
    return {line(p.start), line(p.end)};
}

// Enumerations print as their box-layout ordinal, alignments null when unset (normal).
json layout_json(const box_layout::BoxStyle& s) {
    // Built on the plain json type, so keys come out sorted by name whatever their order here.
    // Pairs of sizes are [width, height] and the overflow pair is [x, y]. The border widths are
    // written directly as numbers, while insets, margins and paddings go through length_json and
    // may be percentages or calcs.
    return {{"display", static_cast<int>(s.display)},
            {"box_sizing", static_cast<int>(s.box_sizing)},
            {"position", static_cast<int>(s.position)},
            {"inset", sides(s.inset)},
            {"size", {length_json(s.size.width), length_json(s.size.height)}},
            {"min_size", {length_json(s.min_size.width), length_json(s.min_size.height)}},
            {"max_size", {length_json(s.max_size.width), length_json(s.max_size.height)}},
            {"aspect_ratio", s.aspect_ratio ? json(*s.aspect_ratio) : json(nullptr)},
            {"margin", sides(s.margin)},
            {"padding", sides(s.padding)},
            {"border", {s.border.top, s.border.right, s.border.bottom, s.border.left}},
            {"overflow", {static_cast<int>(s.overflow.x), static_cast<int>(s.overflow.y)}},
            {"scrollbar_width", s.scrollbar_width},
            {"flex_direction", static_cast<int>(s.flex_direction)},
            {"flex_wrap", static_cast<int>(s.flex_wrap)},
            {"flex_grow", s.flex_grow},
            {"flex_shrink", s.flex_shrink},
            {"flex_basis", length_json(s.flex_basis)},
            {"justify_content", optional_enum(s.justify_content)},
            {"align_content", optional_enum(s.align_content)},
            {"align_items", optional_enum(s.align_items)},
            {"justify_items", optional_enum(s.justify_items)},
            {"align_self", optional_enum(s.align_self)},
            {"justify_self", optional_enum(s.justify_self)},
            {"gap", {length_json(s.gap.width), length_json(s.gap.height)}},
            {"grid_template_columns", template_json(s.grid_template_columns)},
            {"grid_template_rows", template_json(s.grid_template_rows)},
            {"grid_auto_columns", tracks_json(s.grid_auto_columns)},
            {"grid_auto_rows", tracks_json(s.grid_auto_rows)},
            {"grid_auto_flow", static_cast<int>(s.grid_auto_flow)},
            {"grid_column", placement_json(s.grid_column)},
            {"grid_row", placement_json(s.grid_row)},
            {"shrink_to_fit", s.shrink_to_fit},
            {"replaced", s.replaced}};
}

// The JSON type carries the kind: a multiple is a number such as 1.5 and a pixel height is text
// such as "24px", the same notation that --line-height accepts.
json line_height_json(const TextLineHeight& lh) {
    switch (lh.kind) {
        case TextLineHeight::Kind::Normal: return "normal";
        case TextLineHeight::Kind::Multiple: return lh.value;
        case TextLineHeight::Kind::Px: return fmt_num(lh.value) + "px";
    }
    // Reached only if the kind holds a value outside the enumerators. The switch has no default,
    // so compilers that check enum switches can point out a newly added kind here.
    return nullptr;
}

// Gathers one node's style in three groups: the node's own fields at the top, then "paint" and
// "text", with the box-layout style under "layout". Enumerations here print as keywords, whereas
// layout_json prints ordinals. Calcs, background images and shadows are reduced to counts and
// effects to a boolean, so a change inside them does not show.
json computed_json(const Computed& c) {
    const BoxPaint& p = c.paint;
    const TextStyle& t = c.text;
    json radii = json::array();
    for (const Dim& r : p.radii) radii.push_back(r.to_css());
    json colors = json::array();
    for (const Color& col : p.border_colors) colors.push_back(color_json(col));
    json styles = json::array();
    for (BorderStyle s : p.border_styles) styles.push_back(std::string(s.keyword()));
    // Indexed by the ordinal of float_side, so the order must follow that enum.
    static const char* const FLOAT[] = {"left", "right", "none"};
    return {
        {"display", std::string(c.display.keyword())},
        {"order", c.order},
        {"float", FLOAT[static_cast<int>(c.float_side)]},
        {"clear_left", c.clear_left},
        {"clear_right", c.clear_right},
        {"out_of_flow", c.out_of_flow},
        {"centre_content", c.centre_content},
        {"formatting_root", c.formatting_root},
        {"is_table", c.is_table},
        {"flex_direction", std::string(c.flex_direction.keyword())},
        {"justify_content", std::string(c.justify_content.keyword())},
        {"align_items", std::string(c.align_items.keyword())},
        {"align_content", std::string(c.align_content.keyword())},
        {"calcs", c.calcs ? c.calcs->size() : 0},
        {"paint",
         {{"background_color", p.background_color ? color_json(*p.background_color) : json(nullptr)},
          {"background_images", p.background_images.size()},
          {"box_shadows", p.box_shadows.size()},
          {"z_index", p.z_index ? json(*p.z_index) : json(nullptr)},
          {"radii", radii},
          {"border_widths", p.border_widths},
          {"border_colors", colors},
          {"border_styles", styles},
          {"border_style", std::string(p.border_style.keyword())},
          {"color", color_json(p.color)},
          {"effects", static_cast<bool>(p.effects)},
          {"opacity", p.opacity},
          {"clips", p.clips},
          {"positioned", p.positioned},
          {"out_of_flow", p.out_of_flow},
          {"visible", p.visible},
          {"display_none", p.display_none},
          {"object_fit", std::string(p.object_fit.keyword())}}},
        {"text",
         {{"color", color_json(t.color)},
          {"font_family", t.font_family ? t.font_family->to_css() : std::string()},
          {"font_size", t.font_size},
          {"line_height", line_height_json(t.line_height)},
          {"letter_spacing", t.letter_spacing},
          {"decoration_color", t.decoration_color ? color_json(*t.decoration_color) : json(nullptr)},
          {"font_weight", t.font_weight},
          {"font_style", std::string(t.font_style.keyword())},
          {"text_align", std::string(t.text_align.keyword())},
          {"white_space", std::string(t.white_space.keyword())},
          {"text_transform", std::string(t.text_transform.keyword())},
          {"decoration_line", t.decoration_line.to_css()},
          {"visible", t.visible}}},
        {"layout", layout_json(c.layout)},
    };
}

// Uses the position of the active alternative in the payload variant as the node kind. This holds
// only while the variant lists its alternatives in the same order as NodeKind; adding or moving
// one on a single side would give nodes the wrong kind with no compile error.
NodeKind kind_of(const ParsedNode& n) {
    return static_cast<NodeKind>(n.content.payload.index());
}

// Walks the tree depth first and appends a node before its children, which gives document order in
// one flat array. The computed style of a node becomes the context for its children, so a parent
// has to be computed before the recursion.
void compute_tree(const std::vector<ParsedNode>& nodes, const ParentContext& parent, const std::string& path,
                  json& out) {
    const StyleEnv env{};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const ParsedNode& n = nodes[i];
        // The number is the place among all siblings, text included. A text that is the second
        // child of the first top-level div gets "/0div/1#text", since a node without a tag prints
        // as "#text".
        std::string here = path + "/" + std::to_string(i) + (n.tag.empty() ? std::string("#text") : n.tag);
        Computed c = compute(StyledNode{n.tag, kind_of(n), n.style}, parent, env);
        json entry = {{"path", here}, {"tag", n.tag}, {"computed", computed_json(c)}};
        out.push_back(std::move(entry));
        // get_if gives null when the payload is not a child list, which ends the recursion at
        // texts and other leaves.
        if (const auto* kids = std::get_if<ParsedContent::Children>(&n.content.payload)) {
            compute_tree(kids->nodes, ParentContext::of(c), here, out);
        }
    }
}

// Reads and parses the file, printing the reason itself when either step fails. Callers should
// just return 1 on none, without a second message.
std::optional<std::vector<ParsedNode>> read_fragment(std::string_view path) {
    // The braces matter: with round brackets the line would declare a function named in.
    std::ifstream in{std::string(path)};
    if (!in) {
        std::cerr << "design-core-probe: " << path << " cannot be read\n";
        return std::nullopt;
    }
    std::stringstream text;
    text << in.rdbuf();
    auto nodes = testing::read_html_fragment(text.str());
    if (!nodes) {
        std::cerr << "design-core-probe: " << path << ": " << nodes.error() << "\n";
        return std::nullopt;
    }
    return std::move(nodes.value());
}

// Starts the walk with an initial inherited style and an empty path, so top-level nodes are
// computed as children of that root context and their paths begin with "/".
int compute_file(const std::vector<std::string_view>& args) {
    if (args.size() != 1) return usage();
    auto nodes = read_fragment(args[0]);
    if (!nodes) return 1;
    Inherited root = Inherited::initial("system-ui, sans-serif");
    json out = json::array();
    compute_tree(*nodes, ParentContext::root(root), "", out);
    std::cout << out.dump(2) << "\n";
    return 0;
}

// Describes one text leaf with its layout. All start and end values count into the leaf's prepared
// text, so the layout passed in must come from the same leaf.
nlohmann::ordered_json leaf_json(const TextLeaf& leaf, const TextLayout& layout) {
    nlohmann::ordered_json out;
    out["text"] = *leaf.text;
    auto segments = nlohmann::ordered_json::array();
    for (const TextSegment& s : leaf.segment_list()) {
        segments.push_back({{"start", s.start}, {"end", s.end}, {"font_size", s.style->font_size},
                            {"font_weight", s.style->font_weight}, {"spacing_before", s.spacing_before},
                            {"spacing_after", s.spacing_after}, {"shift", s.shift}, {"top", s.top},
                            {"bottom", s.bottom}, {"object", s.object}});
    }
    out["segments"] = segments;
    auto boxes = nlohmann::ordered_json::array();
    for (const InlineBox& b : *leaf.inline_boxes) {
        boxes.push_back({{"start", b.start}, {"end", b.end}, {"above", b.above}, {"below", b.below},
                         {"shift", b.shift}, {"clip_text", b.clip_text}});
    }
    out["inline_boxes"] = boxes;
    auto atomic = nlohmann::ordered_json::array();
    for (const TextRange& r : leaf.atomic_range_list()) atomic.push_back({r.start, r.end});
    out["atomic_ranges"] = atomic;
    auto lines = nlohmann::ordered_json::array();
    for (const TextLine& l : layout.lines) {
        lines.push_back({{"start", l.start}, {"end", l.end}, {"paragraph", l.paragraph},
                         {"text", leaf.text->substr(l.start, l.end - l.start)}, {"width", l.width}, {"top", l.top},
                         {"height", l.height}, {"baseline", l.baseline}, {"x", l.x}});
    }
    out["lines"] = lines;
    auto stops = nlohmann::ordered_json::array();
    for (std::size_t p = 0; p < layout.shaped.size(); ++p) {
        auto list = nlohmann::ordered_json::array();
        // Shaped stops count from the start of their own paragraph, so the paragraph's start is
        // added to make them comparable with the line offsets: a stop at 2 in a paragraph that
        // starts at 6 prints as 8. This needs shaped and paragraphs to run in parallel, one entry
        // each.
        for (const CaretStop& c : layout.shaped[p]->positions) list.push_back({c.offset + layout.paragraphs[p].start, c.x});
        stops.push_back(list);
    }
    out["caret_stops"] = stops;
    out["width"] = layout.width;
    out["height"] = layout.height;
    out["rich"] = layout.rich;
    return out;
}

// Extracts the text leaves with the shaper, then lays each out at the same width. The result is
// collected in memory and printed only once the shaper reports no error.
int text_file(const std::vector<std::string_view>& args) {
    auto options = read_options(args, {"--width"});
    if (!options || !options->free) return usage();
    std::optional<float> width = bounded(options->get("--width"), 0, 1e9f);
    if (!width) return usage();
    auto nodes = read_fragment(*options->free);
    if (!nodes) return 1;
    testing::FontShaper fonts(false);
    // Wraps the font shaper and holds an error that can be asked for later. The same wrapper
    // serves fragment_texts and the layouts, so one check after the loop covers both.
    testing::CheckedFontShaper shaper(fonts);
    std::vector<testing::FragmentText> texts = testing::fragment_texts(*nodes, shaper);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (testing::FragmentText& t : texts) {
        Shared<TextLayout> layout = t.leaf.layout(*width, shaper);
        nlohmann::ordered_json entry;
        entry["path"] = t.path;
        // Merges the leaf's keys into the entry after "path", which therefore stays first in the
        // ordered output.
        entry.update(leaf_json(t.leaf, *layout));
        out.push_back(std::move(entry));
    }
    // Checked after the loop because a shaping failure does not interrupt it; without this the
    // layouts would be printed as if they were good.
    if (shaper.error()) {
        std::cerr << "design-core-probe: " << *shaper.error() << "\n";
        return 1;
    }
    std::cout << out.dump(2) << "\n";
    return 0;
}

// One edit of the engine subcommand: a style property or a text.
struct EngineEdit {
    std::string label;  // as given
    NodeId node;
    // Whether this is set decides how apply_edit treats the value: as the value of a style
    // property, or as the node's new text.
    std::optional<std::string> property;  // none: a text edit
    std::string value;
};

// Cuts at the first separator, so the value may hold more of them. "--edit n3:width=50px" gives
// node n3, property "width" and value "50px"; "--text n3=a=b" gives the text "a=b". An empty
// property name is refused, while an empty value is allowed for both kinds.
std::optional<EngineEdit> read_edit(std::string_view flag, std::string_view text) {
    const bool style = flag == "--edit";
    const std::size_t split = text.find(style ? ':' : '=');
    if (split == std::string_view::npos) return std::nullopt;
    const std::optional<NodeId> node = NodeId::parse(text.substr(0, split));
    if (!node) return std::nullopt;
    // The label keeps the flag and the text as typed, since it names the step in the output and in
    // error messages.
    EngineEdit edit{std::string(flag) + " " + std::string(text), *node, std::nullopt, ""};
    std::string_view rest = text.substr(split + 1);
    if (style) {
        const std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos || eq == 0) return std::nullopt;
        edit.property = std::string(rest.substr(0, eq));
        rest = rest.substr(eq + 1);
    }
    edit.value = std::string(rest);
    return edit;
}

// Applies an edit; the error text when the node cannot take it.
std::optional<std::string> apply_edit(Document& doc, const EngineEdit& edit) {
    // Only the document changes here; the caller has to run an engine update afterwards for the
    // layout to follow.
    Node* node = doc.node_mut(edit.node);
    if (!node) return edit.node.to_string() + " is not in the document";
    if (edit.property) {
        if (!node->style.set(*edit.property, edit.value)) return "'" + *edit.property + "' cannot be set so";
        return std::nullopt;
    }
    // Tested before the content is replaced, so an element is reported as an error and does not
    // lose its children to a text.
    if (!node->content.text_value()) return edit.node.to_string() + " is not a text";
    node->content = Content::text(edit.value);
    // The spans were set on the old text, so they go with it and the new text starts without any.
    node->spans.clear();
    return std::nullopt;
}

nlohmann::ordered_json ids_json(const std::vector<NodeId>& ids) {
    auto out = nlohmann::ordered_json::array();
    for (NodeId id : ids) out.push_back(id.to_string());
    return out;
}

// Reports the engine's latest update, so it must run after update() and before the next one. The
// document passed in must be the one the engine was updated with, as its node ids are used to look
// up engine entries.
nlohmann::ordered_json update_json(const LayoutEngine& engine, const Document& doc) {
    const UpdateStats& stats = engine.last_update();
    nlohmann::ordered_json out;
    out["roots_walked"] = ids_json(stats.roots_walked);
    out["recomputed"] = ids_json(stats.recomputed);
    out["roots_laid_out"] = ids_json(stats.roots_laid_out);
    out["layout_passes"] = stats.layout_passes;
    out["generation"] = engine.generation();
    auto nodes = nlohmann::ordered_json::array();
    for (NodeId root : doc.roots()) {
        for (NodeId id : doc.descendants(root)) {
            const Entry* e = engine.entry(id);
            // Nodes without an engine entry are left out of the output, so the list can be shorter
            // than the document.
            if (!e) continue;
            std::vector<NodeId> children;
            for (box_layout::NodeId c : engine.tree().children(e->platform_node))
                if (std::optional<NodeId> n = engine.node_of(c)) children.push_back(*n);
            // Dereferenced without a test: this relies on a node that has an entry also having a
            // layout.
            const box_layout::Layout& l = *engine.layout(id);
            const bool absolute =
                engine.tree().style(e->platform_node).position == box_layout::Position::Absolute;
            nodes.push_back({{"id", id.to_string()},
                             {"platform_children", ids_json(children)},
                             {"position", absolute ? "absolute" : "relative"},
                             {"x", l.location.x},
                             {"y", l.location.y},
                             {"width", l.size.width},
                             {"height", l.size.height}});
        }
    }
    out["nodes"] = nodes;
    return out;
}

// Answers none for any node, so the layouts of the engine, hit and paint subcommands do not depend
// on image files.
class NoNaturalSizes final : public ReplacedSizes {
  public:
    std::optional<NaturalSize> natural_size(const Document&, NodeId) override { return std::nullopt; }
};

// Parses the whole command line first, so a malformed edit is refused before the file is read. It
// then updates the engine once without edits and once after each edit, recording a step each time.
int engine_file(const std::vector<std::string_view>& args) {
    std::optional<std::string_view> file;
    std::vector<EngineEdit> edits;
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--edit" || args[i] == "--text") {
            if (i + 1 >= args.size()) return usage();
            std::optional<EngineEdit> edit = read_edit(args[i], args[i + 1]);
            if (!edit) return usage();
            edits.push_back(std::move(*edit));
            ++i;
        } else if (!file && !args[i].starts_with("--")) {
            // The file may stand before, between or after the edits. A second free argument or an
            // unknown option starting with "--" ends in the usage message.
            file = args[i];
        } else {
            return usage();
        }
    }
    if (!file) return usage();
    auto nodes = read_fragment(*file);
    if (!nodes) return 1;
    Document doc;
    // Both optional arguments are none, so the fragment goes into the document without a parent
    // node.
    insert_parsed(doc, std::nullopt, std::nullopt, {0, 0}, *nodes);
    testing::FixedShaper shaper;
    NoNaturalSizes sizes;
    LayoutEngine engine("system-ui, sans-serif");
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    engine.update(doc, shaper, sizes);
    // The first step carries a null edit, so the output has one entry more than there are edits
    // and its first entry is the full initial layout.
    nlohmann::ordered_json first = {{"edit", nullptr}};
    first.update(update_json(engine, doc));
    out.push_back(std::move(first));
    for (const EngineEdit& edit : edits) {
        // Edits build on one another: the document and the engine are kept between steps, so the
        // counts show what an update redoes after one change and not a layout from scratch. An
        // edit that cannot be applied ends the run with status 2, and the steps already collected
        // are not printed.
        if (std::optional<std::string> error = apply_edit(doc, edit)) {
            std::cerr << "design-core-probe: " << edit.label << ": " << *error << "\n";
            return 2;
        }
        engine.update(doc, shaper, sizes);
        nlohmann::ordered_json step = {{"edit", edit.label}};
        step.update(update_json(engine, doc));
        out.push_back(std::move(step));
    }
    std::cout << out.dump(2) << "\n";
    return 0;
}

// The fragment laid out by the engine with the fixed-advance shaper; null when it cannot be read.
struct LaidFragment {
    Document doc;
    testing::FixedShaper shaper;
    NoNaturalSizes sizes;
    // Declared last, so it is destroyed before the document, shaper and sizes it was updated with.
    LayoutEngine engine{"system-ui, sans-serif"};
};

// The shared start of hit and paint. On null the reason has already been printed by read_fragment,
// so callers just return 1.
std::unique_ptr<LaidFragment> lay_out_fragment(std::string_view file) {
    auto nodes = read_fragment(file);
    if (!nodes) return nullptr;
    // Built in its final place on the heap, so the document, shaper and sizes keep their addresses
    // when the result is handed to the caller.
    auto out = std::make_unique<LaidFragment>();
    insert_parsed(out->doc, std::nullopt, std::nullopt, {0, 0}, *nodes);
    out->engine.update(out->doc, out->shaper, out->sizes);
    return out;
}

// "div[0]/p[1]": each node's tag (or "text") and index among its parent's children, from its root.
std::string node_path(const Document& doc, NodeId id) {
    // The path is written in chain order with the node itself last, so it relies on ancestors()
    // listing from the root down.
    std::vector<NodeId> chain = doc.ancestors(id);
    chain.push_back(id);
    std::string out;
    for (NodeId n : chain) {
        const Node* node = doc.get(n);
        // The index counts all siblings and not just those with the same tag: "p[1]" is a p that
        // is the second child, not the second p. A root has no parent, so its place in the
        // document's root list is used.
        const std::size_t index = node->parent ? doc.index_in_parent(n).value_or(0)
                                               : static_cast<std::size_t>(std::find(doc.roots().begin(), doc.roots().end(), n) - doc.roots().begin());
        if (!out.empty()) out += '/';
        out += (node->tag.empty() ? std::string("text") : node->tag) + "[" + std::to_string(index) + "]";
    }
    return out;
}

// design-core-probe hit FILE X Y: the path of the node at canvas point (X, Y), or "none".
int hit_file(const std::vector<std::string_view>& args) {
    // Takes its arguments by position without option parsing, so negative coordinates such as "-5"
    // need no special care.
    if (args.size() != 3) return usage();
    // Both coordinates are checked before the file is opened, so a bad number gives the usage
    // message even if the file does not exist.
    const std::optional<float> x = bounded(std::string(args[1]), -1e9f, 1e9f);
    const std::optional<float> y = bounded(std::string(args[2]), -1e9f, 1e9f);
    if (!x || !y) return usage();
    std::unique_ptr<LaidFragment> laid = lay_out_fragment(args[0]);
    if (!laid) return 1;
    const std::optional<NodeId> hit = laid->engine.hit_test(laid->doc, {}, *x, *y);
    // Hitting nothing is a normal answer: it prints "none" and still exits with 0.
    std::cout << (hit ? node_path(laid->doc, *hit) : std::string("none")) << "\n";
    return 0;
}

// design-core-probe paint FILE: every element's children in paint order, one element a line.
int paint_file(const std::vector<std::string_view>& args) {
    // The elements come in document order; only the children after each colon are in paint order.
    // Comparing their indices shows where painting departs from the document: "div[0]/p[1]"
    // printed before "div[0]/p[0]" is painted first.
    if (args.size() != 1) return usage();
    std::unique_ptr<LaidFragment> laid = lay_out_fragment(args[0]);
    if (!laid) return 1;
    for (NodeId root : laid->doc.roots()) {
        for (NodeId id : laid->doc.descendants(root)) {
            // Skips nodes without a child list, such as texts. A node that has one gets a line
            // even if no children follow the colon.
            if (!laid->doc.get(id)->content.child_ids()) continue;
            std::cout << node_path(laid->doc, id) << ":";
            for (NodeId c : laid->engine.paint_children(laid->doc, id)) std::cout << " " << node_path(laid->doc, c);
            std::cout << "\n";
        }
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The views point into argv, which lasts as long as the program, so the copies handed to the
    // subcommands stay valid.
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (args.empty()) return usage();
    // Each subcommand gets the arguments after its own name, so index 0 there is the first
    // argument that follows it. Names are matched exactly, and an unknown one falls through to the
    // usage message.
    if (args[0] == "shape") return shape({args.begin() + 1, args.end()});
    if (args[0] == "prepare") return prepare({args.begin() + 1, args.end()});
    if (args[0] == "paragraph") return paragraph({args.begin() + 1, args.end()});
    if (args[0] == "compute") return compute_file({args.begin() + 1, args.end()});
    if (args[0] == "text") return text_file({args.begin() + 1, args.end()});
    if (args[0] == "engine") return engine_file({args.begin() + 1, args.end()});
    if (args[0] == "hit") return hit_file({args.begin() + 1, args.end()});
    if (args[0] == "paint") return paint_file({args.begin() + 1, args.end()});
    return usage();
}
