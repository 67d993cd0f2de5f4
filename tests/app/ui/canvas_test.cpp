// The canvas of a design in a window, driven by real input through the window on the offscreen platform
// with the application's clock stood still: fits, frame pacing and statistics, the wheel and the pinch,
// panning, the space bar, cursors, focus and actions, a paint during an editor update, and the kept
// pictures against a direct paint of the same frame and the offscreen render of the same region.

#include <QBuffer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

#include "app/actions/keymap.h"
#include "app/async/clock.h"
#include "app/canvas/canvas_view.h"
#include "app/canvas/frame/overlays.h"
#include "app/canvas/frame/pictures.h"
#include "app/export/snapshot.h"
#include "app/kit/grab.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/kit/window_root.h"
#include "app/mcp_tools/families.h"
#include "app/support/qt_loop.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

using namespace std::chrono_literals;
using canvas::CanvasView;
using design_core::NodeId;

// Three artboards: boxes with radii, borders and shadows, text, and one that overlaps another.
constexpr const char* kArtboards =
    "<div data-name=\"Card\" style=\"width: 220px; height: 150px; background-color: #fafafa; padding: 12px; "
    "border-radius: 10px; border: 1px solid #c8c8d0; box-shadow: 0 4px 12px rgba(0,0,0,0.25); display: flex; "
    "flex-direction: column; gap: 8px\">"
    "<div style=\"height: 28px; background-color: #3b6fd8; border-radius: 6px\"></div>"
    "<div style=\"font-family: DejaVu Sans; font-size: 15px; color: #222\">Olvik canvas</div>"
    "<div style=\"height: 20px; width: 120px; background-color: #e0803a; border: 2px dashed #603010\"></div>"
    "</div>";

// Cards of text in three families at 12 to 24 px on one artboard, with a layer that multiplies what lies
// under it laid over the artboard's corner.
std::string text_cards() {
    const char* families[] = {"DejaVu Sans", "Liberation Serif", "Inter"};
    const int sizes[] = {12, 15, 18, 24};
    std::string html =
        "<div style=\"width: 600px; display: flex; flex-wrap: wrap; gap: 10px; padding: 10px; "
        "background-color: #f4f4f0\">";
    for (const char* family : families) {
        for (int size : sizes) {
            html += "<div style=\"width: 130px; padding: 6px; background-color: #ffffff; border: 1px solid #c8c8d4; "
                    "border-radius: 6px; font-family: " +
                    std::string(family) + "; font-size: " + std::to_string(size) +
                    "px; color: #2a2a33\">Type at " + std::to_string(size) + " px, Hamburgefonstiv</div>";
        }
    }
    return html + "</div>";
}
constexpr const char* kMultiplied =
    "<div style=\"width: 120px; height: 90px; background-color: #40a0e0; mix-blend-mode: multiply\"></div>";

QImage picture(CanvasView& view) {
    return kit::grab_window(&view).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// The largest difference of one channel between two pictures of the same size (256 when the sizes
// differ), and how many pixels differ by more than `over`.
struct Difference {
    int most = 0;
    int pixels_over = 0;
};
Difference difference(const QImage& a, const QImage& b, int over = 2) {
    if (a.size() != b.size()) return {256, a.width() * a.height()};
    Difference d;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const int m = std::max({std::abs(qRed(pa[x]) - qRed(pb[x])), std::abs(qGreen(pa[x]) - qGreen(pb[x])),
                                    std::abs(qBlue(pa[x]) - qBlue(pb[x])), std::abs(qAlpha(pa[x]) - qAlpha(pb[x]))});
            d.most = std::max(d.most, m);
            if (m > over) ++d.pixels_over;
        }
    }
    return d;
}
int largest_difference(const QImage& a, const QImage& b) { return difference(a, b).most; }

// How far two pictures of the canvas (device pixels) may differ, pixel by pixel: 2/255 in a channel; 3/255
// where the painted areas of two top-level layers overlap, grown by 2 device pixels of anti-aliasing (a
// kept tile is painted over transparency and then laid over what lies below: two roundings of 8-bit
// premultiplied pixels where a direct paint has one); under the artboard labels, which only the canvas
// draws, anything when the other picture has none.
struct Tolerance {
    QSize size;
    std::vector<std::uint8_t> most;   // per pixel
    std::vector<std::uint8_t> label;  // per pixel: under an artboard label
};
Tolerance tolerance_of(const CanvasView& view) {
    const Editor& e = *view.editor();
    const double s = view.devicePixelRatioF();
    const Camera& c = e.camera;
    Tolerance t{view.size() * s, {}, {}};
    t.most.assign(std::size_t(t.size.width()) * std::size_t(t.size.height()), 2);
    t.label.assign(t.most.size(), 0);
    auto fill = [&](std::vector<std::uint8_t>& into, double x0, double y0, double x1, double y1, std::uint8_t value) {
        const int left = std::max(0, int(std::floor(x0))), top = std::max(0, int(std::floor(y0)));
        const int right = std::min(t.size.width(), int(std::ceil(x1))), bottom = std::min(t.size.height(), int(std::ceil(y1)));
        for (int y = top; y < bottom; ++y) {
            for (int x = left; x < right; ++x) {
                std::uint8_t& m = into[std::size_t(y) * std::size_t(t.size.width()) + std::size_t(x)];
                m = std::max(m, value);
            }
        }
    };
    std::vector<design_core::Rect> painted;
    for (NodeId root : e.document.roots()) {
        if (const design_core::LayoutBox* box = e.layout->get(root)) painted.push_back(box->bounds);
    }
    for (std::size_t i = 0; i < painted.size(); ++i) {
        for (std::size_t j = i + 1; j < painted.size(); ++j) {
            const design_core::Rect& a = painted[i];
            const design_core::Rect& b = painted[j];
            const double x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
            const double x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
            if (!(x0 < x1) || !(y0 < y1)) continue;
            fill(t.most, (x0 * c.zoom + c.pan_x) * s - 2, (y0 * c.zoom + c.pan_y) * s - 2, (x1 * c.zoom + c.pan_x) * s + 2,
                 (y1 * c.zoom + c.pan_y) * s + 2, 3);
        }
    }
    for (const canvas::OverlayLabel& label : canvas::build_overlays(view).labels) {
        const design_core::Rect& r = label.clip;
        fill(t.label, r.x * s - 1, r.y * s - 1, (r.x + r.w) * s + 1, (r.y + r.h) * s + 1, 1);
    }
    return t;
}
// The pixels of `a` and `b` apart by more than the tolerance, the largest difference among them, and
// the strays: pixels 3/255 apart outside the overlaps.
// NOTE: a kept tile reaches the painter's coordinates by sums in other orders than a direct paint; where
// float rounding falls on either side of a step (the rasteriser's 1/64 device pixel for an edge, the whole
// device pixel a blurred shadow's picture is placed on) the pixels next to it come out 3/255 apart. A few
// such pixels show in the states below, at scale 2 more than at scale 1.
struct Beyond {
    int pixels = 0;
    int most = 0;
    int strays = 0;
    QPoint first{-1, -1};
};
Beyond beyond(const QImage& a, const QImage& b, const Tolerance& t, bool both_have_labels) {
    if (a.size() != b.size() || a.size() != t.size) return {a.width() * a.height(), 256, 0, {}};
    auto channels = [](QRgb p, QRgb q) {
        return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q)),
                         std::abs(qAlpha(p) - qAlpha(q))});
    };
    Beyond out;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            const std::size_t i = std::size_t(y) * std::size_t(a.width()) + std::size_t(x);
            if (t.label[i] && !both_have_labels) continue;
            const int m = channels(pa[x], pb[x]);
            if (m <= t.most[i]) continue;
            if (m == 3) {
                ++out.strays;
                continue;
            }
            if (out.pixels == 0) out.first = QPoint(x, y);
            ++out.pixels;
            out.most = std::max(out.most, m);
        }
    }
    return out;
}

class CanvasTest : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        static const bool bound = [] {
            actions::bind_keys();
            return true;
        }();
        (void)bound;
        clock = std::make_shared<async::FakeClock>();
        async::install_clock(clock);
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
    }
    void TearDown() override {
        view = nullptr;
        UiTest::TearDown();
        editor.reset();
        async::install_clock(nullptr);
    }

    // The canvas filling a window of `size`, with a line edit above it to hold the focus elsewhere.
    void open(QSize size = {640, 400}) {
        QWidget& w = window(QSize(size.width(), size.height() + 30));
        auto* layout = new QVBoxLayout(&w);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        other = new QLineEdit;
        other->setObjectName("other");
        other->setFixedHeight(30);
        layout->addWidget(other);
        view = new CanvasView(editor, &w);
        view->setFixedSize(size);
        layout->addWidget(view);
        show();
        frame();
    }

    std::vector<NodeId> insert(const char* html, design_core::Point at = {0, 0}) {
        auto parsed = design_core::testing::read_html_fragment(html);
        EXPECT_TRUE(parsed.ok());
        if (!parsed.ok()) return {};
        auto placed = design_core::ops::insert_nodes(editor->document, std::nullopt,
                                                     design_core::ops::InsertMode::Append, parsed.value(), at);
        EXPECT_TRUE(placed.ok());
        editor->changed();
        return placed.ok() ? placed.value() : std::vector<NodeId>{};
    }

    // The clock on by `by`, then whatever fell due is painted.
    void advance(std::chrono::milliseconds by) {
        clock->advance(by);
        settle();
    }
    // Lets the pending frame come.
    void frame() {
        settle();
        advance(async::Clock::frame);
    }
    // Frames until nothing more is asked for (effect images and pictures arriving), at most `limit` of
    // them while no background work runs. Effect images and pictures are made on the background executor:
    // real time passes for them, as long as a slow machine needs up to the hang bound.
    void settle_frames(int limit = 200) {
        const auto hung = std::chrono::steady_clock::now() + testing::kHangBound;
        for (int i = 0; i < limit;) {
            if (editor->effects.effects_running || !editor->image_tasks.empty()) {
                ASSERT_LT(std::chrono::steady_clock::now(), hung) << "effect images or pictures still being made";
                QTest::qWait(5);
            } else {
                ++i;
            }
            frame();
            if (!view->frame_pending() && !editor->effects.effects_running && editor->image_tasks.empty()) {
                settle();
                if (!view->frame_pending()) return;
            }
        }
    }

    std::shared_ptr<async::FakeClock> clock;
    EditorHandle editor;
    CanvasView* view = nullptr;
    QLineEdit* other = nullptr;
};

// ---- Fits ----

TEST_F(CanvasTest, AFitAskedForBeforeTheFirstFrameIsMadeByIt) {
    struct Case {
        const char* name;
        QSize element;
        const char* html;  // none: an empty page
        bool given;
        Camera camera;
    };
    const char* small = "<div style=\"width: 100px; height: 50px; background-color: #48c\"></div>";
    const char* huge = "<div style=\"width: 10000px; height: 10000px; background-color: #48c\"></div>";
    const std::vector<Case> cases = {
        {"all content, at most 1", {1128, 728}, small, false, {514, 339, 1}},
        {"given nodes, at most 4", {1128, 728}, small, true, {364, 264, 4}},
        {"too large: the least zoom", {328, 328}, huge, false, {164 - 100, 164 - 100, 0.02f}},
        {"an empty page: nothing", {328, 328}, nullptr, false, Camera{}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        const std::vector<NodeId> ids = c.html ? insert(c.html) : std::vector<NodeId>{};
        editor->pending_fit = c.given ? ids : std::vector<NodeId>{};
        // A window of its own for each case: the element's size is known from the first frame on.
        QWidget top;
        top.resize(c.element);
        auto* canvas = new CanvasView(editor, &top);
        canvas->resize(c.element);
        top.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&top));
        settle();
        advance(async::Clock::frame);
        EXPECT_FALSE(editor->pending_fit);
        EXPECT_NEAR(editor->camera.zoom, c.camera.zoom, 1e-5);
        EXPECT_NEAR(editor->camera.pan_x, c.camera.pan_x, 1e-3);
        EXPECT_NEAR(editor->camera.pan_y, c.camera.pan_y, 1e-3);
        EXPECT_FALSE(editor->zoomed_at);  // a deferred fit is no zoom change
    }
}

// ---- Frames ----

TEST_F(CanvasTest, FramesFollowAZoomFor180MillisecondsThenOneMore) {
    insert(kArtboards);
    open();
    settle_frames();
    wheel(view, QPoint(0, 120), QPoint(0, 30), Qt::ControlModifier, QPoint(200, 150));
    ASSERT_TRUE(editor->zoomed_at);
    const Instant zoomed = *editor->zoomed_at;
    std::vector<double> painted;  // ms after the zoom
    std::uint64_t frames = editor->frames;
    for (int i = 0; i < 40; ++i) {
        advance(8ms);
        if (editor->frames != frames) {
            painted.push_back(std::chrono::duration<double, std::milli>(editor->now() - zoomed).count());
            frames = editor->frames;
        }
    }
    ASSERT_GE(painted.size(), 10u);
    // Frames until 180 ms, each at least one interval after the one before; the first after it ends the
    // zoom's frames and asks for the last one.
    for (std::size_t i = 1; i < painted.size(); ++i) EXPECT_GE(painted[i] - painted[i - 1], 16 - 1e-9);
    EXPECT_EQ(std::count_if(painted.begin(), painted.end(), [](double ms) { return ms >= 180; }), 2);
    EXPECT_LT(painted.back(), 180 + 2 * 16 + 1);
    EXPECT_FALSE(editor->zoomed_at);
    EXPECT_FALSE(view->frame_pending());
}

TEST_F(CanvasTest, FpsCountsTheFramesOfTheLastSecondAndThePeakDecays) {
    insert(kArtboards);
    open();
    settle_frames();
    advance(2000ms);
    // 31 frames 1000/30 ms apart: the first is then exactly one second old and still counted.
    const auto step = std::chrono::milliseconds(1000) / 30.0;
    const Instant start = clock->now() + 100ms;
    for (int i = 0; i <= 30; ++i) {
        const auto due = start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(step * i);
        const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - clock->now());
        advance(wait);
        view->update();
        float peak_before = editor->peak_paint_ms;
        view->repaint();
        EXPECT_FLOAT_EQ(editor->peak_paint_ms, std::max(peak_before * 0.99f, editor->paint_ms));
    }
    // Rounded up to whole milliseconds, the last frame may lie a little past one second: 30 or 31.
    EXPECT_GE(view->fps(), 30);
    EXPECT_LE(view->fps(), 31);
    EXPECT_EQ(editor->fps, view->fps());
}

TEST_F(CanvasTest, AnIdleCanvasAsksForNoFrames) {
    insert(kArtboards);
    open();
    settle_frames();
    const std::uint64_t frames = editor->frames;
    advance(500ms);
    EXPECT_EQ(editor->frames, frames);
    editor->notify();
    advance(100ms);
    EXPECT_EQ(editor->frames, frames + 1);
    EXPECT_GE(editor->fps, 1);
    // A second later, with no frame since, the rate the agents read is none.
    advance(1100ms);
    EXPECT_EQ(editor->frames, frames + 1);
    EXPECT_EQ(editor->fps, 0);
}

TEST_F(CanvasTest, APaintDuringAnUpdateShowsTheLastFrameAndRepaintsAfterIt) {
    insert(kArtboards, {40, 40});
    open();
    settle_frames();
    const QImage before = picture(*view);
    {
        Editor::Update update(*editor);
        editor->camera.pan_x += 100;
        editor->notify();
        view->repaint();  // as a menu's own loop would paint inside the update
        EXPECT_EQ(largest_difference(picture(*view), before), 0);
    }
    settle_frames();
    EXPECT_GT(largest_difference(picture(*view), before), 0);
}

TEST_F(CanvasTest, ACameraThatIsNotANumberPaintsOnlyTheCanvas) {
    insert(kArtboards);
    open();
    const float nan = std::nanf("");
    for (Camera camera : {Camera{nan, 0, 1}, Camera{0, nan, 1}, Camera{0, 0, nan}, Camera{0, 0, 0}}) {
        const std::uint64_t frames = editor->frames;
        editor->camera = camera;
        editor->notify();
        frame();
        EXPECT_EQ(editor->frames, frames + 1);
        const QImage shown = picture(*view);
        EXPECT_EQ(shown.pixel(shown.width() / 2, shown.height() / 2), shown.pixel(shown.width() - 2, shown.height() - 2));
    }
}

// ---- Wheel and pinch ----

TEST_F(CanvasTest, TheWheelPansAndWithCtrlZoomsAboutThePointer) {
    open();
    struct Case {
        const char* name;
        QPoint angle;
        QPoint pixels;
        Qt::KeyboardModifiers keys;
        Camera from;
        Camera to;
    };
    const float e = std::exp(1.0f);
    const std::vector<Case> cases = {
        {"a line pans 40", {0, 120}, {}, {}, {10, 10, 2}, {10, 50, 2}},
        {"pixels pan as they are at any zoom", {0, 120}, {7, -3}, {}, {10, 10, 3}, {17, 7, 3}},
        {"shift turns a vertical turn sideways", {0, -120}, {}, Qt::ShiftModifier, {10, 10, 1}, {-30, 10, 1}},
        {"shift with a sideways part pans both", {0, 0}, {5, 6}, Qt::ShiftModifier, {10, 10, 1}, {15, 16, 1}},
        {"ctrl and 100 pixels: times e", {0, 120}, {0, 100}, Qt::ControlModifier, {0, 0, 1}, {200 - 200 * e, 150 - 150 * e, e}},
        {"the platform key too, -100: over e", {0, -120}, {0, -100}, Qt::MetaModifier, {0, 0, 1}, {200 - 200 / e, 150 - 150 / e, 1 / e}},
        {"at 64 the zoom stays", {0, 120}, {0, 100}, Qt::ControlModifier, {5, 5, 64}, {5, 5, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editor->camera = c.from;
        editor->zoomed_at.reset();
        wheel(view, c.angle, c.pixels, c.keys, QPoint(200, 150));
        EXPECT_NEAR(editor->camera.zoom, c.to.zoom, 1e-4 * c.to.zoom);
        EXPECT_NEAR(editor->camera.pan_x, c.to.pan_x, 1e-2);
        EXPECT_NEAR(editor->camera.pan_y, c.to.pan_y, 1e-2);
        EXPECT_EQ(editor->zoomed_at.has_value(), c.from.zoom != c.to.zoom);
        frame();
    }
    // The canvas point under the pointer stays there.
    editor->camera = Camera{33.5f, -12.25f, 0.7f};
    const QPoint at(310, 95);
    const double cx = (at.x() - 33.5) / 0.7, cy = (at.y() + 12.25) / 0.7;
    wheel(view, QPoint(0, 120), QPoint(0, 100), Qt::ControlModifier, at);
    EXPECT_NEAR(editor->camera.zoom, 0.7 * e, 1e-4);
    EXPECT_NEAR((at.x() - editor->camera.pan_x) / editor->camera.zoom, cx, 1e-3);
    EXPECT_NEAR((at.y() - editor->camera.pan_y) / editor->camera.zoom, cy, 1e-3);
}

TEST_F(CanvasTest, APinchZoomsAboutThePointerAndZeroChangesNothing) {
    open();
    editor->camera = Camera{20, 30, 1.5f};
    int notified = 0;
    Subscription counting = editor->observe([&] { ++notified; });
    pinch(view, 0, QPoint(100, 100));
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(editor->camera, (Camera{20, 30, 1.5f}));
    const QPoint at(250, 120);
    const double cx = (at.x() - 20) / 1.5, cy = (at.y() - 30) / 1.5;
    pinch(view, 0.1, at);
    EXPECT_NEAR(editor->camera.zoom, 1.65, 1e-5);
    EXPECT_NEAR((at.x() - editor->camera.pan_x) / editor->camera.zoom, cx, 1e-3);
    EXPECT_NEAR((at.y() - editor->camera.pan_y) / editor->camera.zoom, cy, 1e-3);
    EXPECT_TRUE(editor->zoomed_at);
    const Camera kept = editor->camera;
    pinch(view, std::nan(""), at);
    EXPECT_EQ(editor->camera, kept);
}

// ---- Pointer, keys and focus ----

TEST_F(CanvasTest, AMiddleDragPansAndEndsWhereverItIsReleased) {
    open();
    editor->camera = Camera{0, 0, 2};
    press(view, Qt::MiddleButton, QPoint(100, 100));
    EXPECT_TRUE(std::holds_alternative<canvas::Pan>(view->gesture()));
    frame();
    EXPECT_EQ(view->cursor().shape(), Qt::ClosedHandCursor);
    hover(view, QPoint(160, 130));
    EXPECT_EQ(editor->camera, (Camera{60, 30, 2}));
    release(other, Qt::MiddleButton);  // outside the canvas
    EXPECT_TRUE(std::holds_alternative<canvas::Idle>(view->gesture()));
    EXPECT_EQ(editor->camera.pan_x, 60 + (other->mapTo(&window(), other->rect().center()).x() - 160));
}

TEST_F(CanvasTest, TheSpaceBarHoldsTheHandUntilLetGoOrTheFocusLeaves) {
    open();
    click(view);
    ASSERT_TRUE(view->hasFocus());
    key_down(Qt::Key_Space);
    EXPECT_TRUE(view->space_held());
    key_up(Qt::Key_Space, true);  // an auto-repeated release while held
    EXPECT_TRUE(view->space_held());
    key_down(Qt::Key_Space, true);
    EXPECT_TRUE(view->space_held());
    frame();
    EXPECT_EQ(view->cursor().shape(), Qt::OpenHandCursor);
    // A left press pans while it is held.
    editor->camera = Camera{0, 0, 1};
    press(view, Qt::LeftButton, QPoint(50, 50));
    hover(view, QPoint(70, 40));
    release(view, Qt::LeftButton, QPoint(70, 40));
    EXPECT_EQ(editor->camera, (Camera{20, -10, 1}));
    key_up(Qt::Key_Space);
    EXPECT_FALSE(view->space_held());
    // Held, then the focus goes: no release comes, and the hand lets go.
    key_down(Qt::Key_Space);
    ASSERT_TRUE(view->space_held());
    click(other);
    EXPECT_FALSE(view->space_held());
    // While text is edited a space is typed, not held; the release clears it whatever the state.
    click(view);
    view->set_text_edit(canvas::TextEdit{});
    key_down(Qt::Key_Space);
    EXPECT_FALSE(view->space_held());
    view->set_text_edit(std::nullopt);
    key_down(Qt::Key_Space);
    view->set_text_edit(canvas::TextEdit{});
    key_up(Qt::Key_Space);
    EXPECT_FALSE(view->space_held());
}

TEST_F(CanvasTest, TheCursorFollowsTheGestureTheSpaceBarAndTheTool) {
    open();
    click(view);
    struct Case {
        Tool tool;
        bool text;
        Qt::CursorShape shape;
    };
    const std::vector<Case> cases = {
        {Tool::Move, false, Qt::ArrowCursor},      {Tool::Hand, false, Qt::OpenHandCursor},
        {Tool::Frame, false, Qt::CrossCursor},     {Tool::Rectangle, false, Qt::CrossCursor},
        {Tool::Ellipse, false, Qt::CrossCursor},   {Tool::Line, false, Qt::CrossCursor},
        {Tool::Pen, false, Qt::CrossCursor},       {Tool::Text, false, Qt::IBeamCursor},
        {Tool::Move, true, Qt::IBeamCursor},       {Tool::Hand, true, Qt::OpenHandCursor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.tool));
        editor->set_tool(c.tool);
        view->set_text_edit(c.text ? std::optional(canvas::TextEdit{}) : std::nullopt);
        frame();
        EXPECT_EQ(view->cursor().shape(), c.shape);
    }
}

TEST_F(CanvasTest, ActionsArriveOnlyWhileTheCanvasHasTheFocus) {
    open();
    click(other);
    ASSERT_TRUE(other->hasFocus());
    ASSERT_TRUE(key("secondary-z").ok());
    ASSERT_TRUE(key("h").ok());
    EXPECT_TRUE(view->actions_seen().empty());
    click(view);
    ASSERT_TRUE(view->hasFocus());
    ASSERT_TRUE(key("secondary-z").ok());
    ASSERT_TRUE(key("h").ok());
    EXPECT_EQ(view->actions_seen(), (std::vector{actions::ActionId::Undo, actions::ActionId::ToolHand}));
    // With a text edit the same keys reach the text actions.
    view->set_text_edit(canvas::TextEdit{});
    ASSERT_TRUE(key("backspace").ok());
    EXPECT_EQ(view->actions_seen().back(), actions::ActionId::TextBackspace);
}

// ---- Kept pictures ----

// A layer in view with nothing to show yet shows its frame's background: an artboard of a large design
// that waits for its layout (its place and pixel size), and one whose tiles a moving frame has no time for
// and no other zoom of (its laid-out rectangle). Its tiles replace it once they are there.
TEST_F(CanvasTest, LayersWithNothingToShowYetShowTheirFramesBackground) {
    std::string cards;
    for (int i = 0; i < 440; ++i) cards += "<div style='width:8px;padding:1px'>c</div>";
    const char* colors[] = {"#3366cc", "#cc3366", "#33aa66"};
    for (int board = 0; board < 12; ++board) {
        const std::string html = std::string("<div style='display:flex;flex-wrap:wrap;width:400px;height:400px;"
                                             "background-color:") +
                                 colors[board % 3] + "'>" + cards + "</div>";
        insert(html.c_str(), {float(board % 4) * 500, float(board / 4) * 500});
    }
    editor->pending_fit.reset();
    ASSERT_TRUE(editor->ensure_layout_for_view(design_core::Rect{0, 0, 450, 450}, 10));
    const QColor canvas(Qt::white);
    auto frame = [&](canvas::Pictures& pictures, bool moving, canvas::Pictures::Counts* counts) {
        QImage image(950, 450, QImage::Format_ARGB32_Premultiplied);
        image.fill(canvas);
        QPainter out(&image);
        *counts = pictures.paint(out, *editor, canvas::FrameView{0, 0, 1, 1, 950, 450, moving}, canvas);
        return image;
    };
    struct Case {
        const char* name;
        bool laid_out, moving;
        std::size_t stand_ins;
    };
    for (const Case& c : {Case{"waiting for its layout", false, false, 1}, Case{"past a moving budget", true, true, 1},
                          Case{"settled", true, false, 0}}) {
        SCOPED_TRACE(c.name);
        if (c.laid_out) editor->ensure_layout();
        canvas::Pictures pictures;
        pictures.budget = -std::chrono::microseconds(1);
        canvas::Pictures::Counts counts;
        const QImage image = frame(pictures, c.moving, &counts);
        EXPECT_EQ(counts.stand_ins, c.stand_ins);
        // The second artboard's middle, clear of its cards, and the gap between the two.
        EXPECT_EQ(image.pixelColor(700, 420 - 25), QColor("#cc3366"));
        EXPECT_EQ(image.pixelColor(470, 200), canvas);
        // The last frame repeats what this one showed.
        QImage again(950, 450, QImage::Format_ARGB32_Premultiplied);
        {
            QPainter out(&again);
            pictures.paint_last(out);
        }
        EXPECT_EQ(again.pixelColor(700, 395), QColor("#cc3366"));
    }
}

TEST_F(CanvasTest, KeptPicturesAgreeWithADirectPaint) {
    insert(kArtboards, {30, 20});
    insert(kArtboards, {300, 60});
    insert(kArtboards, {160, 140});  // over both
    std::vector<NodeId> blurred =
        insert("<div style=\"width: 80px; height: 60px; background-color: #2a9; filter: blur(3px)\"></div>", {420, 250});
    const std::vector<NodeId> cards = insert(text_cards().c_str(), {0, 420});
    insert(kMultiplied, {540, 400});
    open();
    // What the exported picture of the visible region shows, laid over the canvas colour.
    auto rendered = [&]() -> QImage {
        const Camera& c = editor->camera;
        const float s = float(view->devicePixelRatioF());
        exports::SnapshotOptions options;
        options.region = design_core::Rect{-c.pan_x / c.zoom, -c.pan_y / c.zoom, float(view->width()) / c.zoom,
                                           float(view->height()) / c.zoom};
        options.scale = c.zoom * s;
        auto image = exports::render_region(exports::SnapshotSource{editor->document, *editor->layout, &editor->images,
                                                                    nullptr, &editor->effects, &process_text_system()},
                                            options, s);
        EXPECT_TRUE(image.ok()) << image.error();
        if (!image.ok()) return {};
        const QImage straight(image.value().pixels.data(), int(image.value().width), int(image.value().height),
                              int(image.value().width) * 4, QImage::Format_RGBA8888);
        const paint::Hsla canvas = palette::doc_canvas(editor->document);
        QImage out(int(std::lround(view->width() * s)), int(std::lround(view->height() * s)),
                   QImage::Format_ARGB32_Premultiplied);
        out.fill(QColor::fromHslF(canvas.h, canvas.s, canvas.l, canvas.a));
        {
            QPainter painter(&out);
            painter.drawImage(0, 0, straight);
        }
        return out;
    };
    auto save = [&](const std::string& state, const char* what, const QImage& image) {
        std::filesystem::create_directories(shots_folder());
        image.save(QString::fromStdString((shots_folder() / (state + "-" + what + ".png")).string()));
    };
    // The canvas element's own part of a grab of its window, in device pixels.
    auto element_part = [&](const QImage& grabbed) {
        const double s = view->devicePixelRatioF();
        return grabbed.copy(QRect(view->mapTo(view->window(), QPoint(0, 0)) * s, view->size() * s));
    };
    auto agree = [&](const std::string& state) {
        SCOPED_TRACE(state);
        // The pointer of a wheel road hovers a layer: its outline is the canvas's own, as labels are.
        editor->hovered.reset();
        editor->notify();
        settle_frames();
        // A settled frame shows exact tiles only.
        EXPECT_EQ(view->pictures().last().provisional, 0u);
        EXPECT_EQ(view->pictures().provisional_tiles(), 0u);
        const QImage kept = picture(*view);
        view->set_pictures_enabled(false);
        settle_frames();
        const QImage direct = picture(*view);
        view->set_pictures_enabled(true);
        const QImage render = rendered();
        const Tolerance tolerance = tolerance_of(*view);
        const QImage shown = element_part(kept);
        for (const auto& [other, name, labels] :
             {std::tuple{element_part(direct), "direct", true}, std::tuple{render, "render", false}}) {
            SCOPED_TRACE(name);
            const Beyond b = beyond(shown, other, tolerance, labels);
            EXPECT_EQ(b.pixels, 0) << "pixels beyond the tolerance, the first at (" << b.first.x() << ", "
                                   << b.first.y() << "); the most " << b.most;
            EXPECT_LE(b.strays, 8);
            if (b.pixels > 0 || b.strays > 8) {
                save(state, "kept", shown);
                save(state, name, other);
            }
        }
        return kept;
    };
    editor->camera = Camera{0, 0, 1};
    agree("at rest");
    settle_frames();
    const std::size_t made = view->pictures().last().made;
    editor->camera = Camera{-37, 12, 1};
    editor->notify();
    settle_frames();
    EXPECT_EQ(view->pictures().last().made, made == 0 ? 0u : view->pictures().last().made);
    agree("a pan by whole pixels");
    editor->camera = Camera{-37.4f, 12.7f, 1};
    agree("a pan by a fraction");
    editor->camera = Camera{-20.25f, 5.5f, 1.37f};
    agree("a zoom");
    const NodeId first_child = editor->document.children(editor->document.roots().front()).front();
    editor->set_styles({first_child}, {{"background-color", "#c03050"}});
    agree("an edit");
    editor->set_styles(blurred, {{"filter", "blur(6px)"}});
    agree("an effect image landing");
    // A picture that arrives after the first frames that show its box.
    QImage pixels(12, 8, QImage::Format_ARGB32);
    pixels.fill(QColor(200, 60, 40));
    for (int x = 0; x < 12; ++x) pixels.setPixelColor(x, 3, QColor(20, 120, 220));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    pixels.save(&buffer, "PNG");
    const std::string img = "<img src=\"data:image/png;base64," + png.toBase64().toStdString() +
                            "\" style=\"width: 96px; height: 64px\">";
    insert(img.c_str(), {40, 260});
    agree("an image landing");
    EXPECT_TRUE(editor->images.raster("data:image/png;base64," + png.toBase64().toStdString()))
        << "the picture has landed";
    // Out of sight while it changes, then back.
    editor->camera = Camera{-5000, -5000, 1.37f};
    editor->notify();
    settle_frames();
    editor->set_styles({first_child}, {{"background-color", "#30c050"}, {"height", "40px"}});
    settle_frames();
    editor->camera = Camera{-20.25f, 5.5f, 1.37f};
    agree("an edit out of sight");

    // The roads of a zoom, each with the frames it paints while the camera moves: the settled frame
    // agrees at every zoom. Each aims at the text cards and the multiplied layer over their corner.
    click(view);
    actions::on(&window(), actions::ActionId::ZoomIn,
                [&] { editor->set_zoom(editor->camera.zoom * workspace::zoom_in_factor); });
    actions::on(&window(), actions::ActionId::ZoomTo100, [&] { editor->set_zoom(1.0f); });
    const design_core::Point aim{470, 470};
    auto before = [&](float zoom) {
        editor->selection.clear();  // the click that gave the focus selected what lay under it
        editor->hovered.reset();
        const float w = float(view->width()), h = float(view->height());
        editor->camera = Camera{w / 2 - aim.x * zoom + 0.3f, h / 2 - aim.y * zoom + 0.45f, zoom};
        editor->notify();
        settle_frames();
        editor->zoomed_at.reset();
    };
    struct Road {
        const char* name;
        std::function<void(float)> to;  // zooms the camera to about this zoom
    };
    const std::vector<Road> roads = {
        {"ctrl-wheel",
         [&](float z) {
             before(z / std::exp(0.5f));
             wheel(view, QPoint(0, 120), QPoint(0, 50), Qt::ControlModifier, QPoint(310, 190));
         }},
        {"ctrl-=",
         [&](float z) {
             before(z / workspace::zoom_in_factor);
             ASSERT_TRUE(key("secondary-=").ok());
         }},
        {"ctrl-0",
         [&](float) {
             before(0.5f);
             ASSERT_TRUE(key("secondary-0").ok());
         }},
        {"set_viewport",
         [&](float z) {
             before(z * 0.8f);
             const float w = float(view->width()), h = float(view->height());
             ASSERT_TRUE(mcp_tools::set_viewport(*editor, mcp_tools::Json{{"zoom", z}, {"pan_x", w / 2 - aim.x * z - 0.2f},
                                                                {"pan_y", h / 2 - aim.y * z + 0.35f}})
                             .ok());
         }},
    };
    for (const Road& road : roads) {
        for (float zoom : {0.25f, 0.5f, 1.0f, 1.37f, 2.0f, 4.0f}) {
            if (std::string(road.name) == "ctrl-0" && zoom != 1.0f) continue;
            const std::string state = std::string(road.name) + "-" + std::to_string(zoom).substr(0, 4);
            SCOPED_TRACE(state);
            road.to(zoom);
            ASSERT_TRUE(editor->zoomed_at) << "a zoom change";
            EXPECT_NEAR(editor->camera.zoom, zoom, 1e-3 * zoom);
            // The frames of the moving camera paint provisional tiles, then it settles.
            frame();
            EXPECT_TRUE(editor->zoomed_at);
            EXPECT_GT(view->pictures().provisional_tiles(), 0u);
            agree(state);
            EXPECT_FALSE(editor->zoomed_at);
        }
    }

    // An edit repaints only what it changed: outside the old and new painted area of the card it wrote,
    // grown by the anti-aliasing margin, the frame after it is the frame before, bit for bit. The card lies
    // partly under the multiplied layer, whose pixels there change with it.
    struct Edit {
        float zoom;
        const char* background;
        const char* radius;
    };
    for (const Edit& edit : {Edit{1.0f, "#ffe0c0", "12px"}, Edit{1.37f, "#c0e0ff", "2px"}, Edit{2.0f, "#e0ffc0", "9px"},
                             Edit{0.5f, "#ffc0e0", "4px"}}) {
        SCOPED_TRACE(edit.zoom);
        roads.back().to(edit.zoom);
        agree("before an edit");
        const QImage was = element_part(picture(*view));
        // The card under the view's centre.
        NodeId card = editor->document.children(cards.front()).front();
        for (NodeId child : editor->document.children(cards.front())) {
            const design_core::Rect r = editor->layout->get(child)->rect;
            if (r.x <= aim.x && aim.x < r.x + r.w && r.y <= aim.y && aim.y < r.y + r.h) card = child;
        }
        const design_core::Rect old_bounds = editor->layout->get(card)->bounds;
        editor->set_styles({card}, {{"background-color", edit.background}, {"border-radius", edit.radius}});
        const QImage now = element_part(agree("after an edit"));
        const design_core::Rect new_bounds = editor->layout->get(card)->bounds;
        const Camera& c = editor->camera;
        const double s = view->devicePixelRatioF();
        const design_core::Rect both = join(old_bounds, new_bounds);
        const QRect damage(QPoint(int(std::floor((both.x * c.zoom + c.pan_x) * s)) - 2,
                                  int(std::floor((both.y * c.zoom + c.pan_y) * s)) - 2),
                           QPoint(int(std::ceil(((both.x + both.w) * c.zoom + c.pan_x) * s)) + 2,
                                  int(std::ceil(((both.y + both.h) * c.zoom + c.pan_y) * s)) + 2));
        ASSERT_EQ(was.size(), now.size());
        int outside = 0, inside = 0;
        for (int y = 0; y < was.height(); ++y) {
            for (int x = 0; x < was.width(); ++x) {
                if (was.pixel(x, y) == now.pixel(x, y)) continue;
                ++(damage.contains(x, y) ? inside : outside);
            }
        }
        EXPECT_GT(inside, 0);
        EXPECT_EQ(outside, 0) << "pixels changed outside the edit's damage";
    }
}

TEST_F(CanvasTest, APanReusesThePicturesAndAHoverPaintsNone) {
    for (int i = 0; i < 6; ++i) insert(kArtboards, {float(i % 3) * 250, float(i / 3) * 200});
    open(QSize(800, 500));
    editor->camera = Camera{0, 0, 1};
    editor->notify();
    settle_frames();
    ASSERT_GT(view->pictures().tiles(), 0u);
    for (int step = 1; step <= 5; ++step) {
        editor->camera = Camera{float(-step * 3), float(step * 2), 1};
        editor->notify();
        settle_frames();
        EXPECT_EQ(view->pictures().last().made, 0u) << "step " << step;
    }
    editor->hovered = editor->document.roots().front();
    editor->notify();
    settle_frames();
    EXPECT_EQ(view->pictures().last().made, 0u);
    // An edit paints only the tiles under what changed.
    const std::size_t tiles = view->pictures().tiles();
    const NodeId last_root = editor->document.roots().back();
    const NodeId child = editor->document.children(last_root).front();
    editor->set_styles({child}, {{"background-color", "#208040"}});
    settle_frames();
    EXPECT_GE(view->pictures().last().made, 1u);
    EXPECT_LT(view->pictures().last().made, tiles);
    // Out of sight, a canvas keeps nothing.
    view->hide();
    settle();
    EXPECT_EQ(view->pictures().tiles(), 0u);
    EXPECT_EQ(view->pictures().bytes(), 0u);
    view->show();
    settle_frames();
    EXPECT_GT(view->pictures().tiles(), 0u);
}

TEST_F(CanvasTest, ThreeStatesInLightAndDark) {
    insert(kArtboards, {40, 40});
    insert(kArtboards, {320, 90});
    open(QSize(640, 400));
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string suffix = mode == kit::Mode::Light ? "-light" : "-dark";
        editor->camera = Camera{0, 0, 1};
        editor->show_fps = false;
        editor->notify();
        settle_frames();
        shoot(&window(), "at-100" + suffix);
        editor->camera = Camera{-120.5f, -60.25f, 2.2f};
        editor->notify();
        settle_frames();
        shoot(&window(), "zoomed-in" + suffix);
        editor->camera = Camera{150, 120, 0.45f};
        editor->show_fps = true;
        editor->notify();
        settle_frames();
        shoot(&window(), "zoomed-out-with-statistics" + suffix);
    }
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
