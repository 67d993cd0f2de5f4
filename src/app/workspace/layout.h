#pragma once
// The pieces of the workspace around its canvas: the tool bar's and the panel toggles' icon buttons
// (controls::IconButton), the floating surfaces over the canvas (tool bar, the toggles of hidden panels, the
// zoom label), the tabs of the left panel, the panel group with its dividers and the canvas area that places
// its overlays. The workspace makes them once (`Workspace::build_layout`) and only shows, hides and re-labels
// them afterwards (`Workspace::sync`). Every colour is read from the theme at paint time, so a change of the
// palette repaints them in the new colours.

#include <string>
#include <string_view>

#include <QLabel>
#include <QPointer>
#include <QSplitter>
#include <QToolButton>
#include <QWidget>

#include "app/controls/underlay.h"
#include "app/editor/editor.h"

namespace olvik::workspace {

// The tools in the tool bar's order (Hand last although its value is 1), with label, key and icon.
struct ToolEntry {
    Tool tool;
    const char* label;
    const char* key;
    const char* icon;
};
inline constexpr ToolEntry tool_entries[] = {
    {Tool::Move, "Move", "V", "icons/mouse-pointer-2.svg"},
    {Tool::Frame, "Frame", "F", "icons/frame.svg"},
    {Tool::Rectangle, "Rectangle", "R", "icons/square.svg"},
    {Tool::Ellipse, "Ellipse", "O", "icons/circle.svg"},
    {Tool::Line, "Line", "L", "icons/slash.svg"},
    {Tool::Pen, "Pen", "P", "icons/pen-tool.svg"},
    {Tool::Text, "Text", "T", "icons/type.svg"},
    {Tool::Hand, "Hand", "H", "icons/hand.svg"},
};

// "Move (V)".
QString tool_tip(const ToolEntry& entry);
// The tooltip of a panel toggle: "Hide Layers (Ctrl+Alt+1)", "Show Inspector (Ctrl+Alt+2)".
QString panel_toggle_tip(bool left, bool shown);

// The sizes of the panel group.
inline constexpr int left_width = 248;
inline constexpr int left_min = 200;
inline constexpr int left_max = 420;
inline constexpr int inspector_width = 272;
inline constexpr int inspector_min = 248;
inline constexpr int inspector_max = 440;
inline constexpr int canvas_min = 100;
inline constexpr int header_height = 36;
// The tool bar's top while the left panel shows, and below the floating left toggle while it is hidden.
inline constexpr int toolbar_top = 3;
inline constexpr int toolbar_top_low = 48;

// A floating surface over the canvas: the raised surface, a 1 px border in the border colour, corner
// radius 0.5 rem and the medium shadow (drawn by its outset, outside its box).
class FloatingSurface : public QWidget, private kit::OutsetPainter {
  public:
    explicit FloatingSurface(const QString& id, qreal radius, QWidget* parent);
    ~FloatingSurface() override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void paint_outset(QPainter& painter) const override;
    std::uint32_t outset_state() const override { return 0; }

    qreal radius_;
    QPointer<kit::Outset> outset_;
};

// The zoom label: the percentage on a raised surface, 0.75 rem at weight 500 in the raised text colour.
class ZoomLabel final : public QLabel, private kit::OutsetPainter {
  public:
    explicit ZoomLabel(QWidget* parent);
    ~ZoomLabel() override;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

  private:
    void paint_outset(QPainter& painter) const override;
    std::uint32_t outset_state() const override { return 0; }

    QPointer<kit::Outset> outset_;
};

// A tab of the left panel: the open one in the active text colour on the selection tint, the others muted
// until the pointer is over them. A Tab stop with the kit's focus ring; Space or Enter opens it.
class LeftTabButton final : public QWidget {
  public:
    LeftTabButton(const QString& label, std::function<void()> chosen);
    void set_open(bool open);
    bool is_open() const { return open_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

  private:
    QString label_;
    std::function<void()> chosen_;
    bool open_ = false;
    bool hovered_ = false;
};

// The left panel's surface: the content colour with the divider colour on its right edge.
class LeftSurface final : public QWidget {
  protected:
    void paintEvent(QPaintEvent*) override;
};

// The horizontal group of resizable panels: its dividers take no width of their own (the panels draw
// their edges) and are grabbed a few pixels either side.
class PanelGroup final : public QSplitter {
  public:
    explicit PanelGroup(QWidget* parent);

  protected:
    QSplitterHandle* createHandle() override;
};

// The centre panel: the canvas filling it, with the tool bar, the floating toggles and the zoom label
// placed over it on every resize. Behind the canvas it shows the canvas colour.
class CanvasArea final : public QWidget {
  public:
    struct Overlays {
        QWidget* canvas = nullptr;
        QWidget* toolbar = nullptr;
        QWidget* left_toggle = nullptr;
        QWidget* inspector_toggle = nullptr;
        QWidget* zoom = nullptr;
    };

    explicit CanvasArea(QWidget* parent = nullptr);
    void set_overlays(Overlays overlays);
    // The tool bar moves down under the floating left toggle while the left panel is hidden.
    void set_toolbar_low(bool low);
    void place();

  protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override;

  private:
    Overlays overlays_;
    bool toolbar_low_ = false;
};

}  // namespace olvik::workspace
