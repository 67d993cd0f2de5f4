/*
 * Turns parsed element trees into document nodes and attaches them. Each tree is first flattened
 * into a node list with a parallel list of parent indexes, which the document turns into a
 * detached tree in one call. insert_parsed then works out each top node's place, drops the stored
 * canvas attributes it has used, and attaches the tree or removes it again. Cut-off descendants
 * and refused top nodes go into the same count.
 */
#include "design-core/document/parsed_node.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "design-core/css/value.h"

namespace design_core {

namespace {

constexpr float ROOT_SPACING = 40;

bool has_attr(const Attributes& attributes, std::string_view name) {
    return std::any_of(attributes.begin(), attributes.end(), [&](const auto& a) { return a.first == name; });
}

void erase_attr(Attributes& attributes, std::string_view name) {
    // Removes duplicates too, so no second attribute of that name is left to be found.
    std::erase_if(attributes, [&](const auto& a) { return a.first == name; });
}

std::optional<float> first_number(const Attributes& attributes, std::string_view name) {
    for (const auto& [key, value] : attributes) {
        // The first attribute of that name decides: if it is not a finite number the result is
        // empty, even when a later duplicate would read well.
        if (key != name) continue;
        auto v = parse_decimal(value);
        if (!v || !std::isfinite(*v)) return std::nullopt;
        return v;
    }
    return std::nullopt;
}

Content content_of(const ParsedContent& content) {
    struct Visit {
        // The children have no ids yet, so the list starts empty; the parent indexes carry the
        // structure instead.
        Content operator()(const ParsedContent::Children&) const { return Content::children(); }
        Content operator()(const ParsedContent::Text& t) const { return Content::text(t.text); }
        Content operator()(const ParsedContent::Image& i) const { return Content::image(i.src); }
        Content operator()(const ParsedContent::Vector& v) const { return Content::svg(v.markup); }
    };
    return std::visit(Visit{}, content.payload);
}

}  // namespace

namespace {

// Builds the tree in one step; a child that would nest more than MAX_NESTING deep below the top is left
// out with its subtree, and counted in `refused`.
NodeId build_counted(Document& doc, const ParsedNode& parsed, std::size_t& refused) {
    // Depth first with an explicit stack, so a deep tree never reaches the call stack's limit.
    struct Pending {
        const ParsedNode* node;
        // Index of the parent in `nodes`; empty for the top node.
        std::optional<std::size_t> parent;
        std::size_t level;
    };
    std::vector<Node> nodes;
    std::vector<std::optional<std::size_t>> parents;
    std::vector<Pending> stack{{&parsed, std::nullopt, 1}};
    while (!stack.empty()) {
        // Copied, because the pop and the later pushes would leave a reference dangling.
        Pending item = stack.back();
        stack.pop_back();
        // The top is level 1, so a node at exactly MAX_NESTING is still built. A cut subtree adds
        // one to the count whatever its size, as its children are never pushed.
        if (item.level > MAX_NESTING) {
            ++refused;
            continue;
        }
        const ParsedNode& p = *item.node;
        Node node;
        node.tag = p.tag;
        node.style = p.style;
        node.content = content_of(p.content);
        node.name = p.name;
        node.attributes = p.attributes;
        // Only the presence counts: data-hidden="false" hides the node as well.
        node.hidden = has_attr(node.attributes, "data-hidden");
        node.locked = has_attr(node.attributes, "data-locked");
        erase_attr(node.attributes, "data-hidden");
        erase_attr(node.attributes, "data-locked");
        node.spans = p.spans;
        // Taken before the push, so it is this node's own position, and a parent's index is always
        // lower than its children's.
        const std::size_t index = nodes.size();
        nodes.push_back(std::move(node));
        parents.push_back(item.parent);
        if (const auto* kids = std::get_if<ParsedContent::Children>(&p.content.payload)) {
            // Pushed in reverse so the first child is popped first: for children A and B, A and
            // its whole subtree enter the list before B, which keeps document order.
            for (auto it = kids->nodes.rbegin(); it != kids->nodes.rend(); ++it)
                stack.push_back({&*it, index, item.level + 1});
        }
    }
    return *doc.create_tree(std::move(nodes), parents);
}

}  // namespace

NodeId build_parsed(Document& doc, const ParsedNode& parsed) {
    std::size_t refused = 0;
    return build_counted(doc, parsed, refused);
}

std::vector<NodeId> insert_parsed(Document& doc, std::optional<NodeId> parent,
                                  std::optional<std::size_t> index, Point at,
                                  std::span<const ParsedNode> nodes, std::size_t* refused) {
    std::size_t not_attached = 0;
    std::vector<NodeId> ids;
    ids.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        const ParsedNode& parsed = nodes[i];
        NodeId id = build_counted(doc, parsed, not_attached);
        // The default place steps down by input position: with `at` (10, 20) the third node gets
        // (10, 100).
        Point place{at.x, at.y + ROOT_SPACING * static_cast<float>(i)};
        std::optional<std::size_t> slot = index ? std::optional(*index + i) : std::nullopt;
        // Under a parent the canvas attributes are not read and stay on the node.
        if (!parent) {
            auto x = first_number(parsed.attributes, "data-canvas-x");
            auto y = first_number(parsed.attributes, "data-canvas-y");
            // One coordinate alone is not enough: the node then keeps its attributes and the
            // default place.
            if (x && y) {
                place = {*x, *y};
                Node* node = doc.node_mut(id);
                for (std::string_view name : {"data-page", "data-canvas-x", "data-canvas-y"}) {
                    erase_attr(node->attributes, name);
                }
                // Only an absolute root loses these three; one with another position value keeps
                // its style.
                if (const Position* position = node->style.position();
                    position && *position == Position::Absolute) {
                    for (Longhand l : {Longhand::Position, Longhand::Top, Longhand::Left})
                        node->style.clear(l);
                }
                // The root's own position, left and top that its place on a page of several roots replaced.
                for (const auto& [name, value] : parsed.attributes) {
                    // Read from the parsed attributes, where the first match decides. This has to
                    // follow the clearing above, which would otherwise wipe the restored values.
                    // Only properties present in the stored style are set.
                    if (name != OWN_PLACE_ATTRIBUTE) continue;
                    const Style own = Style::parse(value);
                    for (std::string_view property : {"position", "top", "left"}) {
                        if (std::optional<std::string> v = own.get(property)) node->style.set(property, *v);
                    }
                    break;
                }
                erase_attr(node->attributes, OWN_PLACE_ATTRIBUTE);
            }
        }
        // A node the document refuses to attach would stay on no page and vanish at the next save.
        if (!doc.attach(id, parent, slot, place)) {
            doc.remove(id);
            ++not_attached;
            continue;
        }
        ids.push_back(id);
    }
    // Overwrites the caller's value rather than adding to it, so a sum over several calls is up to
    // the caller.
    if (refused) *refused = not_attached;
    return ids;
}

}  // namespace design_core
