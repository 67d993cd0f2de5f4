#include "app/actions/key_table.h"

#include <array>

namespace olvik::actions {

namespace {

using enum ActionId;
constexpr KeyContext kNone = KeyContext::None;
constexpr KeyContext kCanvas = KeyContext::Canvas;
constexpr KeyContext kText = KeyContext::CanvasText;

constexpr std::array<KeyBinding, 95> kBindings = {{
    // Batch 1: the bindings that hold everywhere and the canvas's own.
    {"secondary-q", Quit, kNone},
    {"secondary-n", NewDocument, kNone},
    {"secondary-,", OpenSettings, kNone},
    {"secondary-o", Open, kNone},
    {"secondary-s", Save, kNone},
    {"secondary-shift-s", SaveAs, kNone},
    {"secondary-w", CloseWindow, kNone},
    {"secondary-t", NewDocument, kNone},
    {"secondary-shift-n", NewWindow, kNone},
    {"ctrl-tab", NextTab, kNone},
    {"ctrl-shift-tab", PreviousTab, kNone},
    {"secondary-shift-]", NextTab, kNone},
    {"secondary-shift-[", PreviousTab, kNone},
    {"secondary-shift-e", ExportSelection, kNone},
    {"secondary-shift-i", ImportHtml, kNone},
    {"secondary-shift-c", CopyAsPng, kCanvas},
    {"secondary-z", Undo, kCanvas},
    {"secondary-shift-z", Redo, kCanvas},
    {"ctrl-y", Redo, kCanvas},
    {"secondary-c", Copy, kCanvas},
    {"secondary-x", Cut, kCanvas},
    {"secondary-v", Paste, kCanvas},
    {"backspace", Delete, kCanvas},
    {"delete", Delete, kCanvas},
    {"secondary-d", Duplicate, kCanvas},
    {"secondary-a", SelectAll, kCanvas},
    {"escape", SelectNone, kCanvas},
    {"shift-enter", SelectParent, kCanvas},
    {"enter", SelectChild, kCanvas},
    {"secondary-alt-g", WrapInFrame, kCanvas},
    {"secondary-g", WrapInFrame, kCanvas},
    {"secondary-shift-g", Ungroup, kCanvas},
    {"secondary-alt-k", CreateComponent, kCanvas},
    {"secondary-alt-b", DetachInstance, kCanvas},
    {"secondary-]", BringForward, kCanvas},
    {"secondary-[", SendBackward, kCanvas},
    {"secondary-alt-]", BringToFront, kCanvas},
    {"secondary-alt-[", SendToBack, kCanvas},
    {"secondary-shift-h", ToggleHidden, kCanvas},
    {"secondary-shift-l", ToggleLocked, kCanvas},
    {"left", NudgeLeft, kCanvas},
    {"right", NudgeRight, kCanvas},
    {"up", NudgeUp, kCanvas},
    {"down", NudgeDown, kCanvas},
    {"shift-left", NudgeLeftLarge, kCanvas},
    {"shift-right", NudgeRightLarge, kCanvas},
    {"shift-up", NudgeUpLarge, kCanvas},
    {"shift-down", NudgeDownLarge, kCanvas},
    {"secondary-=", ZoomIn, kNone},
    {"secondary-+", ZoomIn, kNone},
    {"secondary--", ZoomOut, kNone},
    {"secondary-0", ZoomTo100, kNone},
    {"shift-1", ZoomToFit, kCanvas},
    {"shift-2", ZoomToSelection, kCanvas},
    {"v", ToolMove, kCanvas},
    {"h", ToolHand, kCanvas},
    {"f", ToolFrame, kCanvas},
    {"a", ToolFrame, kCanvas},
    {"r", ToolRectangle, kCanvas},
    {"o", ToolEllipse, kCanvas},
    {"l", ToolLine, kCanvas},
    {"p", ToolPen, kCanvas},
    {"t", ToolText, kCanvas},
    {"secondary-alt-f", ToggleFps, kNone},
    {"secondary-alt-1", ToggleLayers, kNone},
    {"secondary-alt-2", ToggleInspector, kNone},
    {"secondary-\\", ToggleUi, kNone},
    {"f10", OpenMenu, kNone},
    // Batch 2: the in-place text edit.
    {"backspace", TextBackspace, kText},
    {"delete", TextDelete, kText},
    {"left", TextLeft, kText},
    {"right", TextRight, kText},
    {"up", TextUp, kText},
    {"down", TextDown, kText},
    {"shift-left", TextSelectLeft, kText},
    {"shift-right", TextSelectRight, kText},
    {"shift-up", TextSelectUp, kText},
    {"shift-down", TextSelectDown, kText},
    {"home", TextLineStart, kText},
    {"end", TextLineEnd, kText},
    {"secondary-a", TextSelectAll, kText},
    {"enter", TextNewline, kText},
    {"shift-enter", TextNewline, kText},
    {"escape", TextCommit, kText},
    {"secondary-enter", TextCommit, kText},
    {"secondary-c", TextCopy, kText},
    {"secondary-x", TextCut, kText},
    {"secondary-v", TextPaste, kText},
    // Batch 3: words and line ends in the text edit.
    {"ctrl-backspace", TextDeleteWordLeft, kText},
    {"ctrl-left", TextWordLeft, kText},
    {"ctrl-right", TextWordRight, kText},
    {"ctrl-shift-left", TextSelectWordLeft, kText},
    {"ctrl-shift-right", TextSelectWordRight, kText},
    {"shift-home", TextSelectLineStart, kText},
    {"shift-end", TextSelectLineEnd, kText},
}};

constexpr std::size_t kBatchEnds[] = {68, 88, 95};

struct ModifierWord {
    std::string_view word;
    std::uint8_t modifier;
};
constexpr ModifierWord kModifierWords[] = {
    {"secondary-", kCtrl}, {"ctrl-", kCtrl}, {"alt-", kAlt}, {"shift-", kShift}};

}  // namespace

std::string_view context_name(KeyContext context) {
    switch (context) {
        case KeyContext::None: return "-";
        case KeyContext::Canvas: return "Canvas";
        case KeyContext::CanvasText: return "CanvasText";
    }
    return "-";
}

std::optional<Keystroke> Keystroke::parse(std::string_view text) {
    Keystroke keystroke;
    // Modifier words come first; whatever follows the last one is the key, which may itself be "-".
    for (bool found = true; found;) {
        found = false;
        for (const ModifierWord& word : kModifierWords) {
            if (text.size() > word.word.size() && text.starts_with(word.word)) {
                keystroke.modifiers |= word.modifier;
                text.remove_prefix(word.word.size());
                found = true;
                break;
            }
        }
    }
    if (text.empty()) return std::nullopt;
    keystroke.key = std::string(text);
    return keystroke;
}

std::span<const KeyBinding> key_table() { return kBindings; }

std::span<const KeyBinding> key_batch(int batch) {
    if (batch < 1 || batch > 3) return {};
    std::size_t begin = batch == 1 ? 0 : kBatchEnds[batch - 2];
    return std::span(kBindings).subspan(begin, kBatchEnds[batch - 1] - begin);
}

}  // namespace olvik::actions
