#pragma once
// The program's horizontal slider for a bounded number: a thin track filled in the accent blue up to the
// value and a white pill of a thumb. It never keeps the value: a press, each move of the held button (Qt's
// implicit grab delivers them also outside the window) and the release report a value snapped to the step
// grid and clamped to the bounds, the release and the keys as final. Keys: the arrows by a step (ten
// with Shift), Home and End to the bounds; other keys and the wheel go on to the parent.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/controls/underlay.h"

namespace olvik::controls {

// What outlives one drawing: whether a left press on the slider is still held. (The row's bounds are
// the widget's rectangle and its focus Qt's.)
struct SliderState {
    bool pressed = false;
};

// The value rules, on 32-bit floats as the slider computes them.
namespace slider_values {

inline constexpr float MIN_STEP = 1.1920929e-7f;

// Bounds the slider can work with: no NaN and `min` ≤ `max`.
bool usable(float min, float max);
// min + round((raw − min) / s) × s as one fused multiply-add (round half away from zero), then clamped.
float snap(float raw, float min, float max, float step);
// The value under the pointer `x` pixels from the row's left edge in a row `width` wide.
float at_pointer(float x, float width, float min, float max, float step);
// Where the fill ends and the thumb sits, 0 to 1; 0 for a NaN value or unusable bounds.
float fraction(float value, float min, float max);

}  // namespace slider_values

class Slider final : public QWidget, private kit::OutsetPainter {
  public:
    Slider(const QString& id, float value, float min, float max, float step, QWidget* parent = nullptr);
    ~Slider() override;

    // Replaces the handler: (value, commit), commit false while the button is held.
    Slider& on_change(std::function<void(float value, bool commit)> handler);
    Slider& set_value(float value);
    Slider& set_range(float min, float max, float step);
    Slider& set_disabled(bool disabled);

    float value() const { return value_; }
    const SliderState& state() const { return state_; }

    QSize sizeHint() const override { return QSize(160, 20); }
    QSize minimumSizeHint() const override { return QSize(22, 20); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void changeEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void paint_outset(QPainter& painter) const override;
    std::uint32_t outset_state() const override;
    bool interactive() const;
    void changed();
    QRectF thumb() const;
    void report(float value, bool commit);

    float value_;
    float min_;
    float max_;
    float step_;
    SliderState state_;
    std::function<void(float, bool)> on_change_;
    QPointer<kit::Outset> outset_;
};

}  // namespace olvik::controls
