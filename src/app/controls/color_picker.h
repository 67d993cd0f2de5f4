#pragma once
// The program's colour picker: a small swatch of the colour (a checkerboard under its translucency; a
// slashed box while it holds none) that opens, on a click or Space or Enter while it has Tab focus, a
// popup with a saturation-lightness square, a hue strip, an alpha strip and a hex input. Tab moves
// through them, the arrows step them, Escape or a click outside closes the popup.
//
// Its value is an optional HSLA colour, hue a fraction of a turn. `set_color` only shows a colour and
// never emits; every change a person makes in the popup emits `changed` with the new colour, once per
// press and pointer move, so a drag emits a run of changes.
//
// Owners push the document's colour into the picker on every refresh, also in the middle of a drag that
// wrote it. So that this cannot move the thumbs under the pointer, `set_color` ignores a colour whose
// RGBA is its own within 1/512, and keeps its own hue for a grey (and its saturation for black or
// white), which the RGB form cannot tell.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/controls/underlay.h"
#include "app/look/theme.h"
#include "design-core/color/color.h"

class QLineEdit;

namespace olvik::controls {

using kit::Hsla;

namespace color_values {

// Two RGBA colours that differ by at most this in every channel count as the same colour.
inline constexpr float SAME_COLOR = 1.0f / 512;

// The standard RGB to HSL conversion: a grey gets hue 0 and saturation 0. Alpha is copied.
Hsla to_hsla(const design_core::Color& rgb);
// HSL to RGB by the hue's sector (the floor of six times the hue; sector 6 counts as 0, any other outside
// 0 to 5 takes the formula of sector 5), red, green and blue clamped to 0..1, alpha copied.
design_core::Color to_rgb(Hsla hsla);
// "#RRGGBB", or "#RRGGBBAA" below alpha 1, each channel rounded to the nearest of 0 to 255.
std::string hex(Hsla hsla);
// Whether two colours give the same RGBA within `SAME_COLOR`.
bool same_color(Hsla a, Hsla b);
// The colour `set_color` shows for `incoming` while it shows `current`: the incoming colour, with
// `current`'s hue when it is a grey, and `current`'s saturation too when it is black or white.
Hsla kept_in_view(Hsla incoming, Hsla current);

}  // namespace color_values

class ColorPopup;

class ColorPicker final : public QWidget, private kit::OutsetPainter {
    Q_OBJECT

  public:
    explicit ColorPicker(const QString& id = QStringLiteral("color-picker"), QWidget* parent = nullptr);
    ~ColorPicker() override;

    const std::optional<Hsla>& color() const { return color_; }
    // Shows the colour (see above); emits nothing.
    void set_color(std::optional<Hsla> color);
    // What the swatch shows while the picker holds no colour (the canvas's default colour in the present
    // appearance, say), asked at each paint; none, or no function: a slashed box. Opening the popup then
    // starts from this colour.
    void set_fallback(std::function<std::optional<Hsla>()> fallback);

    // The popup, made on first opening.
    void open_popup();
    void close_popup();
    bool popup_open() const;
    ColorPopup* popup() const { return popup_; }

    QSize sizeHint() const override { return QSize(20, 20); }
    QSize minimumSizeHint() const override { return sizeHint(); }

  signals:
    // A change a person made; the colour is none only when the hex input was emptied.
    void changed(std::optional<olvik::paint::Hsla> color);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    friend class ColorPopup;
    void paint_outset(QPainter& painter) const override;
    std::uint32_t outset_state() const override { return hasFocus() ? 1 : 0; }
    // From the popup: a person's change.
    void pick(std::optional<Hsla> color);
    // The colour the popup edits: the own one, else the fallback, else opaque black.
    Hsla shown() const;

    std::optional<Hsla> color_;
    std::function<std::optional<Hsla>()> fallback_;
    std::optional<Hsla> fallback() const { return fallback_ ? fallback_() : std::nullopt; }
    QPointer<ColorPopup> popup_;
    QPointer<kit::Outset> outset_;
};

// The popup of a picker: "color-square", "color-hue", "color-alpha" and the input "color-hex".
class ColorPopup final : public QWidget {
  public:
    explicit ColorPopup(ColorPicker& picker);

    // Shows the picker's colour again (after `set_color` or a pick).
    void refresh();
    QLineEdit* hex_input() const { return hex_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void hideEvent(QHideEvent*) override;

  private:
    ColorPicker& picker_;
    QWidget* square_;
    QWidget* hue_;
    QWidget* alpha_;
    QLineEdit* hex_;
};

}  // namespace olvik::controls
