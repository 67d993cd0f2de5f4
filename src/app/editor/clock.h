#pragma once
// The monotonic clock of an editor: undo grouping, agent activity and the zoom stamp read it. It follows
// the system's steady clock until a test sets it; from then on it reads the set time.

#include <chrono>
#include <optional>

namespace olvik {

using Instant = std::chrono::steady_clock::time_point;
using Duration = std::chrono::steady_clock::duration;

class Clock {
  public:
    Instant now() const { return fixed_ ? *fixed_ : std::chrono::steady_clock::now(); }

    // Holds the clock at `at` (which may lie before earlier readings).
    void set(Instant at) { fixed_ = at; }
    // Moves a set clock on by `by` (a negative step goes back); a free clock is first set to now.
    void advance(Duration by) { fixed_ = now() + by; }

  private:
    std::optional<Instant> fixed_;
};

// Seconds as a steady-clock duration, rounded to the nearest tick.
inline Duration seconds(double s) {
    return std::chrono::round<Duration>(std::chrono::duration<double>(s));
}

}  // namespace olvik
