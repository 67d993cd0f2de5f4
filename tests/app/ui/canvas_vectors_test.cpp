// Vectors on the canvas render away from the window's thread: a vector whose drawing takes long shows the
// placeholder while the window keeps handling events, and appears once its texture lands.

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "app/export/editor_render.h"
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

// Whether a straight or premultiplied RGBA pixel is clearly red, as the drawing's red circles are and the
// grey stand-in is not.
bool reddish(std::uint8_t r, std::uint8_t g, std::uint8_t b) { return r > 60 && r > g + 40 && r > b + 40; }

bool any_red(const effects::EffectImage& held) {
    if (!held.image || held.image->frames.empty()) return false;
    const std::vector<std::uint8_t>& bgra = held.image->frames.front().bgra;
    for (std::size_t i = 0; i + 3 < bgra.size(); i += 4)
        if (reddish(bgra[i + 2], bgra[i + 1], bgra[i])) return true;
    return false;
}

bool any_red(const RgbaImage& picture) {
    for (std::size_t i = 0; i + 3 < picture.pixels.size(); i += 4)
        if (reddish(picture.pixels[i], picture.pixels[i + 1], picture.pixels[i + 2])) return true;
    return false;
}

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

// A heavy drawing inside a node shown through its effect image: the image is first made with the drawing's
// stand-in while the drawing renders on the background pool and the loop keeps turning, then made again
// once the drawing lands. An export made while the stand-in shows waits for the drawing.
struct EffectCase {
    const char* name;
    const char* style;  // what makes the wrapper an effect image
};

class CanvasEffectVectorTest : public CanvasVectorTest, public ::testing::WithParamInterface<EffectCase> {};

TEST_P(CanvasEffectVectorTest, AHeavyVectorInsideRendersWhileTheWindowKeepsHandlingEvents) {
    const std::string html = std::string("<div data-name=\"Wrapper\" style=\"") + GetParam().style +
                             "; width: 560px; height: 300px\">" + heavy_vector(120) + "</div>";
    insert(html.c_str(), {20, 20});
    const design_core::NodeId wrapper = named("Wrapper");
    auto held = [&]() -> const effects::EffectImage* {
        const effects::Entry* entry = editor->effects.entry(wrapper);
        return entry != nullptr && entry->image ? &*entry->image : nullptr;
    };
    int turns_while_rendering = 0;
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (editor->images.vectors_pending()) ++turns_while_rendering;
    });
    ticker.start();
    open();
    // First the canvas's own image with the stand-in; an export then, which must draw the drawing and
    // leaves its exact image in the store; then the canvas at another zoom, whose image is made with the
    // stand-in again and renewed once the drawing lands at that size.
    bool stand_in_held = false, stand_in_again = false;
    std::optional<exports::Rendered> exported;
    ASSERT_TRUE(testing::run_until([&] {
        frame();
        const effects::Entry* entry = editor->effects.entry(wrapper);
        const effects::EffectImage* image = held();
        if (image != nullptr && image->stand_ins && !stand_in_held) {
            stand_in_held = true;
            EXPECT_FALSE(any_red(*image)) << "the stand-in is grey";
            auto task = exports::render(editor, wrapper, 1.0f, true);
            bool finished = false;
            task.start([&] { finished = true; });
            EXPECT_TRUE(testing::run_until([&] {
                clock->advance(std::chrono::milliseconds(5));
                return finished;
            }));
            if (finished && task.result().ok()) exported = task.result().value();
            editor->camera = Camera{0, 0, 0.7f};
            editor->notify();
            return false;
        }
        if (stand_in_held && image != nullptr && image->stand_ins) stand_in_again = true;
        return stand_in_again && image != nullptr && !image->stand_ins && !entry->exact &&
               !editor->images.vectors_pending() && !editor->effects.effects_running;
    }));
    ticker.stop();
    EXPECT_TRUE(stand_in_held) << "the effect image was first made without waiting for the drawing";
    EXPECT_GT(turns_while_rendering, 0);
    EXPECT_TRUE(any_red(*held())) << "the effect image shows the drawing once it landed";
    ASSERT_TRUE(exported.has_value());
    EXPECT_TRUE(any_red(exported->picture)) << "the export drew the drawing";
}

// A heavy drawing file dropped, pasted as a file, or pasted as SVG data: it is read and drawn away from the
// window's thread, which keeps turning until the drawing shows.
TEST_F(CanvasVectorTest, AHeavyDrawingDroppedOrPastedIsDrawnWhileTheWindowKeepsHandlingEvents) {
    const std::string drawing = "<svg xmlns=\"http://www.w3.org/2000/svg\"" + heavy_vector(120).substr(4);
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("olvik-vector-drop-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "circles.svg").string();
    std::ofstream(path) << drawing;
    auto as_file = [&] {
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        return data;
    };
    struct Route {
        const char* name;
        std::function<void()> bring;
        bool turns_the_loop;  // the gesture itself handles events, so the drawing may land within it
    };
    const Route routes[] = {
        {"dropped file",
         [&] {
             std::unique_ptr<QMimeData> data(as_file());
             EXPECT_TRUE(ui_test::drop(view, *data, QPoint(20, 20)));
         },
         true},
        {"pasted file",
         [&] {
             QApplication::clipboard()->setMimeData(as_file());
             view->paste();
         },
         false},
        {"pasted drawing",
         [&] {
             auto* data = new QMimeData;
             data->setData("image/svg+xml", QByteArray::fromStdString(drawing));
             QApplication::clipboard()->setMimeData(data);
             view->paste();
         },
         false},
    };
    open();
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        // The canvas empty again, with nothing kept of the drawing before.
        for (design_core::NodeId root : std::vector(editor->document.roots())) editor->document.remove(root);
        editor->images.vector_textures.clear();
        editor->changed();
        frame();
        const QImage empty = kit::grab_window(view);
        // The loop's turns while the drawing renders.
        int turns_while_rendering = 0;
        bool rendering_seen = false;
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            if (editor->images.vectors_pending()) ++turns_while_rendering;
        });
        ticker.start();
        route.bring();
        if (!route.turns_the_loop)
            EXPECT_TRUE(editor->document.roots().empty()) << "the drawing is read and parsed away from the window's thread";
        ASSERT_TRUE(testing::run_until([&] {
            frame();
            rendering_seen = rendering_seen || editor->images.vectors_pending();
            return !editor->document.roots().empty() && rendering_seen && !editor->images.vectors_pending();
        }));
        ticker.stop();
        frame();
        EXPECT_GT(turns_while_rendering, 0);
        const QImage shown = kit::grab_window(view);
        EXPECT_NE(shown, empty);
        bool red = false;
        for (int y = 0; y < shown.height() && !red; ++y)
            for (int x = 0; x < shown.width() && !red; ++x) {
                const QColor c = shown.pixelColor(x, y);
                red = reddish(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue()));
            }
        EXPECT_TRUE(red) << "the drawing shows";
    }
    std::filesystem::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Wrappers, CanvasEffectVectorTest,
                         ::testing::Values(EffectCase{"filtered", "filter: blur(2px)"},
                                           // Its own white paint under the drawing overlaps it: the wrapper
                                           // is composed as one group.
                                           EffectCase{"translucent", "opacity: 0.6; background-color: #ffffff"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace olvik::ui_test
