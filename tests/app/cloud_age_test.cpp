// The age of a cloud design from the service's RFC 3339 stamp: the fixed-range reader against GNU date,
// the stamps that give no age, and the phrase at a given clock.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/home/start_page.h"

namespace olvik::start {
namespace {

using namespace std::chrono_literals;

// `date -u -d TEXT +%s`, the independent reading of a plain UTC stamp.
std::optional<long long> gnu_date(const std::string& text) {
    const std::string command = "date -u -d '" + text + "' +%s 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::array<char, 64> buffer{};
    std::string out;
    while (fgets(buffer.data(), buffer.size(), pipe) != nullptr) out += buffer.data();
    if (pclose(pipe) != 0 || out.empty()) return std::nullopt;
    return std::stoll(out);
}

TEST(CloudAge, StampsReadAsGnuDateReadsTheirFirstNineteenCharactersInUtc) {
    const std::vector<std::string> stamps = {
        "2024-02-29T12:00:00Z",           "2024-02-29T12:00:00+05:00", "2024-02-29T23:59:59-11:30",
        "2023-02-28T23:59:59Z",           "2023-03-01T00:00:00Z",      "2024-03-01T00:00:00Z",
        "2000-02-29T00:00:00Z",           "1900-03-01T00:00:00Z",      "2100-02-28T12:34:56Z",
        "2100-03-01T00:00:00.123456Z",    "1970-01-01T00:00:00Z",      "1969-12-31T23:59:59Z",
        "1970-01-01T00:00:01.999Z",       "1999-12-31T23:59:59Z",      "2000-01-01T00:00:00Z",
        "2024-12-31T23:59:59.5+14:00",    "2025-01-01T00:00:00Z",      "2024-01-31T10:00:00Z",
        "2024-02-01T10:00:00Z",           "2024-04-30T08:15:00Z",      "2024-05-01T08:15:00-08:00",
        "2024-06-30T18:45:30Z",           "2024-07-31T18:45:30Z",      "2024-08-31T06:06:06Z",
        "2024-09-30T00:00:59Z",           "2024-10-31T13:13:13+01:00", "2024-11-30T22:22:22Z",
        "2026-12-19T16:17:00.000000001Z", "2038-01-19T03:14:07Z",      "2038-01-19T03:14:08Z",
        "2106-02-07T06:28:15Z",           "9999-12-31T23:59:59Z",      "0001-01-01T00:00:00Z",
        "1600-02-29T12:00:00Z",           "1601-01-01T00:00:00Z",      "2024-02-29 12:00:00Z",
        "2024-02-29t12:00:00z",           "2020-02-29T00:00:00+00:00", "2019-03-10T02:30:00-05:00",
        "1582-10-15T00:00:00Z",
    };
    ASSERT_EQ(stamps.size(), 40u);
    for (const std::string& stamp : stamps) {
        SCOPED_TRACE(stamp);
        const std::optional<long long> expected =
            gnu_date(stamp.substr(0, 10) + "T" + stamp.substr(11, 8) + "Z");
        ASSERT_TRUE(expected.has_value()) << "GNU date could not read it";
        EXPECT_EQ(cloud_time(stamp), *expected);
    }
}

TEST(CloudAge, SignsAreReadInEachRange) {
    // A sign may begin any range; the fields are then used as the day count's arithmetic takes them.
    EXPECT_EQ(cloud_time("2024-+3-01T00:00:00Z"), cloud_time("2024-03-01T00:00:00Z"));
    EXPECT_EQ(cloud_time("2024-03-+1T+1:+1:+1Z"), cloud_time("2024-03-01T01:01:01Z"));
    EXPECT_EQ(cloud_time("2024-03-01T00:00:-1Z"), *cloud_time("2024-03-01T00:00:00Z") - 1);
    EXPECT_EQ(cloud_time("-001-03-01T00:00:00Z"), *cloud_time("0000-03-01T00:00:00Z") - 366 * 86400);
}

TEST(CloudAge, StampsThatGiveNoAge) {
    const std::vector<std::string> unreadable = {
        "2024-2-29",             // too short for the day range
        "2024-02-29",            // no time
        "2024-02-29T12:00",      // no seconds
        "2024-02-29T12:00:0",    // seconds cut short
        "",                      // nothing
        "20x4-02-29T12:00:00Z",  // not a number
        "2024-02-29T1 :00:00Z",  // a space in a range
        "2024-+-29T12:00:00Z",   // a sign alone
        "2024-02-29T12:00:00Z"   // (control: readable)
    };
    for (std::size_t i = 0; i + 1 < unreadable.size(); ++i) {
        SCOPED_TRACE(unreadable[i]);
        EXPECT_EQ(cloud_time(unreadable[i]), std::nullopt);
        EXPECT_EQ(cloud_age(unreadable[i], std::chrono::system_clock::now()), "");
    }
    EXPECT_TRUE(cloud_time(unreadable.back()).has_value());
    // "é" is two bytes: a range that ends or begins inside it is not on a character boundary.
    EXPECT_EQ(cloud_time("202\xC3\xA9-02-29T12:00:00Z"), std::nullopt);
    EXPECT_EQ(cloud_time("2024-02-29T12:00:0\xC3\xA9"), std::nullopt);
    EXPECT_EQ(cloud_time("2024\xC3\xA9"
                         "02-29T12:00:00Z"),
              std::nullopt);
    // Multibyte text between and after the ranges is allowed.
    EXPECT_EQ(cloud_time("2024-02-29T12:00:00\xC3\xA9"), cloud_time("2024-02-29T12:00:00Z"));
}

TEST(CloudAge, PhraseAtTheClock) {
    const std::string stamp = "2024-02-29T12:00:00Z";
    const auto at = [&](std::chrono::seconds after) {
        return std::chrono::system_clock::time_point(std::chrono::seconds(*cloud_time(stamp)) + after);
    };
    EXPECT_EQ(cloud_age(stamp, at(0s)), "Edited just now");
    EXPECT_EQ(cloud_age(stamp, at(-3600s)), "Edited just now");  // in the future: age 0
    EXPECT_EQ(cloud_age(stamp, at(59s)), "Edited just now");
    EXPECT_EQ(cloud_age(stamp, at(5min)), "Edited 5 min ago");
    EXPECT_EQ(cloud_age(stamp, at(3h)), "Edited 3 h ago");
    EXPECT_EQ(cloud_age(stamp, at(25h)), "Edited yesterday");
    EXPECT_EQ(cloud_age(stamp, at(24h * 40)), "Edited 1 months ago");
    // The offset is ignored: the same moment as the stamp in UTC.
    EXPECT_EQ(cloud_age("2024-02-29T12:00:00+05:00", at(2h)), "Edited 2 h ago");
    // A clock before 1970 gives no age.
    EXPECT_EQ(cloud_age(stamp, std::chrono::system_clock::time_point(-1s)), "");
}

}  // namespace
}  // namespace olvik::start
