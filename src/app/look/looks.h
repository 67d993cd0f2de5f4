#pragma once
// The colours and sizes of the kit's controls, by style, state and the theme's mode: one table that
// buttons, check boxes and frames paint from, so a popup frame and a `Default` button cannot drift apart.

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

#include <optional>

#include "app/look/theme.h"

namespace olvik::controls {

// `Destructive`: the danger colour, for the answer that deletes.
enum class ButtonStyle : std::uint8_t { Default = 0, Accent = 1, Subtle = 2, Destructive = 3 };

}  // namespace olvik::controls

namespace olvik::controls::looks {

using kit::Hsla;

inline constexpr qreal DISABLED_BUTTON_OPACITY = 0.45;
inline constexpr qreal DISABLED_FIELD_OPACITY = 0.55;

enum class State : std::uint8_t { Rest, Hovered, Pressed };

struct ButtonLook {
    Hsla background;             // alpha 0 for none
    Hsla text;
    std::optional<Hsla> border;  // 1 px
    std::optional<Hsla> shadow;  // offset (0, 0.5), blur 1
};

ButtonLook button(ButtonStyle style, State state, const kit::Theme& theme);

// The fill and border of an unticked check box and of a text field at rest.
Hsla box_fill(const kit::Theme& theme);
Hsla box_border(const kit::Theme& theme);

// A rounded box: the fill, then a 1 px border inside the rectangle when there is one.
void paint_box(QPainter& painter, QRect rect, Hsla fill, std::optional<Hsla> border, qreal radius);

// `paint_box` through a picture kept from the last paint: drawn again only when the key (what the colours
// depend on), the widget's size, its scale or the theme changes.
class CachedBox {
  public:
    void paint(QPainter& painter, const QWidget& widget, std::uint64_t key, Hsla fill, std::optional<Hsla> border,
               qreal radius);

  private:
    QPixmap picture_;
    std::uint64_t key_ = 0;
};

// 0.875 rem at weight 500, in the given font's family.
QFont label_font(const QFont& base);

}  // namespace olvik::controls::looks
