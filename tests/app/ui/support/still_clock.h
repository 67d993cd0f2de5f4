#pragma once
// A UI test on a still clock: a FakeClock installed as the application's clock for each test, the
// system clock again after it. The clock moves only when the test advances or sets it.

#include <memory>

#include "app/async/clock.h"
#include "ui_test.h"

namespace olvik::ui_test {

class StillClockTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        clock_ = std::make_shared<async::FakeClock>();
        async::install_clock(clock_);
    }
    void TearDown() override {
        UiTest::TearDown();
        async::install_clock(nullptr);
    }

    std::shared_ptr<async::FakeClock> clock_;
};

}  // namespace olvik::ui_test
