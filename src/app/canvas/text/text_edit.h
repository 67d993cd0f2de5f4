#pragma once
// The in-place edit of one text node: a working copy of the node's text with a caret, a selection, the
// input method's composition range and the column vertical moves aim for, the moves over characters,
// grapheme clusters, words and hard lines, and the conversions the canvas needs (UTF-16 code units for the
// platform's text input, and the `OffsetMap` between the raw text and the text as laid out). No Qt here.
//
// Every position is a byte offset into the UTF-8 text, on a character boundary. Every operation first
// clamps a given position to the text and moves it back to the boundary at or before it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "design-core/document/node.h"

namespace olvik::canvas {

using ByteRange = std::pair<std::size_t, std::size_t>;

struct TextEdit {
    design_core::NodeId node;
    std::string text;
    std::size_t start = 0;  // start ≤ end
    std::size_t end = 0;
    bool reversed = false;  // the caret is at start; otherwise at end
    std::optional<ByteRange> marked;
    std::optional<float> goal_x;
    // The document's edit version when the edit began right after the node was made; none otherwise.
    std::optional<std::uint64_t> created_at;

    std::size_t caret() const { return reversed ? start : end; }
    std::size_t anchor() const { return reversed ? end : start; }
    bool empty_selection() const { return start == end; }

    // The position within the text, moved back to the character boundary at or before it.
    std::size_t clamp(std::size_t position) const;
    // A caret at `position`, or with `extend` the selection from the anchor to it.
    void move_to(std::size_t position, bool extend);
    // The grapheme cluster boundaries after and before `position` (the text length at the end, 0 at the
    // start).
    std::size_t next(std::size_t position) const;
    std::size_t previous(std::size_t position) const;
    // Word moves: past non-word characters, then past word characters.
    std::size_t word_left(std::size_t position) const;
    std::size_t word_right(std::size_t position) const;
    // The word around `position`: (start, end), end never before start.
    ByteRange word_at(std::size_t position) const;
    // The hard line (between line feeds) of `position`.
    std::size_t line_start(std::size_t position) const;
    std::size_t line_end(std::size_t position) const;
    // Byte ranges to and from UTF-16 code units.
    ByteRange range_to_utf16(ByteRange range) const;
    ByteRange range_from_utf16(ByteRange range) const;
};

// A character with the Alphabetic or Numeric property.
bool is_word_char(char32_t ch);

// From the raw text to the text as laid out (white space processed, text transformed) and back.
class OffsetMap {
  public:
    // `to_prepared`: the prepared offset of every raw byte offset 0..length, as text preparation gives it.
    OffsetMap(std::string_view raw, std::vector<std::size_t> to_prepared);

    // The first raw character boundary whose prepared offset is at least `prepared`; else the last raw
    // offset.
    std::size_t to_raw(std::size_t prepared) const;
    // The prepared offset of raw position `raw`; the last entry beyond the list.
    std::size_t to_prepared(std::size_t raw) const;

    const std::vector<std::size_t>& prepared_offsets() const { return to_prepared_; }
    const std::vector<bool>& boundaries() const { return boundary_; }

  private:
    std::vector<std::size_t> to_prepared_;
    std::vector<bool> boundary_;
};

}  // namespace olvik::canvas
