#include "app/effects/store.h"

#include <algorithm>

namespace olvik::effects {

void EffectStore::prune(const design_core::Document& document) {
    std::erase_if(entries, [&](const auto& entry) {
        if (document.contains(entry.first)) return false;
        if (entry.second.image) retired.push_back(images::retirement_handle(**entry.second.image));
        return true;
    });
    std::erase_if(pending, [&](const auto& request) { return !document.contains(request.first); });
}

void EffectStore::retire_all() {
    retire_atlas();
    entries.clear();
}

void EffectStore::retire_atlas() {
    for (const auto& [id, entry] : entries)
        if (entry.image) retired.push_back(images::retirement_handle(**entry.image));
}

}  // namespace olvik::effects
