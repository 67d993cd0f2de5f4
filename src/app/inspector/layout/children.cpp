/*
 * Builds the rows that show and change how a frame arranges its children: flow, wrap, alignment,
 * gaps, distribution, grid tracks and fill order. Each render looks the first selected node up
 * again through `container_of`, mostly reading its computed style, though wrap and fill order come
 * from the declared style. Clicks go the other way: a choice becomes property pairs, and
 * `Inspector::set` gives these to every selected node. The lit cells are thus only a copy of the
 * style, refreshed by the next render and not by the click. The functions before the widgets
 * translate between style values and the choices on screen.
 */
#include "app/inspector/layout/children.h"

#include <algorithm>
#include <array>
#include <functional>
#include <vector>

#include <QGridLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/controls/key_press.h"
#include "app/inspector/inspector.h"
#include "app/look/theme.h"

namespace olvik::inspector::layout {

using design_core::Align;
using design_core::Computed;
using design_core::Display;
using design_core::FlexDirection;
using design_core::FlexWrap;
using design_core::Node;
using design_core::NodeKind;

// Folds the display modes into four flows. The reversed directions count with their axis, so a
// column-reverse flex reads as Vertical, and any display value that is neither flex nor grid reads
// as Stack.
Flow flow_of(const Computed& computed) {
    switch (computed.display.value) {
        case Display::Flex:
        case Display::InlineFlex:
            return computed.flex_direction == FlexDirection::Column || computed.flex_direction == FlexDirection::ColumnReverse
                       ? Flow::Vertical
                       : Flow::Horizontal;
        case Display::Grid:
        case Display::InlineGrid:
            return Flow::Grid;
        default:
            return Flow::Stack;
    }
}

// Writes only what selects the flow. Alignment, gaps and tracks stay declared, so they apply again
// when the frame returns to a flow that uses them.
Pairs flow_writes(Flow flow) {
    switch (flow) {
        case Flow::Stack:
            return {{"display", "block"}};
        case Flow::Vertical:
            return {{"display", "flex"}, {"flex-direction", "column"}};
        case Flow::Horizontal:
            return {{"display", "flex"}, {"flex-direction", "row"}};
        case Flow::Grid:
            return {{"display", "grid"}};
    }
    // Reached only by a value outside the four flows; it yields no pairs to write.
    return {};
}

// Maps an alignment to 0 (start), 1 (centre) or 2 (end), the index used by the cells and by
// `KEYWORDS`. Values with no case here count as start. Reading is wider than writing: End, FlexEnd
// and Right all give 2, which is written back as "flex-end".
int alignment_position(Align align) {
    switch (align.value) {
        case Align::End:
        case Align::FlexEnd:
        case Align::Right:
            return 2;
        case Align::Center:
            return 1;
        default:
            return 0;
    }
}

// While this holds, justify-content shares out the free space and names no single position, so the
// cells, their writes, the distribution popup and the Gap field all treat the main axis
// differently.
bool spaced(const Computed& computed) {
    const Align j = computed.justify_content;
    return j == Align::SpaceBetween || j == Align::SpaceAround || j == Align::SpaceEvenly;
}

// Reduces the declared text to one of the popup's three values. The column test comes first, so
// "column dense" gives "column", while "dense" alone gives "row dense". With nothing declared the
// answer is "row", the CSS initial value.
std::string fill_order(const std::optional<std::string>& declared) {
    if (!declared) return "row";
    if (declared->starts_with("column")) return "column";
    if (declared->find("dense") != std::string::npos) return "row dense";
    return "row";
}

namespace {

// Indexed by the result of `alignment_position`, so the order must stay start, centre, end.
constexpr std::array<const char*, 3> KEYWORDS{"flex-start", "center", "flex-end"};

bool row_direction(const Computed& computed) {
    return computed.flex_direction == FlexDirection::Row || computed.flex_direction == FlexDirection::RowReverse;
}

// (justify index, align index) of cell (x, y).
std::pair<int, int> cell_positions(const Computed& computed, int x, int y) {
    // The main axis runs along x in a row and along y in a column. Cell (2, 0) is justify 2, align
    // 0 in a row, but justify 0, align 2 in a column.
    return row_direction(computed) ? std::pair{x, y} : std::pair{y, x};
}

// Packed children light one cell. Spaced ones light the whole line along the main axis, since only
// the cross axis has a position: a row with space-between and centred items lights (0, 1), (1, 1)
// and (2, 1).
bool cell_lit(const Computed& computed, int x, int y) {
    const auto [justify, align] = cell_positions(computed, x, y);
    if (align != alignment_position(computed.align_items)) return false;
    return spaced(computed) || justify == alignment_position(computed.justify_content);
}

// The first selected node and its computed style, when it is a container the layout has styled.
struct Container {
    // Both pointers are borrowed from the document and the layout, and both are set or both null,
    // which is why testing `computed` is enough. Look them up for each use instead of keeping them
    // across an edit.
    const Node* node = nullptr;
    const Computed* computed = nullptr;
    explicit operator bool() const { return computed != nullptr; }
};

// Empty when nothing is selected, when the first node is not a frame, when there is no layout yet,
// or when the layout holds no style for the node. Callers must test the result before following
// its pointers.
Container container_of(const Inspector& inspector) {
    const Node* node = inspector.first_node();
    if (node == nullptr || node->kind() != NodeKind::Frame) return {};
    const Editor& editor = *inspector.editor();
    const Computed* computed = editor.layout ? editor.layout->computed(node->id) : nullptr;
    if (computed == nullptr) return {};
    return {node, computed};
}

// Reads the declared value, not the computed one. No declaration means no wrapping, and any value
// except NoWrap counts as wrapping.
bool wraps(const Node& node) {
    const FlexWrap* wrap = node.style.flex_wrap();
    return wrap != nullptr && *wrap != FlexWrap::NoWrap;
}

// One cell of the alignment grid: a small mark, larger and in the highlight colour when lit.
class AlignCell final : public QWidget {
  public:
    AlignCell(const QString& id, QWidget* parent) : QWidget(parent) {
        setObjectName(id);
        setAccessibleName(id);
        setAccessibleDescription(id);
        setFixedSize(18, 18);
        // Tab reaches the cell but a click does not focus it, so clicking leaves the keyboard
        // focus where it was.
        setFocusPolicy(Qt::TabFocus);
        ring_from_block(this);
        setCursor(Qt::PointingHandCursor);
        // Set here because `set_lit` returns early while the state is unchanged; a cell that was
        // never lit would otherwise lack the property.
        setProperty("highlighted", false);
        setAttribute(Qt::WA_Hover);
    }
    std::function<void()> on_click;
    void set_lit(bool lit) {
        if (lit_ == lit) return;
        lit_ = lit;
        setProperty("highlighted", lit);
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const kit::Theme& theme = kit::theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        if (underMouse()) {
            painter.setBrush(kit::qcolor(theme.secondary_hover));
            painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
        }
        // The mark is centred in the 18 pixel cell: a lit one of side 7 starts at (18 - 7) / 2 =
        // 5.5, an unlit one of side 3 at 7.5.
        const qreal side = lit_ ? 7 : 3;
        painter.setBrush(kit::qcolor(lit_ ? theme.highlight : theme.muted_foreground));
        const QRectF mark((width() - side) / 2.0, (height() - side) / 2.0, side, side);
        painter.drawRoundedRect(mark, lit_ ? 1.5 : 1, lit_ ? 1.5 : 1);
    }
    // Acts on release, and only inside the cell, so a press can be called off by dragging away
    // before letting go.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && on_click) on_click();
    }
    bool event(QEvent* event) override {
        // An event claimed here counts as handled and never reaches QWidget's dispatch, nor the
        // handlers below.
        if (controls::claims_press(event)) return true;
        return QWidget::event(event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        // Other keys go to the base class, which ignores them so that a parent widget can still
        // use them.
        if (!controls::presses(*event)) return QWidget::keyPressEvent(event);
        if (on_click) on_click();
    }
    // The hover surface depends on `underMouse`, so entering and leaving must each cause a
    // repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

  private:
    bool lit_ = false;
};

// The grid's frame: the muted surface the cells sit on.
class AlignmentFrame final : public QWidget {
  public:
    explicit AlignmentFrame(QWidget* parent = nullptr) : QWidget(parent) {
        setObjectName(QStringLiteral("alignment"));
        // Three cells of 18 plus a margin of 4 on either side make 62. This must change together
        // with the cell size and the margins in `alignment_grid`.
        setFixedSize(3 * 18 + 8, 3 * 18 + 8);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const kit::Theme& theme = kit::theme();
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(theme.muted));
        painter.drawRoundedRect(QRectF(rect()), theme.radius, theme.radius);
    }
};

// The block's caption, muted as the rows' captions are, in the colours of the current appearance.
class Caption final : public QWidget {
  public:
    explicit Caption(const QString& text) : text_(text) {
        // The text is painted by hand, so assistive tools learn it only from this name.
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setFixedHeight(16);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QFont f = font();
        f.setPixelSize(11);
        painter.setFont(f);
        painter.setPen(kit::qcolor(kit::theme().muted_foreground));
        painter.drawText(rect(), Qt::AlignVCenter | Qt::AlignLeft, text_);
    }

  private:
    QString text_;
};

}  // namespace

// For cell (2, 1) of a packed row this gives justify-content "flex-end" and align-items "center".
// When spaced, only align-items is written, because a justify-content keyword would undo the
// chosen distribution.
Pairs cell_writes(const Computed& computed, int x, int y) {
    const auto [justify, align] = cell_positions(computed, x, y);
    if (spaced(computed)) return {{"align-items", KEYWORDS[align]}};
    return {{"justify-content", KEYWORDS[justify]}, {"align-items", KEYWORDS[align]}};
}

QWidget* alignment_grid(Inspector& inspector) {
    auto* frame = new AlignmentFrame();
    auto* grid = new QGridLayout(frame);
    grid->setContentsMargins(4, 4, 4, 4);
    grid->setSpacing(0);
    std::vector<AlignCell*> cells;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            auto* cell = new AlignCell(QStringLiteral("align-%1-%2").arg(x).arg(y), frame);
            // The style is looked up at the click, not captured, as the selection or the flex
            // direction may have changed since the grid was built.
            cell->on_click = [&inspector, x, y] {
                if (inspector.syncing()) return;
                const Container c = container_of(inspector);
                if (!c) return;
                inspector.set(cell_writes(*c.computed, x, y));
            };
            grid->addWidget(cell, y, x);
            cells.push_back(cell);
        }
    }
    // With `frame` as the context object the connection ends when the frame is destroyed, so the
    // captured cell pointers are not used after their parent has gone.
    QObject::connect(&inspector, &Inspector::rendering, frame, [&inspector, cells] {
        const Container c = container_of(inspector);
        // Cells were added row by row, so index 5 is x = 2, y = 1. Without a container every cell
        // goes dark.
        for (int i = 0; i < 9; ++i) cells[i]->set_lit(c && cell_lit(*c.computed, i % 3, i / 3));
    });
    return frame;
}

// Builds the widgets once. Whatever depends on the selection sits in closures that run later and
// hold `inspector` by reference, so it must outlive them.
void render_children(Inspector& inspector, Section& section) {
    const auto flow_is = [&inspector](std::initializer_list<Flow> flows) {
        // Copies the flows into a vector, because the array behind an initializer_list is gone by
        // the time the returned condition runs.
        return [&inspector, list = std::vector<Flow>(flows)] {
            const Container c = container_of(inspector);
            return c && std::find(list.begin(), list.end(), flow_of(*c.computed)) != list.end();
        };
    };
    // Lists all four flows, so it comes down to whether there is a container at all.
    const auto any = flow_is({Flow::Stack, Flow::Vertical, Flow::Horizontal, Flow::Grid});
    const auto flex = flow_is({Flow::Vertical, Flow::Horizontal});
    const auto grid = flow_is({Flow::Grid});

    // The caption and the flow, with the wrap toggle of a row.
    section.add_row(new Caption(QStringLiteral("Children")), any);
    // The order must match the `Flow` enumerators, since the index is cast to and from `Flow`
    // below.
    static constexpr const char* FLOWS[] = {"stack", "vertical", "horizontal", "grid"};
    Segmented* flow = inspector.segmented(
        QStringLiteral("flow"),
        {{FLOWS[0], Seg::of_icon(QStringLiteral("icons/square.svg")), QStringLiteral("Stack (block)")},
         {FLOWS[1], Seg::of_icon(QStringLiteral("icons/rows-3.svg")), QStringLiteral("Vertical (flex column)")},
         {FLOWS[2], Seg::of_icon(QStringLiteral("icons/columns-3.svg")), QStringLiteral("Horizontal (flex row)")},
         {FLOWS[3], Seg::of_icon(QStringLiteral("icons/layout-grid.svg")), QStringLiteral("Grid")}},
        [&inspector]() -> std::optional<std::string> {
            const Container c = container_of(inspector);
            if (!c) return std::nullopt;
            return FLOWS[static_cast<int>(flow_of(*c.computed))];
        },
        [&inspector](const std::string& value) {
            for (int i = 0; i < 4; ++i)
                if (value == FLOWS[i]) inspector.set(flow_writes(static_cast<Flow>(i)));
        });
    // The click handler takes `on` as the state being left: true writes "nowrap", false writes
    // "wrap".
    Toggles* wrap = inspector.toggles(
        QStringLiteral("wrap"),
        {{QStringLiteral("icons/text-wrap.svg"),
          [&inspector] {
              const Container c = container_of(inspector);
              return c && wraps(*c.node);
          },
          QStringLiteral("Wrap")}},
        [&inspector](std::size_t, bool on) { inspector.set({{"flex-wrap", on ? "nowrap" : "wrap"}}); });
    auto* flow_row = new QWidget();
    auto* flow_line = new QHBoxLayout(flow_row);
    flow_line->setContentsMargins(0, 0, 0, 0);
    flow_line->setSpacing(4);
    flow->setParent(flow_row);
    wrap->setParent(flow_row);
    // The flow control takes the spare width, including the toggle's share while that is hidden.
    flow_line->addWidget(flow, 1);
    flow_line->addWidget(wrap);
    section.add_row(flow_row, any);

    // Flex: the alignment grid beside the gap and the distribution.
    auto* flex_row = new QWidget();
    auto* flex_line = new QHBoxLayout(flex_row);
    flex_line->setContentsMargins(0, 0, 0, 0);
    flex_line->setSpacing(8);
    QWidget* cells = alignment_grid(inspector);
    cells->setParent(flex_row);
    flex_line->addWidget(cells, 0, Qt::AlignTop);
    auto* right = new QWidget(flex_row);
    auto* stack = new QVBoxLayout(right);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(6);
    Field* gap = inspector.field("gap", QStringLiteral("Gap"));
    gap->setParent(right);
    stack->addWidget(gap);
    // "packed" is this popup's own word for any justify-content that is not spaced. It is no CSS
    // keyword, so picking it writes "flex-start".
    Popup* distribution = inspector.popup(
        QStringLiteral("distribution"),
        {{"packed", QStringLiteral("Packed")},
         {"space-between", QStringLiteral("Space between")},
         {"space-around", QStringLiteral("Space around")},
         {"space-evenly", QStringLiteral("Space evenly")}},
        [&inspector]() -> std::optional<std::string> {
            const Container c = container_of(inspector);
            if (!c || !spaced(*c.computed)) return std::string("packed");
            return std::string(c.computed->justify_content.keyword());
        },
        [&inspector](const std::string& value) {
            inspector.set({{"justify-content", value == "packed" ? std::string("flex-start") : value}});
        });
    distribution->setParent(right);
    stack->addWidget(distribution);
    // Takes up the height left over beside the taller alignment grid, keeping the gap and the
    // popup at the top.
    stack->addStretch(1);
    flex_line->addWidget(right, 1);
    section.add_row(flex_row, flex);

    // Grid: the tracks, then the gap.
    section.add_row(inspector.pair(inspector.field("grid-template-columns", QStringLiteral("Columns")),
                                   inspector.field("grid-template-rows", QStringLiteral("Rows"))),
                    grid);
    // A second Field for the key "gap". The flex and grid conditions exclude each other, so only
    // one of the two shows at a time.
    section.add_row(inspector.pair(inspector.field("gap", QStringLiteral("Gap")), nullptr), grid);

    // Expanded: the two gaps of a wrapping flex container or of a grid, and a grid's fill order.
    const auto gaps_shown = [&inspector, flex, grid] {
        if (!inspector.expanded("layout")) return false;
        if (grid()) return true;
        const Container c = container_of(inspector);
        // `flex()` must come first: it is false without a container, which keeps `c.node` from
        // being followed when null.
        return flex() && wraps(*c.node);
    };
    section.add_row(inspector.pair(inspector.field("row-gap", QStringLiteral("Row gap")),
                                   inspector.field("column-gap", QStringLiteral("Column gap"))),
                    gaps_shown);
    Popup* order = inspector.popup(
        QStringLiteral("auto-flow"),
        {{"row", QStringLiteral("Rows")}, {"column", QStringLiteral("Columns")}, {"row dense", QStringLiteral("Dense")}},
        [&inspector]() -> std::optional<std::string> {
            const Container c = container_of(inspector);
            if (!c) return std::string("row");
            return fill_order(c.node->style.get("grid-auto-flow"));
        },
        [&inspector](const std::string& value) { inspector.set({{"grid-auto-flow", value}}); });
    section.add_row(inspector.labeled(QStringLiteral("Fill order"), order),
                    [&inspector, grid] { return inspector.expanded("layout") && grid(); });

    // What the rows' conditions do not cover: the wrap toggle of a row, the Gap dimmed while spaced.
    section.on_refresh([&inspector, wrap, gap] {
        const Container c = container_of(inspector);
        const bool row = c && flow_of(*c.computed) == Flow::Horizontal;
        // Asks for visibility relative to the parent, because plain `isVisible` is also false when
        // an ancestor is hidden and would not tell the toggle's own state.
        if (wrap->isVisibleTo(wrap->parentWidget()) != row) wrap->setVisible(row);
        const bool dim = c && spaced(*c.computed);
        if (gap->disabled() != dim) gap->set_disabled(dim);
    });
}

}  // namespace olvik::inspector::layout
