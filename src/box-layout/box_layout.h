#pragma once
// box-layout: CSS block, flexbox and grid layout over a host's tree.
//
// README-engine: how a formatting context is written
// ---------------------------------------------------
// A formatting context is one function, `compute_<mode>_layout(LayoutHost& host, NodeId node,
// const LayoutInput& input)`, in a file pair of its own (block.h, flex.h, grid.h). It is called by the
// host's dispatch (`dispatch_layout` in host.h) after a cache miss, for a node with at least one child.
//
// What it receives (`LayoutInput`, protocol.h):
//   - `known_dimensions`: border-box sizes already decided by the caller. They win over the node's style.
//   - `parent_size`: the percentage basis (the containing block's content box), absent when indefinite.
//   - `available_space`: per axis a definite length, min-content or max-content.
//   - `run_mode`: PerformLayout (place children, deliver their layouts), ComputeSize (size only) or
//     PerformHiddenLayout (never reaches a formatting context: the host answers it with the hidden layout).
//   - `sizing_mode`: InherentSize honours the node's size/min/max styles; ContentSize ignores them.
//   - `axis`: the axis the caller reads; a ComputeSize answer need only be right in that axis.
//
// How it lays out children:
//   - Read the node's style and child list once at the start, copying what is needed (resolve.h has
//     the length resolution against a basis; calc values go through `host.resolve_calc`). Never keep a
//     reference into the tree across a child call: `host.layout_child` may rewrite styles, child lists and
//     caches of any node (a table sizes its columns there, a text leaf lays out its inline objects).
//   - Every child, whether measured or laid out, goes through `host.layout_child(child, request, nullptr)`
//     (block passes a `BlockContext` to block children in its formatting context). Measuring is a
//     ComputeSize request, e.g. min-content and max-content contributions; the final pass is a PerformLayout
//     request with the child's border-box size as known dimensions. The one exception: where the host allows
//     it (`LayoutHost::child_answers_may_be_kept`), a context may keep what a child answered in a
//     `LayoutState` of its own node and answer the same request from it while the child's answers epoch
//     (tree.h) is unchanged, as the child's cache would (flex.cpp does so for containers of several items).
//   - display: none children get `layout_child` with run mode PerformHiddenLayout (zero layouts).
//   - Absolutely positioned children are placed with `layout_absolute_children` (absolute.h), given the
//     static position the mode defines for them.
//   - In PerformLayout, deliver each in-flow child's final `Layout` (location relative to this node's
//     border box, size, content size, resolved border/padding/margin) with `host.set_unrounded_layout`.
//     A node's own layout is delivered by its parent (by `compute_root_layout` for the root). A child laid
//     out while the node only measures itself delivers nothing: the host drops layouts delivered inside a
//     size-only request, so that only final layouts are stored. The host keeps what it was given: a context
//     that keeps its last final layout (grid.cpp and flex.cpp, for containers of many children) delivers
//     again only the layouts that changed since.
//
// What it returns (`LayoutOutput`): the border-box size, the content size (scrollable overflow, measured
// from the border-box origin), the first baselines from the border-box top, and, for block layout only,
// the margin-collapsing data. The host stores it in the node's cache.
//
// Numbers: all f32, unrounded. NaN, infinite and negative inputs must not crash or loop; padding and border
// clamp to 0, sizes never go below padding + border. The same inputs give the same bits: no FMA, no
// fast-math, no unordered containers in the algorithms.

#include "box-layout/absolute.h"
#include "box-layout/block.h"
#include "box-layout/cache.h"
#include "box-layout/flex/flex.h"
#include "box-layout/grid/grid.h"
#include "box-layout/hidden.h"
#include "box-layout/host.h"
#include "box-layout/leaf.h"
#include "box-layout/protocol.h"
#include "box-layout/root.h"
#include "box-layout/style.h"
#include "box-layout/tree.h"
