#pragma once
// One tab of the strip, painted: 96 to 220 px wide and 28 high, the agent's orb or its finished dot, the
// elided title (or the rename field in its place) and the close button, whose unsaved dot turns into ×
// while the pointer is over the tab. A click brings the tab to the front, a double click on a design's
// tab renames it, a drag reorders the strip (the tab follows the pointer as a `TabPreview`, the drop
// lands it just before the tab under the pointer) and the right button opens the tab's menu. The tab
// keeps no state of its own beyond the pointer's: it reads the Shell, its `Tab` and its editor. The tab
// and its close button are Tab stops with the kit's focus ring; Space or Enter brings the tab to the
// front, or closes it from the close button.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>

#include "app/async/clock.h"

class QLineEdit;
class QMenu;

namespace olvik::shell {

class Shell;
struct Tab;

// What a dragged tab carries.
struct DraggedTab {
    QString title;
    std::uint64_t id = 0;
};

// The title that follows the pointer while a tab is dragged.
class TabPreview final : public QWidget {
  public:
    TabPreview(QString title, QWidget* parent);
    const QString& title() const { return title_; }
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString title_;
};

class TabView final : public QWidget {
  public:
    static constexpr int kMinWidth = 96;
    static constexpr int kMaxWidth = 220;
    static constexpr int kHeight = 28;

    enum class Indicator : std::uint8_t { None, Orb, Finished };
    enum class CloseMark : std::uint8_t { None, Cross, Dot };

    TabView(Shell& shell, std::uint64_t id, QWidget* parent);
    ~TabView() override;

    std::uint64_t id() const { return id_; }
    // Reads the tab again and repaints when what it shows changed.
    void refresh();
    // Shows the rename field in place of the title (null: the title again).
    void set_rename(QLineEdit* input);

    Indicator indicator() const { return indicator_; }
    // What the close button shows now, the pointer's place included.
    CloseMark close_mark() const;
    bool drag_over() const { return drag_over_; }
    void set_drag_over(bool over);
    // The preview of a drag under way, or null.
    TabPreview* preview() const { return preview_; }
    // The tab's menu, built anew each time it opens.
    QMenu* make_menu();
    QWidget* close_button() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override;
    void focusOutEvent(QFocusEvent*) override;

  private:
    class CloseButton;

    const Tab* tab() const;
    bool front() const;
    Indicator read_indicator() const;
    void place_children();
    void end_drag(QPoint global);
    TabView* tab_at(QPoint global) const;

    Shell& shell_;
    std::uint64_t id_;
    CloseButton* close_;
    QWidget* orb_ = nullptr;
    QPointer<QLineEdit> rename_;
    Indicator indicator_ = Indicator::None;
    // The state last painted, to repaint only on a change.
    QString painted_title_;
    // The title as last elided, and for which title and width.
    QString elided_;
    std::pair<QString, int> elided_for_{QString(), -1};
    bool painted_dirty_ = false;
    bool painted_front_ = false;
    bool drag_over_ = false;
    bool double_click_ = false;
    std::optional<QPoint> pressed_at_;  // global, while the left button is held
    QPointer<TabPreview> preview_;
    QPointer<TabView> over_;  // the tab a drag hovers
    async::TimerId lapse_timer_ = 0;
};

}  // namespace olvik::shell
