/*
 * Runs callbacks at set times, either from Qt timers or from a list whose time is moved by hand,
 * and keeps the application's clock in Globals. Both clocks tie a callback to a context object
 * through a QPointer, so a destroyed context silences it and its entry is swept out later. The
 * free functions go through shared_clock(), which creates a SystemClock on first use.
 */
#include "app/async/clock.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#include "app/program/globals.h"
#include "design-core/base/check.h"

namespace olvik::async {

namespace {

// The application's clock, as a named global.
struct InstalledClock {
    // Not null: shared_clock() and install_clock() both store a real clock, and clock()
    // dereferences it unchecked.
    std::shared_ptr<Clock> clock;
};

}  // namespace

TimerId SystemClock::start(std::chrono::milliseconds interval, bool repeat, QObject* context,
                           std::function<void()> fn) {
    OLVIK_CHECK(context != nullptr, "a clock callback has a context");
    // Timers that fired once or died with their context leave null entries behind; they are swept
    // here, so the list does not grow with each call.
    std::erase_if(timers_, [](const Entry& entry) { return entry.timer.isNull(); });
    const TimerId id = next_id_++;
    // As a child of `context` the timer is destroyed along with it, which is what ends the
    // callback.
    auto* timer = new QTimer(context);
    timer->setSingleShot(!repeat);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setInterval(std::max(interval, std::chrono::milliseconds(0)));
    QObject::connect(timer, &QTimer::timeout, timer, [timer, repeat, fn = std::move(fn)] {
        // Asked for before `fn` runs, because `fn` may destroy the context and the timer with it.
        if (!repeat) timer->deleteLater();
        fn();
    });
    timer->start();
    timers_.push_back(Entry{id, timer});
    return id;
}

TimerId SystemClock::after(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) {
    return start(delay, false, context, std::move(fn));
}

TimerId SystemClock::on_frame(QObject* context, std::function<void(Instant)> fn) {
    // The time passed on is read when the tick runs, so a late tick reports the late time.
    return start(frame, true, context, [this, fn = std::move(fn)] { fn(now()); });
}

void SystemClock::cancel(TimerId id) {
    auto found =
        std::find_if(timers_.begin(), timers_.end(), [id](const Entry& entry) { return entry.id == id; });
    if (found == timers_.end()) return;
    if (auto* timer = qobject_cast<QTimer*>(found->timer.data())) {
        timer->stop();
        // Deletion is deferred because a callback may cancel its own timer while that timer is
        // still emitting.
        timer->deleteLater();
    }
    timers_.erase(found);
}

bool SystemClock::pending(TimerId id) const {
    auto found =
        std::find_if(timers_.begin(), timers_.end(), [id](const Entry& entry) { return entry.id == id; });
    if (found == timers_.end()) return false;
    auto* timer = qobject_cast<QTimer*>(found->timer.data());
    // A single-shot QTimer goes inactive before it emits, so a callback that asks about its own id
    // gets false.
    return timer != nullptr && timer->isActive();
}

// Starts at an arbitrary but fixed point, so that runs print the same times.
FakeClock::FakeClock() : now_(Instant(std::chrono::hours(1))) {}

TimerId FakeClock::after(std::chrono::milliseconds delay, QObject* context, std::function<void()> fn) {
    OLVIK_CHECK(context != nullptr, "a clock callback has a context");
    const TimerId id = next_id_++;
    if (delay.count() <= 0) {
        // Due already: it runs at the next event-loop turn, as with the system clock.
        entries_.push_back(Entry{id, now_, next_order_++, {}, context, nullptr});
        QTimer::singleShot(0, context, [this, id, fn = std::move(fn)] {
            if (!pending(id)) return;
            // Removed before the call, so the id is no longer pending inside `fn`.
            cancel(id);
            fn();
        });
        return id;
    }
    entries_.push_back(Entry{id, now_ + delay, next_order_++, {}, context, std::move(fn)});
    return id;
}

TimerId FakeClock::on_frame(QObject* context, std::function<void(Instant)> fn) {
    OLVIK_CHECK(context != nullptr, "a clock callback has a context");
    const TimerId id = next_id_++;
    entries_.push_back(
        Entry{id, now_ + frame, next_order_++, frame, context, [this, fn = std::move(fn)] { fn(now_); }});
    return id;
}

void FakeClock::cancel(TimerId id) {
    std::erase_if(entries_, [id](const Entry& entry) { return entry.id == id; });
}

bool FakeClock::pending(TimerId id) const {
    return std::any_of(entries_.begin(), entries_.end(),
                       [id](const Entry& entry) { return entry.id == id && !entry.context.isNull(); });
}

std::size_t FakeClock::waiting() const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [](const Entry& entry) { return !entry.context.isNull(); }));
}

void FakeClock::set(Instant at) {
    const Duration by = at - now_;
    // Moving deadlines by the same amount keeps the distances: a callback due in 10 ms is still
    // due in 10 ms after the time is set back an hour.
    for (Entry& entry : entries_) entry.deadline += by;
    now_ = at;
}

// Jumps from deadline to deadline, so each callback reads its own due time as now. With a frame
// callback scheduled at 0, advance(40 ms) runs it at 16 and 32, leaves the next at 48 and ends at
// 40.
void FakeClock::advance(std::chrono::milliseconds by) {
    const Instant end = now_ + std::max(by, std::chrono::milliseconds(0));
    for (;;) {
        // Repeated each round, since the callback just run may have destroyed other contexts.
        std::erase_if(entries_, [](const Entry& entry) { return entry.context.isNull(); });
        auto due = entries_.end();
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            // Zero-delay callbacks belong to the event loop, not to the advance.
            if (!it->fn) continue;
            if (it->deadline > end) continue;
            if (due == entries_.end() ||
                std::tie(it->deadline, it->order) < std::tie(due->deadline, due->order)) {
                due = it;
            }
        }
        if (due == entries_.end()) break;
        now_ = due->deadline;
        // Copied out because the entry may be erased below, and `fn` may itself change `entries_`
        // and invalidate `due`.
        std::function<void()> fn = due->fn;
        if (due->interval.count() > 0) {
            due->deadline += due->interval;
            // A fresh order puts the repeat behind callbacks already scheduled for the same
            // deadline.
            due->order = next_order_++;
        } else {
            entries_.erase(due);
        }
        fn();  // may schedule or cancel callbacks
    }
    now_ = end;
}

std::shared_ptr<Clock> shared_clock() {
    Globals& globals = Globals::of_app();
    if (const InstalledClock* installed = globals.get<InstalledClock>()) return installed->clock;
    return globals.set(InstalledClock{std::make_shared<SystemClock>()}).clock;
}

Clock& clock() {
    // The temporary pointer ends here; the reference relies on the share held in Globals.
    return *shared_clock();
}

Instant now() {
    if (QCoreApplication::instance() == nullptr) return std::chrono::steady_clock::now();
    return clock().now();
}

void install_clock(std::shared_ptr<Clock> replacement) {
    if (!replacement) replacement = std::make_shared<SystemClock>();
    Globals::of_app().set(InstalledClock{std::move(replacement)});
}

}  // namespace olvik::async
