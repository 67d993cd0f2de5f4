// Shorthand expansion: every shorthand written into a style becomes its longhands (and a few extras),
// all or nothing. The accepted shapes are narrower than a browser's; anything else is refused and kept
// by the caller as text.

#include <algorithm>
#include <array>
#include <cmath>

#include "design-core/css/declarations.h"
#include "design-core/css/property.h"
#include "design-core/style/style.h"

namespace design_core {

namespace {

// Refuses a value as a whole; where one token fails in its own parser, the callers mostly pass
// that parser's error on instead.
CssError shape_error(const char* kind, std::string_view value) {
    return CssError::invalid(kind, value);
}

// Tokens at white space outside parentheses and quotes, with a slash standing apart from its neighbours
// ('16px / 1.5', 'center /50%') joined to them, as if written without the spaces.
std::vector<std::string> slash_joined_tokens(std::string_view value) {
    std::vector<std::string> out;
    // True right after a token that ended in a slash. For '16px / 1.5' the lone '/' is appended to
    // '16px' and sets this, so '1.5' is appended too and the result is one token, '16px/1.5'. A
    // slash with nothing before it starts a token of its own.
    bool glue = false;
    for (std::string_view t : split_ws(value)) {
        if (glue && !out.empty()) {
            out.back() += t;
        } else if (t.starts_with('/') && !out.empty()) {
            out.back() += t;
        } else {
            out.emplace_back(t);
        }
        glue = t.ends_with('/');
    }
    return out;
}

// Writes `out` on success alone, so a caller's default survives a failed test; `set_flex` counts
// on this for its shrink factor. Infinite and NaN results are refused.
bool is_plain_number(std::string_view t, float* out = nullptr) {
    auto n = parse_decimal(t);
    if (!n || !std::isfinite(*n)) return false;
    if (out) *out = *n;
    return true;
}

// The four-value rule over side (or corner) order.
std::optional<std::array<std::string_view, 4>> four_values(const std::vector<std::string_view>& tokens) {
    // For sides, '1px 2px 3px' gives top 1px, right 2px, bottom 3px and left 2px. No tokens, or
    // more than four, gives none. The result holds views of the text behind the tokens, so it may
    // outlive the vector but not that text.
    switch (tokens.size()) {
        case 1:
            return std::array{tokens[0], tokens[0], tokens[0], tokens[0]};
        case 2:
            return std::array{tokens[0], tokens[1], tokens[0], tokens[1]};
        case 3:
            return std::array{tokens[0], tokens[1], tokens[2], tokens[1]};
        case 4:
            return std::array{tokens[0], tokens[1], tokens[2], tokens[3]};
        default:
            return std::nullopt;
    }
}

// Stores four texts into four longhands of a copy; the first that fails decides the error.
CssResult<Unit> store_four(Style& style, const std::vector<std::string>& longhands, std::string_view value,
                           const std::vector<std::string_view>& tokens) {
    // `longhands` must hold at least four names, in the order the four-value rule fills them,
    // since both are walked with one index.
    auto four = four_values(tokens);
    if (!four) return err(shape_error("shorthand", value));
    Style copy = style;
    for (std::size_t i = 0; i < 4; ++i) {
        auto stored = copy.set_longhand(longhands[i], (*four)[i]);
        if (!stored) return err(stored.error());
    }
    // Reached once all four are stored; an earlier return drops the copy and leaves the style as
    // it was.
    style = std::move(copy);
    return Unit{};
}

// One or two tokens of one type, for two longhands.
template <typename T>
CssResult<Unit> store_pair(Style& style, Longhand first, Longhand second, std::string_view value) {
    // `back()` is the first token again when there is just one, so 'hidden' sets both longhands,
    // while 'hidden auto' sets the first to hidden and the second to auto.
    std::vector<std::string_view> tokens = split_ws(value);
    if (tokens.empty() || tokens.size() > 2) return err(shape_error("shorthand", value));
    auto a = T::parse_css(tokens[0]);
    if (!a) return err(a.error());
    auto b = T::parse_css(tokens.back());
    if (!b) return err(b.error());
    // Both tokens have parsed by now, so writing into the style directly cannot leave half a pair
    // behind.
    style.put(first, LonghandValue(a.value()));
    style.put(second, LonghandValue(b.value()));
    return Unit{};
}

// `Dim` also reads keywords and percentages, which are no border widths; a token turned down here
// goes on to the style and colour tests in `set_border`.
bool is_border_width(const Dim& d) {
    return !d.is_keyword() && !d.has_percent();
}

// Starts from fixed defaults, not from the style's present border, so a part left out is reset:
// 'solid red' gets a width of 3px. The tokens may come in any order, and a later one of the same
// kind replaces the earlier.
CssResult<Unit> set_border(Style& style, std::string_view name, std::string_view value) {
    std::string width = "3px";
    std::string border_style = "none";
    std::optional<std::string> color;
    // These two stand for the whole value and give a zero width with style none, unlike a left-out
    // width, which is 3px.
    if (value == "none" || value == "0") {
        width = "0px";
    } else {
        for (std::string_view t : split_ws(value)) {
            std::string l = ascii_lower(t);
            if (l == "thin" || l == "medium" || l == "thick") {
                width = l == "thin" ? "1px" : l == "medium" ? "3px" : "5px";
            } else if (auto d = Dim::parse_css(t); d && is_border_width(*d)) {
                width = std::string(t);
            } else if (BorderStyle::parse_css(t)) {
                border_style = std::string(t);
            } else if (Color::parse(t)) {
                color = std::string(t);
            } else if (l != "currentcolor") {
                // A currentcolor that gets this far is accepted and leaves `color` unset, which
                // clears the colour longhand below.
                return err(shape_error("shorthand", value));
            }
        }
    }
    std::vector<std::string_view> sides = {"top", "right", "bottom", "left"};
    // Cuts the seven characters of 'border-', so 'border-top' leaves 'top'. The caller passes
    // 'border' or one of the four side names; a shorter name would make `substr` throw.
    if (name != "border") sides = {name.substr(7)};
    Style copy = style;
    for (std::string_view side : sides) {
        std::string prefix = "border-" + std::string(side);
        if (auto r = copy.set_longhand(prefix + "-width", width); !r) return err(r.error());
        if (auto r = copy.set_longhand(prefix + "-style", border_style); !r) return err(r.error());
        if (color) {
            if (auto r = copy.set_longhand(prefix + "-color", *color); !r) return err(r.error());
        } else {
            // Without this, '2px solid' written after '1px solid red' would keep the red.
            copy.clear_longhand(prefix + "-color");
        }
    }
    style = std::move(copy);
    return Unit{};
}

// One token serves both axes; with two, the row gap comes first. '10px normal' stores a row gap of
// 10px and a column gap of 0px.
CssResult<Unit> set_gap(Style& style, std::string_view value) {
    std::vector<std::string_view> tokens = split_ws(value);
    if (tokens.empty() || tokens.size() > 2) return err(shape_error("shorthand", value));
    auto text = [](std::string_view t) { return t == "normal" ? std::string_view("0px") : t; };
    Style copy = style;
    if (auto r = copy.set_longhand("row-gap", text(tokens[0])); !r) return err(r.error());
    if (auto r = copy.set_longhand("column-gap", text(tokens.back())); !r) return err(r.error());
    style = std::move(copy);
    return Unit{};
}

// Works out all three parts before touching the style. '2' becomes 2 1 0%, '10px' becomes 1 1
// 10px, '2 3' becomes 2 3 0%, '2 10px' becomes 2 1 10px and 'none' becomes 0 0 auto.
CssResult<Unit> set_flex(Style& style, std::string_view value) {
    // The tokens are views into this lower-cased copy, so it has to live as long as they do.
    // Errors quote the value as it was written.
    std::string v = ascii_lower(value);
    float grow = 0, shrink = 1;
    Dim basis = Dim::auto_();
    std::vector<std::string_view> tokens = split_ws(v);
    auto refuse = [&] { return err(shape_error("shorthand", value)); };
    if (v == "none") {
        grow = 0, shrink = 0;
    } else if (v == "auto") {
        grow = 1, shrink = 1;
    } else if (v == "initial") {
        grow = 0, shrink = 1;
    } else if (tokens.size() == 1) {
        // The number test comes before the length test, so a lone '0' is a grow factor with a
        // basis of 0%, not a basis of zero.
        if (is_plain_number(tokens[0], &grow)) {
            basis = Dim::pct(0);
        } else if (auto d = Dim::parse_css(tokens[0])) {
            grow = 1, basis = d.value();
        } else {
            return refuse();
        }
    } else if (tokens.size() == 2) {
        if (!is_plain_number(tokens[0], &grow)) return refuse();
        // A failed number test leaves shrink at 1, which is the factor wanted when the second
        // token is a basis.
        if (is_plain_number(tokens[1], &shrink)) {
            basis = Dim::pct(0);
        } else if (auto d = Dim::parse_css(tokens[1])) {
            basis = d.value();
        } else {
            return refuse();
        }
    } else if (tokens.size() == 3) {
        auto d = Dim::parse_css(tokens[2]);
        if (!is_plain_number(tokens[0], &grow) || !is_plain_number(tokens[1], &shrink) || !d) return refuse();
        basis = d.value();
    } else {
        return refuse();
    }
    // The factors and the basis take no negative values; a basis of a math function keeps its form.
    if (grow < 0 || shrink < 0) return refuse();
    // A basis that reads as a plain negative number is refused when written as '-10px', but kept
    // when the last token ends in ')', as in 'calc(5px - 15px)'. It is then stored in calc form,
    // which marks it as the result of arithmetic. The empty test guards `back()`.
    if (basis.is_plain() && basis.number() < 0) {
        if (tokens.empty() || !tokens.back().ends_with(')')) return refuse();
        basis = Dim::calc(*basis.as_calc());
    }
    style.set_flex_grow(Number{grow});
    style.set_flex_shrink(Number{shrink});
    style.set_flex_basis(basis);
    return Unit{};
}

CssResult<Unit> set_flex_flow(Style& style, std::string_view value) {
    // The tokens may come in either order and write into the copy one by one, so a bad second
    // token also discards what the first one set.
    Style copy = style;
    for (std::string_view t : split_ws(value)) {
        if (auto d = FlexDirection::parse_css(t)) {
            copy.set_flex_direction(d.value());
        } else if (auto w = FlexWrap::parse_css(t)) {
            copy.set_flex_wrap(w.value());
        } else {
            return err(shape_error("shorthand", value));
        }
    }
    style = std::move(copy);
    return Unit{};
}

// A grid row or column is stored as one value holding both edges, so setting one edge must read
// the old pair and carry the other edge over. With a start of 1 in place, 'grid-row-end: 3' gives
// 1 / 3.
CssResult<Unit> set_grid_edge(Style& style, std::string_view name, std::string_view value) {
    auto parsed = GridLine::parse_css(value);
    if (!parsed) return err(parsed.error());
    bool row = name.starts_with("grid-row");
    const GridLine* old = row ? style.grid_row() : style.grid_column();
    GridLine line = old ? *old : GridLine{};
    if (name.ends_with("-start")) {
        line.start = parsed->start;
    } else {
        // A single line number is parsed into `start`, whichever edge the property names, so the
        // end edge is read from there too.
        line.end = parsed->start;
    }
    if (row) {
        style.set_grid_row(line);
    } else {
        style.set_grid_column(line);
    }
    return Unit{};
}

CssResult<Unit> set_text_decoration(Style& style, std::string_view value) {
    Style copy = style;
    // The line keywords together make one set of lines ('underline overline').
    std::optional<TextDecorationLine> lines;
    for (std::string_view t : split_ws(value)) {
        if (auto line = TextDecorationLine::parse_css(t)) {
            // Refuses a repeated line and any mix of none with another keyword: 'underline
            // underline' and 'none underline' both fail. The bit test finds the repeats.
            if (lines && (line->none() || lines->none() || (lines->lines & line->lines) != 0)) {
                return err(shape_error("shorthand", value));
            }
            lines = lines ? lines->with(*line) : *line;
            // Stored again after each line keyword, so the last write holds the full set gathered
            // so far.
            copy.set_text_decoration_line(*lines);
        } else if (auto c = Color::parse(t)) {
            copy.set_text_decoration_color(c.value());
        } else if (t == "solid" || t == "double" || t == "dotted" || t == "dashed" || t == "wavy") {
            // The line's drawing style has no typed setter here; it is kept as text among the
            // extra declarations.
            copy.set_extra("text-decoration-style", t);
        } else {
            return err(shape_error("shorthand", value));
        }
    }
    style = std::move(copy);
    return Unit{};
}

}  // namespace

// Picks a handler by exact, case-sensitive name. The handlers keep the all-or-nothing rule in one
// of two ways: they fill a copy and move it over the style at the end, or they check everything
// before the first write. A new branch has to do one or the other.
CssResult<Unit> Style::set_shorthand(std::string_view name, std::string_view value) {
    static constexpr std::string_view kFourSided[] = {"margin",       "padding",      "inset",
                                                      "border-width", "border-style", "border-color"};
    if (std::find(std::begin(kFourSided), std::end(kFourSided), name) != std::end(kFourSided)) {
        return store_four(*this, shorthand_longhands(name), value, split_ws(value));
    }
    if (name == "border-radius") {
        // "h1 h2 h3 h4 / v1 v2 v3 v4": each list expands over the four corners by itself, and each corner
        // keeps its horizontal and vertical radius.
        std::vector<std::string_view> parts = split_slash(value);
        // One slash at most: a second one would make a third part.
        if (parts.empty() || parts.size() > 2) return err(shape_error("shorthand", value));
        auto horizontal = four_values(split_ws(parts[0]));
        if (!horizontal) return err(shape_error("shorthand", value));
        // Without a slash the vertical radii equal the horizontal ones.
        auto vertical = parts.size() == 2 ? four_values(split_ws(parts[1])) : horizontal;
        if (!vertical) return err(shape_error("shorthand", value));
        Style copy = *this;
        const std::vector<std::string> longhands = shorthand_longhands(name);
        for (std::size_t i = 0; i < 4; ++i) {
            // For '10px 20px / 5px' the horizontal list expands to 10px 20px 10px 20px and the
            // vertical one to 5px four times, so the four corners receive '10px 5px', '20px 5px',
            // '10px 5px' and '20px 5px'.
            auto stored = copy.set_longhand(longhands[i], std::string((*horizontal)[i]) + " " + std::string((*vertical)[i]));
            if (!stored) return err(stored.error());
        }
        *this = std::move(copy);
        return Unit{};
    }
    if (name == "border" || name == "border-top" || name == "border-right" || name == "border-bottom" ||
        name == "border-left") {
        return set_border(*this, name, value);
    }
    if (name == "gap" || name == "grid-gap") return set_gap(*this, value);
    if (name == "row-gap" || name == "column-gap" || name == "grid-row-gap" || name == "grid-column-gap") {
        bool grid = name.starts_with("grid-");
        // The plain names are longhands and are handled here just for the keyword normal, stored
        // as 0px. The grid- names are aliases and take any value the longhand accepts, so
        // 'grid-row-gap: 8px' sets row-gap.
        if (value != "normal" && !grid) return err(CssError::invalid("not a shorthand", name));
        const bool row = name.find("row") != std::string_view::npos;
        auto gap = set_longhand(row ? "row-gap" : "column-gap", value == "normal" ? std::string_view("0px") : value);
        if (!gap) return err(gap.error());
        return Unit{};
    }
    if (name == "overflow")
        return store_pair<Overflow>(*this, Longhand::OverflowX, Longhand::OverflowY, value);
    if (name == "place-content") {
        // The align longhand takes the first token and the justify longhand the second, here and
        // in the two place- branches below.
        return store_pair<Align>(*this, Longhand::AlignContent, Longhand::JustifyContent, value);
    }
    if (name == "place-items")
        return store_pair<Align>(*this, Longhand::AlignItems, Longhand::JustifyItems, value);
    if (name == "place-self")
        return store_pair<Align>(*this, Longhand::AlignSelf, Longhand::JustifySelf, value);
    if (name == "flex") return set_flex(*this, value);
    if (name == "flex-flow") return set_flex_flow(*this, value);
    if (name == "grid-row-start" || name == "grid-row-end" || name == "grid-column-start" ||
        name == "grid-column-end") {
        return set_grid_edge(*this, name, value);
    }
    if (name == "text-decoration") return set_text_decoration(*this, value);
    if (name == "background") return set_background(value);
    if (name == "font") return set_font(value);
    return err(CssError::invalid("not a shorthand", name));
}

// Parses each comma-separated layer into text parts, merges the parts into one text per extra, and
// then writes. Every refusal comes before the first write, which is why no copy of the style is
// needed.
CssResult<Unit> Style::set_background(std::string_view value) {
    std::string_view v = trim_ws(value);
    // Stores a fully transparent colour, whereas a longer value that names no colour clears the
    // colour longhand.
    if (ascii_iequals(v, "none") || v == "transparent") {
        clear(Longhand::BackgroundImage);
        set_background_color(Color{0, 0, 0, 0});
        return Unit{};
    }

    // What one comma-separated layer gave. The parts stay text because they end up as extra
    // declarations.
    struct Layer {
        std::vector<BgImage> images;
        std::vector<std::string> positions;
        std::optional<std::string> size;
        std::optional<std::string> repeat;
    };
    std::vector<Layer> layers;
    std::optional<Color> color;
    std::vector<std::string_view> parts = split_commas(v);
    for (std::size_t li = 0; li < parts.size(); ++li) {
        Layer layer;
        bool size_open = false;  // a size after "/" may take a second length
        for (const std::string& t : slash_joined_tokens(parts[li])) {
            std::string l = ascii_lower(t);
            // For 'center / 10px 20px' the tokens are 'center/10px' and '20px'. The first sets the
            // size to '10px' and opens it, and the second makes it '10px 20px'.
            bool second_size = size_open && Dim::parse_css(t).ok();
            // Closed again before the token is looked at, so a second length counts only directly
            // after the slash token.
            size_open = false;
            if (second_size) {
                // NOTE: after "/" only sizes may follow, so a length there is the size's second part
                // ('center / auto 50%'), not a position.
                *layer.size += ' ' + t;
            } else if (l.find("gradient(") != std::string::npos || l.starts_with("url(")) {
                // Images are tested ahead of the slash branch because an address such as
                // url(a/b.png) contains a slash of its own. The original token is parsed, not the
                // lower-cased one, which keeps the letter case of the address.
                auto images = BgImages::parse_css(t);
                if (!images) return err(images.error());
                if (images->layers.empty()) return err(shape_error("background", value));
                layer.images.push_back(images->layers[0]);
            } else if (l == "none") {
                // A layer without an image keeps its place in the list.
                layer.images.push_back(BgImage{BgImage::None{}});
            } else if (l == "space" || l == "round" || l == "repeat" || l == "repeat-x" || l == "repeat-y" ||
                       l == "no-repeat") {
                layer.repeat = l;
            } else if (l == "cover" || l == "contain") {
                layer.size = l;
            } else if (auto slash = t.find('/'); slash != std::string::npos) {
                // In 'left center/cover' the word 'left' was stored by an earlier pass, 'center'
                // joins it here and 'cover' becomes the size. A token that starts with the slash
                // has no position to add.
                if (slash > 0) layer.positions.push_back(t.substr(0, slash));
                // An empty size ('center/') names no size: an empty extra would read back as a removal.
                if (slash + 1 < t.size()) {
                    layer.size = t.substr(slash + 1);
                    size_open = true;
                }
            } else if (l == "top" || l == "left" || l == "right" || l == "center" || l == "bottom" ||
                       Dim::parse_css(t)) {
                layer.positions.push_back(t);
            } else if (li + 1 == parts.size() && Color::parse(t)) {
                // Colours are accepted in the last layer alone; in an earlier one the token falls
                // through to the refusal, so 'red, url(a)' fails.
                color = Color::parse(t).value();
            } else if (l == "fixed" || l == "local" || l == "scroll" || l == "border-box" ||
                       l == "padding-box" || l == "content-box") {
                // Attachment and box keywords are accepted but not stored.
                continue;
            } else {
                return err(shape_error("background", value));
            }
        }
        layers.push_back(std::move(layer));
    }

    // Each layer's size, position and repeat belong to its own image: with several image layers the
    // extras hold one comma-separated entry per image layer, with the initial value where a layer gave
    // none. With one image layer they are as that layer wrote them.
    BgImages images;
    std::vector<const Layer*> image_layers;
    for (const Layer& layer : layers) {
        if (layer.images.empty()) continue;
        // With several layers, each may hold one image at most, because the joined extras are
        // matched to images by their place in the list.
        if (layer.images.size() > 1 && layers.size() > 1) return err(shape_error("background", value));
        images.layers.insert(images.layers.end(), layer.images.begin(), layer.images.end());
        // Points into `layers`, which must not grow or be moved from after this.
        image_layers.push_back(&layer);
    }
    std::optional<std::string> size, position, repeat;
    auto join_positions = [](const Layer& layer) {
        std::string out;
        for (const std::string& p : layer.positions) {
            if (!out.empty()) out += ' ';
            out += p;
        }
        return out;
    };
    if (image_layers.size() <= 1) {
        // A single layer, or no image at all: parts accumulate over the layers written.
        std::vector<std::string> all_positions;
        for (const Layer& layer : layers) {
            // A later layer's size or repeat replaces an earlier one, while positions are strung
            // together in the order written.
            if (layer.size) size = layer.size;
            if (layer.repeat) repeat = layer.repeat;
            all_positions.insert(all_positions.end(), layer.positions.begin(), layer.positions.end());
        }
        if (!all_positions.empty()) position = join_positions(Layer{{}, all_positions, {}, {}});
    } else {
        // With two image layers of which just the second gave 'cover', the size becomes 'auto,
        // cover'. When no layer gave the part the result is none, and no extra is written for it.
        auto per_layer = [&](auto given, auto text, std::string_view initial) -> std::optional<std::string> {
            if (std::none_of(image_layers.begin(), image_layers.end(), given)) return std::nullopt;
            std::string out;
            for (const Layer* layer : image_layers) {
                if (!out.empty()) out += ", ";
                out += given(layer) ? text(layer) : std::string(initial);
            }
            return out;
        };
        size = per_layer([](const Layer* l) { return l->size.has_value(); },
                         [](const Layer* l) { return *l->size; }, "auto");
        position = per_layer([](const Layer* l) { return !l->positions.empty(); },
                             [&](const Layer* l) { return join_positions(*l); }, "0% 0%");
        repeat = per_layer([](const Layer* l) { return l->repeat.has_value(); },
                           [](const Layer* l) { return *l->repeat; }, "repeat");
    }

    // A part cut out of a well-formed value can still end badly ('a\/b' leaves a lone backslash).
    for (const auto* part : {&size, &position, &repeat}) {
        if (*part && !is_contained_value(**part)) return err(shape_error("background", value));
    }

    // No error return follows, so the writes may go straight into the style. Any new check belongs
    // above this line.
    if (color) {
        set_background_color(*color);
    } else {
        clear(Longhand::BackgroundColor);
    }
    // Also true for an empty list, so a value with no image and one whose layers are all none both
    // clear the longhand. In 'none, url(a)' the none entry stays, which keeps the second layer
    // second.
    const bool no_image = std::all_of(images.layers.begin(), images.layers.end(), [](const BgImage& layer) {
        return std::holds_alternative<BgImage::None>(layer.layer);
    });
    if (no_image) {
        clear(Longhand::BackgroundImage);
    } else {
        set_background_image(std::move(images));
    }
    if (size) set_extra("background-size", *size);
    if (position) set_extra("background-position", *position);
    if (repeat) set_extra("background-repeat", *repeat);
    return Unit{};
}

// Reads leading style and weight tokens, then the size with an optional line height, and takes all
// the rest as the family. 'italic 700 16px/1.5 serif' gives italic, 700, 16px, 1.5 and serif.
CssResult<Unit> Style::set_font(std::string_view value) {
    std::vector<std::string> tokens = slash_joined_tokens(value);
    std::optional<FontStyle> style;
    std::optional<FontWeight> weight;
    if (const FontStyle* s = font_style()) style = *s;
    if (const FontWeight* w = font_weight()) weight = *w;

    // The token count stands for 'no size found'; the loop lowers it to the index of the first
    // token that is neither style, small-caps nor weight.
    std::size_t size_at = tokens.size();
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string& t = tokens[i];
        if (auto s = FontStyle::parse_css(t)) {
            style = s.value();
        } else if (t == "small-caps") {
            continue;
        } else if (auto w = FontWeight::parse_css(t); w && !(i + 1 == tokens.size() && is_plain_number(t))) {
            weight = w.value();
        } else {
            size_at = i;
            break;
        }
    }
    if (size_at == tokens.size()) return err(shape_error("font", value));

    std::string_view size_token = tokens[size_at];
    auto slash = size_token.find('/');
    // With no slash, `slash` is npos and `substr` returns the whole token.
    auto size = FontSize::parse_css(size_token.substr(0, slash));
    if (!size) return err(size.error());
    LineHeight line_height;
    if (slash != std::string_view::npos) {
        auto lh = LineHeight::parse_css(size_token.substr(slash + 1));
        if (!lh) return err(lh.error());
        line_height = lh.value();
    }
    std::string family_text;
    // Puts back the single spaces the tokenizer removed, so a family name of several unquoted
    // words is parsed as one text.
    for (std::size_t i = size_at + 1; i < tokens.size(); ++i) {
        if (!family_text.empty()) family_text += ' ';
        family_text += tokens[i];
    }
    if (family_text.empty()) return err(shape_error("font", value));
    auto family = FontFamily::parse_css(family_text);
    if (!family) return err(family.error());

    // The size and the line height pass the longhands' range check.
    Style copy = *this;
    if (auto r = copy.set_longhand("font-size", size_token.substr(0, slash)); !r) return err(r.error());
    if (slash != std::string_view::npos) {
        if (auto r = copy.set_longhand("line-height", size_token.substr(slash + 1)); !r) return err(r.error());
    } else {
        // Without a slash the line height is reset to a default-constructed value, so one set
        // earlier does not survive a new font.
        copy.set_line_height(std::move(line_height));
    }
    if (style) copy.set_font_style(*style);
    if (weight) copy.set_font_weight(*weight);
    copy.set_font_family(std::move(family.value()));
    *this = std::move(copy);
    return Unit{};
}

}  // namespace design_core
