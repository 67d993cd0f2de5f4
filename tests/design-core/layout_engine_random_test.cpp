// Incremental layout equals fresh layout: seeded random edit sequences (styles, texts, spans, insertions,
// deletions, moves, reorders, page switches, undo and redo) on documents of a few hundred nodes with text;
// after every update the engine's computed styles and unrounded layouts equal to the bit those of a new
// engine updated once on the same document. OLVIK_SEED picks the first of four seeds; the long run takes
// seeds 1 to OLVIK_SEEDS.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "design-core/layout/engine.h"
#include "design-core/layout/paint_order.h"
#include "engine_fixtures.h"
#include "fixed_shaper.h"

using namespace design_core;
using design_core::testing::add_node;
using design_core::testing::add_root;
using design_core::testing::add_text;
using design_core::testing::FixedShaper;
using design_core::testing::TableSizes;

namespace {

// Read in base 10, and text without leading digits gives 0, as strtoul does. The fixed number used
// when the variable is unset makes the ordinary run repeat the same documents and edits.
std::uint32_t seed_from_env() {
    if (const char* s = std::getenv("OLVIK_SEED")) return static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    return 20240601;
}

// Compares representations, not values: 0.0f and -0.0f differ here though == calls them equal, and
// a NaN equals another of the same bits though == says it does not.
bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

// Element i of one array is compared with element i of the other, so both lists must name the same
// fields in the same order. A field added to one has to go into the other at the same place.
bool same_layout(const box_layout::Layout& a, const box_layout::Layout& b) {
    const float fa[] = {a.location.x, a.location.y, a.size.width, a.size.height, a.content_size.width,
                        a.content_size.height, a.border.left, a.border.top, a.padding.left, a.padding.top,
                        a.padding.right, a.padding.bottom, a.margin.left, a.margin.right, a.margin.top,
                        a.margin.bottom};
    const float fb[] = {b.location.x, b.location.y, b.size.width, b.size.height, b.content_size.width,
                        b.content_size.height, b.border.left, b.border.top, b.padding.left, b.padding.top,
                        b.padding.right, b.padding.bottom, b.margin.left, b.margin.right, b.margin.top,
                        b.margin.bottom};
    for (std::size_t i = 0; i < std::size(fa); ++i)
        if (!same_bits(fa[i], fb[i])) return false;
    return true;
}

// Builds and edits documents at random. All its choices draw from the one generator rng_, so in
// one build of the test a seed stands for one document and one sequence of edits. An added draw,
// or a table entry added or moved, changes what the existing seeds produce.
class Editor {
  public:
    explicit Editor(std::uint32_t seed) : rng_(seed) {}

    // nodes_per_root counts the root itself, so build(doc, 3, 120) makes 3 roots with 119 nodes
    // under each, 360 in all.
    void build(Document& doc, std::size_t roots, std::size_t nodes_per_root) {
        for (std::size_t r = 0; r < roots; ++r) {
            std::vector<NodeId> containers{add_root(doc, pick(kRootStyles), {float(r) * 500, 0})};
            for (std::size_t i = 1; i < nodes_per_root; ++i) {
                // The list starts with the root, so there is at least one parent to draw from.
                const NodeId parent = containers[below(containers.size())];
                const NodeId id = add_random(doc, parent);
                // Nodes that can hold children become possible parents too, which gives nesting of
                // random depth.
                if (doc.get(id)->content.child_ids()) containers.push_back(id);
            }
        }
    }

    // Makes at most one change. A drawn case that does not fit the drawn node (a text edit on a
    // container, the removal of a root) does nothing, so callers can't count on the document
    // having changed.
    void edit(Document& doc) {
        const std::vector<NodeId> all = every_node(doc);
        // below() needs a count of at least 1, so an empty page has to return before the first
        // draw.
        if (all.empty()) return;
        const NodeId target = all[below(all.size())];
        // The cases read node before they change the document and not afterwards, since the change
        // may replace or remove what it points to.
        const Node* node = doc.get(target);
        // Styles take two of the nine outcomes. The entry that can switch pages draws again below,
        // so a switch comes up about once in 36 edits.
        switch (below(9)) {
            case 0:
            case 1: {
                // Property first, then one of its values. The value may be the one the node has
                // already.
                const auto& [name, values] = kStyleEdits[below(std::size(kStyleEdits))];
                doc.node_mut(target)->style.set(name, values[below(values.size())]);
                break;
            }
            case 2:
                // Only the content is replaced. The node's spans stay, so a text can be updated
                // with spans that were set for the words before.
                if (node->content.text_value()) doc.node_mut(target)->content = Content::text(random_text());
                break;
            case 3:
                // The span starts at 0 and ends between 1 and size - 1, in bytes: it is never
                // empty and leaves at least the last byte outside. For a text of 5 bytes, below(4)
                // gives 0 to 3 and the end is 1 to 4.
                if (const std::string* text = node->content.text_value(); text && text->size() > 2) {
                    Span span;
                    span.tag = "b";
                    span.start = 0;
                    span.end = 1 + below(text->size() - 1);
                    span.style.set("font-size", pick(kFontSizes));
                    // Replaces whatever spans the text had, so a text has one span from here at a
                    // time.
                    doc.node_mut(target)->spans = {span};
                }
                break;
            case 4:
                if (node->content.child_ids()) add_random(doc, target);
                break;
            case 5:
                // Roots have no parent and are left alone, here and in the two moves below, so
                // edits do not use up a page's roots.
                if (node->parent) doc.remove(target);
                break;
            case 6: {
                // Drawn from the same list as target, so the destination may be its present
                // parent, target itself or a node inside it. move_node is called with these as
                // well.
                const NodeId to = all[below(all.size())];
                if (node->parent && doc.get(to)->content.child_ids()) doc.move_node(target, to, std::nullopt, {});
                break;
            }
            case 7:
                // Index 0 under the same parent brings the node to the front of its siblings. For
                // the first child the order stays as it was.
                if (node->parent) doc.move_node(target, *node->parent, 0, {});
                break;
            case 8:
                if (below(4) == 0) switch_page(doc);
                break;
        }
    }

  private:
    // One block, one wrapping flex and one grid root, so that children are laid out by each of the
    // three from the start.
    static constexpr const char* kRootStyles[] = {"width: 400px", "display: flex; width: 480px; flex-wrap: wrap",
                                                  "display: grid; grid-template-columns: 1fr 100px; width: 300px"};
    static constexpr const char* kFontSizes[] = {"12px", "20px", "1.5em"};
    // Shared by texts and containers. It mixes boxes in the flow with floats, absolutely
    // positioned boxes, inline-blocks and hidden ones, because these reach beyond their parent's
    // own flow and are where kept layouts are hardest to update.
    static constexpr const char* kNodeStyles[] = {
        "height: 10px",
        "display: flex; padding: 4px; gap: 3px",
        "display: grid; grid-template-columns: repeat(2, 1fr); width: 50%",
        "width: 30%; margin: 2px 5px",
        "position: relative; padding-left: 6px",
        "position: absolute; top: 3px; left: 4px; width: 20px",
        "display: inline-block; width: 15px; height: 12px",
        "flex-grow: 1; min-width: 10px",
        "display: none",
        "order: -1; height: 5px",
        "font-size: 24px",
        "float: left; width: 40px; height: 15px",
        "float: right; width: 30%; height: 8px; margin: 2px",
        "clear: both; height: 4px",
        "overflow: hidden; padding: 2px",
    };
    // edit() draws an index into the value list of the chosen property, so no list may be empty.
    // Most lists hold a value that undoes the others, such as none or auto, so features are
    // switched off as well as on.
    inline static const std::vector<std::pair<const char*, std::vector<const char*>>> kStyleEdits = {
        {"width", {"10px", "25%", "auto", "120px"}},
        {"color", {"red", "blue"}},
        {"font-size", {"10px", "18px", "2em"}},
        {"display", {"block", "flex", "grid", "none", "inline-block"}},
        {"order", {"0", "2", "-3"}},
        {"position", {"static", "relative", "absolute"}},
        {"z-index", {"auto", "-1", "0", "2"}},
        {"opacity", {"1", "0.5"}},
        {"padding", {"0", "5px", "10%"}},
        {"white-space", {"nowrap", "normal"}},
        {"vertical-align", {"10px", "middle", "top"}},
        {"float", {"left", "right", "none"}},
        {"clear", {"left", "both", "none"}},
    };

    // Uniform over 0 to n - 1, both included. n must be at least 1: for 0 the upper bound would
    // wrap to the largest size_t. The standard leaves the distribution's algorithm to the library,
    // so a seed may give other numbers with another standard library.
    std::size_t below(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_); }
    template <std::size_t N>
    const char* pick(const char* const (&list)[N]) { return list[below(N)]; }

    // One to eight words with single spaces between them, so the text is never empty.
    std::string random_text() {
        // The sixth entry is U+FFFC in UTF-8, the placeholder at which a text embeds an inline
        // object. Texts therefore come with none, one or several places for the siblings that
        // follow them.
        static constexpr const char* kWords[] = {"lorem", "ipsum", "a", "dolor", "sit", "\xEF\xBF\xBC", "amet"};
        std::string out;
        // n is drawn once, in the initialiser. Drawing it in the condition would set a new limit
        // at every word.
        for (std::size_t i = 0, n = 1 + below(8); i < n; ++i) {
            if (i) out += ' ';
            out += kWords[below(std::size(kWords))];
        }
        return out;
    }

    // Of six outcomes two give a text, one an image and the remaining three a container, so about
    // half the new nodes can take children.
    NodeId add_random(Document& doc, NodeId parent) {
        switch (below(6)) {
            case 0:
            case 1:
                // below(2) is 1 half of the time, which leaves the style empty; otherwise one is
                // picked from the table.
                return add_node(doc, parent, "p", below(2) ? "" : pick(kNodeStyles), Content::text(random_text()));
            case 2:
                return add_node(doc, parent, "img", below(2) ? "width: 20px" : "", Content::image("x.png"));
            default:
                // below(3) is nonzero for 1 and 2, so two containers in three are a div and the
                // third is a span.
                return add_node(doc, parent, below(3) ? "div" : "span", pick(kNodeStyles));
        }
    }

    // The first switch creates the second page and fills it with one root of 20 nodes; later ones
    // go back and forth between pages 0 and 1.
    void switch_page(Document& doc) {
        if (doc.pages().size() < 2) {
            doc.add_page("Other", std::nullopt);
            const std::size_t other = doc.pages().size() - 1;
            // The new page has to be current before build runs, which adds its roots to the page
            // being shown.
            doc.set_current_page(other);
            build(doc, 1, 20);
            return;
        }
        doc.set_current_page(doc.current_page() == 0 ? 1 : 0);
    }

    // Collected anew for each edit, since the edit before may have removed nodes or shown another
    // page.
    static std::vector<NodeId> every_node(const Document& doc) {
        std::vector<NodeId> out;
        for (NodeId root : doc.roots()) {
            const std::vector<NodeId> d = doc.descendants(root);
            out.insert(out.end(), d.begin(), d.end());
        }
        return out;
    }

    std::mt19937 rng_;
};

// std::to_string prints six decimals, so two rectangles that differ by less can look alike in a
// failure message.
std::string rect_text(const Rect& r) {
    return "(" + std::to_string(r.x) + ", " + std::to_string(r.y) + ", " + std::to_string(r.w) + " x " +
           std::to_string(r.h) + ")";
}

// Every field that differs between the first two unequal lines of two line lists, or their counts.
std::string lines_difference(const std::vector<TextLine>& a, const std::vector<TextLine>& b) {
    // With unequal counts the lines are not compared one by one, as an added or lost line shifts
    // all those after it.
    if (a.size() != b.size()) return std::to_string(a.size()) + " lines, fresh " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        std::string out = "line " + std::to_string(i) + ":";
        // Appends a field only where the two values differ, so the message holds just what went
        // wrong in the line.
        const auto whole = [&](const char* name, std::size_t x, std::size_t y) {
            if (x != y) out += std::string(" ") + name + " " + std::to_string(x) + ", fresh " + std::to_string(y) + ";";
        };
        const auto real = [&](const char* name, float x, float y) {
            if (!same_bits(x, y)) out += std::string(" ") + name + " " + std::to_string(x) + ", fresh " + std::to_string(y) + ";";
        };
        whole("start", a[i].start, b[i].start);
        whole("end", a[i].end, b[i].end);
        whole("paragraph", a[i].paragraph, b[i].paragraph);
        real("width", a[i].width, b[i].width);
        real("top", a[i].top, b[i].top);
        real("height", a[i].height, b[i].height);
        real("baseline", a[i].baseline, b[i].baseline);
        real("x", a[i].x, b[i].x);
        real("scale_1_drop", a[i].scale_1_drop, b[i].scale_1_drop);
        return out;
    }
    // Reached when all lines are equal, as when box_difference calls this because only the
    // layout's width or height differs.
    return "";
}

// What differs between two placed boxes (geometry, clips, transform, the text's origin, width and lines),
// or nothing when they are alike.
std::string box_difference(const LayoutBox& a, const LayoutBox& b) {
    // Returns at the first kind of difference, so a box that moved reports its rectangle and not
    // what else changed with it.
    if (!(a.rect == b.rect)) return "rect " + rect_text(a.rect) + ", fresh " + rect_text(b.rect);
    if (!(a.bounds == b.bounds)) return "bounds " + rect_text(a.bounds) + ", fresh " + rect_text(b.bounds);
    if (a.padding != b.padding || a.border != b.border || a.margin != b.margin) return "padding, border or margin";
    if (a.radii != b.radii || a.elliptical_radii != b.elliptical_radii) return "radii";
    if (!(a.clip == b.clip) || !(a.round_clip == b.round_clip)) return "clip";
    if (!(a.transform == b.transform)) return "transform";
    // Only the presence of a marker is compared, not what it shows.
    if (a.marker.has_value() != b.marker.has_value()) return "marker";
    // Must stay before the next block, which checks a.text alone and then dereferences both.
    if (a.text.has_value() != b.text.has_value()) return "text";
    if (a.text) {
        const TextBox& x = *a.text;
        const TextBox& y = *b.text;
        if (!(x.x == y.x && x.y == y.y && x.width == y.width))
            return "text at (" + std::to_string(x.x) + ", " + std::to_string(x.y) + ") " + std::to_string(x.width) +
                   " wide, fresh (" + std::to_string(y.x) + ", " + std::to_string(y.y) + ") " + std::to_string(y.width);
        // Compares what the layouts hold and not their pointers, since the two engines need not
        // share a layout object.
        if (!(x.layout->lines == y.layout->lines && x.layout->width == y.layout->width &&
              x.layout->height == y.layout->height))
            return "text lines: " + std::to_string(x.layout->lines.size()) + " lines " +
                   std::to_string(x.layout->width) + " x " + std::to_string(x.layout->height) + ", fresh " +
                   std::to_string(y.layout->lines.size()) + " lines " + std::to_string(y.layout->width) + " x " +
                   std::to_string(y.layout->height) + "; " + lines_difference(x.layout->lines, y.layout->lines);
    }
    return "";
}

// The new engine gets the same document, shaper and sizes, so a difference can only come from what
// the other engine kept from earlier updates. ASSERT macros leave just this function: a caller
// that goes on has to check HasFatalFailure itself.
void expect_same_as_fresh(const LayoutEngine& engine, const Document& doc, FixedShaper& shaper,
                          TableSizes& sizes, int step) {
    LayoutEngine fresh("system-ui, sans-serif");
    fresh.update(doc, shaper, sizes);
    // Equal counts, together with the loop below finding the new engine's entries in the other
    // one, rule out entries left over from removed nodes.
    ASSERT_EQ(engine.entries().size(), fresh.entries().size()) << "step " << step;
    ASSERT_TRUE(engine.paint_orders() == fresh.paint_orders()) << "step " << step << " paint orders";
    ASSERT_TRUE(engine.hoisted() == fresh.hoisted()) << "step " << step << " hoisted boxes";
    // In document order, so that the first difference reported is the outermost box that differs.
    std::vector<NodeId> order;
    for (NodeId root : doc.roots()) {
        const std::vector<NodeId> d = doc.descendants(root);
        order.insert(order.end(), d.begin(), d.end());
    }
    for (NodeId id : order) {
        const Entry* fresh_entry = fresh.entry(id);
        if (!fresh_entry) continue;
        const Entry& e = *fresh_entry;
        const Entry* mine = engine.entry(id);
        ASSERT_NE(mine, nullptr) << "step " << step << " " << id.to_string();
        const Computed& a = *mine->computed;
        const Computed& b = *e.computed;
        // The checks run from cause to effect: computed style, paint role, platform style, layout,
        // then the placed box. The first failure thus names the earliest stage that went wrong for
        // the node.
        ASSERT_TRUE(a.layout == b.layout && a.text == b.text && a.display == b.display && a.order == b.order)
            << "step " << step << " computed " << id.to_string();
        ASSERT_TRUE(paint_role(&a) == paint_role(&b)) << "step " << step << " paint role " << id.to_string();
        // Pairs in the message read engine/fresh. After "fix" come five counts run together, in
        // the order min_heights, clearances, side_shifts, exclusions, float_widths: 10200/10000
        // means two side shifts the fresh layout does not have.
        ASSERT_TRUE(engine.tree().style(mine->platform_node) == fresh.tree().style(e.platform_node))
            << "step " << step << " platform style " << id.to_string() << " margin top "
            << engine.tree().style(mine->platform_node).margin.top.value << "/"
            << fresh.tree().style(e.platform_node).margin.top.value << " min height "
            << engine.tree().style(mine->platform_node).min_size.height.value << "/"
            << fresh.tree().style(e.platform_node).min_size.height.value << " passes "
            << engine.last_update().layout_passes << "/" << fresh.last_update().layout_passes << " fix "
            << engine.float_fix().min_heights.size() << engine.float_fix().clearances.size()
            << engine.float_fix().side_shifts.size() << engine.float_fix().exclusions.size()
            << engine.float_fix().float_widths.size() << "/" << fresh.float_fix().min_heights.size()
            << fresh.float_fix().clearances.size() << fresh.float_fix().side_shifts.size()
            << fresh.float_fix().exclusions.size() << fresh.float_fix().float_widths.size() << " root "
            << doc.root_of(id).to_string();
        // The two digits after "inline object" are the engine's answer and the fresh one's: 10 is
        // a node that only the updated engine still treats as an object of a text.
        ASSERT_TRUE(same_layout(*engine.layout(id), *fresh.layout(id)))
            << "step " << step << " layout " << id.to_string() << " kind " << kind_name(doc.get(id)->kind())
            << " parent " << (doc.get(id)->parent ? doc.get(id)->parent->to_string() : "-") << " ("
            << engine.layout(id)->location.x << "," << engine.layout(id)->location.y << " "
            << engine.layout(id)->size.width << "x" << engine.layout(id)->size.height << ") fresh ("
            << fresh.layout(id)->location.x << "," << fresh.layout(id)->location.y << " "
            << fresh.layout(id)->size.width << "x" << fresh.layout(id)->size.height << ") inline object "
            << engine.inline_owners().contains(id) << fresh.inline_owners().contains(id);
        const LayoutBox* mine_box = engine.get(id);
        const LayoutBox* fresh_box = fresh.get(id);
        // Once both are known to be present or both absent, testing mine_box covers fresh_box too.
        ASSERT_EQ(mine_box != nullptr, fresh_box != nullptr) << "step " << step << " box " << id.to_string();
        if (mine_box) {
            const std::string difference = box_difference(*mine_box, *fresh_box);
            ASSERT_TRUE(difference.empty())
                << "step " << step << " box " << id.to_string() << " <" << doc.get(id)->tag << ">: " << difference
                << "; inline object " << engine.inline_owners().contains(id) << fresh.inline_owners().contains(id)
                << " parent " << (doc.get(id)->parent ? doc.get(id)->parent->to_string() : "-");
        }
    }
}

// One run: a document of three roots edited 60 times, compared with a fresh layout after every update.
void edit_and_compare(std::uint32_t seed) {
    // Adds the seed to failures reported below, in the form that makes it the first seed of a
    // rerun.
    SCOPED_TRACE("OLVIK_SEED=" + std::to_string(seed));
    Editor editor(seed);
    Document doc;
    FixedShaper shaper;
    TableSizes sizes;
    editor.build(doc, 3, 120);
    // Every third image has a natural size.
    for (NodeId id : doc.all_pages_in_order())
        if (doc.get(id)->kind() == NodeKind::Image && id.value % 3 == 0) sizes.sizes[id] = {40, 30};
    // The first update comes after the sizes are filled in: a natural size that arrives later is
    // noticed only when its root is dirty, while a fresh layout would use it at once. Images added
    // by later edits have no natural size.
    LayoutEngine engine("system-ui, sans-serif");
    engine.update(doc, shaper, sizes);
    for (int step = 0; step < 60; ++step) {
        // Steps 0, 1, 2, 3 make 1, 2, 3, 1 calls, 120 over the 60 steps, so one update often has
        // to take in several edits together.
        for (int e = 0, n = 1 + step % 3; e < n; ++e) editor.edit(doc);
        engine.update(doc, shaper, sizes);
        expect_same_as_fresh(engine, doc, shaper, sizes, step);
        // A failed ASSERT ended only the comparison. Going on would bury the first difference
        // under those that follow from it.
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// One run with undo and redo among the edits: each edit is one undo step; after every update the layout
// equals a fresh one. Steps back and forth within the same page carry their changes to the document's
// record, so the updates after them recompute what they changed rather than every node (a step that
// shows another page lays that page out anew, as a page switch does, and is not counted).
void edit_undo_and_compare(std::uint32_t seed) {
    SCOPED_TRACE("OLVIK_SEED=" + std::to_string(seed));
    Editor editor(seed);
    // A generator of its own, so that choosing between undo, redo and edit takes no draws from the
    // editor. The editor's first draws then build the same document as in edit_and_compare for
    // this seed.
    std::mt19937 rng(seed * 31 + 7);
    Document doc;
    FixedShaper shaper;
    TableSizes sizes;
    editor.build(doc, 3, 120);
    LayoutEngine engine("system-ui, sans-serif");
    engine.update(doc, shaper, sizes);
    std::size_t history_steps = 0, recomputed_on_history = 0, nodes_on_history = 0;
    for (int step = 0; step < 60; ++step) {
        // Undo and redo each get one roll in five. When the rolled one has no step to take, the
        // last branch edits instead, so the early steps fill the history.
        const unsigned roll = rng() % 5;
        bool history = false;
        // Remembered by id, not by index, because a step through the history may change the list
        // of pages.
        const std::uint64_t page = doc.pages()[doc.current_page()].id;
        if (roll == 0 && !doc.undo_steps().empty()) {
            history = doc.undo();
        } else if (roll == 1 && !doc.redo_steps().empty()) {
            history = doc.redo();
        } else {
            // Taken before the edits, so the one to three calls below are undone and redone
            // together.
            doc.checkpoint();
            for (int e = 0, n = 1 + step % 3; e < n; ++e) editor.edit(doc);
        }
        // Compared after the update to tell whether it did any work.
        const std::uint64_t generation = engine.generation();
        engine.update(doc, shaper, sizes);
        if (history && doc.pages()[doc.current_page()].id == page) {
            ++history_steps;
            // An update that found nothing to do leaves the figures of the one before it.
            if (engine.generation() != generation) recomputed_on_history += engine.last_update().recomputed.size();
            // Counts what recomputing every node would have cost, also for an update that found
            // nothing to do.
            nodes_on_history += engine.entries().size();
        }
        expect_same_as_fresh(engine, doc, shaper, sizes, step);
        if (::testing::Test::HasFatalFailure()) return;
    }
    // Judged over the whole run, as a single step may well touch most nodes, and only from five
    // counted steps up. With 10 steps on 300 nodes the sum is 3000, and fewer than 1500 may have
    // been recomputed.
    if (history_steps > 4) EXPECT_LT(recomputed_on_history * 2, nodes_on_history) << history_steps << " steps";
}

TEST(LayoutEngineRandom, UndoAndRedoEqualFresh) {
    const std::uint32_t seed = seed_from_env();
    // Seeds are consecutive, 20240601 to 20240604 by default. The loop stops after the first seed
    // that fails.
    for (std::uint32_t run = 0; run < 4 && !::testing::Test::HasFatalFailure(); ++run) edit_undo_and_compare(seed + run);
}

TEST(LayoutEngineRandom, IncrementalEqualsFresh) {
    const std::uint32_t seed = seed_from_env();
    for (std::uint32_t run = 0; run < 4 && !::testing::Test::HasFatalFailure(); ++run) edit_and_compare(seed + run);
}

// The long run (CTest label "long", where OLVIK_LONG is set): OLVIK_SEEDS seeds (200 unless given) from
// OLVIK_FIRST_SEED (1 unless given), each its own document and edits, once without and once with undo
// and redo among them.
TEST(LayoutEngineRandom, IncrementalEqualsFreshOverManySeeds) {
    // Only the variable's presence counts, so OLVIK_LONG=0 starts the run too. GTEST_SKIP returns
    // from the test and reports it as skipped.
    if (std::getenv("OLVIK_LONG") == nullptr) GTEST_SKIP() << "set OLVIK_LONG=1 for the run over many seeds";
    std::uint32_t seeds = 200;
    if (const char* s = std::getenv("OLVIK_SEEDS")) seeds = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    std::uint32_t first = 1;
    if (const char* s = std::getenv("OLVIK_FIRST_SEED")) first = static_cast<std::uint32_t>(std::strtoul(s, nullptr, 10));
    // Testing the unsigned distance from first keeps the count right where seed wraps: from
    // 4294967295 with 2 seeds it runs 4294967295 and then 0. With 0 seeds nothing runs.
    for (std::uint32_t seed = first; seed - first < seeds; ++seed) {
        edit_and_compare(seed);
        if (::testing::Test::HasFatalFailure()) return;
        edit_undo_and_compare(seed);
        if (::testing::Test::HasFatalFailure()) return;
    }
}

// A text placed in a width keeps its objects' sizes for that width however many other widths its objects
// are measured for later: here a moved span's nested text is measured for more widths than a text keeps
// sizes of before its kept final layout places it again, and its object must stand where a fresh layout
// puts it.
TEST(LayoutEngineIncremental, PlacedTextKeepsItsObjectSizes) {
    Document doc;
    FixedShaper shaper;
    TableSizes sizes;
    const NodeId grid = add_root(doc, "display: grid; width: 300px; grid-template-columns: 1fr 100px", {500, 0});
    const NodeId left = add_node(doc, grid, "span", "width: 40px; height: 15px; float: left");
    const NodeId right = add_node(doc, left, "div", "width: 30%; height: 8px; margin: 2px; float: right");
    // The box the span is moved into later: 20 px wide, absolutely positioned and nested in two
    // floats.
    const NodeId abs = add_node(doc, right, "span", "position: absolute; top: 3px; left: 4px; width: 20px");
    add_node(doc, abs, "div", "width: 40px; height: 15px; float: left");
    add_text(doc, grid, "lorem ipsum lorem \xEF\xBF\xBC", "display: grid; width: 50%; grid-template-columns: repeat(2, 1fr)");
    add_text(doc, grid, "\xEF\xBF\xBC lorem", "display: flex; gap: 3px; padding: 4px");
    add_node(doc, grid, "img", "width: 20px", Content::image("x.png"));
    add_node(doc, grid, "img", "", Content::image("x.png"));
    add_text(doc, grid, "dolor sit \xEF\xBF\xBC \xEF\xBF\xBC amet amet dolor");
    const NodeId moved = add_node(doc, grid, "span", "position: relative; padding-left: 6px");
    sizes.sizes[add_node(doc, moved, "img", "width: 20px", Content::image("x.png"))] = {40, 30};
    add_text(doc, moved, "dolor a lorem amet ipsum \xEF\xBF\xBC sit sit", "display: flex; gap: 3px; padding: 4px");
    // The outer text's object, holding a text whose own object is an empty box of height 10.
    const NodeId cleared = add_node(doc, moved, "span", "height: 4px; clear: both");
    add_text(doc, cleared, "\xEF\xBF\xBC dolor \xEF\xBF\xBC amet ipsum amet amet ipsum");
    add_node(doc, cleared, "span", "height: 10px");
    const NodeId block = add_node(doc, moved, "div", "width: 30%; margin: 2px 5px");
    const NodeId grown = add_node(doc, block, "div", "min-width: 10px; flex-grow: 1");
    add_text(doc, grown, "lorem", "display: grid; width: 50%; grid-template-columns: repeat(2, 1fr)");
    add_text(doc, grid, "lorem sit ipsum", "height: 5px; order: -1");

    LayoutEngine engine("system-ui, sans-serif");
    // Fills the engine with measured sizes and kept layouts. Without this update the next one
    // would itself be a fresh layout and the comparison would show nothing.
    engine.update(doc, shaper, sizes);
    // The span goes with its whole subtree from the 300 px grid into the 20 px box, so its texts
    // are measured for other widths than before.
    doc.move_node(moved, abs, std::nullopt, {});
    engine.update(doc, shaper, sizes);
    expect_same_as_fresh(engine, doc, shaper, sizes, 1);
}

}  // namespace
