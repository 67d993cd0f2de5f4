// The selection: the one operation that replaces it, the rule that keeps it on the current page, and the
// selection commands built on them.

#include <algorithm>
#include <unordered_set>

#include "app/editor/editor.h"
#include "design-core/components/components.h"

namespace olvik {

using design_core::NodeId;

// Keeps an id only if the climb through its parents ends at one of document.roots(). Ids the
// document no longer contains are dropped; order and duplicates are left as given.
std::vector<NodeId> Editor::on_current_page(std::vector<NodeId> ids) const {
    if (ids.empty()) return ids;
    const std::unordered_set<NodeId> live(document.roots().begin(), document.roots().end());
    std::erase_if(ids, [&](NodeId id) {
        if (!document.contains(id)) return true;
        NodeId walker = id;
        while (const design_core::Node* node = document.get(walker)) {
            if (!node->parent) break;
            walker = *node->parent;
        }
        return !live.contains(walker);
    });
    return ids;
}

// The filter runs before the comparison, so asking for the present selection plus ids from another
// page changes nothing and emits no event.
void Editor::select(std::vector<NodeId> ids) {
    Update update(*this);
    std::vector<NodeId> filtered = on_current_page(std::move(ids));
    if (filtered == selection) return;
    selection = std::move(filtered);
    emit_event(EditorEvent::SelectionChanged);
    notify();
}

void Editor::toggle_selected(NodeId id) {
    Update update(*this);
    std::vector<NodeId> next = selection;
    // A newly added id goes to the end, so the front entry, which select_main and select_all work
    // from, stays the same until it is itself removed.
    if (auto found = std::find(next.begin(), next.end(), id); found != next.end())
        next.erase(found);
    else
        next.push_back(id);
    select(std::move(next));
}

void Editor::select_parent() {
    Update update(*this);
    std::vector<NodeId> parents;
    for (NodeId id : selection) {
        const design_core::Node* node = document.get(id);
        if (!node || !node->parent) continue;
        if (std::find(parents.begin(), parents.end(), *node->parent) == parents.end()) parents.push_back(*node->parent);
    }
    // Top-level nodes contribute no parent. When only such nodes are selected the list is empty
    // and the selection stays as it was.
    if (!parents.empty()) select(std::move(parents));
}

void Editor::select_main() {
    Update update(*this);
    if (selection.empty()) return;
    const std::optional<std::string> component = design_core::components::instance_of(document, selection.front());
    if (!component) return;
    const std::optional<NodeId> main = design_core::components::main_of(document, *component);
    if (!main) return;
    const std::optional<std::size_t> page = document.page_of(*main);
    if (page && *page != document.current_page() && document.set_current_page(*page)) {
        // Clearing the merge record makes the next keyed edit open its own undo step instead of
        // joining one begun before the page switch.
        last_edit.reset();
        changed();
        // changed() filters the selection to the new page but emits only Changed, so the selection
        // event is sent here.
        emit_event(EditorEvent::SelectionChanged);
    }
    select({*main});
    // After a page switch the layout is not current, so the fit waits for the canvas's next layout.
    zoom_to_fit(std::vector<NodeId>{*main});
}

void Editor::select_all() {
    Update update(*this);
    std::vector<NodeId> candidates;
    // The first selected node sets the scope: its siblings if it has a parent, otherwise the
    // roots.
    const design_core::Node* first = selection.empty() ? nullptr : document.get(selection.front());
    if (first && first->parent) {
        auto children = document.children(*first->parent);
        candidates.assign(children.begin(), children.end());
    } else {
        candidates = document.roots();
    }
    std::erase_if(candidates, [&](NodeId id) {
        const design_core::Node* node = document.get(id);
        return !node || node->hidden || node->locked;
    });
    select(std::move(candidates));
}

}  // namespace olvik
