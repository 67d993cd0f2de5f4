/*
 * Builds the metadata table from the action list at compile time and answers lookups by id, by
 * name and by place.
 */
#include "app/actions/vocabulary.h"

#include <array>

#include "design-core/base/check.h"

namespace olvik::actions {

namespace {

// Row order equals enum order, because both expand the same list; info depends on it.
constexpr std::array kActions = {
#define OLVIK_ACTION_INFO(name, place, menu, label, layer) \
    ActionInfo{ActionId::name, "design::" #name, Place::place, BarMenu::menu, label, layer},
    OLVIK_ACTIONS(OLVIK_ACTION_INFO)
#undef OLVIK_ACTION_INFO
};

}  // namespace

std::span<const ActionInfo> all() { return kActions; }

const ActionInfo& info(ActionId id) {
    auto index = static_cast<std::size_t>(id);
    // Catches an id made by casting a number past the last row.
    OLVIK_CHECK(index < kActions.size(), "an action outside the vocabulary");
    return kActions[index];
}

std::optional<ActionId> by_name(std::string_view name) {
    for (const ActionInfo& action : kActions) {
        // The whole text must match, case included: "design::Save" is found, "Save" is not.
        if (action.name == name) return action.id;
    }
    return std::nullopt;
}

std::string_view place_name(Place place) {
    switch (place) {
        case Place::Canvas: return "canvas";
        case Place::Workspace: return "workspace";
        case Place::Shell: return "window shell";
        case Place::Documents: return "application-wide (documents list)";
        case Place::Account: return "application-wide (account service)";
    }
    // Reached only by a value that is no enumerator.
    return "";
}

}  // namespace olvik::actions
