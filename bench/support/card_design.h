#pragma once
// The design the document benchmarks save and open: cards of ten nodes each (a frame, a picture and eight
// text rows) whose pictures and web fonts the editor holds as random bytes behind their formats' magic.

#include <sodium.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor.h"

namespace olvik::bench {

using design_core::Content;
using design_core::NodeId;
using design_core::Style;

inline images::SharedBytes random_bytes(std::size_t size, std::string_view magic) {
    std::vector<std::uint8_t> bytes(size);
    randombytes_buf(bytes.data(), bytes.size());
    std::copy(magic.begin(), magic.end(), bytes.begin());
    return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
}

// Cards of ten nodes each (a frame, a picture and eight text rows), `nodes` in all; card i shows
// picture i mod `sources`, whose bytes the editor holds; `fonts` web fonts of 150 kB.
inline EditorHandle card_design(std::size_t nodes, std::size_t sources, std::size_t fonts, std::size_t picture_size) {
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    Style frame, text;
    frame.apply_declarations("display:flex;flex-direction:column;padding:12px;gap:8px;width:320px;"
                             "background-color:#ffffff;border-radius:8px");
    text.apply_declarations("font-size:14px;line-height:20px;color:#1f2937");
    const std::size_t cards = nodes / 10;
    for (std::size_t card = 0; card < cards; ++card) {
        NodeId root = editor->document.create("div", frame, Content::children());
        editor->document.attach(root, std::nullopt, std::nullopt, {float(card % 100) * 400.0f, float(card / 100) * 600.0f});
        std::string source = "pictures/" + std::to_string(card % sources) + (card % 2 == 0 ? ".png" : ".jpg");
        NodeId picture = editor->document.create("img", Style{}, Content::image(source));
        editor->document.attach(picture, root, std::nullopt, {0, 0});
        for (int row = 0; row < 8; ++row) {
            NodeId line = editor->document.create(
                "p", text,
                Content::text("Card " + std::to_string(card) + " row " + std::to_string(row) +
                              ": a line of body text as a design holds it, long enough for a paragraph"));
            editor->document.attach(line, root, std::nullopt, {0, 0});
        }
    }
    for (std::size_t i = 0; i < sources; ++i) {
        std::string source = "pictures/" + std::to_string(i) + (i % 2 == 0 ? ".png" : ".jpg");
        editor->images.sources.insert_or_assign(
            source, random_bytes(picture_size, i % 2 == 0 ? std::string_view("\x89PNG\r\n\x1a\n", 8) : "\xFF\xD8\xFF\xE0"));
    }
    for (std::size_t i = 0; i < fonts; ++i) {
        auto bytes = random_bytes(150'000, std::string_view("\0\1\0\0", 4));
        editor->web_fonts.push_back({"Brand " + std::to_string(i), "Brand " + std::to_string(i),
                                     std::vector<UnicodeRange>{{32, 126}},
                                     text::FontBytes::make(bytes->begin(), bytes->end())});
    }
    return editor;
}

}  // namespace olvik::bench
