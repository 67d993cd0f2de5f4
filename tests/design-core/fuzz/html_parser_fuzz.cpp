// libFuzzer target: any bytes parse, and the tree holds together (parents, children and sibling links
// agree, depth within the document's nesting).

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "design-core/import/html_parser.h"

using namespace design_core::import;

namespace {

// Aborts by itself instead of using assert, so the checks also run in builds that define NDEBUG.
void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HtmlParser parsed = HtmlParser::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    const Dom& dom = parsed.dom;
    std::vector<std::size_t> depth(dom.size(), 0);
    // Node 0 is left out as the root, at depth 0. A parent must have a lower index than its child,
    // so its depth is already final when the child reads it.
    for (NodeIndex i = 1; i < dom.size(); ++i) {
        const DNode& node = dom[i];
        require(node.parent && *node.parent < i);
        depth[i] = depth[*node.parent] + 1;
        require(depth[i] <= MAX_DOM_DEPTH + 1);
        // Sibling links pass over text nodes, which must have no children either.
        if (node.is_text()) require(!node.prev && !node.next && node.children.empty());
        if (node.next) require(dom[*node.next].prev == i && dom[*node.next].parent == node.parent);
    }
    // The way down: a listed child must name this node as its parent.
    for (NodeIndex i = 0; i < dom.size(); ++i) {
        for (NodeIndex child : dom[i].children) require(dom[child].parent == i);
    }
    return 0;
}
