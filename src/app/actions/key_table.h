#pragma once
// The program's key bindings: one keystroke, one action, and the key context the focus must be in. Every
// binding is a single keystroke; the table is fixed in the program.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/actions/vocabulary.h"

namespace olvik::actions {

// The key contexts an element can declare. The canvas of a document tab declares exactly one: "CanvasText"
// while an in-place text edit is active, "Canvas" otherwise.
enum class KeyContext : std::uint8_t { None, Canvas, CanvasText };
std::string_view context_name(KeyContext context);  // "-" for none

enum Modifier : std::uint8_t { kCtrl = 1, kAlt = 2, kShift = 4 };

// A keystroke: modifiers and a key name ("a", "1", "[", "\\", "left", "enter", "escape", "tab", ...).
// "secondary" is the platform's main shortcut modifier, Ctrl on Linux.
struct Keystroke {
    std::uint8_t modifiers = 0;
    std::string key;

    // Modifier words ("secondary", "ctrl", "alt", "shift") and the key name joined by "-", modifiers
    // first: "secondary-shift-s", "secondary--". Nothing for any other text.
    static std::optional<Keystroke> parse(std::string_view text);
    bool operator==(const Keystroke&) const = default;
};

struct KeyBinding {
    std::string_view keystroke;  // as written in the table: "secondary-shift-]"
    ActionId action;
    KeyContext context;
};

// The bindings in registration order, in their three batches: the global and canvas bindings, the text
// edit's bindings, and the text edit's word and line-end bindings.
std::span<const KeyBinding> key_table();
std::span<const KeyBinding> key_batch(int batch);  // 1, 2 or 3

}  // namespace olvik::actions
