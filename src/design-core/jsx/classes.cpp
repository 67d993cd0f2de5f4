/*
 * Decides which Tailwind classes in a list are overridden by later ones. `tw_group` splits a class
 * into variant prefix and utility, and `base_group` maps the utility to a conflict group, mainly
 * by its head, the text before the first dash, with helpers for heads whose remainder decides.
 * `tw_merge` walks the list backwards to mark the overridden classes, then writes the survivors
 * forwards. A class without a known group neither overrides nor is overridden; it can only go as
 * an exact repeat.
 */
#include "design-core/jsx/classes.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <initializer_list>
#include <span>
#include <unordered_set>
#include <vector>

#include "design-core/jsx/text.h"

namespace design_core::jsx::classes {

namespace {

using std::string_view;

// One row of the override table, in group names rather than class text. It works one way: p-3
// removes an earlier px-2, but px-2 after p-3 leaves both. A row must also list what its covered
// groups cover, as m lists ml besides mx, because `tw_merge` does not follow rows any further.
struct Umbrella {
    string_view later;
    std::initializer_list<string_view> covers;
};

// For a later class of the first group, earlier classes of the same variant in these groups go too.
const Umbrella UMBRELLAS[] = {
    {"m", {"mx", "my", "mt", "mr", "mb", "ml", "ms", "me"}},
    {"p", {"px", "py", "pt", "pr", "pb", "pl", "ps", "pe"}},
    {"mx", {"ml", "mr", "ms", "me"}},
    {"my", {"mt", "mb"}},
    {"px", {"pl", "pr", "ps", "pe"}},
    {"py", {"pt", "pb"}},
    {"gap", {"gap-x", "gap-y"}},
    {"size", {"w", "h"}},
    {"inset", {"inset-x", "inset-y", "top", "right", "bottom", "left"}},
    {"inset-x", {"left", "right"}},
    {"inset-y", {"top", "bottom"}},
    {"rounded", {"rounded-t", "rounded-r", "rounded-b", "rounded-l", "rounded-tl", "rounded-tr", "rounded-br",
                 "rounded-bl"}},
    {"border-w", {"border-w-x", "border-w-y", "border-w-t", "border-w-r", "border-w-b", "border-w-l"}},
};

// True for an empty text too, which is how a bare "ring" counts as a width.
bool all_digits(string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Without a dash the whole text comes back, since `substr` clamps the npos that `find` gives.
string_view before_dash(string_view text) { return text.substr(0, text.find('-')); }

// Heads that form one group of their own, so z-10 and z-20 conflict. Any other head gives an empty
// text, which `tw_group` reports as no group.
std::string head_group(string_view head) {
    static constexpr string_view HEADS[] = {
        "h", "w", "z", "m", "p", "to", "sr", "px", "py", "pt", "pr", "pb", "pl", "ps", "pe", "mx", "my", "mt",
        "mr", "mb", "ml", "ms", "me", "top", "mix", "via", "not", "self", "size", "left", "grow", "blur", "ease",
        "fill", "list", "line", "from", "will", "items", "place", "right", "order", "basis", "delay", "break",
        "align", "scale", "caret", "object", "bottom", "shrink", "cursor", "aspect", "stroke", "rotate", "origin",
        "select", "divide", "accent", "justify", "content", "leading", "opacity", "outline", "pointer", "animate",
        "columns", "tracking", "duration", "backdrop", "truncate", "underline", "container", "brightness",
        "transition", "decoration", "whitespace"};
    return std::find(std::begin(HEADS), std::end(HEADS), head) != std::end(HEADS) ? std::string(head) : std::string();
}

// Splits a head by axis or part only when a value follows: gap-x-2 has the rest "x-2" and gives
// "gap-x", while gap-4 gives "gap" and overflow-hidden gives "overflow".
std::string compound_group(string_view head, string_view rest) {
    string_view s = before_dash(rest);
    if (rest.find('-') != string_view::npos && one_of(s, {"x", "y", "w", "h", "end", "span", "start"}))
        return std::string(head) + "-" + std::string(s);
    return std::string(head);
}

// Whatever matches no earlier test counts as a colour, so bg-red-500 conflicts with bg-blue-500
// but lives beside bg-cover. A new non-colour form needs its test ahead of that fallback.
std::string bg_group(string_view r) {
    for (string_view image : {"gradient", "linear", "radial", "conic", "none", "[url"})
        if (r.starts_with(image)) return "bg-image";
    if (one_of(r, {"auto", "cover", "contain"})) return "bg-size";
    if (one_of(r, {"fixed", "local", "scroll"})) return "bg-attach";
    if (r.starts_with("no-repeat") || r.starts_with("repeat")) return "bg-repeat";
    if (one_of(r, {"top", "left", "right", "center", "bottom", "left-top", "right-top", "left-bottom",
                   "right-bottom"}))
        return "bg-position";
    if (r.starts_with("clip")) return "bg-clip";
    return "bg-color";
}

// Tells sizes from colours, which share the "text-" head. A line height after a slash is ignored
// for the named sizes, so "lg/7" is read as "lg".
bool text_size(string_view r) {
    string_view q = r.substr(0, r.find('/'));
    if (one_of(q, {"base", "xs", "sm", "md", "lg", "xl"})) return true;
    // Accepts 2xl to 9xl; the size test also makes the two index reads valid.
    if (q.size() == 3 && q[0] >= '2' && q[0] <= '9' && q.substr(1) == "xl") return true;
    if (r.size() > 7 && r.starts_with("[length:")) return true;
    if (r.size() >= 3 && r.starts_with("[") && r.ends_with("px]")) return true;
    return r.size() > 5 && r.starts_with("[clamp");
}

std::string text_group(string_view r) {
    if (!r.empty() && text_size(r)) return "text-size";
    if (one_of(r, {"end", "left", "right", "start", "center", "justify"})) return "text-align";
    if (one_of(r, {"clip", "ellipsis"})) return "text-overflow";
    if (one_of(r, {"wrap", "nowrap", "pretty", "balance"})) return "text-wrap";
    return "text-color";
}

// Takes an optional side letter off, then sorts the value into width, style or colour. For "b-2"
// the side is b and the value 2, giving "border-w-b"; for "red-500" the part before the dash is no
// single letter, so the whole is a value and gives "border-color". A bare "border" or "border-x"
// has an empty value and counts as a width.
std::string border_group(string_view r) {
    auto side_letter = [](string_view s) { return s.size() == 1 && string_view("belrstxy").find(s[0]) != string_view::npos; };
    string_view side;
    string_view value = r;
    size_t dash = r.find('-');
    if (dash != string_view::npos && side_letter(r.substr(0, dash))) {
        side = r.substr(0, dash);
        value = r.substr(dash + 1);
    } else if (side_letter(r)) {
        side = r;
        value = {};
    }
    bool width = value.empty() || all_digits(value) || value.starts_with("[length") ||
                 (value.size() > 2 && value.starts_with("[") && value.ends_with("px]"));
    auto sided = [&](std::string base) { return side.empty() ? base : base + "-" + std::string(side); };
    if (width) return sided("border-w");
    if (one_of(value, {"solid", "dashed", "dotted", "double", "hidden", "none"})) return "border-style";
    return sided("border-color");
}

std::string base_group(string_view b) {
    // An arbitrary property is grouped by its name: [color:red] gives "[color", so it conflicts
    // with [color:blue] only. Without a colon there is no property and no group.
    if (b.starts_with("[")) {
        size_t colon = b.find(':');
        return colon == string_view::npos ? std::string() : std::string(b.substr(0, colon));
    }
    // Whole names are tested before the head is split off, because the same word means something
    // else with a remainder: "flex" is a display, "flex-1" is not.
    if (one_of(b, {"flex", "grid", "block", "table", "inline", "hidden", "inline-flex", "inline-grid", "contents",
                   "inline-block", "flow-root", "list-item"}))
        return "display";
    if (one_of(b, {"static", "fixed", "absolute", "relative", "sticky"})) return "position";
    size_t dash = b.find('-');
    string_view head = b.substr(0, dash);
    string_view r = dash == string_view::npos ? string_view() : b.substr(dash + 1);
    if (one_of(head, {"gap", "min", "max", "col", "row", "inset", "space", "scroll", "overflow", "translate"}))
        return compound_group(head, r);
    if (head == "bg") return bg_group(r);
    if (head == "text") return text_group(r);
    if (head == "font")
        return one_of(r, {"thin", "bold", "light", "black", "normal", "medium", "semibold", "extrabold", "extralight"})
                   ? "font-weight"
                   : "font-family";
    if (head == "ring") {
        if (all_digits(r) || r == "inset") return "ring-w";
        return r.starts_with("offset") ? "ring-offset" : "ring-color";
    }
    if (head == "flex") {
        // Direction and wrapping have groups apart from the rest, so flex-col, flex-wrap and
        // flex-1 can stand together.
        if (one_of(r, {"row", "col", "row-reverse", "col-reverse"})) return "flex-direction";
        if (one_of(r, {"wrap", "nowrap", "wrap-reverse"})) return "flex-wrap";
        return "flex";
    }
    if (head == "grid") {
        string_view piece = before_dash(r);
        if (piece == "cols") return "grid-cols";
        if (piece == "rows") return "grid-rows";
        if (piece == "flow") return "grid-flow";
        return "grid";
    }
    if (head == "border") return border_group(r);
    // The empty remainder is a bare "shadow", which is a size.
    if (head == "shadow")
        return one_of(r, {"", "sm", "md", "lg", "xl", "xs", "2xl", "2xs", "none", "inner"}) ? "shadow" : "shadow-color";
    if (head == "rounded") {
        // Only the piece before the next dash can name a corner or side: rounded-t-lg gives
        // "rounded-t", while rounded-lg gives "rounded".
        string_view s = before_dash(r);
        if (one_of(s, {"b", "e", "l", "r", "s", "t", "tl", "tr", "br", "bl", "ss", "se", "es", "ee"}))
            return "rounded-" + std::string(s);
        return "rounded";
    }
    return head_group(head);
}

bool white_space(char32_t c) {
    if (c < 0x80) return c == ' ' || (c >= '\t' && c <= '\r');
    return u_isUWhiteSpace(static_cast<UChar32>(c));
}

// Cuts the list into views, so the text behind `list` must outlive the result. Runs of white space
// and blank ends give no empty items.
std::vector<string_view> split_classes(string_view list) {
    std::vector<string_view> out;
    size_t start = string_view::npos;
    size_t pos = 0;
    while (pos < list.size()) {
        // `decode_character` moves `pos` past the character, so its start is kept to end a class
        // before a white space of several bytes.
        size_t at = pos;
        char32_t c = decode_character(list, pos);
        if (white_space(c)) {
            if (start != string_view::npos) out.push_back(list.substr(start, at - start));
            start = string_view::npos;
        } else if (start == string_view::npos) {
            start = at;
        }
    }
    if (start != string_view::npos) out.push_back(list.substr(start));
    return out;
}

struct PairHash {
    size_t operator()(const Group& g) const {
        return std::hash<std::string>()(g.key) * 31 + std::hash<std::string>()(g.group);
    }
};

}  // namespace

// Splits at the last colon: md:hover:p-2 has the key "md:hover:" and the base "p-2".
std::optional<Group> tw_group(string_view cls) {
    string_view key;
    string_view base = cls;
    size_t colon = cls.rfind(':');
    if (colon != string_view::npos) {
        // A colon inside brackets belongs to the value, as in [color:red], where "[" comes before
        // it; the class is then taken whole with an empty key. In [&:hover]:p-2 the last colon
        // follows "]", so it does end a variant.
        bool arbitrary = cls.substr(0, colon).find('[') != string_view::npos && (colon == 0 || cls[colon - 1] != ']');
        if (!arbitrary) {
            key = cls.substr(0, colon + 1);
            base = cls.substr(colon + 1);
        }
    }
    while (base.starts_with('!')) base.remove_prefix(1);
    while (base.starts_with('-')) base.remove_prefix(1);
    while (base.ends_with('!')) base.remove_suffix(1);
    // The signs are off by now, so -mt-2 and mt-4 share the group "mt".
    std::string group = base_group(base);
    if (group.empty()) return std::nullopt;
    return Group{std::string(key), std::move(group)};
}

// For "px-2 p-3 px-4" the backward walk keeps px-4, keeps p-3 as nothing later covers "p", and
// drops px-2, giving "p-3 px-4".
std::string tw_merge(string_view list) {
    std::vector<string_view> items = split_classes(list);
    std::vector<bool> kept(items.size(), true);
    // Walking from the end: the (variant, group) pairs that the kept later classes override; a short list
    // searched in place, a long one through a hash set.
    std::vector<Group> recent;
    recent.reserve(24);
    std::unordered_set<Group, PairHash> blocked;
    auto is_blocked = [&](const Group& g) {
        return blocked.contains(g) || std::find(recent.begin(), recent.end(), g) != recent.end();
    };
    auto block = [&](Group g) {
        if (recent.size() < 24) {
            recent.push_back(std::move(g));
        } else {
            blocked.insert(std::move(g));
        }
    };
    for (size_t i = items.size(); i-- > 0;) {
        std::optional<Group> g = tw_group(items[i]);
        // An unknown class stays and blocks nothing.
        if (!g) continue;
        // A dropped class need not block anything itself: the later class that overrode it has
        // already blocked its group and all that group covers.
        if (is_blocked(*g)) {
            kept[i] = false;
            continue;
        }
        for (const Umbrella& u : UMBRELLAS)
            if (u.later == g->group)
                for (string_view covered : u.covers) block(Group{g->key, std::string(covered)});
        // Moved last, since the loop above still reads the key and group.
        block(std::move(*g));
    }
    std::string out;
    out.reserve(list.size());
    std::vector<string_view> first_written;
    std::unordered_set<string_view> written;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!kept[i]) continue;
        // The first copy stays. This matters for classes without a group; of a repeated class with
        // a group, the backward walk has already dropped the earlier copies.
        if (std::find(first_written.begin(), first_written.end(), items[i]) != first_written.end()) continue;
        if (first_written.size() < 24) {
            // The first 24 distinct classes are searched in place; later ones go to the set, whose
            // `insert` reports a repeat by a false second member.
            first_written.push_back(items[i]);
        } else if (!written.insert(items[i]).second) {
            continue;
        }
        if (!out.empty()) out += ' ';
        out += items[i];
    }
    return out;
}

}  // namespace design_core::jsx::classes
