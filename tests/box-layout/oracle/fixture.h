#pragma once
// Layout fixtures: small HTML fragments of <div> and <canvas> elements with inline styles, read into a
// box-layout tree. The reader knows only the fixture subset: the properties BoxStyle carries, in px,
// percentages and calc(a% ± b px). It is a test tool, not a CSS parser.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "box-layout/box_layout.h"

namespace oracle {

struct Element {
    std::string tag;
    std::map<std::string, std::string> attributes;
    std::vector<std::unique_ptr<Element>> children;
};

// Parses a fragment; on failure returns nothing and sets `error`.
std::vector<std::unique_ptr<Element>> parse_fragment(const std::string& html, std::string& error);

// A replaced leaf's natural size, kept as the node's context.
struct NaturalSize : box_layout::NodeContext {
    float width = 0;
    float height = 0;
};

// The host the fixtures are laid out with: calc values are (offset px, factor) pairs, replaced leaves
// measure from their natural size as the design core's host does.
class FixtureHost : public box_layout::TreeHost {
public:
    explicit FixtureHost(box_layout::Tree& tree) : TreeHost(tree) {}
    box_layout::CalcHandle add_calc(float offset, float factor);
    float resolve_calc(box_layout::CalcHandle handle, float basis) override;
    box_layout::Size<float> measure(box_layout::NodeId node, box_layout::OptSize known,
                                    box_layout::Size<box_layout::AvailableSpace> available) override;
    // With `snap_units`, every size a box answers its parent and every box laid out is floored to 1/64 px,
    // as Chromium's layout units hold them: a case that differs from Chromium but agrees with it this way
    // differs by those units only.
    bool snap_units = false;
    box_layout::LayoutOutput layout_child(box_layout::NodeId child, const box_layout::LayoutInput& input,
                                          box_layout::BlockContext* block_context) override;
    bool child_answers_may_be_kept() const override { return !snap_units; }

protected:
    void store_unrounded_layout(box_layout::NodeId node, const box_layout::Layout& layout) override;

private:
    std::vector<std::pair<float, float>> calcs_;
};

struct FixtureNode {
    box_layout::NodeId node;
    std::string path;  // e.g. "div[0]/div[2]#name"
    bool hidden;       // inside a display: none subtree (not compared)
};

struct BuiltFixture {
    box_layout::NodeId root;  // the wrapper: a block 800 px wide that starts a formatting context
    std::vector<FixtureNode> nodes;  // every element, in document order
};

// Builds the tree for a parsed fragment; unknown properties or values set `error`.
BuiltFixture build_fixture(const std::vector<std::unique_ptr<Element>>& elements, box_layout::Tree& tree,
                           FixtureHost& host, std::string& error);

// The border box of every element after root layout, relative to the wrapper: x, y, width, height.
std::vector<std::array<float, 4>> fixture_boxes(const BuiltFixture& fixture, box_layout::Tree& tree);

}  // namespace oracle
