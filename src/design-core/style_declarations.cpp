// The text side of the style record: reading a declaration list, and writing the record out again with
// complete longhand groups folded back into shorthands.

#include <algorithm>

#include "design-core/css/declarations.h"
#include "design-core/css/property.h"
#include "design-core/style.h"

namespace design_core {

namespace {

bool contains(const std::vector<std::string>& list, std::string_view name) {
    return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

Style Style::parse(std::string_view text) {
    Style style;
    style.apply_declarations(text);
    return style;
}

void Style::apply_declarations(std::string_view text) {
    // Declarations go in one by one in source order; the result of `set` is ignored, so one that
    // changes nothing does not stop those after it.
    for (const auto& [name, value] : parse_declarations(text)) (void)set(name, value);
}

// Walks the longhands in order. The first member met of a complete group writes the whole
// shorthand, and `done` makes the loop pass over the other members. Extras follow at the end.
Declarations Style::plain_declarations() const {
    Declarations out;
    std::vector<std::string> done;

    // The border fold: four equal widths, four equal styles, and four equal colours or none.
    auto fold_border = [&]() -> bool {
        const Dim* w = border_top_width();
        const BorderStyle* s = border_top_style();
        if (!w || !s) return false;
        const Dim* widths[] = {border_right_width(), border_bottom_width(), border_left_width()};
        const BorderStyle* styles[] = {border_right_style(), border_bottom_style(), border_left_style()};
        const Color* colors[] = {border_top_color(), border_right_color(), border_bottom_color(),
                                 border_left_color()};
        for (int i = 0; i < 3; ++i) {
            if (!widths[i] || !(*widths[i] == *w) || !styles[i] || !(*styles[i] == *s)) return false;
        }
        bool any_color = colors[0] || colors[1] || colors[2] || colors[3];
        if (any_color) {
            // The top colour is first in `colors`, so when it is missing the loop returns before
            // `*colors[0]` is read.
            for (const Color* c : colors) {
                if (!c || !(*c == *colors[0])) return false;
            }
        }
        std::string text = w->to_css() + " " + s->to_css();
        if (any_color) text += " " + colors[0]->to_css();
        out.emplace_back("border", std::move(text));
        // All three groups are marked, the colours too when there are none, so no side is written
        // again after "border".
        for (std::string_view group : {"border-width", "border-style", "border-color"}) {
            for (std::string& l : shorthand_longhands(group)) done.push_back(std::move(l));
        }
        return true;
    };

    for (auto& [name, value] : longhand_declarations()) {
        if (contains(done, name)) continue;
        std::string_view shorthand;
        std::vector<std::string> group;
        for (std::string_view s : FOLDABLE_SHORTHANDS) {
            group = shorthand_longhands(s);
            if (contains(group, name)) {
                shorthand = s;
                break;
            }
        }
        // An empty `shorthand` is what tells that nothing matched; `group` then still holds the
        // last one tried. Each longhand name of a foldable shorthand must be known to
        // `longhand_of`, whose answer is dereferenced unchecked.
        bool complete = !shorthand.empty() && std::all_of(group.begin(), group.end(), [&](const std::string& l) {
            return has(*longhand_of(l));
        });
        if (!complete) {
            out.emplace_back(std::move(name), std::move(value));
            continue;
        }
        // The wider fold is tried first. If, say, the four widths differ, it writes nothing and
        // the group falls back to its own shorthand below. Corner radii are not part of "border",
        // so they skip the attempt.
        if (shorthand.starts_with("border-") && shorthand != "border-radius" && fold_border()) continue;
        out.emplace_back(std::string(shorthand), compose(shorthand).value_or(""));
        for (std::string& l : group) done.push_back(std::move(l));
    }
    out.insert(out.end(), extras.begin(), extras.end());
    return out;
}

Declarations Style::declarations() const {
    if (token_links.empty()) return plain_declarations();
    Style copy = *this;
    copy.token_links.clear();
    // Taking a linked property out leaves its group incomplete: with padding-top linked, the other
    // three paddings are written as longhands, and the authored var() text follows after them. The
    // loop reads this record's links while the copy changes.
    for (const auto& link : token_links) copy.remove(link.first);
    Declarations out = copy.plain_declarations();
    out.insert(out.end(), token_links.begin(), token_links.end());
    return out;
}

std::string Style::to_css() const {
    std::string out;
    // The separator goes before each entry but the first, giving "color: red; opacity: 1" with no
    // semicolon at the end.
    for (const auto& [name, value] : declarations()) {
        if (!out.empty()) out += "; ";
        out.append(name).append(": ").append(value);
    }
    return out;
}

}  // namespace design_core
