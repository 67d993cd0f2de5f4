// The shader picker over a window on the offscreen platform, its store's worker scripted so that the test
// counts the jobs: the cards and their order, the previews asked for once, a click that fills, and the
// places a fill goes.

#include <QScrollArea>
#include <QTest>

#include <chrono>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/kit/window_root.h"
#include "shoot.h"
#include "app/look/palette.h"
#include "app/shader_picker/picker.h"
#include "app/support/qt_loop.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

using design_core::NodeId;

// Settles before every check, so that events already posted reach the widgets before done looks at
// them. Needed where a result comes in through the store's shared state and not directly from a
// call.
bool wait_until(const std::function<bool()>& done) {
    return testing::run_until([&] {
        settle();
        return done();
    });
}

// A preview the worker would send: a diagonal ramp tinted by the card's index.
images::SharedImage ramp(std::size_t index) {
    // Four bytes for each of 312 × 208 pixels, the size the cards ask for in their jobs.
    std::vector<std::uint8_t> bgra(312 * 208 * 4);
    for (int y = 0; y < 208; ++y)
        for (int x = 0; x < 312; ++x) {
            // Rows follow one another without padding: pixel (1, 1) starts at byte (1 × 312 + 1) ×
            // 4 = 1252.
            std::uint8_t* p = &bgra[(std::size_t(y) * 312 + x) * 4];
            // Blue rises from 0 at the left edge to 311 × 255 / 311 = 255 at the right one; green
            // does the same from top to bottom.
            p[0] = std::uint8_t(x * 255 / 311);
            p[1] = std::uint8_t(y * 255 / 207);
            // Red tells the cards apart. With 30 cards the highest value is 29 × 8 = 232; from
            // index 32 on it would wrap round to 0.
            p[2] = std::uint8_t(index * 8);
            p[3] = 255;
        }
    return images::bgra_image(312, 208, std::move(bgra));
}

// Stands in for the worker by keeping the two ends it was handed. No thread runs, so jobs wait in
// the channel until take() and no preview lands until a test posts it.
struct Scripted {
    int starts = 0;
    std::shared_ptr<images::ShaderJobChannel> jobs;
    std::shared_ptr<images::ShaderShared> shared;
    // Empties the channel, so a second call returns just the jobs sent since the first. It returns
    // nothing as well when no worker has been started yet.
    std::vector<images::ShaderJob> take() {
        std::vector<images::ShaderJob> out;
        if (jobs)
            while (auto job = jobs->try_receive()) out.push_back(std::move(*job));
        return out;
    }
};

class ShaderPickerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        application();
        palette::apply(kit::Mode::Light);
        // Names one font family, so the default family doesn't depend on the fonts of the machine.
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        // The callback writes into this fixture's worker member, so the editor must not outlive
        // the fixture. Returning true reports a successful start.
        editor->images.shaders.set_worker([this](images::ShaderWorkerArgs args) -> design_core::Result<bool, std::string> {
            ++worker.starts;
            worker.jobs = args.jobs;
            worker.shared = args.shared;
            return true;
        });
        // The first test works out the middle of the view from these numbers, so changing them
        // changes its expected position.
        editor->viewport = Viewport{1000, 600};
        editor->camera = Camera{100, 50, 2};
    }
    void TearDown() override {
        // The window goes before the editor, because an open picker in it was given that editor.
        root.reset();
        settle();
        editor.reset();
    }

    // Needed just by the tests that show the dialog; those that call insert directly work on the
    // editor alone. A failed ASSERT here leaves this helper but not the test that called it.
    void open_root() {
        root = std::make_unique<kit::WindowRoot>();
        root->setObjectName("window");
        root->set_content(new QWidget);
        root->resize(1440, 900);
        root->show();
        root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        settle();
    }
    // Parses the fragment and appends its nodes as roots of the document, returning their ids in
    // the order they were written.
    std::vector<NodeId> add(const char* html) {
        auto parsed = design_core::testing::read_html_fragment(html);
        EXPECT_TRUE(parsed.ok());
        auto placed = design_core::ops::insert_nodes(editor->document, std::nullopt, design_core::ops::InsertMode::Append,
                                                     parsed.value(), design_core::Point{100, 50});
        EXPECT_TRUE(placed.ok());
        editor->changed();
        // The fill reads the laid out box of the selected frame, so the layout has to be ready
        // before a test calls insert.
        editor->ensure_layout();
        return placed.value();
    }
    // The id must be in the document, as the result of the lookup is dereferenced unchecked.
    const design_core::Node& node(NodeId id) { return *editor->document.get(id); }
    // A missing attribute reads as "(none)", which keeps it apart from one that is present but
    // empty.
    std::string attr(NodeId id, const char* name) { return std::string(node(id).attr(name).value_or("(none)")); }

    EditorHandle editor;
    Scripted worker;
    std::unique_ptr<kit::WindowRoot> root;
};

TEST_F(ShaderPickerTest, WithNothingSelectedANewFrameCentredOnTheView) {
    const std::size_t steps = editor->document.undo_steps().size();
    shader_picker::insert(*editor, "mesh-gradient", 0);
    ASSERT_EQ(editor->document.roots().size(), 1u);
    const NodeId made = editor->document.roots().front();
    EXPECT_EQ(node(made).name, "Mesh Gradient");
    EXPECT_EQ(node(made).tag, "div");
    EXPECT_EQ(node(made).style.get("width"), "640px");
    EXPECT_EQ(node(made).style.get("height"), "400px");
    EXPECT_EQ(node(made).style.get("overflow"), "hidden");
    EXPECT_EQ(node(made).style.get("font-family"), editor->default_family);
    EXPECT_EQ(attr(made, "data-shader"), "mesh-gradient");
    // The view's centre: ((1000 / 2 - 100) / 2, (600 / 2 - 50) / 2) = (200, 125).
    const design_core::Point at = editor->document.root_position(made);
    // The position is the top left corner, so half of the 640 × 400 size comes off the centre: x
    // is 200 - 320 = -120 and y is 125 - 200 = -75.
    EXPECT_EQ(at.x, 200 - 320);
    EXPECT_EQ(at.y, 125 - 200);
    EXPECT_EQ(editor->selection, std::vector<NodeId>{made});
    // Creating the frame, styling it and filling it count as one step, so a single undo takes it
    // all back.
    EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
}

TEST_F(ShaderPickerTest, ASelectedFrameGetsAFirstChildCoveringItsPaddingBox) {
    const NodeId frame = add("<div style=\"width: 300px; height: 200px; border: 2px solid #333\">"
                             "<div style=\"width: 10px; height: 10px\"></div></div>")
                             .front();
    editor->select({frame});
    shader_picker::insert(*editor, "voronoi", 0);
    const auto span = editor->document.children(frame);
    // Copied out of the span, which only points into the document's own storage.
    const std::vector<NodeId> children(span.begin(), span.end());
    ASSERT_EQ(children.size(), 2u);
    const NodeId made = children.front();
    EXPECT_EQ(node(made).style.get("position"), "absolute");
    EXPECT_EQ(node(made).style.get("left"), "0px");
    EXPECT_EQ(node(made).style.get("top"), "0px");
    // The padding box is the frame without its border: 300 - 2 × 2 = 296 wide and 200 - 2 × 2 =
    // 196 high.
    EXPECT_EQ(node(made).style.get("width"), "296px");
    EXPECT_EQ(node(made).style.get("height"), "196px");
    EXPECT_EQ(attr(made, "data-shader"), "voronoi");
    EXPECT_EQ(node(made).name, "Voronoi");
    EXPECT_EQ(editor->selection, std::vector<NodeId>{made});
}

TEST_F(ShaderPickerTest, AReplacedFillKeepsTheOtherAttributesAndTheName) {
    const NodeId filled = add("<div data-name=\"Hero\" data-test=\"kept\" data-shader=\"voronoi\" data-speed=\"3\" "
                              "title=\"t\" style=\"width: 50px; height: 50px\"></div>")
                              .front();
    editor->select({filled});
    shader_picker::insert(*editor, "mesh-gradient", 0);
    EXPECT_EQ(node(filled).name, "Hero");
    EXPECT_EQ(attr(filled, "data-shader"), "mesh-gradient");
    EXPECT_EQ(attr(filled, "data-test"), "kept");
    EXPECT_EQ(attr(filled, "title"), "t");
    // The other attributes first, in their order, then the fill's.
    const auto& attrs = node(filled).attributes;
    ASSERT_GE(attrs.size(), 3u);
    // data-name comes first in the markup but is missing here, because it became the node's name
    // and not an attribute.
    EXPECT_EQ(attrs[0].first, "data-test");
    EXPECT_EQ(attrs[1].first, "title");
    EXPECT_EQ(attrs[2].first, "data-shader");
    // The same again changes nothing: no undo step.
    const std::size_t steps = editor->document.undo_steps().size();
    shader_picker::insert(*editor, "mesh-gradient", 0);
    EXPECT_EQ(editor->document.undo_steps().size(), steps);
}

TEST_F(ShaderPickerTest, TextTwoNodesOrAFrameWithoutABoxGetANewFrameOrNothing) {
    const std::vector<NodeId> nodes = add("<p style=\"width: 80px\">Words</p><div style=\"width: 20px; height: 20px\"></div>");
    ASSERT_EQ(nodes.size(), 2u);
    // First the text alone, then both nodes together. Neither is a single frame that could take
    // the fill, so each round has to add a root.
    for (const std::vector<NodeId>& selected : {std::vector<NodeId>{nodes[0]}, nodes}) {
        editor->select(selected);
        const std::size_t roots = editor->document.roots().size();
        shader_picker::insert(*editor, "mesh-gradient", 0);
        EXPECT_EQ(editor->document.roots().size(), roots + 1);
        EXPECT_EQ(node(editor->document.roots().back()).style.get("width"), "640px");
    }
    // A frame the layout has no box for: nothing changes, no undo step.
    design_core::Style style;
    // Created and attached directly on the document, without the changed() and ensure_layout()
    // calls that add() makes, so the layout knows nothing of this node.
    const NodeId loose = editor->document.create("div", style, design_core::Content(design_core::Content::Children{}));
    editor->document.attach(loose, std::nullopt, std::nullopt, design_core::Point{0, 0});
    // Counted after the loose frame was attached, the numbers below already include it.
    editor->selection = {loose};
    const std::size_t steps = editor->document.undo_steps().size();
    const std::size_t roots = editor->document.roots().size();
    shader_picker::insert(*editor, "mesh-gradient", 0);
    EXPECT_EQ(editor->document.roots().size(), roots);
    EXPECT_EQ(editor->document.undo_steps().size(), steps);
    EXPECT_EQ(attr(loose, "data-shader"), "(none)");
    // An unknown shader does nothing.
    shader_picker::insert(*editor, "no-such-shader", 0);
    EXPECT_EQ(editor->document.roots().size(), roots);
}

TEST_F(ShaderPickerTest, TheDialogShowsTwentyThenTenCardsAndAsksForEachPreviewOnce) {
    open_root();
    shader_picker::open(editor, root.get());
    settle();
    ASSERT_EQ(root->dialog_titles(), std::vector<std::string>{"Shaders"});
    QWidget* grid = root->findChild<QWidget*>("shader-grid");
    ASSERT_NE(grid, nullptr);
    EXPECT_LE(grid->height(), 520);
    // The cards in order: the 20 without a picture first, then the 10 image effects.
    std::vector<std::string> ids;
    // findChildren lists the children in the order they were added, so the names come out in the
    // order of the cards.
    for (QWidget* w : grid->findChildren<QWidget*>()) {
        const QString id = w->objectName();
        // The grid and the error text share the prefix of the cards and are left out, or the count
        // of 30 would be wrong.
        if (id.startsWith("shader-") && id != "shader-grid" && id != "shader-error") ids.push_back(id.toStdString());
    }
    ASSERT_EQ(ids.size(), 30u);
    const auto& shaders = ::shaders::catalog().shaders;
    EXPECT_EQ(ids.front(), "shader-mesh-gradient");
    // Positions 19 and 20 sit on either side of the border between the two groups.
    EXPECT_EQ(ids[19], "shader-static-radial-gradient");
    EXPECT_EQ(ids[20], "shader-fluted-glass");
    EXPECT_EQ(ids.back(), "shader-lens-distortion");
    (void)shaders;
    // One job per shader, at 312 × 208 and twice the pixels; samples for the image shaders that have one.
    std::vector<images::ShaderJob> jobs = worker.take();
    ASSERT_EQ(jobs.size(), 30u);
    std::set<std::string> with_sample;
    for (const images::ShaderJob& job : jobs) {
        EXPECT_EQ(job.width, 312u);
        EXPECT_EQ(job.height, 208u);
        EXPECT_EQ(job.pixel_ratio, 2.0f);
        EXPECT_FALSE(job.reply);
        // A job names its shader inside its target; std::get throws if that is anything other than
        // a still.
        if (job.sample) with_sample.insert(std::get<images::StillTarget>(job.target).name);
    }
    EXPECT_TRUE(with_sample.contains("heatmap"));
    EXPECT_TRUE(with_sample.contains("fluted-glass"));
    EXPECT_FALSE(with_sample.contains("liquid-metal"));
    EXPECT_FALSE(with_sample.contains("gem-smoke"));
    EXPECT_FALSE(with_sample.contains("mesh-gradient"));
    // Later refreshes ask for nothing while the jobs are out; a landed preview shows in its card.
    editor->notify();
    settle();
    EXPECT_TRUE(worker.take().empty());
    const images::ShaderJob& first = jobs.front();
    // Everything but the picture is copied from the job, so that the store can match the result to
    // what it asked for.
    worker.shared->post(images::ShaderCompletion{
        first.target,
        images::bgra_image(312, 208, std::vector<std::uint8_t>(312 * 208 * 4, 200)), first.epoch, first.key,
        first.content});
    ASSERT_TRUE(wait_until([&] {
        QWidget* card = root->findChild<QWidget*>("shader-mesh-gradient");
        return card && card->property("previewed").toBool();
    }));
    // One landed preview must not set off new requests, neither for itself nor for the 29 still
    // out.
    EXPECT_TRUE(worker.take().empty());
}

TEST_F(ShaderPickerTest, AClickOnACardFillsAndCloses) {
    open_root();
    shader_picker::open(editor, root.get());
    settle();
    QWidget* card = root->findChild<QWidget*>("shader-mesh-gradient");
    ASSERT_NE(card, nullptr);
    // No preview has landed at this point, so a card has to work while it is still loading. With
    // nothing selected the fill goes into a new frame, the single root checked below.
    click(card);
    settle();
    EXPECT_TRUE(root->dialog_titles().empty());
    ASSERT_EQ(editor->document.roots().size(), 1u);
    EXPECT_EQ(attr(editor->document.roots().front(), "data-shader"), "mesh-gradient");
}

TEST_F(ShaderPickerTest, Pictures) {
    // Light has to come first. Previews are posted in that round alone, and the dark round shows
    // them again from the same editor, whose store outlives the window.
    for (const kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string suffix = mode == kit::Mode::Light ? "light" : "dark";
        open_root();
        shader_picker::open(editor, root.get());
        settle();
        std::vector<images::ShaderJob> jobs = worker.take();
        if (mode == kit::Mode::Light) {
            // Taken before any preview is posted, since the loading state is gone afterwards.
            shoot(root.get(), "shader-picker-loading-" + suffix);
            for (std::size_t i = 0; i < jobs.size(); ++i)
                worker.shared->post(
                    images::ShaderCompletion{jobs[i].target, ramp(i), jobs[i].epoch, jobs[i].key, jobs[i].content});
        }
        ASSERT_TRUE(wait_until([&] {
            // The last card in the grid is the one waited for, so the picture isn't taken as soon
            // as the first previews appear.
            QWidget* card = root->findChild<QWidget*>("shader-lens-distortion");
            return card && card->property("previewed").toBool();
        }));
        shoot(root.get(), "shader-picker-loaded-" + suffix);
        // Closes the dialog with its window, so the next round builds both anew under the other
        // palette.
        root.reset();
        settle();
    }
    palette::apply(kit::Mode::Light);
}

}  // namespace
}  // namespace olvik::ui_test
