#pragma once
// The inspector's field table and its read and commit paths. Every value Field of the Design panel
// edits one key of `FIELD_SPECS`: the key says which properties it reads from the selection, how the
// text it shows is formed, and what a typed text writes.
//
// Shown texts: a length in px shows its bare number ("12", not "12px"), every other length keeps its
// unit ("1.5em", "50%"); `opacity` shows a percentage ("50%", stored as 0.5); `rotate` shows degrees
// with "°". Typed texts: bare numbers in a length key gain "px" ("8 16": "8px 16px"); `rotate` gains "deg"; `opacity` is
// taken in percent.

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/editor/editor.h"
#include "design-core/style/theme.h"

namespace olvik::inspector {

using Pairs = std::vector<std::pair<std::string, std::string>>;
using EachPairs = std::vector<std::pair<design_core::NodeId, Pairs>>;

// How a key's value moves when scrubbed or stepped, and what a bare typed number means.
enum class Kind : std::uint8_t {
    Length,    // a CSS length; a bare number is px
    Number,    // a unitless number (line-height, flex-grow, z-index, order)
    Percent,   // opacity: shown and typed 0 to 100, stored 0 to 1
    Angle,     // rotate: shown with "°", stored in deg
    Color,     // a colour
    Text,      // free text (grid lines and templates, aspect ratio, the layer name)
};

struct FieldSpec {
    std::string_view key;
    std::string_view placeholder;
    Kind kind;
    // Scrubbing and stepping do not go below 0 (sizes, paddings, gaps, radii, widths, flex factors).
    bool non_negative = false;
};

// The 61 keys of the table.
extern const std::array<FieldSpec, 61> FIELD_SPECS;

// The entry of `key`; stops the program with "no entry found for key" when there is none.
const FieldSpec& spec_of(std::string_view key);
const FieldSpec* find_spec(std::string_view key);

// The number at the start of the trimmed text (an optional sign, digits and "."), with the rest of
// the text (trimmed); none when no number parses.
std::optional<std::pair<float, std::string>> leading_number(std::string_view text);

// The step of one scrub pixel or one arrow press, from the unit after the shown number: 0.1 for em,
// rem and no unit in a Number key, 1 otherwise.
float step_of(const FieldSpec& spec, std::string_view unit);

// Moves a shown text by `delta` (in the text's own unit): the number changed, clamped as the key
// wants, printed with the unit it had. None when the text holds no number.
std::optional<std::string> moved_text(const FieldSpec& spec, std::string_view shown, float delta);

// The parser's message when the property refuses the value (it would be kept only for export), or
// none when it stores it. An empty value always passes: it removes the property.
std::optional<std::string> refusal(std::string_view property, std::string_view value);

// The text a key shows for one node; none when the node has no value for it. "Mixed" when the parts
// the key reads disagree (the four sides of `border-width`, say).
std::optional<std::string> read_node(const Editor& editor, std::string_view key, design_core::NodeId id);

// The text a key shows for the selection: the nodes' common text, "Mixed" when they differ, empty
// when none has a value.
std::string read_selection(const Editor& editor, std::string_view key);
// The selection's nodes, looked up once for reading many keys in a row (a sync reads every key).
using SelectedNodes = std::vector<std::pair<design_core::NodeId, const design_core::Node*>>;
SelectedNodes selected_nodes(const Editor& editor);
std::string read_selection(const Editor& editor, std::string_view key, const SelectedNodes& nodes);

// What a typed text writes: one list of pairs per node (most keys write the same pairs everywhere), or
// the message of the value refused. An empty list: nothing to write.
struct Writes {
    EachPairs each;
    // `border-style: solid` goes with a border width when no selected node has a top border style.
    bool vector_paint = false;  // vector-stroke, vector-fill, vector-stroke-width: through the paint
    std::string vector_property;
    std::string vector_value;
};
design_core::Result<Writes, std::string> writes_of(const Editor& editor, std::string_view key, std::string_view text);

// ---- Design tokens ----

// The kind of design token a key's Field offers: colours for the colour keys, the size group for the
// sizes and their limits, spacing for gaps, paddings, margins and insets, and the kinds of the radii,
// font size, line height, letter spacing and opacity. None for any other key.
std::optional<design_core::TokenKind> token_kind(std::string_view key);
// The properties a key reads, each side or corner of the keys that stand for several.
std::vector<std::string> key_properties(std::string_view key);
// `value` written to what the key stands for (the shorthand of the radius, both side paddings of "pad-x").
Pairs key_pairs(std::string_view key, std::string_view value);
// The token the selection's values of a key are linked to: one when every node links every property of
// the key to that one token; mixed when some node links one and the nodes do not all link the same.
struct TokenLink {
    enum class State : std::uint8_t { None, One, Mixed };
    State state = State::None;
    std::string name;
};
TokenLink token_link(std::string_view key, const SelectedNodes& nodes);

}  // namespace olvik::inspector
