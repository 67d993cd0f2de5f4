#include "design-core/css/background.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "design-core/css/quote.h"

namespace design_core {

namespace {

std::string join(const std::vector<std::string_view>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += sep;
        out += parts[i];
    }
    return out;
}

// css-images-3 §3.1.1 angles; a non-finite angle is refused.
std::optional<float> finite_angle(std::string_view text) {
    auto deg = parse_angle_deg(text);
    if (!deg || !std::isfinite(*deg)) return std::nullopt;
    return deg;
}

bool has_angle_unit(std::string_view lower) {
    return lower.ends_with("deg") || lower.ends_with("rad") || lower.ends_with("turn");
}

// css-values-4 §5.2 <position> reduced to fractions: keywords and percentages only.
std::optional<float> position_word(std::string_view word) {
    if (word == "left" || word == "top") return 0.0f;
    if (word == "center") return 0.5f;
    if (word == "right" || word == "bottom") return 1.0f;
    if (word.size() > 1 && word.back() == '%') {
        auto n = parse_decimal(word.substr(0, word.size() - 1));
        if (n && std::isfinite(*n)) return *n / 100.0f;
    }
    return std::nullopt;
}

// A length for one axis of a position ("10px", "2em"); no keyword, no percentage.
std::optional<Dim> position_length(std::string_view word) {
    if (word.empty() || position_word(word)) return std::nullopt;
    auto length = Dim::parse_css(word);
    if (!length || length->is_keyword() || length->has_percent()) return std::nullopt;
    return *length;
}

PositionFraction position_from_words(const std::vector<std::string_view>& words) {
    std::string_view first = words.size() > 0 ? words[0] : std::string_view();
    std::string_view second = words.size() > 1 ? words[1] : std::string_view();
    // Keywords name their own axis: 'top right' is the same point as 'right top'.
    if (first == "top" || first == "bottom" || second == "left" || second == "right") std::swap(first, second);
    PositionFraction p{position_word(first).value_or(0.5f), position_word(second).value_or(0.5f), std::nullopt,
                       std::nullopt};
    p.x_length = position_length(first);
    p.y_length = position_length(second);
    if (p.x_length) p.x = 0;
    if (p.y_length) p.y = 0;
    return p;
}

// The text after the first " at " up to a second one, if the part has one.
std::optional<std::string_view> at_piece(std::string_view part) {
    auto at = part.find(" at ");
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view rest = part.substr(at + 4);
    return rest.substr(0, rest.find(" at "));
}

std::string_view after_at_keyword(std::string_view part) {
    if (auto piece = at_piece(part)) return *piece;
    if (part.starts_with("at ")) return part.substr(3);
    return {};
}

bool is_center(const PositionFraction& p) {
    return p.x == 0.5f && p.y == 0.5f && !p.x_length && !p.y_length;
}

std::string position_words(const PositionFraction& p) {
    auto axis = [](float fraction, const std::optional<Dim>& length) {
        return length ? length->to_css() : fmt_num(fraction * 100.0f) + "%";
    };
    return "at " + axis(p.x, p.x_length) + " " + axis(p.y, p.y_length);
}

std::optional<BgImage> parse_linear(std::vector<std::string_view> parts, bool repeating,
                                    std::optional<std::string> interp) {
    BgImage::Linear g;
    g.repeating = repeating;
    g.interp = std::move(interp);
    std::string first = ascii_lower(parts[0]);
    if (first.starts_with("to ")) {
        GradientDirection::To to;
        for (std::string_view word : split_ws(std::string_view(first).substr(3))) {
            if (word == "top") {
                to.bottom = false;
            } else if (word == "bottom") {
                to.bottom = true;
            } else if (word == "left") {
                to.right = false;
            } else if (word == "right") {
                to.right = true;
            } else {
                return std::nullopt;
            }
        }
        g.direction.value = to;
        parts.erase(parts.begin());
    } else if (auto deg = finite_angle(first); deg && (first == "0" || (first.size() > 3 && has_angle_unit(first)))) {
        // NOTE: a bare number other than 0 is no direction; it then fails as a colour stop.
        g.direction.value = GradientDirection::Angle{*deg};
        parts.erase(parts.begin());
    }
    auto stops = parse_stops(parts);
    if (!stops) return std::nullopt;
    g.stops = std::move(*stops);
    return BgImage{std::move(g)};
}

constexpr std::array<std::string_view, 4> kExtents = {"closest-side", "farthest-side", "closest-corner",
                                                      "farthest-corner"};

// The shape and size words before " at " (CSS Images 3 §3.2.1): a shape keyword, an extent keyword or
// explicit radii, in either order. False when the words are no ending shape.
bool read_ending_shape(std::string_view words, BgImage::Radial& g) {
    std::optional<bool> circle;
    std::optional<RadialExtent> extent;
    std::vector<Dim> lengths;
    for (std::string_view word : split_ws(words)) {
        if (word == "circle" || word == "ellipse") {
            if (circle) return false;
            circle = word == "circle";
            continue;
        }
        auto keyword = std::find(kExtents.begin(), kExtents.end(), word);
        if (keyword != kExtents.end()) {
            if (extent) return false;
            extent = RadialExtent(keyword - kExtents.begin());
            continue;
        }
        auto length = Dim::parse_css(word);
        if (!length || length->is_keyword() || (length->is_plain() && length->number() < 0)) return false;
        lengths.push_back(*length);
    }
    if (extent && !lengths.empty()) return false;
    if (lengths.size() > 2) return false;
    if (lengths.size() == 1) {
        // One radius is a circle's, and a circle's radius is no percentage.
        if (circle == false || lengths[0].has_percent()) return false;
        circle = true;
        g.radii = RadialRadii{lengths[0], std::nullopt};
    } else if (lengths.size() == 2) {
        if (circle == true) return false;
        g.radii = RadialRadii{lengths[0], lengths[1]};
    }
    g.circle = circle.value_or(false);
    if (extent) g.extent = *extent;
    return true;
}

std::optional<BgImage> parse_radial(std::vector<std::string_view> parts, bool repeating,
                                    std::optional<std::string> interp) {
    BgImage::Radial g;
    g.repeating = repeating;
    g.interp = std::move(interp);
    std::string first = ascii_lower(parts[0]);
    // A first part that opens with a shape, an extent, a radius or "at" describes the ending shape and its
    // centre; any other opens the colour stops.
    std::string_view opening = std::string_view(first).substr(0, first.find(' '));
    auto radius = Dim::parse_css(opening);
    bool descriptor = opening == "circle" || opening == "ellipse" || opening == "at" ||
                      std::find(kExtents.begin(), kExtents.end(), opening) != kExtents.end() ||
                      (radius && !radius->is_keyword());
    if (descriptor) {
        std::string_view text = first;
        std::string_view shape = text.starts_with("at ") ? std::string_view() : text.substr(0, text.find(" at "));
        if (!read_ending_shape(shape, g)) return std::nullopt;
        g.position = position_from_words(split_ws(after_at_keyword(first)));
        parts.erase(parts.begin());
    }
    auto stops = parse_stops(parts);
    if (!stops) return std::nullopt;
    g.stops = std::move(*stops);
    return BgImage{std::move(g)};
}

std::optional<BgImage> parse_conic(std::vector<std::string_view> parts, bool repeating,
                                   std::optional<std::string> interp) {
    BgImage::Conic g;
    g.repeating = repeating;
    g.interp = std::move(interp);
    std::string first = ascii_lower(parts[0]);
    if (first.size() > 4 && first.starts_with("from ")) {
        std::string_view angle = std::string_view(first).substr(5);
        auto from = finite_angle(trim_ws(angle.substr(0, angle.find(" at "))));
        if (!from) return std::nullopt;
        g.from = *from;
        if (auto piece = at_piece(first)) g.position = parse_position_fraction(*piece);
        parts.erase(parts.begin());
    } else if (first.starts_with("at ")) {
        g.position = parse_position_fraction(after_at_keyword(first));
        parts.erase(parts.begin());
    }

    // Angle positions become percentages of the turn, so the stops hold lengths like every gradient's.
    std::vector<std::string> rewritten;
    for (std::string_view part : parts) {
        std::string out;
        for (std::string_view word : split_ws(part)) {
            if (!out.empty()) out += ' ';
            std::string lower = ascii_lower(word);
            auto deg = finite_angle(lower);
            if (deg && (has_angle_unit(lower) || lower.ends_with("grad"))) {
                out += fmt_num(*deg / 3.6f) + "%";
            } else {
                out += word;
            }
        }
        rewritten.push_back(std::move(out));
    }
    std::vector<std::string_view> views(rewritten.begin(), rewritten.end());
    auto stops = parse_stops(views);
    if (!stops) return std::nullopt;
    g.stops = std::move(*stops);
    return BgImage{std::move(g)};
}

}  // namespace

std::optional<BgImage> parse_bg_image(std::string_view text) {
    std::string_view t = trim_ws(text);
    std::string lower = ascii_lower(t);
    if (lower == "none") return BgImage{BgImage::None{}};
    auto paren = lower.find('(');
    if (paren == std::string::npos || !t.ends_with(')')) return std::nullopt;
    std::string name(trim_ws(std::string_view(lower).substr(0, paren)));
    std::string_view args = t.substr(paren + 1, t.size() - paren - 2);

    // css-images-4 §3.1 <color-interpolation-method>: "in <space> [<hue> hue]" after the head words.
    std::optional<std::string> interp;
    std::string gradient_args;
    if (name.ends_with("gradient")) {
        auto parts = split_commas(args);
        if (parts.empty()) return std::nullopt;
        std::string first = ascii_lower(parts[0]);
        std::string head;
        auto in = first.find(" in ");
        if (in != std::string::npos) {
            head = std::string(trim_ws(std::string_view(first).substr(0, in)));
            interp = std::string(trim_ws(std::string_view(first).substr(in + 4)));
        } else if (first.starts_with("in ")) {
            interp = std::string(trim_ws(std::string_view(first).substr(3)));
        }
        if (interp) {
            // AD-HOC: an empty method ('to right in , red') is refused; it could not be printed back.
            if (interp->empty()) return std::nullopt;
            if (head.empty()) {
                parts.erase(parts.begin());
            } else {
                parts[0] = head;
            }
        }
        gradient_args = join(parts, ", ");
        args = gradient_args;
    }

    static constexpr std::array<std::string_view, 7> kNames = {
        "url",
        "linear-gradient",
        "radial-gradient",
        "conic-gradient",
        "repeating-linear-gradient",
        "repeating-radial-gradient",
        "repeating-conic-gradient",
    };
    bool known = false;
    for (auto n : kNames) known = known || name == n;
    if (!known) return std::nullopt;
    bool repeating = name.starts_with("repeating");

    if (name == "url") {
        return BgImage{BgImage::Url{unescape_css(strip_quotes(trim_ws(args)))}};
    }

    auto parts = split_commas(args);
    if (parts.empty()) return std::nullopt;
    if (name.ends_with("linear-gradient")) return parse_linear(std::move(parts), repeating, std::move(interp));
    if (name.ends_with("radial-gradient")) return parse_radial(std::move(parts), repeating, std::move(interp));
    return parse_conic(std::move(parts), repeating, std::move(interp));
}

std::optional<std::vector<ColorStop>> parse_stops(const std::vector<std::string_view>& parts) {
    std::vector<ColorStop> stops;
    for (std::string_view part : parts) {
        auto words = split_ws(part);
        if (words.empty()) return std::nullopt;
        // NOTE: a bare position (a colour hint such as '30%') has no colour and is refused.
        auto color = Color::parse(words[0]);
        if (!color) return std::nullopt;
        if (words.size() == 1) {
            stops.push_back(ColorStop{*color, std::nullopt});
            continue;
        }
        for (std::size_t i = 1; i < words.size(); ++i) {
            auto pos = Dim::parse_css(words[i]);
            // AD-HOC: the length keywords (auto, fit-content, …) are no positions; no consumer could
            // resolve them.
            if (!pos || pos->is_keyword()) return std::nullopt;
            stops.push_back(ColorStop{*color, *pos});
        }
    }
    if (stops.size() < 2) return std::nullopt;
    return stops;
}

std::string stops_to_css(const std::vector<ColorStop>& stops) {
    std::string out;
    for (const auto& stop : stops) {
        if (!out.empty()) out += ", ";
        out += stop.color.to_css();
        if (stop.pos) {
            out += ' ';
            out += stop.pos->to_css();
        }
    }
    return out;
}

std::string with_interp(std::string_view head, const std::optional<std::string>& interp) {
    std::string out(head);
    if (interp) {
        if (!out.empty()) out += ' ';
        out += "in " + *interp;
    }
    if (out.empty()) return out;
    return out + ", ";
}

PositionFraction parse_position_fraction(std::string_view text) { return position_from_words(split_ws(text)); }

std::string BgImage::to_css() const {
    if (const auto* url = std::get_if<Url>(&layer)) return "url(" + quote_css_string(url->url) + ")";
    if (std::holds_alternative<None>(layer)) return "none";

    std::string name;
    std::string head;
    const std::vector<ColorStop>* stops = nullptr;
    const std::optional<std::string>* interp = nullptr;
    bool repeating = false;
    if (const auto* g = std::get_if<Linear>(&layer)) {
        name = "linear-gradient";
        if (const auto* to = std::get_if<GradientDirection::To>(&g->direction.value)) {
            std::string sides;
            if (to->bottom) sides = *to->bottom ? "bottom" : "top";
            if (to->right) {
                if (!sides.empty()) sides += ' ';
                sides += *to->right ? "right" : "left";
            }
            // A direction without sides (never parsed) prints as the default direction.
            if (!sides.empty()) head = "to " + sides;
        } else {
            float deg = std::get<GradientDirection::Angle>(g->direction.value).deg;
            if (!(std::fabs(deg - 180.0f) <= 0.001f)) head = fmt_num(deg) + "deg";
        }
        stops = &g->stops;
        interp = &g->interp;
        repeating = g->repeating;
    } else if (const auto* g = std::get_if<Radial>(&layer)) {
        name = "radial-gradient";
        if (g->circle) head = "circle";
        auto word = [&](const std::string& text) {
            if (!head.empty()) head += ' ';
            head += text;
        };
        if (g->radii) {
            word(g->radii->x.to_css());
            if (g->radii->y) word(g->radii->y->to_css());
        } else if (g->extent != RadialExtent::FarthestCorner) {
            word(std::string(kExtents[std::size_t(g->extent)]));
        }
        if (!is_center(g->position)) {
            if (!head.empty()) head += ' ';
            head += position_words(g->position);
        }
        stops = &g->stops;
        interp = &g->interp;
        repeating = g->repeating;
    } else {
        const auto& c = std::get<Conic>(layer);
        name = "conic-gradient";
        if (c.from != 0.0f) head = "from " + fmt_num(c.from) + "deg";
        if (!is_center(c.position)) {
            if (!head.empty()) head += ' ';
            head += position_words(c.position);
        }
        stops = &c.stops;
        interp = &c.interp;
        repeating = c.repeating;
    }
    std::string out = repeating ? "repeating-" : "";
    out += name;
    out += '(';
    out += with_interp(head, *interp);
    out += stops_to_css(*stops);
    out += ')';
    return out;
}

CssResult<BgImages> BgImages::parse_css(std::string_view text) {
    BgImages out;
    if (ascii_iequals(trim_ws(text), "none")) return out;
    // NOTE: escape-aware, so that a url() string holding an escaped quote stays one layer.
    for (std::string_view part : split_commas_escaped(text)) {
        auto layer = parse_bg_image(part);
        if (!layer) return err(CssError::invalid("background-image", text));
        out.layers.push_back(std::move(*layer));
    }
    return out;
}

std::string BgImages::to_css() const {
    if (layers.empty()) return "none";
    std::string out;
    for (const auto& layer : layers) {
        if (!out.empty()) out += ", ";
        out += layer.to_css();
    }
    return out;
}

}  // namespace design_core
