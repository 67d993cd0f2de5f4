// The Design panel's own edits on an editor: presets, the canvas colour, the name, and the token groups.

#include <gtest/gtest.h>

#include "../editor/editor_fixture.h"
#include "app/inspector/panel.h"
#include "design-core/html/writer.h"

namespace olvik {
namespace {

using design_core::Color;
using design_core::NodeId;
using inspector::ARTBOARD_PRESETS;

class PanelEdits : public testing::EditorTest {
  protected:
    std::string stored() const { return design_core::html::document_to_html(editor->document, {}, "system-ui", "t", false); }
    std::size_t undo_depth() const { return editor->document.undo_steps().size(); }
};

TEST_F(PanelEdits, PresetCaptionsAndOutlines) {
    std::vector<std::string> captions;
    for (const auto& preset : ARTBOARD_PRESETS) captions.push_back(inspector::preset_caption(preset));
    EXPECT_EQ(captions, (std::vector<std::string>{"393 × 852", "820 × 1180", "1440 × 1024", "1080 × 1080"}));
    const auto [w, h] = inspector::preset_outline(ARTBOARD_PRESETS[0]);
    EXPECT_FLOAT_EQ(h, 12);
    EXPECT_FLOAT_EQ(w, 393 * 12.0f / 852);
}

TEST_F(PanelEdits, APresetBesideTwoArtboardsIsOneStepThatUndoesToTheSameStoredHtml) {
    add(R"(<div style="width: 200px; height: 100px"></div>)", {0, 40});
    add(R"(<div style="width: 300px; height: 50px"></div>)", {400, 10});
    editor->ensure_layout();
    const std::string before = stored();
    const std::size_t depth = undo_depth();
    const NodeId id = inspector::add_preset(*editor, ARTBOARD_PRESETS[2]);
    EXPECT_EQ(editor->selection, std::vector<NodeId>{id});
    const design_core::Node* node = editor->document.get(id);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->display_name(), "Desktop");
    EXPECT_FALSE(node->parent.has_value());
    // 80 px right of the rightmost edge (700), at the topmost y (10).
    EXPECT_EQ(editor->document.root_position(id), (design_core::Point{780, 10}));
    editor->ensure_layout();
    const design_core::LayoutBox* box = editor->layout->get(id);
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->rect.w, 1440);
    EXPECT_FLOAT_EQ(box->rect.h, 1024);
    EXPECT_EQ(undo_depth(), depth + 1);
    ASSERT_TRUE(editor->undo());
    EXPECT_EQ(stored(), before);
}

TEST_F(PanelEdits, CanvasColourStepsResetAndRefusedText) {
    const std::size_t depth = undo_depth();
    EXPECT_EQ(inspector::canvas_text(editor->document), "");
    // Refused text and an empty text while unset leave no step.
    EXPECT_FALSE(inspector::commit_canvas_text(*editor, "nonsense"));
    EXPECT_TRUE(inspector::commit_canvas_text(*editor, "  "));
    inspector::reset_canvas(*editor);
    EXPECT_EQ(undo_depth(), depth);
    EXPECT_TRUE(inspector::commit_canvas_text(*editor, " #202020 "));
    EXPECT_EQ(inspector::canvas_text(editor->document), "#202020");
    EXPECT_EQ(undo_depth(), depth + 1);
    // The same colour again: no step.
    EXPECT_TRUE(inspector::commit_canvas_text(*editor, "rgb(32, 32, 32)"));
    EXPECT_EQ(undo_depth(), depth + 1);
    inspector::reset_canvas(*editor);
    EXPECT_FALSE(editor->document.canvas_color().has_value());
    EXPECT_EQ(undo_depth(), depth + 2);
    ASSERT_TRUE(editor->undo());
    EXPECT_EQ(inspector::canvas_text(editor->document), "#202020");
}

TEST_F(PanelEdits, ADragOfTheCanvasColourIsOneStep) {
    const std::size_t depth = undo_depth();
    for (int i = 0; i < 30; ++i) {
        at(i / 30.0);
        inspector::set_canvas_color(*editor, Color{i / 30.0f, 0, 0, 1}, "color:canvas");
    }
    EXPECT_EQ(undo_depth(), depth + 1);
    // A typed colour after it is a step of its own.
    at(1.1);
    EXPECT_TRUE(inspector::commit_canvas_text(*editor, "#00ff00"));
    EXPECT_EQ(undo_depth(), depth + 2);
}

TEST_F(PanelEdits, RenameIsOneStepUnlessEmptyOrTheSameName) {
    const NodeId id = add(R"(<div data-name="Box" style="width: 10px"></div>)").front();
    editor->select({id});
    const std::size_t depth = undo_depth();
    for (const char* text : {"", "   ", "Box", " Box "}) EXPECT_FALSE(inspector::rename_first(*editor, text)) << text;
    EXPECT_EQ(undo_depth(), depth);
    EXPECT_TRUE(inspector::rename_first(*editor, " Card "));
    EXPECT_EQ(editor->document.get(id)->display_name(), "Card");
    EXPECT_EQ(undo_depth(), depth + 1);
    editor->select({});
    EXPECT_FALSE(inspector::rename_first(*editor, "Other"));
}

TEST_F(PanelEdits, TokenGroupsInFirstSeenOrderSpacingUnderSizesTooAndKeptAcrossSelections) {
    (void)editor->edit_theme([](design_core::Document& doc) -> design_core::Result<design_core::Unit, std::string> {
        design_core::Theme theme = doc.theme();
        theme.set("--color-brand", "#ff0000");
        theme.set("--spacing-4", "16px");
        theme.set("--size-card", "320px");
        theme.set("--color-ink", "#111111");
        doc.set_theme(theme);
        return design_core::Unit{};
    });
    // Selections move neither the editor's generation nor the tokens revision (a change of the tree would).
    const NodeId a = add("<div></div>").front();
    inspector::TokenCache cache;
    EXPECT_TRUE(cache.refresh(*editor));
    using K = design_core::TokenKind;
    std::vector<K> kinds;
    for (const auto& [kind, pairs] : cache.groups()) kinds.push_back(kind);
    EXPECT_EQ(kinds, (std::vector<K>{K::Color, K::Size, K::Spacing}));
    EXPECT_EQ(*cache.group(K::Size), (inspector::TokenPairs{{"--spacing-4", "16px"}, {"--size-card", "320px"}}));
    EXPECT_EQ(*cache.group(K::Color), (inspector::TokenPairs{{"--color-brand", "#ff0000"}, {"--color-ink", "#111111"}}));
    const auto shared = cache.group(K::Color);
    for (int i = 0; i < 100; ++i) {
        editor->select({i % 2 ? a : NodeId{}});
        EXPECT_FALSE(cache.refresh(*editor));
    }
    EXPECT_EQ(cache.builds(), 1u);
    EXPECT_EQ(cache.group(K::Color), shared) << "the same shared list";
    editor->reset_caches();
    EXPECT_TRUE(cache.refresh(*editor));
}

}  // namespace
}  // namespace olvik
