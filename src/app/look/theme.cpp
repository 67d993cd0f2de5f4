/*
 * Holds the one installed theme, carries it into Qt's application-wide state and does the colour
 * arithmetic. `install` overwrites the theme in place, counts the change, then sets style, font
 * and QPalette and asks the widgets to repaint; `theme` returns a reference to that same object.
 * Colours stay in HSL until needed, and `to_rgb` converts them for `qcolor`, for flattening
 * translucent roles and for the luminance test on the highlight. The stored theme and its counter
 * have no lock and belong to the UI thread.
 */
#include "app/look/theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <array>
#include <cmath>

#include "design-core/base/check.h"

namespace olvik::kit {

namespace {

// `top` painted over the opaque `under`: what a translucent role looks like on its surface.
QColor over(Hsla top, Hsla under) {
    // Plain source-over per channel, with the alpha of `under` ignored and an opaque result: 5 %
    // black over white gives 0 × 0.05 + 1 × 0.95 = 0.95.
    Rgb t = to_rgb(top), u = to_rgb(under);
    float a = std::clamp(top.a, 0.0f, 1.0f);
    return QColor::fromRgbF(t.r * a + u.r * (1 - a), t.g * a + u.g * (1 - a), t.b * a + u.b * (1 - a));
}

std::uint32_t generation = 0;

Theme& current() {
    // Built on first use, so `theme` has a complete light theme to return even before any install.
    static Theme installed = kit_theme(Mode::Light);
    return installed;
}

QString number(float v) {
    // Enough digits to tell two themes apart, few enough to read.
    return QString::number(static_cast<double>(v), 'g', 6);
}

QString text(Hsla c) {
    return QStringLiteral("hsla(%1, %2%, %3%, %4)")
        .arg(number(c.h * 360), number(c.s * 100), number(c.l * 100), number(c.a));
}

QPalette qt_palette(const Theme& t) {
    QPalette p;
    const QColor text = qcolor(t.foreground);
    const QColor muted_text = qcolor(t.muted_foreground);
    const QColor window = qcolor(t.background);
    // Active and Inactive get the same colours, so a window looks the same when it loses focus;
    // only Disabled differs, mainly by its muted text.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        p.setColor(group, QPalette::Window, window);
        p.setColor(group, QPalette::WindowText, disabled ? muted_text : text);
        p.setColor(group, QPalette::Base, qcolor(t.popover));
        p.setColor(group, QPalette::AlternateBase, qcolor(t.muted));
        p.setColor(group, QPalette::Text, disabled ? muted_text : text);
        p.setColor(group, QPalette::PlaceholderText, muted_text);
        // `secondary` is translucent, so it is flattened onto the window colour and the palette
        // gets the opaque result.
        p.setColor(group, QPalette::Button, over(t.secondary, t.background));
        p.setColor(group, QPalette::ButtonText, disabled ? muted_text : text);
        p.setColor(group, QPalette::BrightText, qcolor(t.danger));
        p.setColor(group, QPalette::ToolTipBase, qcolor(t.popover));
        p.setColor(group, QPalette::ToolTipText, qcolor(t.popover_foreground));
        p.setColor(group, QPalette::Highlight, disabled ? qcolor(t.muted) : qcolor(t.highlight));
        p.setColor(group, QPalette::HighlightedText,
                   luminance_above(to_rgb(t.highlight), 0.4f) ? QColor(18, 18, 18) : QColor(Qt::white));
        p.setColor(group, QPalette::Link, qcolor(t.highlight));
        p.setColor(group, QPalette::LinkVisited, qcolor(t.highlight));
        // Fusion draws bevels and frames from these.
        p.setColor(group, QPalette::Light, over(t.secondary, t.popover));
        p.setColor(group, QPalette::Midlight, qcolor(t.muted));
        p.setColor(group, QPalette::Mid, qcolor(t.border));
        p.setColor(group, QPalette::Dark, over(t.secondary_active, t.background));
        p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, t.mode == Mode::Dark ? 140 : 60));
    }
    return p;
}

}  // namespace

// Starts from the struct's defaults, so radii, font size and rem are those of `Theme` itself.
// After `palette::apply` in the dark, all twenty-five roles have been written again by the
// palette, so editing a dark role here alone changes nothing on screen; the four colours from
// `highlight` to `danger` and the mono family do come through in both modes.
Theme kit_theme(Mode mode) {
    Theme t;
    t.mode = mode;
    const bool dark = mode == Mode::Dark;
    const Hsla text = dark ? hsla(240, 1.32f, 93) : hsla(240, 2.2f, 9);
    t.accent = dark ? hsla(240, 2.2f, 40) : hsla(240, 1.76f, 52);
    t.accent_foreground = white(1);
    t.background = dark ? hsla(240, 3.52f, 14.5f) : white(1);
    t.foreground = text;
    t.border = dark ? hsla(240, 3.08f, 20) : hsla(240, 3.52f, 89);
    t.input = dark ? hsla(240, 3.08f, 25.5f) : hsla(240, 3.52f, 84);
    t.muted = dark ? hsla(240, 3.52f, 17) : hsla(240, 4.4f, 95.5f);
    t.muted_foreground = dark ? hsla(240, 2.2f, 64.5f) : hsla(240, 2.64f, 42);
    t.popover = dark ? hsla(240, 3.08f, 15.5f) : white(1);
    t.popover_foreground = text;
    t.secondary = dark ? white(0.07f) : black(0.05f);
    t.secondary_hover = dark ? white(0.11f) : black(0.08f);
    t.secondary_active = dark ? white(0.15f) : black(0.12f);
    t.secondary_foreground = text;
    t.sidebar = dark ? hsla(240, 4.4f, 11.8f) : hsla(240, 5.5f, 99);
    t.sidebar_accent = dark ? white(0.06f) : black(0.05f);
    t.sidebar_accent_foreground = text;
    t.sidebar_border = dark ? white(0.07f) : black(0.08f);
    t.sidebar_foreground = text;
    t.title_bar = dark ? hsla(240, 7.92f, 16) : hsla(240, 6.6f, 90);
    t.title_bar_border = dark ? white(0.06f) : black(0.08f);
    t.list_active = dark ? white(0.15f) : black(0.08f);
    t.list_hover = dark ? white(0.07f) : black(0.04f);
    t.group_box = dark ? white(0.05f) : black(0.035f);
    t.group_box_foreground = text;
    // One blue in both modes, light enough to read on the dark window and dark enough for white text.
    t.highlight = hsla(217.2f, 91.2f, 59.8f);
    t.success = hsla(142.1f, 70.6f, 45.3f);
    t.warning = hsla(37.7f, 92.1f, 50.2f);
    t.danger = hsla(0, 72.2f, 50.6f);
    t.mono_family = QStringLiteral("DejaVu Sans Mono");
    return t;
}

const Theme& theme() { return current(); }

std::uint32_t theme_generation() { return generation; }

// The order matters: the theme and the counter change before any widget is told, so what repaints
// sees the new values. References obtained earlier from `theme` stay valid and show the new theme,
// since the object is assigned and not replaced.
void install(Theme theme) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    OLVIK_CHECK(app != nullptr && QThread::currentThread() == app->thread(),
                "the theme is installed on the UI thread of a QApplication");
    current() = std::move(theme);
    // Makes the key in `CachedBox` differ, so its kept pictures are drawn again at the next paint.
    ++generation;
    const Theme& t = current();
    // Done only when another style is active, which spares the widgets a change of style at each
    // switch of mode. It comes before the palette, so that the theme's colours are set last.
    if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    // Starts from the application's present font, so the family is kept and only the size changes.
    // The cast drops any fraction: 15.5 would become 15.
    QFont font = QApplication::font();
    font.setPixelSize(static_cast<int>(t.font_size));
    QApplication::setFont(font);
    QApplication::setPalette(qt_palette(t));
    // Views that paint from the theme itself repaint too.
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

// The fields are listed by hand. The defaulted comparison in `Theme` takes in a new field by
// itself, but this text shows it only once a line is added here.
QString dump(const Theme& t) {
    QString out;
    auto line = [&](const char* name, Hsla c) { out += QLatin1String(name) + ' ' + text(c) + '\n'; };
    out += QStringLiteral("mode %1\n").arg(t.mode == Mode::Dark ? "dark" : "light");
    line("accent", t.accent);
    line("accent_foreground", t.accent_foreground);
    line("background", t.background);
    line("foreground", t.foreground);
    line("border", t.border);
    line("input", t.input);
    line("muted", t.muted);
    line("muted_foreground", t.muted_foreground);
    line("popover", t.popover);
    line("popover_foreground", t.popover_foreground);
    line("secondary", t.secondary);
    line("secondary_hover", t.secondary_hover);
    line("secondary_active", t.secondary_active);
    line("secondary_foreground", t.secondary_foreground);
    line("sidebar", t.sidebar);
    line("sidebar_accent", t.sidebar_accent);
    line("sidebar_accent_foreground", t.sidebar_accent_foreground);
    line("sidebar_border", t.sidebar_border);
    line("sidebar_foreground", t.sidebar_foreground);
    line("title_bar", t.title_bar);
    line("title_bar_border", t.title_bar_border);
    line("list_active", t.list_active);
    line("list_hover", t.list_hover);
    line("group_box", t.group_box);
    line("group_box_foreground", t.group_box_foreground);
    line("highlight", t.highlight);
    line("success", t.success);
    line("warning", t.warning);
    line("danger", t.danger);
    // One `arg` call with all five values fills the places in a single pass, so a percent sign in
    // the font name is not taken for another place.
    out += QStringLiteral("radius %1\nradius_large %2\nfont_size %3\nrem %4\nmono_family %5\n")
               .arg(number(t.radius), number(t.radius_large), number(t.font_size), number(t.rem), t.mono_family);
    return out;
}

// Example with the kit's blue, 217.2°, 91.2 %, 59.8 %: chroma is 0.804 × 0.912 = 0.733, `h` is
// 3.62 and falls in sector 3, `x` is 0.733 × 0.38 = 0.279 and `m` is 0.231. That gives red 0.231,
// green 0.510 and blue 0.965, or 59, 130, 246 in bytes.
Rgb to_rgb(Hsla c) {
    // Chroma, the hue's sector, and the lightness added back (CSS Color 4 §7.1 in its chroma form).
    const float chroma = (1 - std::fabs(2 * c.l - 1)) * c.s;
    const float h = c.h * 6;
    const float x = chroma * (1 - std::fabs(std::fmod(h, 2.0f) - 1));
    const float m = c.l - chroma / 2;
    int sector = static_cast<int>(std::floor(h));
    // A hue of exactly 360° gives sector 6, which is red again and so belongs to sector 0. Other
    // hues are expected within 0..1, as they are not wrapped round.
    if (sector >= 6 || sector < 0) sector = 0;
    float r = 0, g = 0, b = 0;
    switch (sector) {
        case 0: r = chroma, g = x; break;
        case 1: r = x, g = chroma; break;
        case 2: g = chroma, b = x; break;
        case 3: g = x, b = chroma; break;
        case 4: r = x, b = chroma; break;
        default: r = chroma, b = x; break;
    }
    // Rounding can carry a sum slightly past 0 or 1, and QColor accepts only channels within that
    // range.
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    return Rgb{unit(r + m), unit(g + m), unit(b + m)};
}

QColor qcolor(Hsla c) {
    Rgb rgb = to_rgb(c);
    return QColor::fromRgbF(rgb.r, rgb.g, rgb.b, std::clamp(c.a, 0.0f, 1.0f));
}

// The exact form, with up to three powers. The weights add up to 1, so white gives 1 and a grey
// gives its own linear value: 0.5 becomes about 0.214.
float luminance(Rgb c) {
    auto linear = [](float v) { return v <= 0.04045f ? v / 12.92f : std::pow((v + 0.055f) / 1.055f, 2.4f); };
    return 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
}

bool luminance_above(Rgb c, float threshold) {
    // The sRGB transfer function at 1,024 steps, interpolated: within 3e-7 of the curve.
    constexpr int STEPS = 1024;
    // Filled once, on the first call; later calls only read it.
    static const auto table = [] {
        std::array<float, STEPS + 2> t{};
        for (int i = 0; i <= STEPS + 1; ++i) {
            // The table has one entry past the end, held at 1.0: a channel of 1 gives index 1,024,
            // and the interpolation below also reads entry 1,025.
            const double v = std::min(1.0, static_cast<double>(i) / STEPS);
            t[i] = static_cast<float>(v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4));
        }
        return t;
    }();
    auto linear = [&](float v) {
        // A channel of 0.2 lands at 204.8, so the result lies eight tenths of the way from entry
        // 204 to entry 205.
        const float at = std::clamp(v, 0.0f, 1.0f) * STEPS;
        const int i = static_cast<int>(at);
        return table[i] + (table[i + 1] - table[i]) * (at - static_cast<float>(i));
    };
    const float y = 0.2126f * linear(c.r) + 0.7152f * linear(c.g) + 0.0722f * linear(c.b);
    // The weights add up to 1, so the table's error carries over to `y` without growing. The band
    // of 1e-5 is far wider than that error: outside it the comparison agrees with the exact curve,
    // and inside it `luminance` decides.
    if (std::fabs(y - threshold) < 1e-5f) return luminance(c) > threshold;
    return y > threshold;
}

}  // namespace olvik::kit
