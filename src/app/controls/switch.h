#pragma once
// The program's on/off toggle: a pill-shaped track whose knob slides right and fills with the accent
// blue when on. It draws the state it is given and never flips itself: a click, or Space or Enter while
// it has Tab focus, asks its handler for the other state. A change of the state it is given slides the
// knob over 0.16 s with an ease-out curve, on the application's clock, asking for frames only while the
// knob travels.

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/async/clock.h"
#include "app/controls/underlay.h"

namespace olvik::controls {

// What outlives one drawing of the switch: the state it drew last and the start of the running slide.
struct SwitchState {
    bool last_on = false;
    std::optional<async::Instant> started;
};

class Switch final : public QWidget, private kit::OutsetPainter {
  public:
    static constexpr auto SLIDE = std::chrono::milliseconds(160);

    Switch(const QString& id, bool on, QWidget* parent = nullptr);
    ~Switch() override;

    // Replaces the handler; it receives the state asked for (the opposite of the one shown).
    Switch& on_change(std::function<void(bool)> handler);
    Switch& set_on(bool on);
    Switch& set_disabled(bool disabled);

    bool on() const { return on_; }
    const SwitchState& state() const { return state_; }
    // The knob's position from off (0) to on (1) at the clock's time now.
    float knob_position() const;
    // The knob's left edge in the track at the clock's time now: 2 + 10 × position.
    float knob_left() const { return 2 + 10 * knob_position(); }

    QSize sizeHint() const override { return QSize(38, 20); }
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void changeEvent(QEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void paint_outset(QPainter& painter) const override;
    std::uint32_t outset_state() const override;
    // The slide's progress from 0 to 1 at `now`; 1 when none runs.
    float progress(async::Instant now) const;
    void ask();
    void pointer_follows_state();

    bool on_;
    bool pressed_ = false;
    SwitchState state_;
    std::function<void(bool)> on_change_;
    async::TimerId frames_ = 0;
    QPointer<kit::Outset> outset_;
};

}  // namespace olvik::controls
