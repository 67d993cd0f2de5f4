// The agent orb: the dots' wave at the points of its period, its colours, the window's shared phase and
// the tick that runs only while an orb shows; pictures of the orb magnified at two moments.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <cmath>
#include <memory>

#include "app/async/clock.h"
#include "app/controls/orb.h"
#include "app/look/palette.h"
#include "still_clock.h"

namespace olvik::ui_test {
namespace {

using orb::dot;

TEST(Orb, TheWaveTravelsOneDiagonalEachEighthOfAPeriod) {
    struct Case {
        double t;
        int k;
        double s;
    };
    const Case cases[] = {
        {0.25, 0, 1},   {0.5, 2, 1},    {0.75, 4, 1},   // the peaks
        {0.75, 0, 0},   {0.0, 2, 0},    {0.25, 4, 0},   // half a period later
        {0.0, 0, 0.25}, {0.0, 4, 0.25},                 // at t = 0
        {0.375, 1, 1},  {0.625, 3, 1},  {0.875, 1, 0},  // the diagonals between
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("t " + std::to_string(c.t) + " k " + std::to_string(c.k));
        const orb::Dot d = dot(c.t, c.k, false);
        EXPECT_NEAR(d.s, c.s, 1e-9);
        EXPECT_NEAR(d.diameter, 3 * (0.75 + 0.25 * c.s), 1e-9);
        EXPECT_NEAR(d.fill.a, std::min(1.0, 0.2 + 0.8 * c.s), 1e-6);
    }
}

TEST(Orb, ColoursAndLimits) {
    for (int step = 0; step <= 1000; ++step) {
        for (int k = 0; k <= 4; ++k) {
            const orb::Dot d = dot(step / 1000.0, k, step % 2 == 0);
            ASSERT_GE(d.fill.a, 0.2f - 1e-6f);
            ASSERT_LE(d.fill.a, 1.0f);
            ASSERT_GE(d.diameter, 2.25 - 1e-9);
            ASSERT_LE(d.diameter, 3.0 + 1e-9);
        }
    }
    EXPECT_NEAR(dot(0.3, 0, false).fill.h * 360, 213, 1e-3);
    EXPECT_NEAR(dot(0.3, 2, false).fill.h * 360, 241.5, 1e-3);
    EXPECT_NEAR(dot(0.3, 4, false).fill.h * 360, 270, 1e-3);
    EXPECT_FLOAT_EQ(dot(0.3, 1, false).fill.s, 0.9f);
    EXPECT_FLOAT_EQ(dot(0.3, 1, false).fill.l, 0.55f);
    EXPECT_FLOAT_EQ(dot(0.3, 1, true).fill.l, 0.7f);
}

class OrbWindow : public StillClockTest {};

TEST_F(OrbWindow, TwoOrbsOfAWindowPaintOnePhaseAndTheTickStopsWithTheLast) {
    using namespace std::chrono_literals;
    QWidget& w = window({200, 100});
    auto* first = new orb::Orb(1, &w);
    auto* second = new orb::Orb(2, &w);
    first->move(10, 10);
    second->move(100, 10);
    show();
    orb::Ticker* ticker = orb::Ticker::find(&w);
    ASSERT_NE(ticker, nullptr);
    EXPECT_TRUE(ticker->running());
    // A second orb made later, a quarter period on, joins the window's phase.
    clock_->advance(375ms);
    settle();
    auto* late = new orb::Orb(3, &w);
    late->move(150, 10);
    late->show();
    for (int tick = 0; tick < 5; ++tick) {
        clock_->advance(orb::kTick);
        settle();
        EXPECT_GE(first->painted_phase(), 0);
        EXPECT_EQ(first->painted_phase(), second->painted_phase());
        EXPECT_EQ(first->painted_phase(), late->painted_phase());
    }
    // The tick of 528 ms (16 × 33), the last before 375 + 5 × 33 ms, into the 1500 ms period.
    EXPECT_NEAR(first->painted_phase(), 528.0 / 1500.0, 1e-9);
    first->hide();
    second->hide();
    EXPECT_TRUE(ticker->running());
    late->hide();
    EXPECT_FALSE(ticker->running());
    const double stopped = late->painted_phase();
    clock_->advance(200ms);
    settle();
    EXPECT_EQ(late->painted_phase(), stopped);
    // Shown again, it ticks again, in the same phase as before.
    second->show();
    EXPECT_TRUE(ticker->running());
    clock_->advance(orb::kTick);
    settle();
    EXPECT_NEAR(second->painted_phase(), (540.0 + 200.0 + 33.0) / 1500.0, 1e-9);
    delete second;
    EXPECT_FALSE(ticker->running());
}

TEST(OrbShots, MagnifiedAtAQuarterAndThreeQuarters) {
    application();
    for (const bool dark : {false, true}) {
        for (const double t : {0.25, 0.75}) {
            constexpr int kScale = 16;
            QImage picture(orb::kSize * kScale, orb::kSize * kScale, QImage::Format_ARGB32_Premultiplied);
            picture.fill(dark ? QColor(0x26, 0x26, 0x2c) : QColor(Qt::white));
            QPainter painter(&picture);
            painter.scale(kScale, kScale);
            orb::paint(painter, t, dark);
            painter.end();
            const std::string name =
                std::string("orb-") + (t < 0.5 ? "0.25" : "0.75") + (dark ? "-dark" : "-light");
            std::filesystem::create_directories(shots_folder());
            ASSERT_TRUE(picture.save(QString::fromStdString((shots_folder() / (name + ".png")).string())));
            // The peak dot is the large one: top-left at a quarter, bottom-right at three quarters.
            const QPoint peak = t < 0.5 ? QPoint(int(1.5 * kScale), int(1.5 * kScale))
                                        : QPoint(int(10.5 * kScale), int(10.5 * kScale));
            const QPoint faint = t < 0.5 ? QPoint(int(10.5 * kScale), int(10.5 * kScale))
                                         : QPoint(int(1.5 * kScale), int(1.5 * kScale));
            EXPECT_GT(qAlpha(picture.pixel(peak)), 0);
            EXPECT_NE(picture.pixel(peak), picture.pixel(faint));
        }
    }
}

}  // namespace
}  // namespace olvik::ui_test
