#pragma once
// The one clock of the program: views that animate or time out, and the editors (undo grouping, agent
// activity, the zoom stamp), read the time and schedule their work only here. The application's clock
// follows the system's steady clock and runs callbacks from Qt timers; a test installs a `FakeClock`,
// which stands still until it is advanced or set.

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace olvik::async {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

// Seconds as a steady-clock duration, rounded to the nearest tick.
inline Duration seconds(double s) {
    return std::chrono::round<Duration>(std::chrono::duration<double>(s));
}

// A scheduled callback, for cancelling it; 0 is none.
using TimerId = std::uint64_t;

class Clock {
  public:
    // The interval of the animation tick.
    static constexpr std::chrono::milliseconds frame{16};

    virtual ~Clock() = default;

    virtual Instant now() const = 0;

    // Calls `fn` once, `delay` from now, on the UI thread, unless `context` is destroyed or the timer is
    // cancelled first. A delay of zero or less runs it at the next event-loop turn.
    virtual TimerId after(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) = 0;

    // Calls `fn` with the time of each animation frame, every `frame`, until cancelled or `context` is
    // destroyed.
    virtual TimerId on_frame(QObject* context, std::function<void(Instant)> fn) = 0;

    // Drops a scheduled callback; a fired, cancelled or unknown id is ignored.
    virtual void cancel(TimerId id) = 0;
    // Whether the callback is still to run.
    virtual bool pending(TimerId id) const = 0;
};

// The system's steady clock and Qt's precise timers.
class SystemClock final : public Clock {
  public:
    Instant now() const override { return std::chrono::steady_clock::now(); }
    TimerId after(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) override;
    TimerId on_frame(QObject* context, std::function<void(Instant)> fn) override;
    void cancel(TimerId id) override;
    bool pending(TimerId id) const override;

  private:
    TimerId start(std::chrono::milliseconds interval, bool repeat, QObject* context,
                  std::function<void()> fn);

    struct Entry {
        TimerId id;
        QPointer<QObject> timer;
    };
    std::vector<Entry> timers_;
    TimerId next_id_ = 1;
};

// A clock for tests: the time moves only on `advance`, which runs the callbacks that fall due on the
// way, earliest deadline first and callbacks with the same deadline in the order they were scheduled.
// Callbacks scheduled while advancing run in the same advance when they fall due before its end.
class FakeClock final : public Clock {
  public:
    FakeClock();

    Instant now() const override { return now_; }
    TimerId after(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) override;
    TimerId on_frame(QObject* context, std::function<void(Instant)> fn) override;
    void cancel(TimerId id) override;
    bool pending(TimerId id) const override;

    void advance(std::chrono::milliseconds by);
    // Holds the time at `at`, which may lie before earlier readings, and runs nothing: every waiting
    // callback keeps its distance from now.
    void set(Instant at);
    // How many callbacks are waiting.
    std::size_t waiting() const;

  private:
    struct Entry {
        TimerId id;
        Instant deadline;
        std::uint64_t order;
        std::chrono::milliseconds interval;  // zero: once
        QPointer<QObject> context;
        std::function<void()> fn;
    };
    Instant now_;
    std::vector<Entry> entries_;
    TimerId next_id_ = 1;
    std::uint64_t next_order_ = 0;
};

// The application's clock: the system clock unless a test installed another.
Clock& clock();
// The application's clock's time; the system's steady clock in a process without an application (a
// tool or benchmark that edits a design without a window).
Instant now();
std::shared_ptr<Clock> shared_clock();
// Installs `replacement` as the application's clock (null: the system clock again). Callbacks scheduled
// on the clock before stay with it.
void install_clock(std::shared_ptr<Clock> replacement);

}  // namespace olvik::async
