// The layers panel at 10,000 layers (100 frames of 100, all expanded, and a chain 40 deep in the last
// frame), shown in its workspace in a 1440×860 window, beside a stock QTreeView with uniform row heights
// over the same tree in a QStandardItemModel. Targets: `rebuild` ≤ 5 ms; a canvas selection 40 deep to
// the repainted panel ≤ 8 ms; a row click to its repaint ≤ 3× the input floor; a page of wheel scroll
// ≤ 4 ms; none slower than the tree view's same work.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTest>
#include <QTreeView>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>

#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/panels/layers_panel.h"
#include "app/workspace/workspace.h"
#include "design-core/ops/geometry.h"
#include "design-core/ops/insert.h"
#include "environment.h"
#include "input.h"
#include "input_floor.h"

namespace {

using namespace olvik;
using design_core::NodeId;
using Clock = std::chrono::steady_clock;

// Times the layers panel and a stock tree view doing the same work on the same generated document.
// A benchmark first makes a Panel, which fills an editor and shows its workspace, and the tree
// view ones then copy that editor's document into a Tree. The repaint benchmarks read a
// PaintCounter, start the clock, make one change and process events until the count moves. Times
// are taken by hand in milliseconds and passed on in seconds, which keeps setup, collapsing and
// settling out of the results.
double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// `frames` frames of 100 boxes; the first holds the chain.
std::string design(int frames = 100) {
    std::string html;
    // At 100 frames this makes 100 * (1 + 100) elements plus 40 for the chain, 10,140 in all; at
    // one frame it makes 141.
    for (int frame = 0; frame < frames; ++frame) {
        html += "<div>";
        for (int box = 0; box < 100; ++box) html += "<div></div>";
        if (frame == 0) {
            std::string chain = "<p>deep</p>";
            // Wraps from the inside out: the paragraph and 39 divs around it make 40 levels below
            // the frame. The chain is added after the boxes, as the frame's last child, and both
            // Panel and Tree find its end by following last children.
            for (int depth = 0; depth < 39; ++depth) chain = "<div>" + chain + "</div>";
            html += chain;
        }
        html += "</div>";
    }
    return html;
}

// Counts paints of one widget.
class PaintCounter : public QObject {
  public:
    int paints = 0;

  protected:
    // A filter sees the event before the widget does, so the count goes up just before the
    // painting. The waiting loop looks at it again only once processEvents has returned, when that
    // paint is over. Returning false lets the event go on to the widget.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The caller must read `before` ahead of the change: a paint made during the change itself then
// ends the wait at once instead of being missed. If no paint comes, the wait gives up silently
// after 500 ms and the sample shows about that time.
void wait_for_paint(const PaintCounter& counter, int before) {
    const auto end = Clock::now() + std::chrono::milliseconds(500);
    while (counter.paints == before && Clock::now() < end) QCoreApplication::processEvents();
}

struct Panel {
    // Members are initialised in the order they are declared, and Qt needs the application to
    // exist before any widget, so this has to stay above the window.
    bool started = (ui_test::application(), true);
    EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
    kit::WindowRoot window;
    workspace::Workspace* view = nullptr;
    NodeId deepest;
    explicit Panel(int frames = 100) {
        {
            Editor::Update update(*editor);
            (void)design_core::ops::insert_html(editor->document, std::nullopt,
                                                design_core::ops::InsertMode::Append, design(frames),
                                                design_core::Point{0, 0});
            editor->changed();
        }
        // Goes from the first frame down the last child at each level, which leads into the chain
        // and ends at its paragraph. A node without a child list and one with an empty list both
        // end the walk.
        NodeId node = editor->document.roots().front();
        for (;;) {
            const auto* children = editor->document.get(node)->content.child_ids();
            if (children == nullptr || children->empty()) break;
            node = children->back();
        }
        deepest = node;
        view = new workspace::Workspace(editor, &window);
        window.set_content(view);
        window.resize(1440, 860);
        window.show();
        (void)QTest::qWaitForWindowExposed(&window);
        ui_test::settle();
    }
    layers::LayersPanel& panel() { return *view->layers(); }
};

// The same tree in a stock tree view, expanded as the panel shows it.
struct Tree {
    bool started = (ui_test::application(), true);
    // Declared before the view so that it is destroyed after it.
    QStandardItemModel model;
    QTreeView tree;
    QStandardItem* deepest = nullptr;
    // The first build runs before the view has the model. BM_TreeViewModelBuild calls build again
    // with the view attached, so its time also covers the view's response to the reset and the
    // insertions.
    explicit Tree(const Editor& editor) {
        build(editor);
        tree.setUniformRowHeights(true);
        tree.header()->hide();
        tree.setModel(&model);
        tree.resize(248, 700);
        tree.show();
        (void)QTest::qWaitForWindowExposed(&tree);
        for (int i = 0; i < model.rowCount(); ++i) tree.expand(model.index(i, 0));
        ui_test::settle();
    }
    void build(const Editor& editor) {
        // This deletes all the items, the one `deepest` points to included, so the pointer is set
        // anew at the end of the build.
        model.clear();
        const design_core::Document& document = editor.document;
        std::vector<std::pair<NodeId, QStandardItem*>> stack;
        for (NodeId root : document.roots()) {
            auto* item = new QStandardItem(QString::fromStdString(document.get(root)->display_name()));
            // Inserting at row 0 reverses siblings: roots A, B, C end up as C, B, A. The first
            // root is therefore in the last row and a last child in row 0, which the search for
            // the chain's end relies on.
            model.invisibleRootItem()->insertRow(0, item);
            stack.emplace_back(root, item);
        }
        while (!stack.empty()) {
            // The pair is copied out, since pop_back destroys the stack's own entry and the pushes
            // below may move the storage.
            auto [id, item] = stack.back();
            stack.pop_back();
            const auto* children = document.get(id)->content.child_ids();
            if (children == nullptr) continue;
            for (NodeId child : *children) {
                auto* row = new QStandardItem(QString::fromStdString(document.get(child)->display_name()));
                item->insertRow(0, row);
                stack.emplace_back(child, row);
            }
        }
        // The end of the chain: the first root's last child, down its last children.
        QStandardItem* at = model.item(model.rowCount() - 1);
        while (at != nullptr && at->rowCount() > 0) at = at->child(0);
        deepest = at;
    }
};

void BM_Rebuild(benchmark::State& state) {
    Panel shown;
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = Clock::now();
        shown.panel().rebuild();
        samples.push_back(ms_since(start));
        state.SetIterationTime(samples.back() / 1000.0);
    }
    std::sort(samples.begin(), samples.end());
    state.counters["rows"] = double(shown.panel().rows().size());
    // For 20 samples this is the one at index 10, the upper of the two middle values and not their
    // mean.
    state.counters["median_ms"] = samples[samples.size() / 2];
}
BENCHMARK(BM_Rebuild)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TreeViewModelBuild(benchmark::State& state) {
    Panel shown;
    Tree tree(*shown.editor);
    for (auto _ : state) {
        const auto start = Clock::now();
        tree.build(*shown.editor);
        // The reset in build makes the view forget which rows were open, so expanding the frames
        // again is part of the timed work.
        for (int i = 0; i < tree.model.rowCount(); ++i) tree.tree.expand(tree.model.index(i, 0));
        state.SetIterationTime(ms_since(start) / 1000.0);
    }
}
BENCHMARK(BM_TreeViewModelBuild)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A canvas selection of the node 40 deep, to the end of the panel's repaint (collapsed first each time).
void BM_SelectionFortyDeepToRepaint(benchmark::State& state) {
    Panel shown;
    // A scroll area's content is painted in its viewport, so the filter goes there and not on the
    // list itself.
    QWidget* list = shown.panel().list()->viewport();
    PaintCounter counter;
    list->installEventFilter(&counter);
    for (auto _ : state) {
        // Collapse the chain again so that the reveal expands it.
        const auto ancestors = shown.editor->document.ancestors(shown.deepest);
        // Toggling flips the state, so only ancestors that are open now may be toggled; a closed
        // one would open. The last ancestor in the list is left as it is.
        for (NodeId id : ancestors)
            if (id != ancestors.back() && shown.panel().expanded().contains(id))
                shown.panel().toggle_expanded(id);
        // With the selection emptied and settled first, selecting the deepest node is a real
        // change in every iteration, and paints from the collapsing are not taken for its repaint.
        shown.editor->select({});
        ui_test::settle();
        const int before = counter.paints;
        const auto start = Clock::now();
        shown.editor->select({shown.deepest});
        wait_for_paint(counter, before);
        state.SetIterationTime(ms_since(start) / 1000.0);
    }
}
BENCHMARK(BM_SelectionFortyDeepToRepaint)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TreeViewSelectionFortyDeepToRepaint(benchmark::State& state) {
    Panel shown;
    Tree tree(*shown.editor);
    PaintCounter counter;
    tree.tree.viewport()->installEventFilter(&counter);
    for (auto _ : state) {
        tree.tree.collapseAll();
        // Only the top rows are opened again, so the chain is closed below its frame when the
        // clock starts.
        for (int i = 0; i < tree.model.rowCount(); ++i) tree.tree.expand(tree.model.index(i, 0));
        tree.tree.scrollToTop();
        ui_test::settle();
        const int before = counter.paints;
        const auto start = Clock::now();
        const QModelIndex index = tree.model.indexFromItem(tree.deepest);
        tree.tree.setCurrentIndex(index);
        // scrollTo also opens the collapsed parents of the index, the tree view's counterpart to
        // the panel's reveal.
        tree.tree.scrollTo(index);
        wait_for_paint(counter, before);
        state.SetIterationTime(ms_since(start) / 1000.0);
    }
}
BENCHMARK(BM_TreeViewSelectionFortyDeepToRepaint)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A click on a row (alternating two rows) to the end of the list's repaint, beside the input floor.
// Argument: the frames of the design (100: 10,000 layers; 1: a hundred, where the canvas has little to draw).
void BM_RowClickToRepaint(benchmark::State& state) {
    Panel shown(int(state.range(0)));
    layers::LayerList* list = shown.panel().list();
    PaintCounter counter;
    list->viewport()->installEventFilter(&counter);
    std::vector<double> samples;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            const QRect row = list->row_rect(std::size_t(2 + i % 2));
            const int before = counter.paints;
            const auto start = Clock::now();
            ui_test::click(list->viewport(), 1, Qt::LeftButton, {},
                           QPoint(row.left() + 60, row.center().y()));
            wait_for_paint(counter, before);
            samples.push_back(ms_since(start));
            // Runs after the sample is taken, so work left over from this click is neither in its
            // time nor mistaken for the next click's repaint.
            ui_test::settle();
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    const double floor = ui_test::median(ui_test::input_floor_samples(200));
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["floor_ms"] = floor;
    // A ratio to compare with the target of 3: a median of 6 ms over a floor of 2 ms would just
    // meet it.
    state.counters["times_floor"] = ui_test::median(samples) / floor;
}
BENCHMARK(BM_RowClickToRepaint)
    ->Arg(100)
    ->Arg(1)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_TreeViewRowClickToRepaint(benchmark::State& state) {
    Panel shown;
    Tree tree(*shown.editor);
    PaintCounter counter;
    tree.tree.viewport()->installEventFilter(&counter);
    std::vector<double> samples;
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i) {
            // The third and fourth rows as shown.
            QModelIndex shown_row =
                tree.tree.indexBelow(tree.tree.indexBelow(tree.tree.indexAt(QPoint(20, 2))));
            // Counting from zero these are rows 2 and 3, the same positions that
            // BM_RowClickToRepaint clicks in the panel.
            if (i % 2 == 1) shown_row = tree.tree.indexBelow(shown_row);
            const QRect row = tree.tree.visualRect(shown_row);
            const int before = counter.paints;
            const auto start = Clock::now();
            ui_test::click(tree.tree.viewport(), 1, Qt::LeftButton, {}, row.center());
            wait_for_paint(counter, before);
            samples.push_back(ms_since(start));
            ui_test::settle();
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
}
BENCHMARK(BM_TreeViewRowClickToRepaint)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// A page of wheel scroll (the view's height in notches) to the end of the repaint.
void scroll_pages(benchmark::State& state, QAbstractScrollArea& area) {
    PaintCounter counter;
    area.viewport()->installEventFilter(&counter);
    std::vector<double> samples;
    for (auto _ : state) {
        // Each iteration starts over with no samples and from the top, so the counters below
        // describe the last iteration's 20 steps.
        samples.clear();
        area.verticalScrollBar()->setValue(0);
        ui_test::settle();
        for (int page = 0; page < 20; ++page) {
            const int before = counter.paints;
            const auto start = Clock::now();
            area.verticalScrollBar()->setValue(area.verticalScrollBar()->value() + area.viewport()->height());
            wait_for_paint(counter, before);
            samples.push_back(ms_since(start));
        }
        state.SetIterationTime(ui_test::median(samples) / 1000.0);
    }
    state.counters["median_ms"] = ui_test::median(samples);
    state.counters["max_ms"] = *std::max_element(samples.begin(), samples.end());
}

void BM_PageScroll(benchmark::State& state) {
    Panel shown;
    scroll_pages(state, *shown.panel().list());
}
BENCHMARK(BM_PageScroll)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_TreeViewPageScroll(benchmark::State& state) {
    Panel shown;
    Tree tree(*shown.editor);
    scroll_pages(state, tree.tree);
}
BENCHMARK(BM_TreeViewPageScroll)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
