/*
 * Turns a small HTML fragment into a box tree for the layout engine and reads the computed boxes
 * back for comparison. parse_fragment builds Element trees from the text; build_fixture then walks
 * them, translates each inline style into a BoxStyle and hangs the nodes under an 800px wrapper.
 * The caller runs the layout through the FixtureHost, and fixture_boxes sums the stored locations
 * into absolute positions. The host is shared by both ends: style parsing registers calc()
 * expressions in it, and it resolves them by handle later, so build and layout must use the same
 * one. Errors travel as a string, empty on success, that the caller checks after each step.
 */
#include "fixture.h"
#include "grid_fixture.h"

#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>

namespace oracle {

using namespace box_layout;

namespace {

// A string of nothing but spaces comes out empty, since a stops at b. The casts to unsigned char
// are needed because isspace is undefined for negative char values.
std::string trim(std::string s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
    return s.substr(a, b - a);
}

// Works byte by byte on its own copy, so the caller's text keeps its case.
std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// A recursive reader with one cursor, i, shared by all levels of nesting: each call goes on where
// the last one stopped. A non-empty error ends the loops at every level. It holds the text by
// reference, so the string must outlive the reader.
struct HtmlReader {
    const std::string& s;
    size_t i = 0;
    std::string error;

    void skip_space() {
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
    }
    // compare cuts the range at the end of the text, so a token longer than what is left just
    // compares unequal. The cursor must not be past the end, or compare throws.
    bool starts(const char* t) const { return s.compare(i, std::strlen(t), t) == 0; }

    // Reads children until `</end_tag>` (or the end of input when end_tag is empty).
    std::vector<std::unique_ptr<Element>> read_children(const std::string& end_tag) {
        std::vector<std::unique_ptr<Element>> out;
        while (error.empty()) {
            // Dropping white space here lets indented markup through, and the text check below
            // sees only real characters.
            skip_space();
            if (i >= s.size()) {
                // Running out of input is normal only at the top level, where no closing tag is
                // awaited.
                if (!end_tag.empty()) error = "missing </" + end_tag + ">";
                return out;
            }
            if (starts("<!--")) {
                size_t e = s.find("-->", i);
                if (e == std::string::npos) {
                    error = "unterminated comment";
                    return out;
                }
                i = e + 3;
                continue;
            }
            if (starts("</")) {
                size_t e = s.find('>', i);
                // The name lies between "</" and ">". For "</div>" at i = 0, e is 5 and substr(2,
                // 3) gives "div".
                std::string tag = lower(trim(s.substr(i + 2, e - i - 2)));
                // At the top level end_tag is empty, so a stray closing tag is reported there as
                // well.
                if (tag != end_tag) error = "unexpected </" + tag + ">";
                i = e + 1;
                return out;
            }
            if (s[i] != '<') {
                error = "text content is not part of the fixture subset";
                return out;
            }
            ++i;
            auto el = std::make_unique<Element>();
            while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])))) el->tag += static_cast<char>(std::tolower(s[i++]));
            // A canvas stands for a box with a natural size; a div is an ordinary box.
            if (el->tag != "div" && el->tag != "canvas") {
                error = "unsupported element <" + el->tag + ">";
                return out;
            }
            // Unlike in HTML, "<div/>" closes itself here and gets no children. A canvas written
            // without the slash needs its "</canvas>".
            bool self_closing = false;
            while (error.empty()) {
                skip_space();
                if (i >= s.size()) {
                    error = "unterminated tag";
                    break;
                }
                if (s[i] == '>') {
                    ++i;
                    break;
                }
                // This has to come before the attribute name is read: a slash is not a name
                // character and would end as "bad attribute".
                if (starts("/>")) {
                    i += 2;
                    self_closing = true;
                    break;
                }
                std::string name;
                while (i < s.size() && (std::isalnum(static_cast<unsigned char>(s[i])) || s[i] == '-')) name += static_cast<char>(std::tolower(s[i++]));
                if (name.empty()) {
                    error = "bad attribute";
                    break;
                }
                // An attribute without "=" is kept with an empty value.
                std::string value;
                skip_space();
                if (i < s.size() && s[i] == '=') {
                    ++i;
                    skip_space();
                    char q = s[i];
                    if (q == '"' || q == '\'') {
                        // The search is for the same quote that opened the value, so the other
                        // kind may appear inside it.
                        size_t e = s.find(q, i + 1);
                        value = s.substr(i + 1, e - i - 1);
                        i = e + 1;
                    } else {
                        while (i < s.size() && !std::isspace(static_cast<unsigned char>(s[i])) && s[i] != '>') value += s[i++];
                    }
                }
                // When an attribute is repeated, the last value wins.
                el->attributes[name] = value;
            }
            // The nested call also consumes the closing tag of this element, so the loop resumes
            // at the next sibling. On an error the half-read element is still added, which is why
            // the error has to be looked at before the result.
            if (!self_closing && error.empty()) el->children = read_children(el->tag);
            out.push_back(std::move(el));
        }
        return out;
    }
};

// ---- inline style values ----

bool parse_number(const std::string& t, float& out) {
    const char* b = t.data();
    const char* e = t.data() + t.size();
    // from_chars takes a leading minus but not a leading plus, so the plus is stepped over.
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, out);
    // The number must fill the whole text: "10" passes, "10px" and an empty string do not.
    return r.ec == std::errc() && r.ptr == e;
}

// Translates style text into BoxStyle fields. One instance serves a whole fixture, so its error
// covers all elements.
struct Reader {
    FixtureHost& host;
    std::string error;

    void fail(const std::string& m) {
        // Only the first failure is kept, as the later ones may merely follow from it. It returns
        // nothing, so void methods can leave with "return fail(...)".
        if (error.empty()) error = m;
    }

    // px, %, 0, calc(a% ± b px) in any order.
    bool length_percentage(const std::string& raw, LengthPercentage& out) {
        std::string v = lower(trim(raw));
        float n;
        // The size test leaves at least one character in front of the unit.
        if (v.size() > 2 && v.ends_with("px") && parse_number(v.substr(0, v.size() - 2), n)) {
            out = LengthPercentage::length(n);
            return true;
        }
        if (v.size() > 1 && v.ends_with("%") && parse_number(v.substr(0, v.size() - 1), n)) {
            // Percentages are stored as fractions: "50%" becomes 0.5, which resolve_calc can
            // multiply with the basis directly.
            out = LengthPercentage::percent(n / 100);
            return true;
        }
        // Zero is the only number accepted without a unit; "10" falls through and is refused.
        if (parse_number(v, n) && n == 0) {
            out = LengthPercentage::length(0);
            return true;
        }
        // A sum is folded into one offset in px and one factor of the basis. "calc(100% - 20px)"
        // gives factor 1 and offset -20, which resolves to 780 against a basis of 800.
        if (v.starts_with("calc(") && v.ends_with(")")) {
            // The 6 characters taken off are "calc(" and the closing parenthesis.
            std::string inner = v.substr(5, v.size() - 6);
            float offset = 0, factor = 0;
            float sign = 1;
            size_t i = 0;
            while (i < inner.size()) {
                while (i < inner.size() && inner[i] == ' ') ++i;
                if (i >= inner.size()) break;
                if (inner[i] == '+' || inner[i] == '-') {
                    sign = inner[i] == '-' ? -1.0f : 1.0f;
                    ++i;
                    continue;
                }
                // Terms end at a space, so operators need spaces around them as in CSS:
                // "100%-20px" is read as one term and fails.
                size_t e = inner.find(' ', i);
                std::string term = inner.substr(i, e == std::string::npos ? std::string::npos : e - i);
                i = e == std::string::npos ? inner.size() : e;
                LengthPercentage t;
                // The term goes through this same method, which would also accept a calc(); the
                // check on the kind keeps nesting out, because a handle cannot be added into
                // offset or factor.
                if (!length_percentage(term, t) || t.kind == LengthPercentage::Kind::Calc) return false;
                if (t.kind == LengthPercentage::Kind::Length) offset += sign * t.value;
                else factor += sign * t.value;
                // The sign holds for one term only; the next operator sets it again.
                sign = 1;
            }
            out = LengthPercentage::from_calc(host.add_calc(offset, factor));
            return true;
        }
        return false;
    }

    bool lpa(const std::string& raw, LengthPercentageAuto& out) {
        std::string v = lower(trim(raw));
        if (v == "auto") {
            out = LengthPercentageAuto::auto_();
            return true;
        }
        LengthPercentage lp;
        if (!length_percentage(v, lp)) return false;
        // The cast relies on both Kind enums giving the same numbers to length, percent and calc.
        // Keep them in step when either one changes.
        out = {static_cast<LengthPercentageAuto::Kind>(lp.kind), lp.value, lp.calc};
        return true;
    }

    // Splits at white space outside parentheses, so "10px calc(100% - 20px)" yields two words and
    // the calc() stays whole.
    std::vector<std::string> words(const std::string& v) {
        std::vector<std::string> out;
        std::string cur;
        int depth = 0;
        for (char c : v) {
            if (c == '(') ++depth;
            if (c == ')') --depth;
            if (std::isspace(static_cast<unsigned char>(c)) && depth == 0) {
                if (!cur.empty()) out.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (!cur.empty()) out.push_back(cur);
        return out;
    }

    template <typename T, typename F>
    void sides(const std::string& v, Rect<T>& r, F parse_one, const std::string& name) {
        auto w = words(v);
        std::array<T, 4> t{};  // top right bottom left
        // The style is written only at the end, so a bad value leaves the rectangle as it was.
        if (w.empty() || w.size() > 4) return fail("bad " + name);
        std::vector<T> vals;
        for (auto& x : w) {
            T one;
            if (!parse_one(x, one)) return fail("bad " + name + ": " + x);
            vals.push_back(one);
        }
        // Missing sides are filled in as in CSS: "1px 2px 3px" gives top 1, right 2, bottom 3 and
        // left 2, the left side copying the right.
        t[0] = vals[0];
        t[1] = vals.size() > 1 ? vals[1] : vals[0];
        t[2] = vals.size() > 2 ? vals[2] : vals[0];
        t[3] = vals.size() > 3 ? vals[3] : t[1];
        // The rectangle's members run left, right, top, bottom, unlike the CSS order used in t.
        r = {t[3], t[1], t[0], t[2]};
    }

    bool border_width(const std::string& raw, float& out) {
        LengthPercentage lp;
        // Border widths are plain floats in the style, so percentages are refused, and so is any
        // calc(), even one made of px alone.
        if (!length_percentage(raw, lp) || lp.kind != LengthPercentage::Kind::Length) return false;
        out = lp.value;
        return true;
    }

    std::optional<AlignItems> align_items(const std::string& v) {
        static const std::map<std::string, AlignItems> m{{"start", AlignItems::Start},
                                                         {"end", AlignItems::End},
                                                         {"flex-start", AlignItems::FlexStart},
                                                         {"flex-end", AlignItems::FlexEnd},
                                                         {"center", AlignItems::Center},
                                                         {"baseline", AlignItems::Baseline},
                                                         {"stretch", AlignItems::Stretch}};
        // No value means the property counts as not set. An unknown word also returns nullopt, but
        // records an error first.
        if (v == "normal" || v == "auto") return std::nullopt;
        auto it = m.find(v);
        if (it == m.end()) fail("bad alignment " + v);
        return it == m.end() ? std::nullopt : std::optional<AlignItems>(it->second);
    }
    // Serves justify-content as well. Here "auto" is not a keyword and is reported as an error,
    // unlike in align_items.
    std::optional<AlignContent> align_content(const std::string& v) {
        static const std::map<std::string, AlignContent> m{{"start", AlignContent::Start},
                                                           {"end", AlignContent::End},
                                                           {"flex-start", AlignContent::FlexStart},
                                                           {"flex-end", AlignContent::FlexEnd},
                                                           {"center", AlignContent::Center},
                                                           {"stretch", AlignContent::Stretch},
                                                           {"space-between", AlignContent::SpaceBetween},
                                                           {"space-around", AlignContent::SpaceAround},
                                                           {"space-evenly", AlignContent::SpaceEvenly}};
        if (v == "normal") return std::nullopt;
        auto it = m.find(v);
        if (it == m.end()) fail("bad alignment " + v);
        return it == m.end() ? std::nullopt : std::optional<AlignContent>(it->second);
    }

    Overflow overflow(const std::string& v) {
        if (v == "visible") return Overflow::Visible;
        if (v == "clip") return Overflow::Clip;
        // All values that make a scroll container share Hidden, which is what the axis check in
        // apply_inline looks for.
        if (v == "hidden" || v == "scroll" || v == "auto") return Overflow::Hidden;
        fail("bad overflow " + v);
        // Just a placeholder, since the error has already been set.
        return Overflow::Visible;
    }

    // Applies one declaration, so a later one overwrites an earlier one for the same field. Names
    // not matched here are offered to apply_grid_property last, before being refused as
    // unsupported.
    void apply(BoxStyle& s, const std::string& name, const std::string& raw, bool& is_static) {
        const std::string v = lower(trim(raw));
        // "No limit" is spelled "none" for the max sizes and "auto" for the others, and both are
        // stored as auto. The wrong spelling fails: "max-width: auto" parses, but is then caught
        // by is_auto().
        auto dim = [&](Dimension& d, bool is_max) {
            if (is_max && v == "none") {
                d = Dimension::auto_();
                return;
            }
            if (!is_max && v == "auto") {
                d = Dimension::auto_();
                return;
            }
            if (!lpa(v, d) || d.is_auto()) fail("bad " + name + ": " + v);
        };
        auto lpa_prop = [&](LengthPercentageAuto& d) {
            if (!lpa(v, d)) fail("bad " + name + ": " + v);
        };
        auto lp_prop = [&](LengthPercentage& d) {
            if (!length_percentage(v, d)) fail("bad " + name + ": " + v);
        };
        auto bw = [&](float& d) {
            if (!border_width(v, d)) fail("bad " + name + ": " + v);
        };
        if (name == "display") {
            if (v == "block") s.display = Display::Block;
            else if (v == "flex") s.display = Display::Flex;
            else if (v == "grid") s.display = Display::Grid;
            else if (v == "none") s.display = Display::None;
            else fail("bad display " + v);
        } else if (name == "box-sizing") {
            s.box_sizing = v == "content-box" ? BoxSizing::ContentBox : BoxSizing::BorderBox;
        } else if (name == "position") {
            // Both static and relative are stored as Relative, so the difference survives only in
            // this flag. Each position declaration sets it anew, and the last one counts.
            is_static = v == "static";
            if (v == "absolute") s.position = Position::Absolute;
            else if (v == "relative" || v == "static") s.position = Position::Relative;
            else fail("bad position " + v);
        } else if (name == "left") lpa_prop(s.inset.left);
        else if (name == "right") lpa_prop(s.inset.right);
        else if (name == "top") lpa_prop(s.inset.top);
        else if (name == "bottom") lpa_prop(s.inset.bottom);
        else if (name == "inset") sides<LengthPercentageAuto>(v, s.inset, [&](const std::string& x, LengthPercentageAuto& o) { return lpa(x, o); }, name);
        else if (name == "width") {
            // Only fit-content is what the shrink_to_fit flag means.
            if (v == "fit-content") s.shrink_to_fit = true, s.size.width = Dimension::auto_();
            // A content width, shrink-to-fit in block flow as the host carries it.
            else if (v == "min-content" || v == "max-content") {
                s.content_width = v == "min-content" ? ContentWidth::MinContent : ContentWidth::MaxContent;
                s.shrink_to_fit = true;
                s.size.width = Dimension::auto_();
            } else dim(s.size.width, false);
        } else if (name == "height") {
            dim(s.size.height, false);
        } else if (name == "min-width") dim(s.min_size.width, false);
        else if (name == "min-height") dim(s.min_size.height, false);
        else if (name == "max-width") dim(s.max_size.width, true);
        else if (name == "max-height") dim(s.max_size.height, true);
        else if (name == "aspect-ratio") {
            // "16/9" gives about 1.78. Without a slash the whole text is the first number and b
            // stays 1, so "2" means 2/1.
            auto slash = v.find('/');
            float a, b = 1;
            if (!parse_number(trim(v.substr(0, slash)), a) ||
                (slash != std::string::npos && !parse_number(trim(v.substr(slash + 1)), b)))
                return fail("bad aspect-ratio " + v);
            s.aspect_ratio = a / b;
        } else if (name == "margin") sides<LengthPercentageAuto>(v, s.margin, [&](const std::string& x, LengthPercentageAuto& o) { return lpa(x, o); }, name);
        else if (name == "margin-left") lpa_prop(s.margin.left);
        else if (name == "margin-right") lpa_prop(s.margin.right);
        else if (name == "margin-top") lpa_prop(s.margin.top);
        else if (name == "margin-bottom") lpa_prop(s.margin.bottom);
        else if (name == "padding") sides<LengthPercentage>(v, s.padding, [&](const std::string& x, LengthPercentage& o) { return length_percentage(x, o); }, name);
        else if (name == "padding-left") lp_prop(s.padding.left);
        else if (name == "padding-right") lp_prop(s.padding.right);
        else if (name == "padding-top") lp_prop(s.padding.top);
        else if (name == "padding-bottom") lp_prop(s.padding.bottom);
        else if (name == "border" || name == "border-left" || name == "border-right" || name == "border-top" ||
                 name == "border-bottom") {
            // "<width> solid": the fixtures always give the width first.
            auto w = words(v);
            float width = 0;
            // Only the first word is read; the style and colour after it have no effect on layout
            // here.
            if (w.empty() || !border_width(w[0], width)) return fail("bad " + name);
            if (name == "border") s.border = {width, width, width, width};
            else if (name == "border-left") s.border.left = width;
            else if (name == "border-right") s.border.right = width;
            else if (name == "border-top") s.border.top = width;
            else s.border.bottom = width;
        } else if (name == "border-width") sides<float>(v, s.border, [&](const std::string& x, float& o) { return border_width(x, o); }, name);
        else if (name == "border-left-width") bw(s.border.left);
        else if (name == "border-right-width") bw(s.border.right);
        else if (name == "border-top-width") bw(s.border.top);
        else if (name == "border-bottom-width") bw(s.border.bottom);
        else if (name == "border-style") {
        } else if (name == "overflow") {
            auto w = words(v);
            if (w.empty()) return fail("bad overflow");
            s.overflow.x = overflow(w[0]);
            // With one word both axes get it; with two, the first is x and the second y.
            s.overflow.y = overflow(w.size() > 1 ? w[1] : w[0]);
        } else if (name == "overflow-x") s.overflow.x = overflow(v);
        else if (name == "overflow-y") s.overflow.y = overflow(v);
        else if (name == "flex-direction") {
            if (v == "row") s.flex_direction = FlexDirection::Row;
            else if (v == "column") s.flex_direction = FlexDirection::Column;
            else if (v == "row-reverse") s.flex_direction = FlexDirection::RowReverse;
            else if (v == "column-reverse") s.flex_direction = FlexDirection::ColumnReverse;
            else fail("bad flex-direction");
        } else if (name == "flex-wrap") {
            if (v == "nowrap") s.flex_wrap = FlexWrap::NoWrap;
            else if (v == "wrap") s.flex_wrap = FlexWrap::Wrap;
            else if (v == "wrap-reverse") s.flex_wrap = FlexWrap::WrapReverse;
            else fail("bad flex-wrap");
        } else if (name == "flex-grow") {
            if (!parse_number(v, s.flex_grow)) fail("bad flex-grow");
        } else if (name == "flex-shrink") {
            if (!parse_number(v, s.flex_shrink)) fail("bad flex-shrink");
        } else if (name == "flex-basis") dim(s.flex_basis, false);
        else if (name == "justify-content") s.justify_content = align_content(v);
        else if (name == "align-content") s.align_content = align_content(v);
        else if (name == "align-items") s.align_items = align_items(v);
        else if (name == "justify-items") s.justify_items = align_items(v);
        else if (name == "align-self") s.align_self = align_items(v);
        else if (name == "justify-self") s.justify_self = align_items(v);
        else if (name == "gap") {
            auto w = words(v);
            // CSS names the row gap first, and that is the vertical distance: "10px 20px" sets
            // height 10 and width 20. A single value serves both.
            if (w.empty() || !length_percentage(w[0], s.gap.height) ||
                !length_percentage(w.size() > 1 ? w[1] : w[0], s.gap.width))
                fail("bad gap");
        } else if (name == "row-gap") lp_prop(s.gap.height);
        else if (name == "column-gap") lp_prop(s.gap.width);
        else if (apply_grid_property(s, name, v, error)) {
        } else fail("unsupported property " + name);
    }

    // Applies the declarations in order, then settles what depends on several of them. Those last
    // steps must follow the loop, because position, width, insets and overflow may come in any
    // order.
    void apply_inline(BoxStyle& s, const std::string& css) {
        bool is_static = false;
        size_t i = 0;
        while (i < css.size()) {
            size_t e = css.find(';', i);
            std::string decl = css.substr(i, e == std::string::npos ? std::string::npos : e - i);
            // The last declaration may leave out its semicolon; a trailing one gives an empty
            // piece that is skipped.
            i = e == std::string::npos ? css.size() : e + 1;
            decl = trim(decl);
            if (decl.empty()) continue;
            size_t colon = decl.find(':');
            if (colon == std::string::npos) return fail("bad declaration " + decl);
            // The text after the colon is passed untrimmed, as apply trims and lowercases it
            // itself.
            apply(s, lower(trim(decl.substr(0, colon))), decl.substr(colon + 1), is_static);
        }
        // position: static keeps auto insets.
        if (is_static) s.inset = {};
        // The host sets shrink_to_fit only in flow; an absolutely positioned fit-content box arrives as auto.
        if (s.shrink_to_fit && s.position == Position::Absolute) {
            // For min-content and max-content the keyword survives in content_width, so clearing
            // the flag loses nothing. Plain fit-content has only the flag and would silently turn
            // into auto, hence the error.
            if (s.content_width == ContentWidth::None)
                fail("width: fit-content on an absolutely positioned box is not carried");
            s.shrink_to_fit = false;
        }
        // CSS Overflow 3 §3: visible or clip beside a scrolling axis computes to auto (hidden) or hidden.
        const bool x_scrolls = s.overflow.x == Overflow::Hidden, y_scrolls = s.overflow.y == Overflow::Hidden;
        // Acts when exactly one axis scrolls: "overflow-x: hidden" beside a visible y makes both
        // hidden, while visible beside clip stays as it is.
        if (x_scrolls != y_scrolls) s.overflow = {Overflow::Hidden, Overflow::Hidden};
    }
};

}  // namespace

std::vector<std::unique_ptr<Element>> parse_fragment(const std::string& html, std::string& error) {
    // The reader starts at offset 0, and the empty end tag marks the top level. On an error the
    // elements read so far are still returned.
    HtmlReader r{html, 0, {}};
    auto out = r.read_children("");
    error = r.error;
    return out;
}

namespace {
// Rounds down to a multiple of 1/64 px: 10.02 becomes 641/64 = 10.015625, and -0.01 becomes -1/64,
// not 0. From 131072 px on, floats are themselves at least 1/64 apart, so such values pass
// unchanged.
float floor_to_unit(float v) { return std::floor(v * 64.0f) / 64.0f; }
}  // namespace

LayoutOutput FixtureHost::layout_child(NodeId child, const LayoutInput& input, BlockContext* block_context) {
    LayoutOutput out = TreeHost::layout_child(child, input, block_context);
    // The size is floored before the parent gets it, so the parent places and sums what would be
    // stored. The rest of the output is passed on untouched.
    if (snap_units) out.size = {floor_to_unit(out.size.width), floor_to_unit(out.size.height)};
    return out;
}

void FixtureHost::store_unrounded_layout(NodeId node, const Layout& layout) {
    // Location and size are floored separately, so the far edge is the sum of two floored values.
    // Other fields of the layout keep their values.
    if (!snap_units) return TreeHost::store_unrounded_layout(node, layout);
    Layout snapped = layout;
    snapped.location = {floor_to_unit(layout.location.x), floor_to_unit(layout.location.y)};
    snapped.size = {floor_to_unit(layout.size.width), floor_to_unit(layout.size.height)};
    TreeHost::store_unrounded_layout(node, snapped);
}

CalcHandle FixtureHost::add_calc(float offset, float factor) {
    calcs_.push_back({offset, factor});
    // The handle is the entry's position, counted from 1, times 8: the first is 8, the second 16.
    // Zero is never given out. Entries must not be removed or reordered, or handles already in
    // styles would point elsewhere.
    return static_cast<CalcHandle>(calcs_.size() * 8);
}

float FixtureHost::resolve_calc(CalcHandle handle, float basis) {
    // Zero, a number that is no multiple of 8 or one past the last entry resolves to 0 instead of
    // reading outside the list.
    if (handle == 0 || handle % 8 != 0 || handle / 8 > calcs_.size()) return 0;
    // Undoes the numbering of add_calc: handle 16 reads index 1.
    const auto& c = calcs_[handle / 8 - 1];
    return c.first + c.second * basis;
}

Size<float> FixtureHost::measure(NodeId node, OptSize known, Size<AvailableSpace>) {
    // The cast gives null for a node without a context or with another kind, and such a box
    // measures 0 on each axis that is not known.
    auto* natural = dynamic_cast<NaturalSize*>(tree().context(node));
    if (!natural) return {known.width.value_or(0), known.height.value_or(0)};
    const float nw = natural->width, nh = natural->height;
    if (known.width && known.height) return {*known.width, *known.height};
    // One known side sets the other through the natural ratio: a 300 by 150 canvas at width 100 is
    // 50 high. The test for zero avoids a division by it.
    if (known.width) return {*known.width, nw > 0 ? *known.width * nh / nw : 0};
    if (known.height) return {nh > 0 ? *known.height * nw / nh : 0, *known.height};
    return {nw, nh};
}

BuiltFixture build_fixture(const std::vector<std::unique_ptr<Element>>& elements, Tree& tree, FixtureHost& host,
                           std::string& error) {
    BuiltFixture built;
    Reader reader{host, {}};
    BoxStyle wrapper;
    wrapper.size.width = Dimension::length(800);
    // The wrapper is the root but is not listed in built.nodes, so the results hold the fixture's
    // own elements only.
    built.root = tree.new_leaf(wrapper);

    // A std::function, because the lambda has to call itself. It captures by reference, which
    // holds as it is used only within this call.
    std::function<void(const Element&, NodeId, const std::string&, bool)> add =
        [&](const Element& el, NodeId parent, const std::string& path, bool hidden) {
            BoxStyle style;
            std::unique_ptr<NodeContext> context;
            if (el.tag == "canvas") {
                auto natural = std::make_unique<NaturalSize>();
                float w = 300, h = 150;  // HTML's default canvas size
                if (el.attributes.count("width")) parse_number(el.attributes.at("width"), w);
                if (el.attributes.count("height")) parse_number(el.attributes.at("height"), h);
                natural->width = w;
                natural->height = h;
                context = std::move(natural);
                // Set before the inline style is applied, along with the natural size that measure
                // reads from the context.
                style.replaced = true;
            }
            if (auto it = el.attributes.find("style"); it != el.attributes.end()) reader.apply_inline(style, it->second);
            // Hidden passes down: everything inside a display: none element is marked too,
            // whatever its own display says.
            const bool is_hidden = hidden || style.display == Display::None;
            NodeId node = tree.new_leaf_with_context(style, std::move(context));
            tree.add_child(parent, node);
            // A node is listed before its children, which gives document order. Hidden nodes are
            // listed as well, so positions in the list match the elements one to one.
            built.nodes.push_back(FixtureNode{node, path, is_hidden});
            std::map<std::string, int> counts;
            for (const auto& child : el.children) {
                // The index counts siblings with the same tag, from 0. The second canvas in the
                // first div, with id "a", becomes "div[0]/canvas[1]#a".
                std::string p = path + "/" + child->tag + "[" + std::to_string(counts[child->tag]++) + "]";
                if (auto id = child->attributes.find("id"); id != child->attributes.end()) p += "#" + id->second;
                add(*child, node, p, is_hidden);
            }
        };
    std::map<std::string, int> counts;
    for (const auto& el : elements) {
        std::string p = el->tag + "[" + std::to_string(counts[el->tag]++) + "]";
        if (auto id = el->attributes.find("id"); id != el->attributes.end()) p += "#" + id->second;
        add(*el, built.root, p, false);
    }
    // A bad style does not stop the build, so the tree is complete in either case. The caller has
    // to check the error before trusting the boxes.
    error = reader.error;
    return built;
}

// Needs a finished layout. Returns x, y, width and height per listed node, in the order of
// fixture.nodes, so callers can match them by index.
std::vector<std::array<float, 4>> fixture_boxes(const BuiltFixture& fixture, Tree& tree) {
    std::vector<std::array<float, 4>> out;
    for (const FixtureNode& n : fixture.nodes) {
        // Absolute position: the sum of locations up to the wrapper.
        float x = 0, y = 0;
        NodeId cur = n.node;
        // The wrapper's own location is left out, so positions are relative to it. Each listed
        // node descends from the wrapper, so the walk reaches it before parent could come back
        // empty.
        while (!(cur == fixture.root)) {
            const Layout& l = tree.unrounded_layout(cur);
            x += l.location.x;
            y += l.location.y;
            cur = *tree.parent(cur);
        }
        const Layout& l = tree.unrounded_layout(n.node);
        out.push_back({x, y, l.size.width, l.size.height});
    }
    return out;
}

}  // namespace oracle
