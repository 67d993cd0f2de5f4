// The editor's state, events, edit transactions, selection, cameras and agent activity.

#include "app/editor/editor.h"

#include <gtest/gtest.h>

#include "app/editor/edits.h"
#include "app/file/insertion.h"
#include "design-core/html/parse.h"
#include "design-core/components/edit.h"
#include "shaders/catalog.h"
#include <cmath>
#include "app/images/texture_sinks.h"
#include <QWidget>
#include "editor_fixture.h"

namespace olvik {
namespace {

using design_core::NodeId;
using testing::EditorTest;
using testing::Recorder;

// ---- State and events ----

TEST_F(EditorTest, NewEditorStartsClean) {
    // The saved revision starts level with the document's version, so the two show no difference
    // before the first edit.
    EXPECT_EQ(editor->saved_revision, editor->document.version());
    EXPECT_EQ(editor->camera, (Camera{80, 80, 1.0f}));
    // The first page goes by key 1 here, although show_page and current_page count from 0. The
    // cameras map uses the same key in the page test below.
    EXPECT_EQ(editor->camera_page, 1u);
    EXPECT_EQ(editor->export_scale, 2.0f);
    EXPECT_EQ(editor->export_format, export_::Format::Png);
    EXPECT_EQ(editor->tool, Tool::Move);
    EXPECT_EQ(editor->assets_seen, UINT64_MAX);
    EXPECT_EQ(editor->document.pages().size(), 1u);
    EXPECT_EQ(editor->document.pages()[0].name, "Page 1");
    EXPECT_TRUE(editor->selection.empty());
    EXPECT_FALSE(editor->pending_fit);
}

// Each list of installed names goes through both Editor::create and default_family_for, so the two
// must agree. The second list holds three near misses, differing by case or by an added word, and
// none of them may bring Inter into the family.
TEST(EditorDefaults, DefaultFamilyNeedsAFamilyNamedExactlyInter) {
    // A plain TEST has no QtTest fixture behind it, so the Qt application is asked for here,
    // before an editor is created.
    testing::qt_application();
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"DejaVu Sans", "Inter"}, "Inter, system-ui, sans-serif"},
        {{"inter", "Inter Display", "INTER"}, "system-ui, sans-serif"},
        {{}, "system-ui, sans-serif"},
    };
    for (const auto& [names, family] : cases) {
        EditorHandle editor = Editor::create(EditorSetup{names});
        EXPECT_EQ(editor->default_family, family);
        EXPECT_EQ(default_family_for(names), family);
    }
}

// Deleting the selection alters both the selection and the document, so one call gives two events.
// They are held until the update ends and are then followed by a single notification for the whole
// batch.
TEST_F(EditorTest, EventsWaitForTheOutermostUpdateAndKeepTheirOrder) {
    auto ids = add("<div style='width:10px;height:10px'></div>");
    editor->select(ids);
    Recorder recorder(*editor);
    {
        // The inner block sets the moment of delivery: the update ends when this object is
        // destroyed at the closing brace, so the log is still empty inside the block and full
        // after it.
        Editor::Update update(*editor);
        editor->delete_selection();
        EXPECT_TRUE(recorder.log.empty());  // nothing reaches a subscriber mid-update
    }
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"SelectionChanged", "Changed", "notify"}));
}

// The recorder subscribes first and sees Changed before the second subscriber calls set_tool. That
// nested event must wait until the running delivery has sent its own notification, so the log
// alternates event, notify, event, notify instead of nesting.
TEST_F(EditorTest, ASubscriberThatEditsQueuesBehindTheCurrentDelivery) {
    auto ids = add("<div style='width:10px;height:10px'></div>");
    Recorder recorder(*editor);
    bool once = false;
    Subscription reentrant = editor->subscribe([&](EditorEvent e) {
        if (e == EditorEvent::Changed && !once) {
            // Set before the nested call, so that a Changed delivered later cannot switch the tool
            // a second time.
            once = true;
            editor->set_tool(Tool::Hand);
        }
    });
    editor->set_styles(ids, {{"width", "20px"}});
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"Changed", "notify", "ToolChanged", "notify"}));
    editor->set_tool(Tool::Hand);  // the same tool again: no event
    EXPECT_EQ(recorder.count("ToolChanged"), 1u);
}

TEST_F(EditorTest, ReleasedEditorHandsEveryImageToTheTextureSinks) {
    std::vector<std::uint64_t> released;
    // The sink may be handed several images in one call or one in each of several calls. Only the
    // ids are kept, so the test itself does not keep the images alive.
    const int sink = images::register_texture_sink([&](const std::vector<images::SharedImage>& handles) {
        for (const auto& handle : handles) released.push_back(handle->id);
    });
    std::vector<std::uint64_t> ids;
    for (const char* source : {"a.png", "b.png"}) {
        // Four pixels of four bytes each make the 16 bytes.
        auto image = images::bgra_image(2, 2, std::vector<std::uint8_t>(16, 255));
        ids.push_back(image->id);
        // The request is made for its effect on the store, ahead of the finish call for the same
        // source; its result does not decide the test.
        ASSERT_TRUE(editor->images.request(source) || true);
        editor->images.finish_with_source(source, std::make_pair(image, images::NaturalSize{2, 2}), nullptr);
    }
    editor.reset();
    // The sink need not have run by the time reset returns, so the event loop is turned until both
    // ids have come in.
    ASSERT_TRUE(testing::run_until([&] { return released.size() >= ids.size(); }));
    // The release order is left open, so the ids are sorted. The expected list is not, which means
    // the comparison also counts on image ids rising in the order of creation.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, ids);
    // The sink writes to a local vector by reference, so it has to be unregistered before the test
    // returns.
    images::unregister_texture_sink(sink);
}

TEST_F(EditorTest, ShaderStoreWakesBecomeResourcesLoadedAndARefresh) {
    Recorder recorder(*editor);
    QWidget window;
    editor->window = &window;
    // Sending only queues the wake. The listener acts on it during a turn of the event loop, which
    // is why the event is waited for and not expected at once.
    ASSERT_EQ(editor->shader_wake.try_send(Wake{}), async::SendResult::Sent);
    ASSERT_TRUE(testing::run_until([&] { return recorder.count("ResourcesLoaded") == 1; }));
    // The listener holds only a weak handle between wakes: the editor goes once the turn that woke it ends.
    WeakEditor weak = editor->weak();
    editor.reset();
    EXPECT_TRUE(testing::run_until([&] { return weak.expired(); }));
}

// ---- Undo grouping ----

struct Commit {
    // Seconds on the held clock, handed to the fixture's at(), which adds them to its base of one
    // hour.
    double at;
    // Key and OtherKey commit under two different merge keys and NoKey under none. Undo calls
    // undo, Fresh goes through plain set_styles and so takes a step of its own, and Same does
    // nothing. A commit written as a bare time is a Key.
    enum { Key, OtherKey, NoKey, Undo, Fresh, Same } kind = Key;
};

// A commit joins the step before it when it has the same key and comes less than 1.5 s after the
// run's last commit. A different key, a missing key, an undo or an edit outside the run ends the
// run, and the next commit starts a new step.
TEST_F(EditorTest, UndoGroupingTable) {
    struct Case {
        const char* name;
        std::vector<Commit> commits;
        // Undo steps left at the end of the case, so a step taken back by an undo is not counted.
        std::size_t steps;
    };
    // Commits at 0 to 9 s span 9 s, far beyond the 1.5 s limit, yet each is 1 s after its
    // neighbour. One step shows that the time is measured from the latest commit and not from the
    // first.
    std::vector<Commit> every_second;
    for (int i = 0; i < 10; ++i) every_second.push_back({double(i)});
    // In "an undo splits", the commits at 0 and 0.3 share one step, the undo removes it, and the
    // commit at 1.0 takes a new one, which leaves 1. Had the run outlived the undo, that last
    // commit, 0.7 s after the second, would have merged and left 0. In the backwards case 4
    // follows 5, and the elapsed time of less than zero counts as within the limit.
    const std::vector<Case> cases = {
        {"1.4 s apart merge", {{0}, {1.4}}, 1},
        {"1.5 s apart split", {{0}, {1.5}}, 2},
        {"ten commits a second apart", every_second, 1},
        {"another key ends the run", {{0}, {0.5, Commit::OtherKey}, {1.0}}, 3},
        {"no key ends the run", {{0}, {0.5, Commit::NoKey}, {1.0}}, 3},
        {"an undo splits", {{0}, {0.3}, {0.5, Commit::Undo}, {1.0}}, 1},
        {"a foreign checkpoint splits", {{0}, {0.5, Commit::Fresh}, {1.0}}, 3},
        {"a clock going backwards merges", {{5}, {4}}, 1},
    };
    for (const Case& c : cases) {
        // Called again by hand for each case, because the steps are counted from an empty history:
        // this replaces the editor and puts the clock back to its base time.
        SetUp();
        auto ids = add("<div style='width:10px;height:10px'></div>");
        int width = 10;
        for (const Commit& commit : c.commits) {
            at(commit.at);
            // The number grows with every commit (11px, 12px and so on), so no commit repeats the
            // present value and gets dropped as a change of nothing.
            const std::string value = std::to_string(++width) + "px";
            switch (commit.kind) {
                case Commit::Key: editor->set_styles_merged(ids, {{"width", value}}, "scrub"); break;
                case Commit::OtherKey: editor->set_styles_merged(ids, {{"width", value}}, "canvas-color"); break;
                case Commit::NoKey: editor->set_styles_merged(ids, {{"width", value}}, std::nullopt); break;
                case Commit::Undo: editor->undo(); break;
                // Writes the height through the unmerged call. Its checkpoint does not belong to
                // the scrub run, so the next scrub cannot join across it.
                case Commit::Fresh: editor->set_styles(ids, {{"height", value}}); break;
                case Commit::Same: break;
            }
        }
        EXPECT_EQ(editor->document.undo_steps().size(), c.steps) << c.name;
    }
}

// A commit that takes its own checkpoint can be dropped when nothing changed. A merged one takes
// no checkpoint, so it reports Changed even when the value is the same.
TEST_F(EditorTest, MergedCommitThatChangesNothingStillEmitsChanged) {
    auto ids = add("<div style='width:10px;height:10px'></div>");
    Recorder recorder(*editor);
    editor->set_styles_merged(ids, {{"width", "10px"}}, "scrub");  // took a checkpoint, no change: dropped
    EXPECT_EQ(recorder.count("Changed"), 0u);
    EXPECT_TRUE(editor->document.undo_steps().empty());
    // This must take a checkpoint although it has the same key and the same time as the dropped
    // commit. If the dropped one had left a run open, this change would merge into a step that
    // does not exist, and the count below would be 0.
    editor->set_styles_merged(ids, {{"width", "12px"}}, "scrub");
    at(0.5);
    editor->set_styles_merged(ids, {{"width", "12px"}}, "scrub");  // merged, unchanged
    // One event comes from the change to 12px and one from the merged repeat half a second later.
    EXPECT_EQ(recorder.count("Changed"), 2u);
    EXPECT_EQ(editor->document.undo_steps().size(), 1u);
}

TEST_F(EditorTest, SetStylesLeavesNoStepWhenNothingChanges) {
    auto ids = add("<div style='width:10px;height:10px'></div>");
    Recorder recorder(*editor);
    // With no ids there is nothing to edit, so there are no warnings, no step and no event.
    EXPECT_TRUE(editor->set_styles({}, {{"width", "20px"}}).empty());
    EXPECT_TRUE(editor->set_styles(ids, {{"width", "10px"}}).empty());
    EXPECT_TRUE(editor->document.undo_steps().empty());
    EXPECT_EQ(recorder.count("Changed"), 0u);
    // A deleted id is skipped; only the existing node's warnings come back.
    const auto warnings = editor->set_styles({ids[0], NodeId{999}}, {{"width", "abc"}, {"height", "30px"}});
    // The refused width warns once, for the live node. A warning for id 999 as well would make
    // two.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("abc"), std::string::npos);
    // A warning does not cancel the call: the valid height is still applied, and the whole edit
    // makes one step.
    EXPECT_EQ(editor->document.undo_steps().size(), 1u);
}

TEST_F(EditorTest, FailingSecondTokenEditLeavesTheThemeAndNoStep) {
    ASSERT_TRUE(editor->edit_theme(theme_changes::set_token("--a", "#ff0000")).ok());
    // Theme and step count are taken after the first, successful edit, so the comparison below
    // shows the failed edit alone.
    const auto theme = editor->document.theme();
    const std::size_t steps = editor->document.undo_steps().size();
    // The list is one edit, all or nothing. When it fails, not even its first entry may stay in
    // the theme, and the checkpoint taken for it must not remain as an undo step.
    auto result = editor->edit_theme(theme_changes::set_tokens({{"--a", "--b"}, {"--b", "c"}}, {}));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(editor->document.theme(), theme);
    EXPECT_EQ(editor->document.undo_steps().size(), steps);
}

TEST_F(EditorTest, AddedShaderColourHasHue80AsHex) {
    // A catalog shader whose fill lists colours.
    const ::shaders::Shader* mesh = nullptr;
    // Takes the first shader whose default preset holds an array under "colors". The contains test
    // comes first, so a preset without that key is never indexed with it.
    for (const auto& shader : ::shaders::catalog().shaders)
        if (shader.default_preset().params.contains("colors") && shader.default_preset().params["colors"].is_array()) {
            mesh = &shader;
            break;
        }
    // The id is read through this pointer next, so a catalog without such a shader has to stop the
    // test here.
    ASSERT_TRUE(mesh);
    auto ids = add("<div data-shader=\"" + mesh->id + "\" data-colors='[\"#ff0000\",\"#00ff00\"]' style='width:10px'></div>");
    ASSERT_EQ(editor->shader_fills.from_attrs(editor->document.get(ids[0])->attributes)->colors().size(), 2u);
    // The new colour goes after the two already there. In bytes it is 0.6 × 255 = 153 (99), 0.8 ×
    // 255 = 204 (cc) and 0.2 × 255 = 51 (33).
    editor->edit_shaders(ids, std::nullopt, shader_changes::add_color());
    // The fill is read again from the attributes, since the edit is stored there.
    auto spec = editor->shader_fills.from_attrs(editor->document.get(ids[0])->attributes);
    ASSERT_TRUE(spec);
    // hsl(80, 60%, 50%): chroma 0.6, so (0.6, 0.8, 0.2).
    EXPECT_EQ(spec->colors(), (std::vector<std::string>{"#ff0000", "#00ff00", "#99cc33"}));
    EXPECT_EQ(editor->document.undo_steps().size(), 1u);
    // Removal has to take the parameters along with the shader's id, or the old colours would stay
    // on the element.
    editor->remove_shaders(ids);
    EXPECT_FALSE(editor->document.get(ids[0])->attr("data-shader"));
    EXPECT_FALSE(editor->document.get(ids[0])->attr("data-colors"));
}

// Plays an agent's tool call by hand: a checkpoint, an edit with history suspended, then a revert.
// The revert has to restore the style, use up the checkpoint so that no step is left, and send one
// Changed.
TEST_F(EditorTest, RevertedAgentToolLeavesNoStepAndRelaysEverything) {
    const auto roots = add("<div style='width:10px;height:10px'></div><div style='width:20px;height:10px'></div>");
    // Laid out before the edit, so that the last ensure_layout measures what the revert made stale
    // and not a first layout.
    editor->ensure_layout();
    editor->document.checkpoint();  // the agent host's transaction
    // While history is suspended the edit below takes no checkpoint of its own, so everything the
    // tool does falls under the one taken above.
    editor->document.set_history_suspended(true);
    editor->set_styles({roots[0]}, {{"width", "30px"}});
    editor->document.set_history_suspended(false);
    // Created after the edit, so the only Changed it can count is the revert's.
    Recorder recorder(*editor);
    editor->revert_mcp_change();
    EXPECT_EQ(editor->document.get(roots[0])->style.get("width"), "10px");
    EXPECT_TRUE(editor->document.undo_steps().empty());
    EXPECT_EQ(recorder.count("Changed"), 1u);
    editor->ensure_layout();
    // Both roots are laid out again although only the first was edited: after a revert the layout
    // starts over for the whole page.
    EXPECT_EQ(editor->layout->last_update().roots_laid_out.size(), 2u);
}

TEST_F(EditorTest, DetachingInstancesIsOneStepAndNothingWithoutInstances) {
    const auto roots = add("<div data-component='c00001'><p>x</p></div>");
    // The fixture's add writes straight to the document, so the editor has to be told of the
    // change before it is asked to work on it.
    editor->changed();
    editor->select(roots);
    editor->edit_instances(true);  // a main, no instance: no step
    EXPECT_TRUE(editor->document.undo_steps().empty());
    // Created directly in the document as well, with no undo step. The single step counted at the
    // end is therefore the detaching.
    auto instance = design_core::components::create_instance(editor->document, "c00001", 200, 0);
    ASSERT_TRUE(instance.ok());
    editor->changed();
    editor->select({*instance});
    editor->edit_instances(true);
    EXPECT_FALSE(editor->document.get(*instance)->attr("data-instance"));
    EXPECT_EQ(editor->document.undo_steps().size(), 1u);
}

TEST_F(EditorTest, FrameStatisticsKeepADecayingPeak) {
    editor->record_frame(10, 60);
    // The peak first decays by a hundredth, 10 × 0.99 = 9.9, and the new sample of 5 is too small
    // to replace it.
    editor->record_frame(5, 60);
    EXPECT_EQ(editor->frames, 2u);
    EXPECT_FLOAT_EQ(editor->peak_paint_ms, 9.9f);
    // A NaN sample must not become the peak. The decay still applies, 9.9 × 0.99 = 9.801, and the
    // frame rate simply takes the latest value.
    editor->record_frame(std::nanf(""), 59);
    EXPECT_FLOAT_EQ(editor->peak_paint_ms, 9.9f * 0.99f);
    EXPECT_EQ(editor->fps, 59.0f);
}

TEST_F(EditorTest, AtlasRetirementKeepsImagesAndExportsHoldTheStores) {
    auto image = images::bgra_image(1, 1, {0, 0, 0, 255});
    ASSERT_TRUE(editor->images.request("a.png") || true);
    editor->images.finish_with_source("a.png", std::make_pair(image, images::NaturalSize{1, 1}), nullptr);
    // Retiring the atlas returns the handles of the images in it, but the store's entry stays
    // Ready, so the picture does not have to be loaded again.
    const auto handles = editor->retire_image_atlas();
    ASSERT_EQ(handles.size(), 1u);
    EXPECT_EQ(handles[0]->id, image->id);
    EXPECT_TRUE(std::holds_alternative<images::Ready>(editor->images.rasters.at("a.png").state));
    // The pair has one hold for the raster images and one for the shader pictures, each equal to
    // the one its own store has.
    const auto holds = editor->load_export_images();
    EXPECT_EQ(holds.first, editor->images.export_hold);
    EXPECT_EQ(holds.second, editor->images.shaders.hold());
}

// ---- Cameras across pages ----

TEST_F(EditorTest, PagesKeepTheirCamerasAndFitOnTheFirstVisit) {
    editor->camera = Camera{10, 20, 2.0f};
    // Adding a page also switches to it. The first page's camera is stored under key 1, and the
    // new page starts with a default one.
    const std::size_t second = editor->add_page();
    EXPECT_EQ(editor->camera, Camera{});
    ASSERT_TRUE(editor->pending_fit);
    // An engaged but empty list is a request to fit the whole content. It differs from no value at
    // all, which means that no fit is waiting.
    EXPECT_TRUE(editor->pending_fit->empty());
    EXPECT_EQ(editor->cameras.at(1), (Camera{10, 20, 2.0f}));
    // Cleared by hand as if the fit had been done, so that a fit found after show_page could only
    // have been asked for by show_page.
    editor->pending_fit.reset();
    editor->camera = Camera{1, 2, 0.5f};
    Recorder recorder(*editor);
    const std::size_t undo_steps = editor->document.undo_steps().size();
    editor->show_page(0);
    EXPECT_EQ(editor->camera, (Camera{10, 20, 2.0f}));
    EXPECT_FALSE(editor->pending_fit);
    // Switching pages reports Changed with its notification first and SelectionChanged after it,
    // and it takes no undo step.
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"Changed", "notify", "SelectionChanged"}));
    EXPECT_EQ(editor->document.undo_steps().size(), undo_steps);
    editor->show_page(0);  // the current page: nothing
    EXPECT_EQ(recorder.log.size(), 3u);
    // A second visit brings back the camera this page was left with.
    editor->show_page(second);
    EXPECT_EQ(editor->camera, (Camera{1, 2, 0.5f}));
}

// ---- Selection ----

TEST_F(EditorTest, SelectionCases) {
    auto roots = add("<div style='width:100px;height:100px'><p>a</p><p>b</p></div><div style='width:10px'></div>");
    const NodeId frame = roots[0], other = roots[1];
    const auto children = editor->document.children(frame);
    const NodeId a = children[0], b = children[1];
    Recorder recorder(*editor);

    // The recorder lives through the whole test, so each count below includes the changes made
    // before it.
    editor->select({a, b});
    EXPECT_EQ(recorder.count("SelectionChanged"), 1u);
    editor->select({a, b});  // same order: nothing
    EXPECT_EQ(recorder.count("SelectionChanged"), 1u);
    editor->select({b, a});  // another order counts
    EXPECT_EQ(editor->selection, (std::vector<NodeId>{b, a}));
    EXPECT_EQ(recorder.count("SelectionChanged"), 2u);

    // Both selected paragraphs have the same parent, which appears only once in the result.
    editor->select_parent();
    EXPECT_EQ(editor->selection, (std::vector<NodeId>{frame}));
    editor->select_parent();  // top-level only: stays
    EXPECT_EQ(editor->selection, (std::vector<NodeId>{frame}));

    editor->select({NodeId{999}});  // nothing on the page: treated as empty
    EXPECT_TRUE(editor->selection.empty());
    // Taken after the selection has become empty, so clearing it again must leave the count as it
    // is.
    const std::size_t before = recorder.count("SelectionChanged");
    editor->select({});
    EXPECT_EQ(recorder.count("SelectionChanged"), before);

    // From an empty selection the three toggles give a, then a and other, then other alone: the
    // second toggle of a removes it and leaves the rest in place.
    editor->toggle_selected(a);
    editor->toggle_selected(other);
    editor->toggle_selected(a);
    EXPECT_EQ(editor->selection, (std::vector<NodeId>{other}));

    // Select All from a hidden nested layer selects its visible, unlocked siblings.
    editor->document.node_mut(a)->hidden = true;
    editor->select({a});
    editor->select_all();
    EXPECT_EQ(editor->selection, (std::vector<NodeId>{b}));
    // With nothing selected, Select All takes the page's roots, not the layers inside them.
    editor->select({});
    editor->select_all();
    EXPECT_EQ(editor->selection, (std::vector<NodeId>{frame, other}));

    // A page switch prunes the selection.
    editor->add_page();
    EXPECT_TRUE(editor->selection.empty());
    editor->toggle_selected(other);  // another page's node is filtered out again
    EXPECT_TRUE(editor->selection.empty());
}

TEST_F(EditorTest, SelectMainGoesToTheMainOnItsPageAndFitsOnceLaidOut) {
    // The main and the instance are linked only by sharing the value c1, and each is on its own
    // page.
    auto roots = add("<div data-component='c1' style='width:40px;height:20px'></div>");
    const NodeId main = roots[0];
    editor->add_page();
    // add inserts into the current page, which add_page has just made the second one.
    auto instance = add("<div data-instance='c1' style='width:40px;height:20px'></div>");
    editor->select(instance);
    editor->select_main();
    EXPECT_EQ(editor->document.current_page(), 0u);
    EXPECT_EQ(editor->selection, (std::vector<NodeId>{main}));
    ASSERT_TRUE(editor->pending_fit);
    // The fit names the main alone, unlike the empty list of a first visit. It stays pending
    // because this editor has never been painted or laid out.
    EXPECT_EQ(*editor->pending_fit, (std::vector<NodeId>{main}));
}

// ---- Camera and zoom ----

TEST(Camera, FitAndZoomRules) {
    // One call of fit_camera: the box to show, the view to show it in, the highest zoom permitted,
    // and the camera expected, or no value where no fit is possible.
    struct Fit {
        design_core::Rect bounds;
        Viewport viewport;
        float largest;
        std::optional<Camera> camera;
    };
    // First row: the zoom stops at 4, and the box's middle (5, 5) goes to the view's middle, so
    // 400 - 5 × 4 = 380. Second row: a margin of 64 on each side leaves 1000 × 750, and 1000 /
    // 4000 = 0.25. Last row: the width alone would ask for far less than the lowest zoom, so 0.02
    // is used.
    const std::vector<Fit> fits = {
        {{0, 0, 10, 10}, {800, 600}, 4.0f, Camera{380, 280, 4.0f}},
        {{0, 0, 4000, 3000}, {1128, 878}, 1.0f, Camera{64, 64, 0.25f}},
        {{0, 0, 0, 40}, {800, 600}, 4.0f, std::nullopt},   // a zero-width line
        {{0, 0, 10, 10}, {800, 0}, 4.0f, std::nullopt},    // no height to fit into
        {{0, 0, 1e7f, 10}, {800, 600}, 1.0f, Camera{400 - 1e7f * 0.01f, 300 - 5 * 0.02f, 0.02f}},
    };
    for (const Fit& f : fits) {
        auto got = fit_camera(f.bounds, f.viewport, f.largest);
        ASSERT_EQ(got.has_value(), f.camera.has_value());
        if (!got) continue;
        EXPECT_FLOAT_EQ(got->zoom, f.camera->zoom);
        // The last row's pan is near -99600, where neighbouring floats are about 0.008 apart, so
        // an exact comparison would fail on rounding.
        EXPECT_NEAR(got->pan_x, f.camera->pan_x, 0.05);
        EXPECT_NEAR(got->pan_y, f.camera->pan_y, 0.05);
    }
    // The view's centre (500, 400) shows the point (400, 300) before the zoom and must show it
    // afterwards: 500 - 400 × 2 = -300 and 400 - 300 × 2 = -200. The two lines below reach the
    // zoom limits, 0.02 and 64.
    EXPECT_EQ(zoom_about_centre(Camera{100, 100, 1}, {1000, 800}, 2), (Camera{-300, -200, 2}));
    EXPECT_EQ(zoom_about_centre(Camera{}, {1000, 800}, 0.001f).zoom, 0.02f);
    EXPECT_EQ(zoom_about_centre(Camera{}, {1000, 800}, 100).zoom, 64.0f);
}

TEST_F(EditorTest, FitsWaitForPaintAndLayout) {
    auto ids = add("<div style='width:10px;height:10px'></div>");
    Recorder recorder(*editor);
    editor->zoom_to_fit(ids);  // never painted
    ASSERT_TRUE(editor->pending_fit);
    EXPECT_EQ(*editor->pending_fit, ids);
    EXPECT_EQ(recorder.count("notify"), 1u);
    // A viewport with a size is what a painted editor has. Only the missing layout now holds the
    // fit back.
    editor->viewport = {800, 600};
    editor->pending_fit.reset();
    editor->zoom_to_fit(ids);  // painted, but the layout is stale
    EXPECT_TRUE(editor->pending_fit);
    editor->pending_fit.reset();
    editor->ensure_layout();
    editor->zoom_to_fit(ids);
    EXPECT_FALSE(editor->pending_fit);
    // A 10 px box could be enlarged much further in this view, so the limit of 4 decides the zoom.
    EXPECT_EQ(editor->camera.zoom, 4.0f);
    EXPECT_TRUE(editor->zoomed_at);
    const auto box = editor->layout->get(ids[0])->rect;
    // The box is 10 wide, so its middle is at x + 5, and that point has to land at 400, half the
    // view's width.
    EXPECT_FLOAT_EQ(editor->camera.pan_x, 400 - (box.x + 5) * 4);
    // The same zoom again changes nothing and tells nobody.
    const std::size_t notes = recorder.count("notify");
    editor->set_zoom(4.0f);
    EXPECT_EQ(recorder.count("notify"), notes);
    EXPECT_FALSE(editor->selection_bounds());  // an empty selection has no bounds
}

// A large design (12 artboards of 441 layers) laid out for a view of the first artboard: that one first,
// the others a slice a call, the whole ending as one whole layout of the same design; one waiting for a fit
// to its content, or a small one, is laid out whole at once.
TEST_F(EditorTest, LargeDesignsLayOutTheViewFirstAndTheRestInSlices) {
    // The design in a new editor, its camera kept unless `fit`.
    auto design = [this](int boards, bool fit) {
        // Replaces the fixture's editor, so a caller that still needs the previous one must hold
        // its own handle.
        editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        std::string cards;
        // The 440 cards and the artboard around them make its 441 layers.
        for (int i = 0; i < 440; ++i) cards += "<div style='width:8px;padding:1px'>c</div>";
        std::vector<NodeId> roots;
        // Four artboards to a row, 500 apart: board 5 is in column 1 of row 1, at (500, 500).
        for (int board = 0; board < boards; ++board)
            roots.push_back(add("<div style='display:flex;flex-wrap:wrap;width:400px;height:400px'>" + cards + "</div>",
                                {float(board % 4) * 500, float(board / 4) * 500})[0]);
        // A waiting fit makes the layout run whole at once, so it is cleared here and set again
        // only for the case that tests it.
        editor->pending_fit.reset();
        if (fit) editor->pending_fit = std::vector<NodeId>{};
        return roots;
    };
    // Covers the first artboard, 400 wide, and ends before the second one begins at 500.
    const design_core::Rect first_board{0, 0, 450, 450};

    const std::vector<NodeId> same = design(12, false);
    // Keeps the first editor alive as the reference, laid out whole, while design() puts a second
    // one in the fixture.
    EditorHandle whole = editor;
    whole->ensure_layout();
    const std::vector<NodeId> roots = design(12, false);
    // The nodes of the two editors are compared by id below, which needs both documents to have
    // given out the same ids.
    ASSERT_EQ(same, roots);
    Recorder recorder(*editor);
    // True means that artboards are still waiting and the call has to be repeated; once the layout
    // is whole it returns false.
    EXPECT_TRUE(editor->ensure_layout_for_view(first_board, 10));
    EXPECT_NE(editor->layout->get(roots[0]), nullptr);
    EXPECT_EQ(editor->layout->get(roots[1]), nullptr);
    EXPECT_FALSE(editor->layout_current());
    EXPECT_EQ(recorder.count("LayoutChanged"), 1u);
    // Bounded by the artboards there are.
    for (std::size_t call = 0; call < roots.size() && editor->ensure_layout_for_view(first_board, 10); ++call) {}
    EXPECT_TRUE(editor->layout_current());
    EXPECT_FALSE(editor->ensure_layout_for_view(first_board, 10));
    for (NodeId root : roots) {
        // The root is not among its own descendants, so it is added to the list by hand.
        std::vector<NodeId> nodes = editor->document.descendants(root);
        nodes.push_back(root);
        for (NodeId id : nodes) {
            ASSERT_TRUE(editor->layout->get(id) && whole->layout->get(id)) << id.to_string();
            EXPECT_EQ(editor->layout->get(id)->rect, whole->layout->get(id)->rect) << id.to_string();
            EXPECT_EQ(editor->layout->get(id)->bounds, whole->layout->get(id)->bounds) << id.to_string();
        }
    }

    // The two ways to get a whole layout from the first call: a large design with a fit to its
    // content waiting, and a small design without one.
    for (const auto& [boards, fit] : {std::pair{12, true}, std::pair{1, false}}) {
        SCOPED_TRACE(boards);
        design(boards, fit);
        EXPECT_FALSE(editor->ensure_layout_for_view(first_board, 10));
        EXPECT_TRUE(editor->layout_current());
    }
}

// A paste with nothing selected into a large design still being laid out: the pasted layer is laid out and
// centred on the view at once, while the artboards out of view go on waiting for their slices.
TEST_F(EditorTest, APasteIntoALargeDesignStillBeingLaidOutLaysOutItsOwnLayers) {
    std::string cards;
    for (int i = 0; i < 440; ++i) cards += "<div style='width:8px;padding:1px'>c</div>";
    std::vector<NodeId> boards;
    for (int board = 0; board < 12; ++board)
        boards.push_back(add("<div style='display:flex;flex-wrap:wrap;width:400px;height:400px'>" + cards + "</div>",
                             {float(board % 4) * 500, float(board / 4) * 500})[0]);
    editor->pending_fit.reset();
    // With no pan and a zoom of 1, view and document coordinates are the same, so the view covers
    // 0 to 800 by 0 to 600.
    editor->camera = Camera{0, 0, 1};
    editor->viewport = Viewport{800, 600};
    ASSERT_TRUE(editor->ensure_layout_for_view(design_core::Rect{0, 0, 800, 600}, 10));
    // The last artboard starts at (1500, 1000), well outside the view, so it has to be waiting
    // before the paste.
    ASSERT_EQ(editor->layout->get(boards.back()), nullptr);

    file::PageImport page;
    page.nodes = design_core::html::parse_html("<div style='width:100px;height:50px'>pasted</div>");
    file::insert_pasted(*editor, std::move(page), file::paste_target(*editor, false), nullptr);
    ASSERT_EQ(editor->selection.size(), 1u);
    const NodeId pasted = editor->selection.front();
    ASSERT_NE(editor->layout->get(pasted), nullptr);
    EXPECT_EQ(editor->layout->get(pasted)->rect.w, 100);
    EXPECT_EQ(editor->layout->get(pasted)->rect.h, 50);
    // 800 / 2 - 100 / 2 = 350 and 600 / 2 - 50 / 2 = 275. The pasted layer's size has to be known
    // for this, which is why it cannot wait for a slice.
    EXPECT_EQ(editor->document.root_position(pasted), (design_core::Point{350, 275})) << "centred on the view";
    EXPECT_EQ(editor->layout->get(boards.back()), nullptr) << "an artboard out of view still waits";
    EXPECT_FALSE(editor->layout_current());
    // The slices go on to the whole design.
    for (std::size_t call = 0; call <= boards.size() && editor->ensure_layout_for_view({0, 0, 800, 600}, 10); ++call) {}
    // The loop above allows 13 calls, one more than there are artboards, since the pasted layer is
    // a root too.
    EXPECT_TRUE(editor->layout_current());
    EXPECT_NE(editor->layout->get(boards.back()), nullptr);
}

// ---- Agent activity ----

TEST(AgentActivity, TasksAndTouchedStamps) {
    const Instant t0 = Instant{} + std::chrono::hours(5);
    auto at = [&](double s) { return t0 + async::seconds(s); };
    struct Case {
        std::vector<double> calls;
        double finish;
        // Calls counted in the task that finish closes, or no value if no task is open at that
        // time.
        std::optional<std::uint64_t> calls_in_task;
    };
    // A gap of 119.5 s keeps the task going, so both calls count. After 120.2 s the second call
    // starts a new task, and only that one counts. A finish 130 s after the last call finds no
    // task, nor does one without any call.
    const std::vector<Case> cases = {
        {{0, 119.5}, 120, 2},
        {{0, 120.2}, 121, 1},
        {{0}, 0.001, 1},
        {{0}, 130, std::nullopt},
        {{}, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        AgentActivity agent;
        for (double call : c.calls) agent.record_call("get_tree", at(call));
        auto finished = agent.finish(at(c.finish));
        ASSERT_EQ(finished.has_value(), c.calls_in_task.has_value());
        if (finished) {
            EXPECT_EQ(finished->calls, *c.calls_in_task);
        }
        EXPECT_FALSE(agent.finish(at(c.finish)));  // closed
    }
    AgentActivity agent;
    agent.touched[NodeId{1}] = at(0);
    agent.touched[NodeId{2}] = at(10);  // ahead of the clock
    agent.prune(at(1.59));
    EXPECT_EQ(agent.touched.size(), 2u);
    // A stamp goes once it is 1.6 s old, the limit included. Node 2 is stamped later than the
    // present time, so its age is below zero and it stays.
    agent.prune(at(1.6));
    EXPECT_EQ(agent.touched.size(), 1u);
    EXPECT_TRUE(agent.touched.contains(NodeId{2}));
}

TEST_F(EditorTest, MarkAgentTouchedRenewsStamps) {
    editor->mark_agent_touched({NodeId{3}});
    at(1.0);
    editor->mark_agent_touched({NodeId{3}, NodeId{4}});
    // The clock has moved on by a second, so an old stamp left on node 3 would differ from now().
    // Marking it again must overwrite the stamp, not just add the new node 4.
    EXPECT_EQ(editor->agent.touched.at(NodeId{3}), editor->now());
    EXPECT_EQ(editor->agent.touched.at(NodeId{4}), editor->now());
}

}  // namespace
}  // namespace olvik
