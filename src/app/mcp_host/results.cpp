#include "app/mcp_host/results.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace olvik::mcp_host {

namespace {

// A layout value as JSON: the 32-bit number widened without rounding; not finite: null.
nlohmann::ordered_json number(float value) {
    if (!std::isfinite(value)) return nullptr;
    return double(value);
}

// The border box, or with a transform the bounding box of its transformed corners (corners that are
// not numbers ignored).
design_core::Rect shown_box(const design_core::LayoutBox& box) {
    if (!box.transform) return box.rect;
    const design_core::Affine& t = *box.transform;
    const design_core::Rect& r = box.rect;
    float x0 = std::numeric_limits<float>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    for (auto [x, y] : {std::pair{r.x, r.y}, std::pair{r.x + r.w, r.y}, std::pair{r.x, r.y + r.h},
                        std::pair{r.x + r.w, r.y + r.h}}) {
        const float tx = t.a * x + t.c * y + t.e, ty = t.b * x + t.d * y + t.f;
        if (!std::isnan(tx)) x0 = std::min(x0, tx), x1 = std::max(x1, tx);
        if (!std::isnan(ty)) y0 = std::min(y0, ty), y1 = std::max(y1, ty);
    }
    return design_core::Rect{x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

nlohmann::ordered_json layout_boxes(const design_core::Document& document, const design_core::LayoutEngine& layout) {
    nlohmann::ordered_json boxes = nlohmann::ordered_json::object();
    if (document.roots().empty()) return boxes;
    // NOTE: an ordered object finds a key by a linear search, so a later layer with the same key
    // replaces its entry through this side index, keeping the whole walk linear.
    std::vector<std::pair<std::string, nlohmann::ordered_json>> entries;
    std::unordered_map<std::string, std::size_t> index;
    const design_core::NodeId root = document.roots().front();
    float origin_x = 0, origin_y = 0;
    if (const design_core::LayoutBox* box = layout.get(root)) {
        origin_x = box->rect.x;
        origin_y = box->rect.y;
    }
    for (design_core::NodeId id : document.descendants(root)) {
        const design_core::LayoutBox* box = layout.get(id);
        const design_core::Node* node = document.get(id);
        if (box == nullptr || node == nullptr) continue;
        std::string key = id.to_string();
        for (const auto& [name, value] : node->attributes) {
            if (name == "data-probe") {
                key = "p" + value;
                break;
            }
        }
        const design_core::Rect r = shown_box(*box);
        nlohmann::ordered_json value = {number(r.x - origin_x), number(r.y - origin_y), number(r.w), number(r.h)};
        if (box->text && box->text->layout) {
            const auto& lines = box->text->layout->lines;
            float widest = 0;
            for (const auto& line : lines) widest = std::max(widest, line.width);
            value.push_back(lines.size());
            value.push_back(number(widest));
        }
        if (auto [at, inserted] = index.try_emplace(key, entries.size()); !inserted) {
            entries[at->second].second = std::move(value);
        } else {
            entries.emplace_back(std::move(key), std::move(value));
        }
    }
    // The keys are unique now, so they go straight into the object's storage, unsearched.
    auto& object = boxes.get_ref<nlohmann::ordered_json::object_t&>();
    object.reserve(entries.size());
    for (auto& [key, value] : entries) object.Container::emplace_back(std::move(key), std::move(value));
    return boxes;
}

}  // namespace olvik::mcp_host
