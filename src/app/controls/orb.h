#pragma once
// The agent orb: the small animated mark of an agent at work in a design, a 3 × 3 grid of round dots in
// a 12 px square across which a wave of size, brightness and hue travels from the top-left corner to the
// bottom-right one every 1.5 s.
//
// The phase comes from one origin per window on the application's clock, so the orbs of a window pulse
// together; one 33 ms tick per window runs while any of its orbs shows, and each tick repaints the orbs'
// own rectangles. UI thread only.

#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

#include "app/async/clock.h"
#include "app/look/theme.h"

namespace olvik::orb {

inline constexpr std::chrono::milliseconds kPeriod{1500};
inline constexpr std::chrono::milliseconds kTick{33};
inline constexpr int kSize = 12;

// One dot at progress `t` (0..1) on diagonal `k` (row + column, 0..4).
struct Dot {
    double s = 0;         // 0 at its smallest and faintest, 1 at its largest
    double diameter = 0;  // px
    kit::Hsla fill;
};
Dot dot(double t, int k, bool dark);

// The orb of tab `id`, 12 × 12, named "agent-orb-{id}"; transparent for the pointer.
QWidget* orb(std::uint64_t id, QWidget* parent = nullptr);

// The nine dots at progress `t` into a 12 × 12 square at the painter's origin.
void paint(QPainter& painter, double t, bool dark);

class Orb;

// The tick of one window's orbs.
class Ticker final : public QObject {
  public:
    explicit Ticker(QWidget* window);
    ~Ticker() override;

    // The window's ticker, made on first use.
    static Ticker& of(QWidget* window);
    // The window's ticker when it has one.
    static Ticker* find(const QWidget* window);

    // The progress the orbs paint now.
    double phase() const;
    // Whether the tick is running.
    bool running() const { return timer_ != 0; }
    std::size_t shown() const { return orbs_.size(); }

    void shown(Orb* orb);
    void hidden(Orb* orb);

  private:
    void tick();

    async::Instant origin_;
    async::Instant frame_;
    std::vector<QPointer<Orb>> orbs_;
    async::TimerId timer_ = 0;
};

class Orb final : public QWidget {
  public:
    explicit Orb(std::uint64_t id, QWidget* parent = nullptr);
    ~Orb() override;
    // The progress of the last paint (negative before any).
    double painted_phase() const { return painted_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

  private:
    QPointer<Ticker> ticker_;
    double painted_ = -1;
};

}  // namespace olvik::orb
