// The text side of the style record: reading a declaration list, and writing the record out again with
// complete longhand groups folded back into shorthands.

#include <algorithm>
#include <array>
#include <optional>

#include "design-core/css/declarations.h"
#include "design-core/css/property.h"
#include "design-core/style/style.h"

namespace design_core {

namespace {

// For each longhand, the first foldable shorthand whose group holds it, with that group.
struct FoldGroup {
    std::string_view shorthand;
    std::vector<Longhand> longhands;
};

// The table is built on the first call and shared by later ones, indexed by the longhand's enum
// value. The order of FOLDABLE_SHORTHANDS matters: a slot is filled only while it is empty, so
// reordering that list changes which shorthand a shared longhand folds into. A longhand in no
// foldable group keeps an empty slot and is written out on its own.
const std::array<std::optional<FoldGroup>, LONGHAND_COUNT>& fold_groups() {
    static const auto groups = [] {
        std::array<std::optional<FoldGroup>, LONGHAND_COUNT> out;
        for (std::string_view s : FOLDABLE_SHORTHANDS) {
            FoldGroup group{s, {}};
            for (const std::string& name : shorthand_longhands(s))
                group.longhands.push_back(*longhand_of(name));
            for (Longhand l : group.longhands) {
                auto& slot = out[static_cast<std::size_t>(l)];
                if (!slot) slot = group;
            }
        }
        return out;
    }();
    return groups;
}

}  // namespace

Style Style::parse(std::string_view text) {
    Style style;
    style.apply_declarations(text);
    return style;
}

void Style::apply_declarations(std::string_view text) {
    // Declarations are applied in the order the parser returns them, and the result of each set is
    // dropped, so one that is refused does not stop those after it.
    for (const auto& [name, value] : parse_declarations(text)) (void)set(name, value);
}

// Longhands are visited in the order longhand_declarations gives them, so a shorthand appears
// where the first of its members stood. The done flags then suppress the other members, and extras
// follow at the end unfolded.
Declarations Style::plain_declarations() const {
    Declarations out;
    std::array<bool, LONGHAND_COUNT> done{};
    auto cover = [&](const std::vector<Longhand>& group) {
        for (Longhand l : group) done[static_cast<std::size_t>(l)] = true;
    };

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
        // Colour is all or nothing: with none set the text is just width and style, as in "1px
        // solid", while a partial or unequal set refuses the fold. The loop tests colors[0] for
        // null first, so comparing against it afterwards is sound.
        bool any_color = colors[0] || colors[1] || colors[2] || colors[3];
        if (any_color) {
            for (const Color* c : colors) {
                if (!c || !(*c == *colors[0])) return false;
            }
        }
        std::string text = w->to_css() + " " + s->to_css();
        if (any_color) text += " " + colors[0]->to_css();
        out.emplace_back("border", std::move(text));
        // The twelve border longhands stand together in the table, widths first, colours last.
        for (auto i = static_cast<std::size_t>(Longhand::BorderTopWidth);
             i <= static_cast<std::size_t>(Longhand::BorderLeftColor); ++i) {
            done[i] = true;
        }
        return true;
    };

    for (auto& [name, value] : longhand_declarations()) {
        // The longhand is looked up before the name is moved into the output below.
        const Longhand l = *longhand_of(name);
        if (done[static_cast<std::size_t>(l)]) continue;
        const std::optional<FoldGroup>& group = fold_groups()[static_cast<std::size_t>(l)];
        if (!group || !std::all_of(group->longhands.begin(), group->longhands.end(),
                                   [&](Longhand member) { return has(member); })) {
            out.emplace_back(std::move(name), std::move(value));
            continue;
        }
        const std::string_view shorthand = group->shorthand;
        // A complete side group first tries to become one "border" covering all twelve longhands.
        // If that is refused, say because the styles differ, the group's own shorthand is written
        // instead.
        if (shorthand.starts_with("border-") && shorthand != "border-radius" && fold_border()) continue;
        out.emplace_back(std::string(shorthand), compose(shorthand).value_or(""));
        cover(group->longhands);
    }
    out.insert(out.end(), extras.begin(), extras.end());
    return out;
}

Declarations Style::declarations() const {
    if (token_links.empty()) return plain_declarations();
    Style copy = *this;
    copy.token_links.clear();
    // Linked properties leave the copy before folding, so their groups count as incomplete and the
    // remaining members are written as longhands. The links themselves are appended last.
    for (const auto& link : token_links) copy.remove(link.first);
    Declarations out = copy.plain_declarations();
    out.insert(out.end(), token_links.begin(), token_links.end());
    return out;
}

std::string Style::to_css() const {
    std::string out;
    // The separator goes before each declaration but the first, so there is no trailing "; " and
    // an empty record gives an empty string.
    for (const auto& [name, value] : declarations()) {
        if (!out.empty()) out += "; ";
        out.append(name).append(": ").append(value);
    }
    return out;
}

}  // namespace design_core
