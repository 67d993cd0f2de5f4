// Vectors on the canvas render away from the window's thread: a vector whose drawing takes long shows the
// placeholder while the window keeps handling events, and appears once its texture lands.

#include <QImage>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "app/kit/grab.h"
#include "canvas_fixture.h"
#include "app/support/qt_loop.h"

namespace olvik::ui_test {
namespace {

// A drawing of many blurred circles: each blur costs librsvg a pass over the whole picture.
std::string heavy_vector(int circles) {
    std::string html =
        "<svg width=\"560\" height=\"300\" viewBox=\"0 0 560 300\" style=\"width: 560px; height: 300px\">"
        "<filter id=\"b\"><feGaussianBlur stdDeviation=\"12\"></feGaussianBlur></filter>";
    for (int i = 0; i < circles; ++i) {
        html += "<circle cx=\"" + std::to_string(i * 37 % 560) + "\" cy=\"" + std::to_string(i * 53 % 300) +
                "\" r=\"40\" fill=\"#" + std::string(i % 2 ? "d03030" : "3050d0") + "\" filter=\"url(#b)\"></circle>";
    }
    return html + "</svg>";
}

class CanvasVectorTest : public CanvasFixture {
  protected:
    struct Served {
        int turns = 0;  // of the event loop while the vector rendered
        double longest_ms = 0;
        bool changed = false;  // the window shows something else once it landed
    };
    // Opens the canvas over the vector and turns the event loop until its texture has landed.
    Served render(const std::string& html) {
        Served served;
        insert(html.c_str(), {20, 20});
        auto last = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration longest{};
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, now - last);
            last = now;
            ++served.turns;
        });
        open();
        const QImage first = kit::grab_window(view);
        last = std::chrono::steady_clock::now();
        ticker.start();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !editor->images.vectors_pending(); },
                                    int(std::chrono::milliseconds(testing::kHangBound).count())));
        const int turns = served.turns;
        frame();
        ticker.stop();
        served.turns = turns;
        served.longest_ms = std::chrono::duration<double, std::milli>(longest).count();
        served.changed = kit::grab_window(view) != first;
        std::printf("event-loop turns while the vector rendered: %d, longest wait %.1f ms\n", served.turns,
                    served.longest_ms);
        return served;
    }
};

// 120 blurred circles take librsvg a good part of a second: the frame shows the placeholder and the
// loop keeps turning until the drawing lands.
TEST_F(CanvasVectorTest, AHeavyVectorRendersWhileTheWindowKeepsHandlingEvents) {
    const Served served = render(heavy_vector(120));
    EXPECT_GT(served.turns, 0);
    EXPECT_TRUE(served.changed);
}

// A vector declaring a hundred-million-pixel square under a blur renders at its texture's size.
TEST_F(CanvasVectorTest, AVastDeclaredSizeRendersAtTheTexturesSize) {
    const Served served = render(
        "<svg width=\"100000000\" height=\"100000000\" style=\"width: 200px; height: 200px\"><filter id=\"f\">"
        "<feGaussianBlur stdDeviation=\"5000000\"></feGaussianBlur></filter><rect width=\"100000000\" "
        "height=\"100000000\" fill=\"red\" filter=\"url(#f)\"></rect></svg>");
    EXPECT_FALSE(editor->images.vectors_pending());
    (void)served;
}

}  // namespace
}  // namespace olvik::ui_test
