// Pages (add, delete, rename, reorder, show, duplicate, move layers to another page), the document's
// title and the index of which layers use which design token.

#include <optional>
#include <unordered_set>

#include "app/editor/editor.h"
#include "design-core/ops/insert.h"
#include "design-core/style/theme.h"
#include "app/disk/paths.h"

namespace olvik {

using design_core::NodeId;

// The new page goes in under a name the document generates and is shown at once, so the index
// returned is also the current page's.
std::size_t Editor::add_page() {
    Update update(*this);
    document.checkpoint();
    const std::size_t index = document.add_page(document.new_page_name(), std::nullopt);
    document.set_current_page(index);
    changed();
    emit_event(EditorEvent::SelectionChanged);
    return index;
}

void Editor::delete_page(std::size_t index) {
    Update update(*this);
    document.checkpoint();
    // A refusal drops the checkpoint just taken, so none is left behind for a change that did not
    // happen, and neither `changed()` nor the event is reached.
    if (!document.remove_page(index)) {
        document.discard_checkpoint();
        return;
    }
    changed();
    emit_event(EditorEvent::SelectionChanged);
}

void Editor::rename_page(std::size_t index, std::string_view page_name) {
    Update update(*this);
    document.checkpoint();
    // A rename leaves the current page and the selection alone, so unlike adding or deleting a
    // page it emits no `SelectionChanged`.
    if (!document.rename_page(index, page_name)) {
        document.discard_checkpoint();
        return;
    }
    changed();
}

void Editor::move_page(std::size_t from, std::size_t to) {
    Update update(*this);
    document.checkpoint();
    if (!document.move_page(from, to)) {
        document.discard_checkpoint();
        return;
    }
    changed();
}

void Editor::show_page(std::size_t index) {
    Update update(*this);
    // The page already shown returns before the document is touched. Switching pages takes no
    // checkpoint, so a refused index has nothing to discard.
    if (index == document.current_page() || !document.set_current_page(index)) return;
    last_edit.reset();
    changed();
    emit_event(EditorEvent::SelectionChanged);
}

void Editor::duplicate_page(std::size_t index) {
    Update update(*this);
    document.checkpoint();
    const std::optional<std::size_t> copy = design_core::ops::duplicate_page(document, index);
    if (!copy) {
        document.discard_checkpoint();
        return;
    }
    // The copy opens with the view its source had.
    const std::uint64_t source = document.pages()[index].id;
    // `camera` holds the view of `camera_page`, and `cameras` holds views by page id rather than
    // by index. The live one is asked first; a source with neither gives the copy no entry.
    std::optional<Camera> view;
    if (source == camera_page)
        view = camera;
    else if (auto found = cameras.find(source); found != cameras.end())
        view = found->second;
    // Stored before the copy becomes current, so the view is already in place when the page is
    // shown.
    if (view) cameras[document.pages()[*copy].id] = *view;
    document.set_current_page(*copy);
    changed();
    emit_event(EditorEvent::SelectionChanged);
}

void Editor::move_to_page(const std::vector<NodeId>& ids, std::size_t page) {
    Update update(*this);
    const std::vector<NodeId> list = design_core::ops::normalize_selection(document, ids);
    // All three refusals come before the checkpoint, so there is none to discard: nothing to move,
    // the page already shown, or an index past the end.
    if (list.empty() || page == document.current_page() || page >= document.pages().size()) return;
    document.checkpoint();
    std::vector<NodeId> nested;
    for (NodeId id : list)
        if (const design_core::Node* node = document.get(id); node && node->parent) nested.push_back(id);
    // Layers inside a parent are lifted out of it first, so that the whole list sits at the top
    // level when the document moves it.
    if (!nested.empty()) reparent(nested, std::nullopt, std::nullopt);
    document.move_to_page(list, page);
    changed();
    emit_event(EditorEvent::SelectionChanged);
}

void Editor::move_selection_to_page(std::size_t page) { move_to_page(std::vector<NodeId>(selection), page); }

std::string Editor::title() const {
    // A path without a file name, such as one ending in a separator, falls through to `name`.
    if (path && path->has_filename()) return file::display(file::stem(path->native()));
    if (name) return *name;
    return "Untitled";
}

// Maps each token name to the layers that use it, directly or through other tokens' values, in the
// order of `all_pages_in_order`. Tokens without a user have no entry.
std::unordered_map<std::string, std::vector<NodeId>> Editor::token_usage() const {
    const design_core::Theme& theme = document.theme();
    const std::size_t base = theme.tokens.size();
    // Every token name met gets a number: the theme's tokens theirs in theme order, names the theme
    // lacks the next ones as they come. Numbers keep the per-layer work free of string hashing.
    std::unordered_map<std::string, std::size_t> numbers;
    std::vector<std::string> missing;
    std::vector<std::vector<NodeId>> users(base);
    std::vector<std::uint64_t> seen(base, 0);
    // `emplace` keeps the first number for a repeated name, so a later theme token of the same
    // name gathers no users.
    for (std::size_t i = 0; i < base; ++i) numbers.emplace(theme.tokens[i].name, i);
    auto number_of = [&](std::string name) {
        // With 3 theme tokens, the first unknown name gets 3 and the next 4, and `missing[number -
        // base]` gives the name back. `missing`, `users` and `seen` must grow together for that to
        // hold.
        auto [at, added] = numbers.try_emplace(std::move(name), base + missing.size());
        if (added) {
            missing.push_back(at->first);
            users.emplace_back();
            seen.push_back(0);
        }
        return at->second;
    };
    // The tokens a theme token reaches through the var() calls of its value, itself first; each worked
    // out once, when a layer first uses it.
    std::vector<std::optional<std::vector<std::size_t>>> reach(base);
    // Takes theme numbers only, below `base`. `reach` never grows, so the reference returned stays
    // valid.
    auto reach_of = [&](std::size_t token) -> const std::vector<std::size_t>& {
        if (!reach[token]) {
            std::vector<std::size_t> found;
            std::unordered_set<std::size_t> gathered;
            std::vector<std::size_t> work{token};
            while (!work.empty()) {
                const std::size_t t = work.back();
                work.pop_back();
                // Ends cycles: if a refers to b and b to a, starting from a gathers a, then b, and
                // the second a is skipped.
                if (!gathered.insert(t).second) continue;
                found.push_back(t);
                // A name the theme lacks has no value to follow, so the walk stops there but still
                // counts it.
                if (t < base)
                    for (std::string& name : design_core::references(theme.tokens[t].value))
                        work.push_back(number_of(std::move(name)));
            }
            reach[token] = std::move(found);
        }
        return *reach[token];
    };

    // The tokens a link's text reaches, by text: designs repeat the same few link texts many times.
    std::unordered_map<std::string_view, std::vector<std::size_t>> by_text;
    // The keys are views into the link texts, which stay put because nothing here changes the
    // document.
    auto tokens_of = [&](std::string_view text) -> const std::vector<std::size_t>& {
        auto [at, added] = by_text.try_emplace(text);
        if (added) {
            for (std::string& name : design_core::references(text)) {
                const std::size_t token = number_of(std::move(name));
                if (token >= base) {
                    at->second.push_back(token);
                    continue;
                }
                const std::vector<std::size_t>& reached = reach_of(token);
                // The list may hold repeats, as when two tokens named in one text both reach a
                // third; `use` drops them.
                at->second.insert(at->second.end(), reached.begin(), reached.end());
            }
        }
        return at->second;
    };

    // Raised before each node's links are read, so the first node has stamp 1 and never matches
    // the zeros that `seen` starts with.
    std::uint64_t stamp = 0;
    for (NodeId id : document.all_pages_in_order()) {
        const design_core::Node* node = document.get(id);
        if (!node) continue;
        // The tokens the node's token links name, with the tokens they reach, each once per node.
        ++stamp;
        auto use = [&](std::size_t token) {
            if (seen[token] == stamp) return;
            seen[token] = stamp;
            users[token].push_back(id);
        };
        auto add_links = [&](const design_core::Style& style) {
            for (const auto& [property, text] : style.token_links)
                for (std::size_t token : tokens_of(text)) use(token);
        };
        // The node's own style and its spans share one stamp, so a layer that uses a token in both
        // is listed once.
        add_links(node->style);
        for (const design_core::Span& span : node->spans) add_links(span.style);
    }

    std::unordered_map<std::string, std::vector<NodeId>> usage;
    for (std::size_t token = 0; token < users.size(); ++token) {
        if (users[token].empty()) continue;
        usage.emplace(token < base ? theme.tokens[token].name : missing[token - base], std::move(users[token]));
    }
    return usage;
}

}  // namespace olvik
