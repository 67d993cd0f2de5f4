/*
 * Tests the program-wide store that keeps a value per type and tells observers when it changes.
 * Observers do not run inside set or notify but when the Qt event loop next turns, so the test
 * spins the loop to let them run.
 */
#include <QObject>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/program/globals.h"
#include "support/qt_loop.h"

namespace olvik {
namespace {

struct Counter {
    int value = 0;
};
struct Label {
    std::string text;
};

TEST(Globals, ObserversRunOnceAfterTheUpdateAndEndWithTheirOwner) {
    testing::qt_application();
    Globals& globals = Globals::of_app();
    globals.remove<Counter>();
    // The store outlives a single test, so calls still pending are drained before anything
    // observes. The condition never holds, which makes the loop turn for the full 20 ms.
    testing::run_until([] { return false; }, std::chrono::milliseconds(20));

    auto owner = std::make_unique<QObject>();
    std::vector<int> seen;
    globals.observe<Counter>(owner.get(), [&] { seen.push_back(globals.get<Counter>()->value); });
    int label_calls = 0;
    globals.observe<Label>(owner.get(), [&] { ++label_calls; });

    globals.set(Counter{1});
    globals.get_mut<Counter>()->value = 2;
    globals.notify<Counter>();
    EXPECT_TRUE(seen.empty()) << "observers wait for the current update to end";
    testing::run_until([] { return false; }, std::chrono::milliseconds(20));
    // set and notify both announced a change, yet one call arrives and it sees the last value, 2.
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(label_calls, 0);

    owner.reset();
    globals.set(Counter{3});
    testing::run_until([] { return false; }, std::chrono::milliseconds(20));
    EXPECT_EQ(seen, std::vector<int>{2});
    EXPECT_EQ(globals.get<Counter>()->value, 3);
    EXPECT_EQ(globals.get<Label>(), nullptr);
}

}  // namespace
}  // namespace olvik
