// Shader fills on the canvas in a window on the offscreen platform, rendered by the document's own
// "shaders" thread on the GPU renderer: an animated fill moves between paints without any paint waiting
// for it, a replaced document shows none of the old frames, and a long run keeps its frames and memory
// bounded.

#include <QImage>

#include <algorithm>
#include <cstddef>
#include <chrono>
#include <fstream>
#include <set>
#include <thread>

#include "app/canvas/frame/pictures.h"
#include "app/kit/grab.h"
#include "canvas_fixture.h"

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's count of the bytes its allocator holds for the program (GCC ships no header
// for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using design_core::NodeId;

constexpr const char* kAnimated =
    "<div data-name=\"Board\" style=\"width: 300px; height: 200px; background-color: #ffffff; padding: 20px\">"
    "<div data-name=\"Fill\" data-shader=\"mesh-gradient\" data-speed=\"1\" "
    "style=\"width: 240px; height: 140px; border-radius: 12px\"></div></div>";

// The process's size. Under AddressSanitizer its live heap: the sanitizer keeps freed blocks resident in
// its quarantine for a while, so the resident size grows with what was freed until the quarantine fills.
long resident_kib() {
#if defined(__SANITIZE_ADDRESS__)
    return long(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return 0;
#endif
}

class CanvasShadersTest : public CanvasFixture {
  protected:
    images::ShaderStore& store() { return editor->images.shaders; }

    // Frames until `done` holds, with real time for the worker between them.
    bool frames_until(const std::function<bool()>& done, std::chrono::seconds limit = 30s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            view->update();
            frame();
            if (done()) return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    QImage fill_picture() {
        QImage whole = kit::grab_window(view).convertToFormat(QImage::Format_ARGB32);
        const qreal s = whole.devicePixelRatio();
        return whole.copy(QRect(int(30 * s), int(30 * s), int(220 * s), int(120 * s)));
    }
};

TEST_F(CanvasShadersTest, AnAnimatedFillChangesBetweenPaintsAndNoPaintWaits) {
    insert(kAnimated, {0, 0});
    open(Camera{0, 0, 1});
    const NodeId fill = named("Fill");
    ASSERT_TRUE(frames_until([&] { return store().frame_ready(fill); })) << store().error().value_or("no error");
    const QImage first = fill_picture();
    // Some pixel of the fill is not the board's white.
    bool painted = false;
    for (int y = 0; y < first.height() && !painted; y += 7)
        for (int x = 0; x < first.width() && !painted; x += 7) painted = first.pixel(x, y) != qRgb(255, 255, 255);
    EXPECT_TRUE(painted);
    const images::SharedImage shown = store().cached(fill);
    ASSERT_TRUE(frames_until([&] { return store().cached(fill) != shown; }));
    EXPECT_NE(fill_picture(), first);
    EXPECT_LT(editor->peak_paint_ms, 500.0f);  // a paint that waited for the GPU would take far longer
}

TEST_F(CanvasShadersTest, AReplacedDocumentShowsNoOldFrame) {
    insert(kAnimated, {0, 0});
    open(Camera{0, 0, 1});
    const NodeId fill = named("Fill");
    ASSERT_TRUE(frames_until([&] { return store().frame_ready(fill); }));
    const std::uint64_t old_id = store().cached(fill)->id;
    editor->reset_caches();
    EXPECT_EQ(store().frame_count(), 0u);
    // Whatever lands afterwards is a frame of the new epoch, never the old image.
    ASSERT_TRUE(frames_until([&] { return store().frame_ready(fill); }));
    EXPECT_NE(store().cached(fill)->id, old_id);
}

TEST_F(CanvasShadersTest, ALongAnimationKeepsFramesAndMemoryBounded) {
    // Three fills side by side, each its own frame cache entry.
    insert(kAnimated, {0, 0});
    insert(kAnimated, {320, 0});
    insert(kAnimated, {0, 220});
    open(Camera{0, 0, 0.8f});
    std::set<std::uint64_t> seen;
    long warm = 0;
    long later = 0;
    long kept = 0;
    int landed = 0;
    // The canvas keeps tiles of earlier frames up to its own budget (256 MiB), and the process's size
    // swings by some 20 MiB from paint to paint as tile pictures are freed and made again. The peak size
    // of the 150 paints after the first 800 (by then the shader is compiled and the tiles have filled) is
    // set against the peak of the 150 after them: a leaked frame per landing would add some 30 MiB.
    for (int paint = 0; paint < 1100; ++paint) {
        view->update();
        frame();
        std::this_thread::sleep_for(3ms);
        for (NodeId root : editor->document.roots())
            for (NodeId id : editor->document.descendants(root))
                if (images::SharedImage image = store().cached(id); image && seen.insert(image->id).second) ++landed;
        EXPECT_LE(store().frame_bytes(), images::ShaderStore::frame_budget);
        if (paint >= 800) {
            long& peak = paint < 950 ? warm : later;
            peak = std::max(peak, resident_kib());
        }
        if (paint == 949) kept = long(view->pictures().bytes() / 1024);
    }
    // On a loaded machine fewer frames land, and the kept tiles may still be filling towards their budget:
    // what they grew by is the canvas's own.
    const long kept_growth = std::max(0L, long(view->pictures().bytes() / 1024) - kept);
    EXPECT_GT(landed, 6);  // the fills moved on
    EXPECT_LE(store().frame_count(), 3u);
#if !defined(__SANITIZE_THREAD__)
    // Replaced frames were retired and let go: the process grew by less than a few tiles' worth. (Not
    // under ThreadSanitizer, whose own allocator and shadow memory grow with what it has watched; the plain
    // and AddressSanitizer builds hold the bound.)
    EXPECT_LT(later - warm - kept_growth, 16 * 1024) << "the kept tiles grew by " << kept_growth << " KiB";
#endif
}

}  // namespace
}  // namespace olvik::ui_test
