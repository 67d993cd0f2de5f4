// The desktop's appearance through a portal on a private session bus (the test program runs under
// dbus-run-session; without a bus these tests skip): dark, light, no preference, a change, no portal,
// a portal that comes later, and a portal that never answers.

#include <QProcess>

#include <chrono>
#include <cstdlib>

#include <gtest/gtest.h>

#include "app/look/appearance.h"
#include "qt_loop.h"

namespace olvik {
namespace {

using kit::Mode;
using testing::run_until;

class AppearancePortal : public testing::QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        if (std::getenv("DBUS_SESSION_BUS_ADDRESS") == nullptr) GTEST_SKIP() << "needs a session bus";
    }
    void TearDown() override {
        if (portal_.state() != QProcess::NotRunning) {
            portal_.closeWriteChannel();
            if (!portal_.waitForFinished(3000)) portal_.kill();
            portal_.waitForFinished(3000);
        }
    }
    void start_portal(const QString& answer) {
        portal_.start("/usr/bin/python3", {OLVIK_PORTAL_SCRIPT, answer});
        ASSERT_TRUE(portal_.waitForStarted(5000));
        ASSERT_TRUE(run_until([&] { return portal_.canReadLine(); })) << "portal ready";
        ASSERT_EQ(portal_.readLine().trimmed(), "ready");
    }
    void say(int scheme) { portal_.write(QByteArray::number(scheme) + "\n"); }

    QProcess portal_;
};

TEST_F(AppearancePortal, FollowsTheColourScheme) {
    // Under the offscreen platform the palette is light: no preference falls back to it.
    struct Case {
        int scheme;
        Mode mode;
    } cases[] = {{1, Mode::Dark}, {2, Mode::Light}, {0, Mode::Light}, {7, Mode::Light}};
    for (const Case& c : cases) {
        start_portal(QString::number(c.scheme));
        kit::Appearance appearance;
        appearance.watch_portal();
        ASSERT_TRUE(run_until([&] { return appearance.color_scheme().has_value(); })) << c.scheme;
        EXPECT_EQ(*appearance.color_scheme(), static_cast<std::uint32_t>(c.scheme));
        EXPECT_EQ(appearance.mode(), c.mode) << c.scheme;
        TearDown();
    }
}

TEST_F(AppearancePortal, ChangesArriveAndAreSignalled) {
    start_portal("2");
    kit::Appearance appearance;
    std::vector<Mode> seen;
    QObject::connect(&appearance, &kit::Appearance::changed, [&](Mode mode) { seen.push_back(mode); });
    appearance.watch_portal();
    ASSERT_TRUE(run_until([&] { return appearance.color_scheme().has_value(); }));
    say(1);
    ASSERT_TRUE(run_until([&] { return appearance.mode() == Mode::Dark; }));
    say(2);
    ASSERT_TRUE(run_until([&] { return appearance.mode() == Mode::Light; }));
    EXPECT_EQ(seen, (std::vector<Mode>{Mode::Dark, Mode::Light}));
    // A fixed mode wins over the desktop's until it is taken back.
    appearance.set_fixed(Mode::Dark);
    say(2);
    run_until([] { return false; }, std::chrono::milliseconds(300));
    EXPECT_EQ(appearance.mode(), Mode::Dark);
    appearance.set_fixed(std::nullopt);
    EXPECT_EQ(appearance.mode(), Mode::Light);
}

// A portal that takes its name after the program asked is read then, and its changes follow; the first
// question counts as settled once it failed.
TEST_F(AppearancePortal, APortalThatComesLaterIsReadAndFollowed) {
    kit::Appearance appearance;
    appearance.watch_portal();
    ASSERT_TRUE(run_until([&] { return appearance.portal_settled(); })) << "no answer for a missing portal";
    EXPECT_FALSE(appearance.color_scheme().has_value());
    start_portal("1");
    ASSERT_TRUE(run_until([&] { return appearance.mode() == Mode::Dark; })) << "the late portal was not read";
    say(2);
    ASSERT_TRUE(run_until([&] { return appearance.mode() == Mode::Light; })) << "its change did not arrive";
}

TEST_F(AppearancePortal, NoPortalOrASilentOneLeavesThePlatformsModeAtOnce) {
    {
        kit::Appearance appearance;
        appearance.watch_portal();
        EXPECT_EQ(appearance.mode(), Mode::Light);
        run_until([] { return false; }, std::chrono::milliseconds(500));
        EXPECT_FALSE(appearance.color_scheme().has_value());
    }
    start_portal("silent");
    kit::Appearance appearance;
    const auto before = std::chrono::steady_clock::now();
    appearance.watch_portal();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(200)) << "nothing waits";
    EXPECT_EQ(appearance.mode(), Mode::Light);
    EXPECT_FALSE(appearance.color_scheme().has_value());
}

}  // namespace
}  // namespace olvik
