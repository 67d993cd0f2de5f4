// Where a popup menu opens: wholly on its screen's usable area, below its control where it fits.
#include <gtest/gtest.h>

#include "app/inspector/menu_place.h"

namespace olvik::inspector {
namespace {

TEST(MenuPlace, TheMenuStaysOnTheScreen) {
    const QRect screen(0, 0, 1600, 1000);
    struct Case {
        const char* what;
        QRect anchor;
        QSize menu;
        QPoint at;
    };
    const Case cases[] = {
        {"room below", {100, 100, 80, 24}, {200, 300}, {100, 126}},
        {"low on the screen: above", {100, 900, 80, 24}, {200, 300}, {100, 598}},
        {"past the right edge: moved left", {1500, 100, 80, 24}, {200, 300}, {1400, 126}},
        {"low and right", {1550, 950, 40, 24}, {200, 300}, {1400, 648}},
        {"no room either way: held on the screen", {100, 500, 80, 24}, {200, 1200}, {100, 0}},
        {"taller than below, not above", {100, 800, 80, 24}, {200, 180}, {100, 618}},
    };
    for (const Case& c : cases) {
        const QPoint at = menu_place(c.anchor, c.menu, screen);
        EXPECT_EQ(at, c.at) << c.what;
        const QRect menu(at, c.menu);
        if (c.menu.height() <= screen.height()) EXPECT_TRUE(screen.contains(menu)) << c.what;
    }
    // A second screen to the right: the menu keeps to the screen of its control.
    const QRect right(1600, 0, 1280, 800);
    EXPECT_EQ(menu_place({2800, 700, 60, 24}, {200, 300}, right), QPoint(2680, 398));
}

}  // namespace
}  // namespace olvik::inspector
