#include "design-core/css/shadow.h"

#include "design-core/css/length.h"

namespace design_core {

CssResult<Shadows> Shadows::parse_css(std::string_view text) {
    Shadows out;
    if (ascii_iequals(trim_ws(text), "none")) return out;
    auto fail = [&] { return err(CssError::invalid("box-shadow", text)); };

    for (std::string_view part : split_commas(text)) {
        Shadow shadow;
        float numbers[4] = {0, 0, 0, 0};
        int count = 0;
        // css-backgrounds-3 §7.1: the colour and "inset" may stand anywhere; the lengths keep their order.
        for (std::string_view token : split_ws(part)) {
            if (ascii_iequals(token, "inset")) {
                shadow.inset = true;
                continue;
            }
            // Only pixels are numbers here: absolute units and pixel-only calc sums arrive as Px, while
            // font- and viewport-relative lengths and percentages are refused below.
            if (auto dim = Dim::parse_css(token); dim.ok() && dim->is(Dim::Kind::Px)) {
                if (count == 4) return fail();
                // The blur takes no negative value; a math function that comes out negative is clamped.
                if (count == 2 && dim->number() < 0) {
                    if (!token.ends_with(')')) return fail();
                    numbers[count++] = 0;
                    continue;
                }
                numbers[count++] = dim->number();
                continue;
            }
            if (auto color = Color::parse(token); color.ok()) {
                shadow.color = *color;
                continue;
            }
            if (ascii_iequals(token, "currentcolor")) {
                shadow.color.reset();
                continue;
            }
            return fail();
        }
        if (count < 2) return fail();
        shadow.x = numbers[0];
        shadow.y = numbers[1];
        shadow.blur = numbers[2];
        shadow.spread = numbers[3];
        out.shadows.push_back(shadow);
    }
    return out;
}

std::string Shadows::to_css() const {
    if (shadows.empty()) return "none";
    std::string out;
    for (const Shadow& s : shadows) {
        if (!out.empty()) out += ", ";
        std::string one;
        if (s.inset) one += "inset ";
        one += Dim::px(s.x).to_css();
        one += ' ';
        one += Dim::px(s.y).to_css();
        one += ' ';
        one += Dim::px(s.blur).to_css();
        if (s.spread != 0) {
            one += ' ';
            one += Dim::px(s.spread).to_css();
        }
        if (s.color) {
            one += ' ';
            one += s.color->to_css();
        }
        out += one;
    }
    return out;
}

}  // namespace design_core
