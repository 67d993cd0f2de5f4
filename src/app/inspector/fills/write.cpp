#include "app/inspector/fills/write.h"

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "app/inspector/inspector.h"
#include "design-core/css/value.h"

namespace olvik::inspector::fills {

namespace {

// The per-layer properties and their initial values.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> PER_LAYER{{
    {"background-size", "auto"},
    {"background-position", "0% 0%"},
    {"background-repeat", "repeat"},
}};

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\n\r\f\v";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

const Layers& layers_of(const design_core::Node* node) {
    static const Layers none;
    if (node == nullptr) return none;
    const design_core::BgImages* layers = node->style.background_image();
    return layers != nullptr ? layers->layers : none;
}

std::string css_of(const Layers& layers) { return layers.empty() ? std::string() : design_core::BgImages{layers}.to_css(); }

}  // namespace

Layers fill_layers(const Editor& editor) {
    if (editor.selection.empty()) return {};
    return layers_of(editor.document.get(editor.selection.front()));
}

std::string moved_layer_list(std::string_view property, std::string_view value, bool insert, std::size_t index) {
    std::vector<std::string_view> entries = design_core::split_commas(value);
    if (entries.size() < 2) return std::string(value);
    std::string_view initial;
    for (const auto& [name, first] : PER_LAYER)
        if (name == property) initial = first;
    if (insert) {
        if (index > entries.size()) return std::string(value);
        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(index), initial);
    } else {
        if (index >= entries.size()) return std::string(value);
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index));
    }
    std::string out;
    for (std::string_view entry : entries) {
        if (!out.empty()) out += ", ";
        out += trimmed(entry);
    }
    return out;
}

EachPairs fill_writes(const Editor& editor, const Layers& old, const Layers& now, bool all_nodes, const Change& change) {
    EachPairs out;
    // The shared list's text, printed once for all the nodes that take it.
    std::optional<std::string> now_css;
    for (design_core::NodeId id : editor.selection) {
        const design_core::Node* node = editor.document.get(id);
        const Layers& current = layers_of(node);
        const bool shared = current == old;
        if (!shared && !all_nodes) continue;
        // The nodes equal to the shown list take `now`; the others the change on their own list.
        Layers own;
        if (!shared) {
            own = current;
            if (change.apply) change.apply(own);
        }
        const Layers& next = shared ? now : own;
        if (next == current) continue;
        std::string text;
        if (shared) {
            if (!now_css) now_css = css_of(now);
            text = *now_css;
        } else {
            text = css_of(next);
        }
        Pairs pairs{{"background-image", std::move(text)}};
        // The per-layer lists follow a layer inserted or removed.
        const bool inserted = change.move == Change::Move::Insert && next.size() == current.size() + 1;
        const bool removed = change.move == Change::Move::Remove && next.size() + 1 == current.size();
        if (node != nullptr && (inserted || removed)) {
            for (const auto& [property, initial] : PER_LAYER) {
                const std::optional<std::string> value = node->style.get(property);
                if (!value) continue;
                std::string moved = moved_layer_list(property, *value, inserted, change.index);
                if (moved != *value) pairs.emplace_back(std::string(property), std::move(moved));
            }
        }
        out.emplace_back(id, std::move(pairs));
    }
    return out;
}

void write_fills(Inspector& inspector, const Layers& old, const Layers& now, bool all_nodes, const Change& change) {
    inspector.apply_each(fill_writes(*inspector.editor(), old, now, all_nodes, change));
}

}  // namespace olvik::inspector::fills
