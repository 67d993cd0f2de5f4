#include "design-core/ops/insert.h"

#include <algorithm>
#include <tuple>
#include <unordered_set>
#include <utility>

#include "design-core/components/components.h"
#include "design-core/components/guards.h"
#include "design-core/compute/ua_style.h"
#include "design-core/css/value.h"
#include "design-core/html/parse.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/parsed_insertion.h"

namespace design_core::ops {

namespace {

// More than `bound` start tags ("<" and an ASCII letter), counted without parsing: no element of the
// text escapes the count, though a "<" and a letter in a script or a comment count too.
bool start_tags_over(std::string_view html, std::size_t bound) {
    std::size_t tags = 0;
    for (std::size_t i = html.find('<'); i != std::string_view::npos && i + 1 < html.size();
         i = html.find('<', i + 1)) {
        const char next = html[i + 1];
        if (((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z')) && ++tags > bound) return true;
    }
    return false;
}

// Successive canvas roots of one move stand this far apart, downwards.
constexpr float MOVE_SPACING = 20;

// Up to this many ids, a selection is ordered by the ids' paths rather than by a walk of the page.
constexpr std::size_t kPathOrderedSelection = 64;

// The child indexes from the current page's root list down to `id`; none when `id` is not reached from
// the current page's roots or when one of its ancestors is in `wanted`.
std::optional<std::vector<std::size_t>> page_path(const Document& doc, NodeId id,
                                                  const std::unordered_set<NodeId>& wanted) {
    std::vector<std::size_t> path;
    const Node* node = doc.get(id);
    if (!node) return std::nullopt;
    while (node->parent) {
        const NodeId parent = *node->parent;
        if (wanted.contains(parent)) return std::nullopt;
        const std::span<const NodeId> siblings = doc.children(parent);
        const auto at = std::find(siblings.begin(), siblings.end(), node->id);
        if (at == siblings.end()) return std::nullopt;
        path.push_back(static_cast<std::size_t>(at - siblings.begin()));
        node = doc.get(parent);
        if (!node) return std::nullopt;
    }
    const auto& roots = doc.roots();
    const auto at = std::find(roots.begin(), roots.end(), node->id);
    if (at == roots.end()) return std::nullopt;
    path.push_back(static_cast<std::size_t>(at - roots.begin()));
    std::reverse(path.begin(), path.end());
    return path;
}

bool is_current_root(const Document& doc, NodeId id) {
    const auto& roots = doc.roots();
    return std::find(roots.begin(), roots.end(), id) != roots.end();
}

// Shifts a px inset by `delta`; other inset forms stay. A token link on the inset goes, or the copy
// would be written out, and re-resolved, at the token's value.
void shift_px(Style& style, Longhand inset, float delta) {
    const auto* value = style.value(inset);
    const Dim* dim = value ? std::get_if<Dim>(value) : nullptr;
    if (!dim || !dim->is(Dim::Kind::Px)) return;
    style.forget_token(longhand_name(inset));
    style.put(inset, Dim::px(dim->number() + delta));
}

// Inserted nodes that would make an enclosing main hold an instance of itself are taken out again.
std::optional<OpError> refuse_cycle(Document& doc, std::span<const NodeId> inserted) {
    const Node* first = inserted.empty() ? nullptr : doc.get(inserted.front());
    if (!first || !first->parent) return std::nullopt;
    auto refusal = components::cycle_refusal(doc, inserted, *first->parent);
    if (!refusal) return std::nullopt;
    for (NodeId id : inserted) doc.remove(id);
    return OpError(std::move(*refusal));
}

}  // namespace

import::Insertion insertion_into(const Document& doc, std::optional<NodeId> target, InsertMode mode) {
    const Node* node = target ? doc.get(*target) : nullptr;
    if (node && mode != InsertMode::Append && mode != InsertMode::Prepend) node = node->parent ? doc.get(*node->parent) : nullptr;
    if (!node) return import::Insertion::Flow;
    const Display* display = node->style.display() ? node->style.display() : ua_style(node->tag).display();
    const bool items = display && (*display == Display::Flex || *display == Display::Grid ||
                                   *display == Display::InlineFlex || *display == Display::InlineGrid);
    return items ? import::Insertion::Items : import::Insertion::Flow;
}

bool is_container(const Node& node) {
    return node.content.child_ids() != nullptr;
}

std::optional<InsertMode> InsertMode::parse(std::string_view text) {
    struct Keyword {
        std::string_view text;
        InsertMode::Value mode;
    };
    static constexpr Keyword KEYWORDS[] = {
        {"append", Append},   {"inside", Append},      {"insert-children", Append},
        {"prepend", Prepend}, {"before", Before},      {"insert-before", Before},
        {"after", After},     {"insert-after", After}, {"replace", Replace},
    };
    for (const Keyword& k : KEYWORDS) {
        if (k.text == text) return InsertMode(k.mode);
    }
    return std::nullopt;
}

std::vector<NodeId> normalize_selection(const Document& doc, std::span<const NodeId> ids) {
    const std::unordered_set<NodeId> wanted(ids.begin(), ids.end());
    std::vector<NodeId> top;
    if (wanted.empty()) return top;
    // A few ids are placed by their paths up to the page, so an edit of one layer does not walk the
    // whole page; many are taken in one walk of the page instead.
    if (wanted.size() <= kPathOrderedSelection) {
        std::vector<std::pair<std::vector<std::size_t>, NodeId>> placed;
        for (NodeId id : wanted) {
            std::optional<std::vector<std::size_t>> path = page_path(doc, id, wanted);
            if (path) placed.emplace_back(std::move(*path), id);
        }
        // Document order is the order of the paths, a parent before its children.
        std::sort(placed.begin(), placed.end());
        for (auto& [path, id] : placed) top.push_back(id);
        return top;
    }
    for (NodeId id : doc.all_in_order(doc.roots())) {
        if (!wanted.contains(id)) continue;
        const std::vector<NodeId> above = doc.ancestors(id);
        if (std::any_of(above.begin(), above.end(), [&](NodeId a) { return wanted.contains(a); })) continue;
        if (!top.empty() && top.back() == id) continue;
        top.push_back(id);
    }
    return top;
}

namespace {

// Inserts, answering with an error when the document refused to attach any node.
OpResult<std::vector<NodeId>> attach_all(Document& doc, std::optional<NodeId> parent, std::optional<std::size_t> index,
                                         Point at, std::span<const ParsedNode> nodes) {
    std::size_t refused = 0;
    std::vector<NodeId> ids = insert_parsed(doc, parent, index, at, nodes, &refused);
    if (refused > 0) {
        return err(OpError(std::to_string(refused) +
                           " of the inserted elements could not be attached: they would nest too deeply"));
    }
    return ids;
}

}  // namespace

OpResult<std::vector<NodeId>> insert_nodes(Document& doc, std::optional<NodeId> target, InsertMode mode,
                                           std::span<const ParsedNode> nodes, Point at) {
    if (nodes.empty()) return err(OpError("the HTML contained no elements"));
    if (!target) return attach_all(doc, std::nullopt, std::nullopt, at, nodes);
    const NodeId t = *target;
    const Node* node = doc.get(t);
    if (!node) return err(OpError::no_node(t));

    if (mode == InsertMode::Append || mode == InsertMode::Prepend) {
        if (!is_container(*node)) {
            return err(
                OpError(t.to_string() + " cannot contain children (it is a text, image, or SVG layer)"));
        }
        if (auto refusal = components::insertion_refusal(doc, t)) return err(OpError(std::move(*refusal)));
        const auto index = mode == InsertMode::Prepend ? std::optional<std::size_t>(0) : std::nullopt;
        auto inserted = attach_all(doc, t, index, at, nodes);
        if (!inserted) return inserted;
        if (auto refusal = refuse_cycle(doc, *inserted)) return err(std::move(*refusal));
        return inserted;
    }
    if (auto refusal = components::structural_edit_refusal(doc, t)) return err(OpError(std::move(*refusal)));

    const std::size_t i = doc.index_in_parent(t).value_or(0);
    const std::size_t index = mode == InsertMode::After ? i + 1 : i;
    const std::optional<NodeId> parent = node->parent;
    auto inserted = parent ? attach_all(doc, parent, index, at, nodes)
                           : attach_all(doc, std::nullopt, index, doc.root_position(t), nodes);
    if (!inserted) return inserted;
    if (auto refusal = refuse_cycle(doc, *inserted)) return err(std::move(*refusal));
    if (mode == InsertMode::Replace) doc.remove(t);
    return inserted;
}

std::optional<OpError> element_bound_refusal(std::string_view html) {
    if (!start_tags_over(html, MAX_INSERTED_ELEMENTS)) return std::nullopt;
    const std::string bound = std::to_string(MAX_INSERTED_ELEMENTS);
    return OpError("the HTML has more than " + bound + " elements; insert it in parts of at most " + bound);
}

OpResult<std::vector<NodeId>> insert_html(Document& doc, std::optional<NodeId> target, InsertMode mode,
                                          std::string_view html, Point at, std::vector<std::string>* left_out) {
    if (std::optional<OpError> refusal = element_bound_refusal(html)) return err(std::move(*refusal));
    auto [nodes, theme] = html::parse_html_in(html, doc.theme(), insertion_into(doc, target, mode), left_out);
    return insert_themed(doc, target, mode, nodes, theme, at);
}

ParsedInsertion parse_for_insertion(std::string_view html, Theme design_theme, import::Insertion into) {
    ParsedInsertion parsed;
    parsed.refusal = element_bound_refusal(html);
    if (!parsed.refusal) {
        std::tie(parsed.nodes, parsed.theme) = html::parse_html_in(html, design_theme, into, &parsed.left_out);
    }
    parsed.design_theme = std::move(design_theme);
    parsed.into = into;
    return parsed;
}

OpResult<std::vector<NodeId>> insert_parsed(Document& doc, std::optional<NodeId> target, InsertMode mode,
                                            std::string_view html, ParsedInsertion parsed, Point at,
                                            std::vector<std::string>* left_out) {
    if (parsed.design_theme != doc.theme() || parsed.into != insertion_into(doc, target, mode))
        return insert_html(doc, target, mode, html, at, left_out);
    if (parsed.refusal) return err(std::move(*parsed.refusal));
    if (left_out != nullptr) left_out->insert(left_out->end(), parsed.left_out.begin(), parsed.left_out.end());
    return insert_themed(doc, target, mode, parsed.nodes, parsed.theme, at);
}

OpResult<std::vector<NodeId>> insert_themed(Document& doc, std::optional<NodeId> target, InsertMode mode,
                                            std::span<const ParsedNode> nodes, const Theme& theme, Point at) {
    Theme merged = doc.theme();
    if (merged.extend_missing(theme)) doc.set_theme(std::move(merged));
    auto inserted = insert_nodes(doc, target, mode, nodes, at);
    if (!inserted) return inserted;
    std::vector<NodeId> subtree = doc.all_in_order(*inserted);
    doc.resolve_tokens(subtree);
    components::adopt_copies(doc, *inserted);
    if (auto refusal = refuse_cycle(doc, *inserted)) return err(std::move(*refusal));
    return inserted;
}

OpResult<Unit> delete_nodes(Document& doc, std::span<const NodeId> ids) {
    // NOTE: a stale id is reported rather than skipped, so an agent is never told that work on a node
    // that no longer exists succeeded.
    for (NodeId id : ids) {
        if (!doc.contains(id)) return err(OpError::no_node(id));
    }
    const std::vector<NodeId> selection = normalize_selection(doc, ids);
    // Nothing that lies inside an instance goes: no override record could hold its absence.
    for (NodeId id : selection) {
        if (auto refusal = components::structural_edit_refusal(doc, id)) {
            return err(OpError(std::move(*refusal)));
        }
    }
    for (NodeId id : selection) doc.remove(id);
    return Unit{};
}

std::vector<NodeId> duplicate(Document& doc, std::span<const NodeId> ids, float dx, float dy) {
    std::vector<NodeId> copies;
    for (NodeId source : normalize_selection(doc, ids)) {
        // NOTE: a copy inside an instance would shift the pairing of its siblings with the main's.
        if (components::structural_edit_refusal(doc, source)) continue;
        std::optional<NodeId> copy = doc.clone_subtree(source);
        if (!copy) continue;
        const std::optional<NodeId> parent = doc.get(source)->parent;
        const std::optional<std::size_t> index = doc.index_in_parent(source);
        const auto slot = index ? std::optional(*index + 1) : std::nullopt;
        if (parent) {
            doc.attach(*copy, parent, slot, {});
            Node* node = doc.node_mut(*copy);
            if (is_out_of_flow(node->style)) {
                shift_px(node->style, Longhand::Left, dx);
                shift_px(node->style, Longhand::Top, dy);
            }
        } else {
            const Point p = doc.root_position(source);
            doc.attach(*copy, std::nullopt, slot, {p.x + dx, p.y + dy});
        }
        copies.push_back(*copy);
    }
    components::adopt_copies(doc, copies);
    return copies;
}

std::optional<std::size_t> duplicate_page(Document& doc, std::size_t page) {
    std::optional<std::size_t> copy = doc.duplicate_page(page);
    if (!copy) return std::nullopt;
    std::vector<NodeId> roots;
    if (*copy == doc.current_page()) {
        roots = doc.roots();
    } else if (*copy < doc.pages().size()) {
        roots = doc.pages()[*copy].roots;
    }
    components::adopt_copies(doc, roots);
    return copy;
}

OpResult<Unit> move_nodes(Document& doc, std::span<const NodeId> ids, std::optional<NodeId> parent,
                          std::optional<std::size_t> index, Point at) {
    if (parent) {
        const Node* target = doc.get(*parent);
        if (!target) return err(OpError::no_node(*parent));
        if (!is_container(*target)) return err(OpError(parent->to_string() + " cannot contain children"));
    }
    const std::vector<NodeId> selection = normalize_selection(doc, ids);
    if (parent) {
        auto refusal = components::insertion_refusal(doc, *parent);
        if (refusal) return err(OpError(std::move(*refusal)));
    }
    for (NodeId id : selection) {
        if (auto refusal = components::structural_edit_refusal(doc, id)) {
            return err(OpError(std::move(*refusal)));
        }
    }
    if (parent) {
        auto refusal = components::cycle_refusal(doc, selection, *parent);
        if (refusal) return err(OpError(std::move(*refusal)));
    }
    std::optional<std::size_t> k = index;
    for (std::size_t i = 0; i < selection.size(); ++i) {
        const NodeId id = selection[i];
        const Point place{at.x, at.y + MOVE_SPACING * static_cast<float>(i)};
        if (!doc.move_node(id, parent, k, place)) {
            if (parent && (*parent == id || doc.is_ancestor(id, *parent))) {
                return err(OpError("cannot move " + id.to_string() + " into its own descendant"));
            }
            // AD-HOC: the only other refusal is the document's nesting limit.
            return err(OpError("cannot move " + id.to_string() + " into " + parent->to_string() +
                               ": the layers would nest more than " + std::to_string(MAX_NESTING) + " deep"));
        }
        if (k) {
            const std::optional<std::size_t> now = doc.index_in_parent(id);
            k = now ? *now + 1 : *k + 1;
        }
    }
    return Unit{};
}

OpResult<Unit> reorder(Document& doc, NodeId id, Reorder direction) {
    const Node* node = doc.get(id);
    if (!node) return err(OpError::no_node(id));
    if (auto refusal = components::structural_edit_refusal(doc, id)) return err(OpError(std::move(*refusal)));
    const std::optional<NodeId> parent = node->parent;
    // NOTE: a canvas root of another page keeps its place. Moving it among the current page's roots
    // would carry it off its own page.
    if (!parent && !is_current_root(doc, id)) return Unit{};
    const std::size_t n = parent ? doc.children(*parent).size() : doc.roots().size();
    const std::size_t i = doc.index_in_parent(id).value_or(0);
    std::size_t t = i;
    switch (direction) {
        case Reorder::Forward:
            t = std::min(i + 1, n - 1);
            break;
        case Reorder::Backward:
            t = i == 0 ? 0 : i - 1;
            break;
        case Reorder::Front:
            t = n - 1;
            break;
        case Reorder::Back:
            t = 0;
            break;
    }
    if (t == i) return Unit{};
    // The document counts the target index before the node leaves its list.
    const std::size_t slot = t > i ? t + 1 : t;
    doc.move_node(id, parent, slot, parent ? Point{} : doc.root_position(id));
    return Unit{};
}

OpResult<Unit> rename(Document& doc, NodeId id, std::string_view name) {
    const Node* node = doc.get(id);
    if (!node) return err(OpError::no_node(id));
    const std::string_view trimmed = trim_ws(name);
    std::optional<std::string> wanted = trimmed.empty() ? std::nullopt : std::optional(std::string(trimmed));
    if (node->name != wanted) doc.node_mut(id)->name = std::move(wanted);
    return Unit{};
}

}  // namespace design_core::ops
