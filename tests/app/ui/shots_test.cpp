// Pictures of windows: their size at the screen's device pixel ratio (run again with OLVIK_UI_SCALE=2),
// read back by Pillow, and popups composed at their places.
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/kit/grab.h"
#include "app/kit/menu_style.h"
#include "app/support/qt_loop.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

class Shots : public UiTest {};

// Pillow's reading of a PNG's size, "WxH".
std::string pillow_size(const std::filesystem::path& path) {
    QProcess pillow;
    pillow.start("/usr/bin/python3",
                 {"-c", "import sys; from PIL import Image; print('%dx%d' % Image.open(sys.argv[1]).size)",
                  QString::fromStdString(path.string())});
    if (!pillow.waitForFinished(20000)) return "pillow did not answer";
    return pillow.readAllStandardOutput().trimmed().toStdString();
}

TEST_F(Shots, AWindowPictureIsItsSizeTimesTheScale) {
    window(QSize(480, 320));
    auto* layout = new QVBoxLayout(&window());
    layout->addWidget(new QPushButton("A button"));
    show();
    const double scale = window().devicePixelRatioF();
    const std::filesystem::path path = shoot(&window(), "window");
    EXPECT_EQ(pillow_size(path), std::to_string(static_cast<int>(480 * scale)) + "x" +
                                     std::to_string(static_cast<int>(320 * scale)));
    EXPECT_TRUE(std::filesystem::exists(path.parent_path() / "index.html"));
    EXPECT_EQ(path.parent_path().filename(), "AWindowPictureIsItsSizeTimesTheScale");
}

TEST_F(Shots, TheWindowPictureHoldsAnOpenMenuAtItsPlace) {
    // The program's menus, rounded and clear outside their corners, whichever test ran first.
    kit::install_menu_style();
    window(QSize(480, 320));
    auto* layout = new QVBoxLayout(&window());
    auto* button = new QPushButton("Menu");
    layout->addWidget(button);
    layout->addStretch();
    show();
    QMenu menu(button);
    menu.addAction("First entry");
    menu.addAction("Second entry");
    const QPoint place(60, 90);
    menu.popup(window().mapToGlobal(place));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    settle();

    const QImage picture = kit::grab_window(&window());
    const QImage alone = menu.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const double scale = picture.devicePixelRatio();
    ASSERT_EQ(scale, alone.devicePixelRatio());
    const QRect in_picture(QPoint(place.x() * scale, place.y() * scale), alone.size());
    ASSERT_TRUE(QRect(QPoint(0, 0), picture.size()).contains(in_picture));
    // The menu over the window: where the menu is clear (a rounded corner of the kit's menus) the window
    // shows through, blended as the menu's window would be over it.
    const QImage bare = window().grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage expected = bare.copy(in_picture);
    expected.setDevicePixelRatio(1);
    QImage menu_only = alone;
    menu_only.setDevicePixelRatio(1);
    {
        QPainter painter(&expected);
        painter.drawImage(0, 0, menu_only);
    }
    QImage shown = picture.copy(in_picture).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    shown.setDevicePixelRatio(1);
    EXPECT_EQ(shown, expected);
    // Outside the menu the window shows through.
    EXPECT_EQ(picture.pixel(2, 2), bare.pixel(2, 2));
    EXPECT_NE(picture.copy(in_picture), bare.copy(in_picture));
    shoot(&window(), "open-menu");
    menu.close();
}

TEST_F(Shots, TheWindowPictureHoldsATooltipOverItsWidget) {
    window(QSize(480, 320));
    auto* layout = new QVBoxLayout(&window());
    auto* button = new QPushButton("Hover me");
    layout->addWidget(button);
    layout->addStretch();
    show();
    const QImage before = kit::grab_window(&window());
    QToolTip::showText(button->mapToGlobal(QPoint(20, 20)), "A tooltip over the window", button);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); },
                                int(std::chrono::milliseconds(testing::kHangBound).count())));
    settle();
    const QImage with_tip = kit::grab_window(&window());
    EXPECT_NE(with_tip, before);
    shoot(&window(), "tooltip");
    QToolTip::hideText();
}

}  // namespace
}  // namespace olvik::ui_test
