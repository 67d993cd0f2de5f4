#pragma once
// The fixture of the window tests: the application on the offscreen platform (environment.h), a fresh
// top-level window per test, and the harness's input, lookup, dump and pictures at hand.

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>

#include <memory>

#include "dump.h"
#include "elements.h"
#include "environment.h"
#include "input.h"
#include "shoot.h"

namespace olvik::ui_test {

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override { application(); }
    void TearDown() override {
        window_.reset();
        settle();
    }

    // The test's window, made on first use, with `size` in logical pixels; shown and active once `show`
    // is called.
    QWidget& window(QSize size = {640, 400}) {
        if (!window_) {
            window_ = std::make_unique<QWidget>();
            window_->setObjectName("window");
            window_->resize(size);
        }
        return *window_;
    }
    void show() {
        window().show();
        window().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window()));
        settle();
    }

    // The element `id`, failing the test with the ids present when it is missing.
    QWidget* find(std::string_view id) {
        Result<QWidget*> found = element(id);
        if (!found.ok()) {
            ADD_FAILURE() << found.error();
            return nullptr;
        }
        return found.value();
    }

  private:
    std::unique_ptr<QWidget> window_;
};

}  // namespace olvik::ui_test
