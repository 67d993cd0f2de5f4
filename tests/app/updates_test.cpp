/*
 * Checks the update code at three levels: comparing version strings, reading a version out of a
 * feed's text, and the running loop that start() sets going against a local HTTP peer. The loop
 * tests hand start() a Schedule and turn the Qt loop with run_until until the peer's log shows the
 * expected requests. They then read the outcome from the Updates object in the application's
 * globals. That object and the peer's log carry over from one started loop to the next within a
 * test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/program/globals.h"
#include "app/settings/updates.h"
#include "support/http_peer.h"
#include "support/qt_loop.h"

namespace olvik::updates {
namespace {

using namespace std::chrono_literals;

TEST(Updates, VersionsCompareAsNumbersWithTheLongerListGreater) {
    struct Case {
        std::string_view candidate;
        bool newer;
    };
    for (const Case& c : {Case{"0.1.13", true}, Case{"0.2", true}, Case{"1.0", true}, Case{"0.1.12", false},
                          Case{"0.1.12.1", true}, Case{"0.1.12.0", true}, Case{"0.1.x", false},
                          Case{"1.0-beta", true}, Case{"0.1.+13", true}, Case{"0.1.11", false},
                          Case{"0..13", false}, Case{"0.1.-13", false}, Case{"0.1.+", false},
                          Case{"0.1.18446744073709551616", false}, Case{"0.1.18446744073709551615", true},
                          Case{"", false}}) {
        EXPECT_EQ(newer(c.candidate, "0.1.12"), c.newer) << c.candidate;
    }
}

TEST(Updates, TheFeedsFirstVersionElementTrimmed) {
    struct Case {
        std::string_view body;
        const char* version;  // null: "the feed lists no release"
    };
    // Trimming covers U+00A0 and U+2003 as well as ASCII white space, entities stay undecoded, and
    // a byte that is not UTF-8 becomes U+FFFD. In the last case the closing tag stands before the
    // opening one, which makes no element.
    for (const Case& c : {
             Case{"<sparkle:shortVersionString>\n  0.1.13\t</sparkle:shortVersionString>", "0.1.13"},
             Case{"<sparkle:shortVersionString>0.2</sparkle:shortVersionString>"
                  "<sparkle:shortVersionString>9.9</sparkle:shortVersionString>",
                  "0.2"},
             Case{"<sparkle:shortVersionString>\u00a00.3\u2003</sparkle:shortVersionString>", "0.3"},
             Case{"<sparkle:shortVersionString>1&amp;2</sparkle:shortVersionString>", "1&amp;2"},
             Case{"<sparkle:shortVersionString>0.4\xff</sparkle:shortVersionString>", "0.4\uFFFD"},
             Case{"<title>0.2</title>", nullptr},
             Case{"<sparkle:shortVersionString>0.2", nullptr},
             Case{"</sparkle:shortVersionString><sparkle:shortVersionString>", nullptr},
         }) {
        auto version = feed_version(c.body);
        if (c.version == nullptr) {
            ASSERT_FALSE(version.ok()) << c.body;
            EXPECT_EQ(version.error(), "the feed lists no release");
        } else {
            ASSERT_TRUE(version.ok()) << c.body;
            EXPECT_EQ(version.value(), c.version);
        }
    }
    EXPECT_EQ(feed_address("https://releases.example"), "https://releases.example/appcast-x86_64.xml");
}

// The loop against a local feed: each named feed, checked on a short schedule.
TEST(Updates, TheLoopRecordsOnlyANewerVersion) {
    testing::qt_application();
    testing::HttpPeer peer;
    struct Case {
        std::string feed;
        std::optional<std::string> available;
    };
    // The case with a version runs first, so the later ones also show that a new start does not
    // keep 0.1.13 from the previous loop.
    for (const Case& c : {Case{"two", "0.1.13"}, Case{"same", std::nullopt}, Case{"none", std::nullopt},
                          Case{"missing", std::nullopt}}) {
        peer.reset();
        // The first check comes after 10 ms and the next a minute later, which keeps the log at
        // one request while a case runs.
        start(Schedule{10ms, 60'000ms, peer.url("/feed/" + c.feed)});
        ASSERT_TRUE(testing::run_until([&] { return peer.log()["requests"].size() == 1; })) << c.feed;
        // A newer version is waited for (the answer may still be on its way on a loaded machine); for the
        // others, a short while in which no version may appear.
        if (c.available)
            testing::run_until([&] {
                const Updates* updates = Globals::of_app().get<Updates>();
                return updates && updates->available == c.available;
            });
        else
            testing::run_until([] { return false; }, 100ms);
        // The wait's own result is ignored above, so a version that did not arrive in time shows
        // up in the comparison below.
        const Updates* updates = Globals::of_app().get<Updates>();
        ASSERT_NE(updates, nullptr);
        EXPECT_EQ(updates->available, c.available) << c.feed;
        EXPECT_EQ(peer.log()["requests"][0]["path"], "/feed/" + c.feed + "/appcast-x86_64.xml");
    }
}

TEST(Updates, TheLoopChecksAgainAfterEachInterval) {
    testing::qt_application();
    testing::HttpPeer peer;
    start(Schedule{5ms, 30ms, peer.url("/feed/missing")});
    // Three requests show that a check without a version does not end the loop. At least three is
    // asked for, since more may arrive between two looks at the log.
    ASSERT_TRUE(testing::run_until([&] { return peer.log()["requests"].size() >= 3; }));
    EXPECT_EQ(Globals::of_app().get<Updates>()->available, std::nullopt);
}

}  // namespace
}  // namespace olvik::updates
