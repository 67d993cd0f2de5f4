/*
 * Checks where a new window is placed, from the screen's free area, the widths of the window
 * manager's frame and, if there is one, the frame of the front window. The table gives the client
 * rectangle that fit_new_window should answer. The test then adds the frame's widths back and
 * checks that the whole frame lies in the free area. Sizes are fitted and centred by the frame,
 * not by the client.
 */
#include "app/documents/window_bounds.h"

#include <gtest/gtest.h>

#include <optional>

namespace olvik::documents {
namespace {

struct Case {
    const char* name;
    QRect available;
    QMargins extents;
    std::optional<QRect> front_frame;
    QRect client;
};

// openbox's frame around a client: 1 px sides, 23 px title bar, 5 px bottom handle.
const QMargins kOpenbox(1, 23, 1, 5);

TEST(NewWindowBounds, FitsTheScreensFreeArea) {
    // Without a front window the client is 1440x900: under openbox its frame is 1442x928, so on
    // 1920x1200 it starts at 239,136. A cascade moves 28 px right and down and keeps the front
    // window's size. From 452 the right edge is 452 + 28 + 1440 = 1920, which still fits; from 470
    // with the wider frame it is 1940, so the window goes to the top left.
    const Case cases[] = {
        {"centred on a large screen, no frame", QRect(0, 0, 1920, 1080), {}, std::nullopt, QRect(240, 90, 1440, 900)},
        {"frame centred, not the client", QRect(0, 0, 1920, 1200), kOpenbox, std::nullopt,
         QRect(239 + 1, 136 + 23, 1440, 900)},
        {"a panel at the top shifts the free area", QRect(0, 32, 1920, 1048), kOpenbox, std::nullopt,
         QRect(240, 32 + 60 + 23, 1440, 900)},
        {"1366x768: the frame fills the free area", QRect(0, 0, 1366, 768), kOpenbox, std::nullopt,
         QRect(1, 23, 1364, 740)},
        {"1600x1000 at scale 2 is 800x500", QRect(0, 0, 800, 500), kOpenbox, std::nullopt, QRect(1, 23, 798, 472)},
        {"only the height is too large", QRect(0, 0, 1600, 800), {}, std::nullopt, QRect(80, 0, 1440, 800)},
        {"a second screen to the right", QRect(1920, 0, 1920, 1080), {}, std::nullopt, QRect(2160, 90, 1440, 900)},
        {"odd spare width: the frame's sides differ by one pixel at most", QRect(0, 0, 1443, 901), {}, std::nullopt,
         QRect(1, 0, 1440, 900)},
        {"cascade from the front frame", QRect(0, 0, 1920, 1080), kOpenbox, QRect(100, 60, 1442, 928),
         QRect(128 + 1, 88 + 23, 1440, 900)},
        {"cascade that would pass the right edge goes back to the top left", QRect(0, 0, 1920, 1080), kOpenbox,
         QRect(470, 60, 1442, 928), QRect(1, 23, 1440, 900)},
        {"cascade that would pass the bottom goes back to the top left", QRect(0, 24, 1920, 1056), {},
         QRect(200, 160, 1440, 900), QRect(0, 24, 1440, 900)},
        {"cascade that ends exactly at the edge stays", QRect(0, 0, 1920, 1080), {}, QRect(452, 152, 1440, 900),
         QRect(480, 180, 1440, 900)},
        {"a front window larger than the screen is made to fit", QRect(0, 0, 1366, 768), kOpenbox,
         QRect(-639, -378, 2882, 1828), QRect(1, 23, 1364, 740)},
        {"a front window left of the screen brings the next one in", QRect(0, 0, 1920, 1080), {},
         QRect(-300, 100, 800, 600), QRect(0, 0, 800, 600)},
        {"no screen: the size it would have", QRect(), kOpenbox, std::nullopt, QRect(1, 23, 1440, 900)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QRect client = fit_new_window(c.available, c.extents, c.front_frame);
        EXPECT_EQ(client, c.client);
        // The case without a screen passes an empty rectangle, which is not valid and can contain
        // no frame.
        if (c.available.isValid()) {
            const QRect frame = client.marginsAdded(c.extents);
            EXPECT_TRUE(c.available.contains(frame)) << "frame " << frame.x() << "," << frame.y() << " "
                                                     << frame.width() << "x" << frame.height();
        }
    }
}

}  // namespace
}  // namespace olvik::documents
