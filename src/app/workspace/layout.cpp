/*
 * Builds and updates a document's workspace: a left panel with tabs, a canvas with floating
 * controls, and an inspector, side by side in a splitter. build_layout() creates the widgets, and
 * their handlers change the workspace's state. sync() then brings the widgets in line with that
 * state and can run at any time; request_sync() folds several requests into one later run.
 * Floating controls are in no layout: CanvasArea::place() positions them from their size hints, so
 * it must run again when a hint changes. Panel widths are saved before a panel hides and given
 * back when it returns.
 */
#include "app/workspace/layout.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/canvas/canvas_view.h"
#include "app/controls/icon_button.h"
#include "app/controls/key_press.h"
#include "app/controls/underlay.h"
#include "app/inspector/inspector.h"
#include "app/kit/window_root.h"
#include "app/look/icons.h"
#include "app/look/looks.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "app/panels/assets_panel.h"
#include "app/panels/layers_panel.h"
#include "app/panels/pages_panel.h"
#include "app/panels/theme_panel.h"
#include "app/shader_picker/picker.h"
#include "app/workspace/workspace.h"

namespace olvik::workspace {

namespace {

// Lengths in rem follow the theme's rem size.
int rem(qreal count) {
    // Rounds to whole pixels: at a rem size of 16, 0.125 gives 2, 0.375 gives 6 and 0.625 gives
    // 10. The size is read at each call, so painting code follows a theme change.
    return static_cast<int>(std::lround(kit::theme().rem * count));
}

constexpr int tool_button_size = 28;
constexpr int header_button_size = 24;

QString text_of(std::string_view text) {
    // The length is passed along because a string_view need not end in a zero byte.
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// A divider that paints nothing: the panels beside it draw their own edges. It follows the pointer itself:
// Qt's own handle measures the grip from its widened grab area, not from the divider's place, and so
// jumps by the widening at the first move.
class Divider final : public QSplitterHandle {
  public:
    using QSplitterHandle::QSplitterHandle;

  protected:
    void paintEvent(QPaintEvent*) override {}
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        // The distance from the divider's true place to the pointer. With a left margin of 2, a
        // press at x 5 gives a grip of 3; the pointer at x 303 of the splitter then means a
        // divider at 300.
        grip_ = event->position().toPoint().x() - contentsMargins().left();
        dragging_ = true;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        // The button state is tested too, so a drag whose release never arrived does not go on
        // with the button up.
        if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
        // Measured in the splitter, since the handle itself moves during the drag. moveSplitter()
        // keeps to the panels' width limits and emits splitterMoved, on which the workspace saves
        // the widths.
        moveSplitter(splitter()->mapFromGlobal(event->globalPosition().toPoint()).x() - grip_);
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) dragging_ = false;
    }

  private:
    int grip_ = 0;
    bool dragging_ = false;
};

// A line 1 px high in the border colour.
class Line final : public QWidget {
  public:
    explicit Line(const QString& id) {
        setObjectName(id);
        setFixedHeight(1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), kit::qcolor(kit::theme().border));
    }
};

}  // namespace

QString tool_tip(const ToolEntry& entry) {
    // Both values go into one arg() call, so a label that happened to contain "%2" would stay as
    // written.
    return QStringLiteral("%1 (%2)").arg(entry.label, entry.key);
}

// Names the action a click would take: a left panel that is shown gives "Hide Layers
// (Ctrl+Alt+1)".
QString panel_toggle_tip(bool left, bool shown) {
    return QStringLiteral("%1 %2 (%3)")
        .arg(shown ? "Hide" : "Show", left ? "Layers" : "Inspector", left ? "Ctrl+Alt+1" : "Ctrl+Alt+2");
}

// ---- FloatingSurface ----

FloatingSurface::FloatingSurface(const QString& id, qreal radius, QWidget* parent)
    : QWidget(parent), radius_(radius) {
    setObjectName(id);
}

FloatingSurface::~FloatingSurface() {
    // The outset paints through this surface, so it must not outlive it.
    delete outset_;
}

void FloatingSurface::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    controls::looks::paint_box(painter, rect(), theme.popover, theme.border, radius_);
}

void FloatingSurface::showEvent(QShowEvent*) {
    // Created at the first show that finds a parent and kept for later shows; a surface without a
    // parent gets no shadow.
    if (!outset_ && parentWidget() != nullptr)
        outset_ =
            new kit::Outset(this, static_cast<const kit::OutsetPainter&>(*this), kit::MEDIUM_SHADOW_MARGIN);
}

void FloatingSurface::paint_outset(QPainter& painter) const {
    // Uses the radius of the box itself, so the shadow follows its corners.
    kit::paint_medium_shadow(painter, QRectF(rect()), radius_);
}

// ---- ZoomLabel ----

namespace {

// Shared by sizeHint() and paintEvent(), so the text is measured in the font it is drawn in.
QFont zoom_font(const QFont& base) {
    QFont font = base;
    font.setPixelSize(rem(0.75));
    font.setWeight(QFont::Medium);
    return font;
}

}  // namespace

ZoomLabel::ZoomLabel(QWidget* parent) : QLabel(parent) {
    setObjectName("zoom-label");
    setAlignment(Qt::AlignCenter);
    // Presses and drags over the label reach the canvas beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

ZoomLabel::~ZoomLabel() {
    delete outset_;
}

QSize ZoomLabel::sizeHint() const {
    const QFontMetrics metrics(zoom_font(font()));
    // Padding 0.625 rem across and 0.25 rem down, inside a 1 px border.
    return {metrics.horizontalAdvance(text()) + 2 * rem(0.625) + 2, metrics.height() + 2 * rem(0.25) + 2};
}

void ZoomLabel::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The radius must match the one in paint_outset(), or the shadow parts from the corners.
    controls::looks::paint_box(painter, rect(), theme.popover, theme.border, rem(0.375));
    painter.setFont(zoom_font(font()));
    painter.setPen(kit::qcolor(theme.popover_foreground));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

void ZoomLabel::showEvent(QShowEvent*) {
    if (!outset_ && parentWidget() != nullptr)
        outset_ =
            new kit::Outset(this, static_cast<const kit::OutsetPainter&>(*this), kit::MEDIUM_SHADOW_MARGIN);
}

void ZoomLabel::paint_outset(QPainter& painter) const {
    kit::paint_medium_shadow(painter, QRectF(rect()), rem(0.375));
}

// ---- LeftTabButton ----

namespace {

// Weight alone tells an open tab from a closed one; sizeHint() asks for the open weight whatever
// the state.
QFont tab_font(const QFont& base, bool open) {
    QFont font = base;
    font.setPixelSize(rem(0.75));
    font.setWeight(open ? QFont::DemiBold : QFont::Medium);
    return font;
}

}  // namespace

LeftTabButton::LeftTabButton(const QString& label, std::function<void()> chosen)
    : label_(label), chosen_(std::move(chosen)) {
    setObjectName("left-tab-" + label);
    setAccessibleDescription(objectName());
    // Focus comes by the Tab key but not by a click, so choosing a tab with the mouse leaves the
    // focus where it was.
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(24);
}

void LeftTabButton::set_open(bool open) {
    // sync() calls this for each tab on every run, so an unchanged state must cost no repaint.
    if (open == open_) return;
    open_ = open;
    setCursor(open ? Qt::ArrowCursor : Qt::PointingHandCursor);
    updateGeometry();
    update();
}

QSize LeftTabButton::sizeHint() const {
    // As wide as the bold label, so opening a tab never moves its neighbours.
    return {QFontMetrics(tab_font(font(), true)).horizontalAdvance(label_) + 2 * rem(0.5), 24};
}

void LeftTabButton::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (open_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kit::qcolor(theme.sidebar_accent));
        painter.drawRoundedRect(QRectF(rect()), rem(0.375), rem(0.375));
    }
    painter.setFont(tab_font(font(), open_));
    // Hovering gives a closed tab the text colour of an open one, but not its background.
    painter.setPen(kit::qcolor(open_ || hovered_ ? theme.sidebar_accent_foreground : theme.muted_foreground));
    painter.drawText(rect(), Qt::AlignCenter, label_);
    if (hasFocus()) {
        // The ring sits 3 px inside the tab and its radius shrinks by the same 3, 6 to 3 at a rem
        // size of 16, so the corners stay concentric. The lower bound keeps a small rem size from
        // giving a negative radius.
        kit::paint_focus_ring(painter, QRectF(rect()).adjusted(3, 3, -3, -3), std::max(0, rem(0.375) - 3));
    }
}

bool LeftTabButton::event(QEvent* event) {
    if (controls::claims_press(event)) return true;
    return QWidget::event(event);
}

void LeftTabButton::keyPressEvent(QKeyEvent* event) {
    // Other keys go to the base class, which ignores them so that they travel on to the parent.
    if (!controls::presses(*event)) return QWidget::keyPressEvent(event);
    if (chosen_) chosen_();
}

void LeftTabButton::enterEvent(QEnterEvent*) {
    hovered_ = true;
    update();
}

void LeftTabButton::leaveEvent(QEvent*) {
    hovered_ = false;
    update();
}

void LeftTabButton::mouseReleaseEvent(QMouseEvent* event) {
    // The choice falls on release, and only inside the tab, so a person can still cancel by
    // dragging off it.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && chosen_)
        chosen_();
}

// ---- LeftSurface, PanelGroup ----

void LeftSurface::paintEvent(QPaintEvent*) {
    const kit::Theme& theme = kit::theme();
    QPainter painter(this);
    painter.fillRect(rect(), kit::qcolor(theme.sidebar));
    // The border takes the last pixel column, which build_layout() leaves free with a right margin
    // of 1.
    painter.fillRect(QRect(width() - 1, 0, 1, height()), kit::qcolor(theme.sidebar_border));
}

PanelGroup::PanelGroup(QWidget* parent) : QSplitter(Qt::Horizontal, parent) {
    setObjectName("workspace");
    // Dragging stops at a panel's minimum width. Panels disappear through the show flags in
    // sync(), never through the divider.
    setChildrenCollapsible(false);
    // NOTE: Qt widens the grab area of a divider this thin to a few pixels over its neighbours.
    setHandleWidth(0);
    setOpaqueResize(true);
}

// QSplitter calls this as widgets are added, which happens after construction, so the override is
// in force for each divider.
QSplitterHandle* PanelGroup::createHandle() {
    return new Divider(orientation(), this);
}

// ---- CanvasArea ----

CanvasArea::CanvasArea(QWidget* parent) : QWidget(parent) {
    setObjectName("canvas-area");
}

// Places the overlays at once, so they must exist by now; a null entry is skipped.
void CanvasArea::set_overlays(Overlays overlays) {
    overlays_ = overlays;
    place();
}

void CanvasArea::set_toolbar_low(bool low) {
    if (low == toolbar_low_) return;
    toolbar_low_ = low;
    place();
}

// Takes sizes from the overlays' current hints. Call it after anything that changes a hint, as
// sync() does for the zoom label.
void CanvasArea::place() {
    if (overlays_.canvas) overlays_.canvas->setGeometry(rect());
    // Later overlays paint above earlier ones: tool bar, left toggle, inspector toggle, zoom label.
    if (QWidget* bar = overlays_.toolbar) {
        // The low position leaves the corner to the left toggle, which floats there while the left
        // panel is hidden.
        bar->setGeometry(
            QRect(QPoint(rem(0.5), toolbar_low_ ? toolbar_top_low : toolbar_top), bar->sizeHint()));
        bar->raise();
    }
    if (QWidget* box = overlays_.left_toggle) {
        box->setGeometry(QRect(QPoint(rem(0.5), rem(0.5)), box->sizeHint()));
        box->raise();
    }
    if (QWidget* box = overlays_.inspector_toggle) {
        const QSize size = box->sizeHint();
        // Anchored to the right edge: in an area 800 px wide, at a rem size of 16, a box of 34
        // starts at 800 - 4 - 34 = 762.
        box->setGeometry(QRect(QPoint(width() - rem(0.25) - size.width(), rem(0.25)), size));
        box->raise();
    }
    if (QWidget* label = overlays_.zoom) {
        // Centred in a strip across the whole area, 1 rem above its bottom.
        const QSize size = label->sizeHint();
        // In an area of 800 × 600, at a rem size of 16, a label of 52 × 25 lands at x 374 and y
        // 559.
        label->setGeometry((width() - size.width()) / 2, height() - rem(1) - size.height(), size.width(),
                           size.height());
        label->raise();
    }
}

void CanvasArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kit::qcolor(palette::doc_canvas(std::nullopt)));
}

// ---- The workspace's tree ----

namespace {

// A floating box around one button: padding 0.125 rem inside a 1 px border.
FloatingSurface* floating_box(const QString& id, IconButton* button, QWidget* parent) {
    auto* box = new FloatingSurface(id, rem(0.5), parent);
    auto* row = new QHBoxLayout(box);
    // The 1 is the painted border. At a rem size of 16 the inset is 3, so a 28 px button makes a
    // box of 34.
    const int inset = 1 + rem(0.125);
    row->setContentsMargins(inset, inset, inset, inset);
    row->setSpacing(0);
    row->addWidget(button);
    return box;
}

}  // namespace

// Runs once per workspace, and needs the panels, the canvas and the inspector to exist already: it
// only puts them in their places.
void Workspace::build_layout() {
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    group_ = new PanelGroup(this);
    root->addWidget(group_);

    // The left panel: its header with the tabs and the toggle, then the open tab's content.
    left_ = new LeftSurface;
    left_->setObjectName("left-panel");
    left_->setMinimumWidth(left_min);
    left_->setMaximumWidth(left_max);
    auto* left_column = new QVBoxLayout(left_);
    // The panel's right border is inside its width, beside what it holds.
    left_column->setContentsMargins(0, 0, 1, 0);
    left_column->setSpacing(0);
    auto* header = new QWidget;
    header->setObjectName("left-header");
    header->setFixedHeight(header_height);
    auto* header_row = new QHBoxLayout(header);
    header_row->setContentsMargins(rem(0.25), 0, rem(0.375), 0);
    header_row->setSpacing(rem(0.5));
    auto* tabs = new QHBoxLayout;
    tabs->setContentsMargins(0, 0, 0, 0);
    tabs->setSpacing(rem(0.125));
    for (LeftTab tab : left_tabs) {
        auto* button = new LeftTabButton(text_of(label(tab)), [this, tab] { choose_left_tab(tab); });
        // Kept in the order of left_tabs, because sync() pairs the two by index.
        tab_buttons_.push_back(button);
        tabs->addWidget(button);
    }
    tabs->addStretch(1);
    header_row->addLayout(tabs, 1);
    // Shares its object name with the floating toggle. sync() shows that one just while the left
    // panel, and this button with it, is hidden.
    header_toggle_ = new IconButton("toggle-layers", "icons/panel-left.svg", header_button_size);
    header_toggle_->set_strong(false);
    connect(header_toggle_, &QToolButton::clicked, this, [this] { toggle_layers(); });
    header_row->addWidget(header_toggle_);
    left_column->addWidget(header);

    left_body_ = new QStackedWidget;
    left_body_->setObjectName("left-body");
    left_body_->setMinimumHeight(0);
    auto* layers_tab = new QWidget;
    auto* layers_column = new QVBoxLayout(layers_tab);
    layers_column->setContentsMargins(0, 0, 0, 0);
    layers_column->setSpacing(0);
    layers_column->addWidget(pages_);
    layers_column->addWidget(layers_, 1);
    // The order of the pages here must equal the values of LeftTab, since sync() casts the tab to
    // a page index.
    left_body_->addWidget(layers_tab);
    left_body_->addWidget(theme_panel_);
    left_body_->addWidget(assets_);
    left_column->addWidget(left_body_, 1);

    // The canvas area and what floats over it.
    canvas_area_ = new CanvasArea;
    canvas_area_->setMinimumWidth(canvas_min);
    // Added to no layout; place() stretches it over the whole area.
    canvas_->setParent(canvas_area_);

    toolbar_ = new FloatingSurface("toolbar", rem(0.5), canvas_area_);
    auto* column = new QVBoxLayout(toolbar_);
    const int inset = 1 + rem(0.25);
    column->setContentsMargins(inset, inset, inset, inset);
    column->setSpacing(rem(0.125));
    // Holds the tool bar at its size hint, the same size place() gives it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    for (const ToolEntry& entry : tool_entries) {
        auto* button =
            new IconButton(QStringLiteral("tool-%1").arg(entry.label), entry.icon, tool_button_size);
        button->setToolTip(tool_tip(entry));
        const Tool tool = entry.tool;
        // The tool is captured by value, and sync() runs straight after the choice so that the
        // selected button changes with the click.
        connect(button, &QToolButton::clicked, this, [this, tool] {
            choose_tool(tool);
            sync();
        });
        // Parallel to tool_entries: sync() compares entry i with the editor's tool to mark button
        // i.
        tool_buttons_.push_back(button);
        column->addWidget(button);
    }
    // The separator: a line in the border colour, 0.25 rem in from either side, 0.125 rem above and below.
    auto* separator = new Line("toolbar-separator");
    auto* separator_row = new QHBoxLayout;
    separator_row->setContentsMargins(rem(0.25), rem(0.125), rem(0.25), rem(0.125));
    separator_row->addWidget(separator);
    column->addLayout(separator_row);
    shaders_ = new IconButton("tool-shaders", "icons/blend.svg", tool_button_size);
    shaders_->setToolTip(QStringLiteral("Shaders"));
    shaders_->setAccessibleDescription(QStringLiteral("tool-shaders"));
    connect(shaders_, &QToolButton::clicked, this, [this] { shader_picker::open(editor_, window_.data()); });
    column->addWidget(shaders_);

    float_toggle_ = new IconButton("toggle-layers", "icons/panel-left.svg", tool_button_size);
    float_toggle_->set_strong(false);
    connect(float_toggle_, &QToolButton::clicked, this, [this] { toggle_layers(); });
    float_left_ = floating_box("float-layers", float_toggle_, canvas_area_);
    inspector_toggle_ = new IconButton("toggle-inspector", "icons/panel-right.svg", tool_button_size);
    inspector_toggle_->set_strong(false);
    connect(inspector_toggle_, &QToolButton::clicked, this, [this] { toggle_inspector(); });
    float_inspector_ = floating_box("float-inspector", inspector_toggle_, canvas_area_);
    // Both toggles start hidden, and sync() shows the one whose panel is not there.
    float_left_->hide();
    float_inspector_->hide();

    zoom_label_ = new ZoomLabel(canvas_area_);
    zoom_label_->hide();
    // The order follows the fields of Overlays. The call comes last because it places the widgets
    // immediately.
    canvas_area_->set_overlays({canvas_, toolbar_, float_left_, float_inspector_, zoom_label_});

    inspector_->setMinimumWidth(inspector_min);
    inspector_->setMaximumWidth(inspector_max);

    // The order left, canvas, inspector is fixed: remember_widths() and sync() read and write the
    // sizes as indexes 0, 1 and 2.
    group_->addWidget(left_);
    group_->addWidget(canvas_area_);
    group_->addWidget(inspector_);
    group_->setStretchFactor(0, 0);
    // The canvas alone takes up a change of the window's width, so the side panels keep theirs.
    group_->setStretchFactor(1, 1);
    group_->setStretchFactor(2, 0);
    // The splitter fits these sizes to its real width, so 1000 is just a starting share for the
    // canvas.
    group_->setSizes({left_width_, 1000, inspector_width_});
    // The widths a person gave the panels, kept while a panel is hidden.
    connect(group_, &QSplitter::splitterMoved, this, [this] { remember_widths(); });
}

void Workspace::remember_widths() {
    const QList<int> sizes = group_->sizes();
    if (sizes.size() != 3) return;
    // A hidden panel reports size 0, which must not replace its saved width: sizes of 280, 900 and
    // 0 store 280 for the left panel and leave the inspector's width alone. isVisibleTo() looks at
    // the panel's own state, so it also works before the window is shown.
    if (left_->isVisibleTo(group_) && sizes[0] > 0) left_width_ = sizes[0];
    if (inspector_->isVisibleTo(group_) && sizes[2] > 0) inspector_width_ = sizes[2];
}

void Workspace::request_sync() {
    // Requests made before the queued call runs are folded into it.
    if (sync_requested_) return;
    sync_requested_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the run, so a request made during sync() queues another one instead
            // of being lost.
            sync_requested_ = false;
            sync();
        },
        Qt::QueuedConnection);
}

// Derives the widgets from the state without changing that state's flags, and skips much of the
// work when nothing differs, so repeated calls are cheap.
void Workspace::sync() {
    // The side panels catch up while they show.
    layers_->set_visible(show_layers_ && left_tab_ == LeftTab::Layers);
    assets_->set_visible(show_layers_ && left_tab_ == LeftTab::Assets);
    theme_panel_->visible = show_layers_ && left_tab_ == LeftTab::Theme;
    // Brought up to date only while it shows; a hidden theme panel catches up when its tab is
    // opened.
    if (theme_panel_->visible) theme_panel_->ensure_synced();

    // The panels shown, each coming back at the width it had.
    const bool left_was = left_->isVisibleTo(group_);
    const bool inspector_was = inspector_->isVisibleTo(group_);
    if (left_was != show_layers_ || inspector_was != show_inspector_) {
        // Must come before the visibility changes, because a panel's size reads 0 once it is
        // hidden.
        remember_widths();
        left_->setVisible(show_layers_);
        inspector_->setVisible(show_inspector_);
        const int total = group_->width();
        const int left = show_layers_ ? left_width_ : 0;
        const int right = show_inspector_ ? inspector_width_ : 0;
        // With a total of 1400 and panels of 280 and 300 the canvas gets 820. In a narrow window
        // the rest may fall below canvas_min; that minimum is then asked for and the splitter
        // settles the excess.
        group_->setSizes({left, std::max(canvas_min, total - left - right), right});
    }
    if (left_body_->currentIndex() != static_cast<int>(left_tab_))
        left_body_->setCurrentIndex(static_cast<int>(left_tab_));
    for (std::size_t i = 0; i < tab_buttons_.size(); ++i)
        static_cast<LeftTabButton*>(tab_buttons_[i])->set_open(left_tabs[i] == left_tab_);

    // The floating toggles of hidden panels, the tool bar below the left one.
    float_left_->setVisible(!show_layers_);
    float_inspector_->setVisible(!show_inspector_);
    canvas_area_->set_toolbar_low(!show_layers_);
    const QString left_tip = panel_toggle_tip(true, show_layers_);
    // Compared first because setToolTip() sends a change event even for the same text.
    if (header_toggle_->toolTip() != left_tip) header_toggle_->setToolTip(left_tip);
    if (float_toggle_->toolTip() != left_tip) float_toggle_->setToolTip(left_tip);
    const QString inspector_tip = panel_toggle_tip(false, show_inspector_);
    if (inspector_toggle_->toolTip() != inspector_tip) inspector_toggle_->setToolTip(inspector_tip);

    // The active tool.
    for (std::size_t i = 0; i < tool_buttons_.size(); ++i)
        static_cast<IconButton*>(tool_buttons_[i])->set_selected(tool_entries[i].tool == editor_->tool);

    // The zoom label while it is due.
    const bool flashing = zoom_flashing();
    if (flashing) {
        const QString text = zoom_text();
        if (zoom_label_->text() != text) {
            zoom_label_->setText(text);
            // The new text may be wider or narrower, so the label has to be centred again.
            canvas_area_->place();
        }
    }
    // Asks whether the label itself is hidden, not whether it is on screen, so a hidden window
    // does not cause a change at every run.
    if (zoom_label_->isVisibleTo(canvas_area_) != flashing) {
        zoom_label_->setVisible(flashing);
        canvas_area_->place();
    }
}

}  // namespace olvik::workspace
