// Switches and sliders under real input in the gallery, which stores what their handlers ask for: what a
// press, a drag and a release report, where keys and the wheel go, and the switch's slide on the fake
// clock.

#include <QLineEdit>

#include <cmath>

#include "app/async/clock.h"
#include "app/controls/slider.h"
#include "app/controls/switch.h"
#include "app/look/palette.h"
#include "gallery.h"
#include "ui_test.h"

namespace olvik {
namespace {

using controls::Slider;
using controls::Switch;
using ui_test::settle;

class SwitchSlider : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        palette::apply(kit::Mode::Light);
        gallery_.reset(static_cast<testing::Gallery*>(testing::make_gallery()));
        gallery_->resize(gallery_->sizeHint());
        gallery_->show();
        gallery_->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(gallery_.get()));
        ASSERT_TRUE(QTest::qWaitForWindowActive(gallery_.get()));
        settle();
    }
    void TearDown() override {
        gallery_.reset();
        async::install_clock(nullptr);
        UiTest::TearDown();
    }
    template <typename T>
    T* control(const char* id) {
        return dynamic_cast<T*>(find(id));
    }
    std::vector<std::string> log_since(std::size_t from) const {
        return {gallery_->log.begin() + static_cast<std::ptrdiff_t>(from), gallery_->log.end()};
    }

    std::unique_ptr<testing::Gallery> gallery_;
};

// The x in the slider for a value on a 0..1 slider 200 wide.
QPoint x_of(float value) { return QPoint(static_cast<int>(std::lround(11 + value * 178)), 10); }

TEST_F(SwitchSlider, APressADragAndTheReleaseReportMovesThenOneCommit) {
    auto* a = control<Slider>("slider-a");
    auto* b = control<Slider>("slider-b");
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width(), 200);
    const std::size_t start = gallery_->log.size();
    ui_test::press(a, Qt::LeftButton, x_of(0.3f));
    ui_test::hover(a, x_of(0.7f));
    // Across the other slider and out of the window, the button still held.
    ui_test::hover(b, x_of(0.9f));
    ui_test::release(gallery_.get(), Qt::LeftButton, QPoint(gallery_->width() + 40, gallery_->height() + 40));
    const std::vector<std::string> log = log_since(start);
    ASSERT_GE(log.size(), 4u);
    // The pointer travels in steps; each is reported.
    EXPECT_EQ(log.front(), "slider-a 0.3 move");
    EXPECT_NE(std::find(log.begin(), log.end(), "slider-a 0.7 move"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "slider-a 0.9 move"), log.end()) << "over B, A still reports";
    EXPECT_EQ(log.back(), "slider-a 1 commit");
    for (const std::string& line : log) EXPECT_EQ(line.rfind("slider-a ", 0), 0u) << line << ": B never called";
    EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.ends_with("commit"); }), 1);
    EXPECT_TRUE(a->hasFocus()) << "a left press gives focus";
    EXPECT_FLOAT_EQ(b->value(), 0.2f);

    // A press and release in place report the same value twice; the right button does nothing.
    const std::size_t again = gallery_->log.size();
    ui_test::click(b, 1, Qt::LeftButton, {}, x_of(0.4f));
    EXPECT_EQ(log_since(again), (std::vector<std::string>{"slider-b 0.4 move", "slider-b 0.4 commit"}));
    ui_test::click(b, 1, Qt::RightButton, {}, x_of(0.8f));
    EXPECT_EQ(log_since(again).size(), 2u);
}

TEST_F(SwitchSlider, DisabledOrWithoutHandlerNothingReacts) {
    for (const char* id : {"slider-disabled", "slider-idle"}) {
        auto* slider = control<Slider>(id);
        const std::size_t start = gallery_->log.size();
        ui_test::click(slider, 1, Qt::LeftButton, {}, x_of(0.9f));
        EXPECT_EQ(gallery_->log.size(), start) << id;
        EXPECT_NE(slider->cursor().shape(), Qt::PointingHandCursor) << id;
    }
    EXPECT_EQ(control<Slider>("slider-a")->cursor().shape(), Qt::PointingHandCursor);
    auto* off = control<Switch>("switch-disabled");
    const std::size_t start = gallery_->log.size();
    ui_test::click(off);
    EXPECT_EQ(gallery_->log.size(), start);
    EXPECT_NE(off->cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(SwitchSlider, KeysStopAtTheSliderOthersAndTheWheelGoOn) {
    auto* a = control<Slider>("slider-a");
    ui_test::click(a, 1, Qt::LeftButton, {}, x_of(0.5f));
    std::size_t start = gallery_->log.size();
    for (const char* keystroke : {"right", "shift-left", "up", "down", "end", "home"}) ASSERT_TRUE(ui_test::key(keystroke).ok());
    EXPECT_EQ(log_since(start), (std::vector<std::string>{"slider-a 0.6 commit", "slider-a 0 commit", "slider-a 0.1 commit",
                                                           "slider-a 0 commit", "slider-a 1 commit", "slider-a 0 commit"}));
    start = gallery_->log.size();
    ASSERT_TRUE(ui_test::key("a").ok());
    ui_test::wheel(a, QPoint(0, 120));
    EXPECT_EQ(log_since(start), (std::vector<std::string>{"key a", "wheel"}));
    // Tab moves the focus on.
    ASSERT_TRUE(ui_test::key("tab").ok());
    EXPECT_FALSE(a->hasFocus());
}

TEST_F(SwitchSlider, UnusableBoundsCallNothing) {
    auto* a = control<Slider>("slider-a");
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (auto [min, max] : {std::pair{1.0f, 0.0f}, std::pair{nan, 1.0f}}) {
        a->set_range(min, max, 0.1f);
        const std::size_t start = gallery_->log.size();
        ui_test::click(a, 1, Qt::LeftButton, {}, x_of(0.5f));
        EXPECT_EQ(gallery_->log.size(), start);
    }
    // A NaN value: keys start from the minimum.
    a->set_range(0, 1, 0.1f).set_value(nan);
    ui_test::click(a, 1, Qt::LeftButton, {}, x_of(0.5f));
    a->set_value(nan);
    const std::size_t start = gallery_->log.size();
    ASSERT_TRUE(ui_test::key("right").ok());
    EXPECT_EQ(log_since(start), (std::vector<std::string>{"slider-a 0.1 commit"}));
}

TEST_F(SwitchSlider, SwitchTogglesByClickSpaceAndEnterAndStopsThem) {
    auto* on = control<Switch>("switch-on");
    std::size_t start = gallery_->log.size();
    ui_test::click(on);
    EXPECT_EQ(log_since(start), (std::vector<std::string>{"switch-on off"}));
    EXPECT_FALSE(on->on());
    // Tab reaches the switches; Space and Enter toggle and go no further (the gallery logs no key).
    on->setFocus(Qt::TabFocusReason);
    start = gallery_->log.size();
    ASSERT_TRUE(ui_test::key("space").ok());
    ASSERT_TRUE(ui_test::key("enter").ok());
    EXPECT_EQ(log_since(start), (std::vector<std::string>{"switch-on on", "switch-on off"}));
    ASSERT_TRUE(ui_test::key("tab").ok());
    EXPECT_TRUE(control<Switch>("switch-off")->hasFocus());
}

TEST_F(SwitchSlider, TheKnobSlidesOnTheClockAndRestsAfterward) {
    auto fake = std::make_shared<async::FakeClock>();
    async::install_clock(fake);
    auto* toggle = control<Switch>("switch-off");
    settle();
    EXPECT_FLOAT_EQ(toggle->knob_left(), 2) << "the first drawing sits at its end";
    toggle->set_on(true);
    toggle->repaint();
    // e = 1 − (1 − p)³; left = 2 + 10 e.
    auto left_at = [](float ms) { return 2 + 10 * (1 - std::pow(1 - std::min(ms / 160, 1.0f), 3.0f)); };
    int shot = 0, elapsed = 0;
    for (int ms : {0, 33, 80, 160}) {
        fake->advance(std::chrono::milliseconds(ms - elapsed));
        elapsed = ms;
        settle();
        EXPECT_NEAR(toggle->knob_left(), left_at(static_cast<float>(ms)), 1e-4) << ms << " ms";
        ui_test::shoot(gallery_.get(), "knob-" + std::to_string(shot++) + "-" + std::to_string(ms) + "ms");
    }
    // Half the travel well before half the time.
    EXPECT_NEAR(left_at(0.206f * 160), 7, 0.01);
    settle();
    EXPECT_FALSE(toggle->state().started.has_value());

    // At rest: no paint over two seconds of clock.
    int paints = 0;
    struct Counter : QObject {
        int& n;
        explicit Counter(int& count) : n(count) {}
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++n;
            return false;
        }
    } counter(paints);
    toggle->installEventFilter(&counter);
    for (int i = 0; i < 125; ++i) {
        fake->advance(std::chrono::milliseconds(16));
        settle();
    }
    EXPECT_EQ(paints, 0);
    toggle->removeEventFilter(&counter);

    // A change midway restarts from the far end.
    toggle->set_on(false);
    toggle->repaint();
    fake->advance(std::chrono::milliseconds(40));
    settle();
    toggle->set_on(true);
    EXPECT_FLOAT_EQ(toggle->knob_left(), 2) << "jumps to the end it leaves";
    toggle->repaint();
    fake->advance(std::chrono::milliseconds(160));
    settle();
    EXPECT_FLOAT_EQ(toggle->knob_left(), 12);
}

// Every state of both in each mode, for a reviewer.
TEST_F(SwitchSlider, Pictures) {
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        control<Slider>("slider-b")->setFocus(Qt::TabFocusReason);
        settle();
        ui_test::shoot(gallery_.get(), mode == kit::Mode::Dark ? "dark" : "light");
    }
}

}  // namespace
}  // namespace olvik
