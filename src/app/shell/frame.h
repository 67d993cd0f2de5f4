#pragma once
// What fills a window: the 40 px tab bar ("tab-bar": the menu slot, the Home button, the strip of tabs,
// the new-design, update and settings buttons and the space the caption buttons need) over the content
// area, which keeps every tab's view and shows the front one. `render` brings both in line with the
// Shell; the window's title is the Shell's.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QStackedLayout;

namespace olvik::shell {

class MenuButton;
class Shell;
class TabView;

// A 28 × 28 button of the bar (or the update button, as wide as its text): the hover tint, and the
// active-tab colour while its tab is in front. A Tab stop with the kit's focus ring; Space or Enter
// presses it.
class BarButton final : public QWidget {
  public:
    BarButton(const QString& id, const char* icon, const QString& tooltip, QWidget* parent);
    void on_click(std::function<void()> handler) { clicked_ = std::move(handler); }
    void set_front(bool front);
    bool front() const { return front_; }
    // The update button: its text beside the icon, in the accent colour.
    void set_text(const QString& text);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    bool event(QEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void focusInEvent(QFocusEvent*) override { update(); }
    void focusOutEvent(QFocusEvent*) override { update(); }

  private:
    const char* icon_;
    QString text_;
    std::function<void()> clicked_;
    bool front_ = false;
};

// The tabs in a row: each as wide as the row's free width shared equally, between 96 and 220 px.
class TabStrip final : public QWidget {
  public:
    TabStrip(Shell& shell, QWidget* parent);
    // The tab views in the Shell's order, made and dropped to match its tabs.
    void sync();
    const std::vector<TabView*>& views() const { return views_; }
    TabView* view(std::uint64_t id) const;
    // Places the tabs for the strip's width.
    void place();

  protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override;

  private:
    Shell& shell_;
    std::vector<TabView*> views_;
    std::optional<std::uint64_t> shadow_of_;  // the tab whose shadow the strip drew last
};

class TabBar final : public QWidget {
  public:
    TabBar(Shell& shell, QWidget* parent);
    void sync();
    TabStrip* strip() const { return strip_; }
    // The empty slot at the left for the application menu button, and the space the caption buttons need
    // at the right; their widths are kept in the bar's layout.
    QWidget* menu_slot() const { return menu_; }
    MenuButton* menu_button() const { return menu_button_; }
    QWidget* caption_space() const { return captions_; }
    // Places the bar's items left to right as a flex row with a 4 px gap.
    void place();
    // Tab visits the bar's controls as they stand: the menu button, Home, each tab and its close button,
    // New Design, the update button, Settings; then the content below.
    void order_focus();

  protected:
    void resizeEvent(QResizeEvent*) override { place(); }
    void paintEvent(QPaintEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Shell& shell_;
    bool placing_ = false;
    QWidget* menu_;
    MenuButton* menu_button_;
    BarButton* home_;
    TabStrip* strip_;
    BarButton* new_tab_;
    BarButton* update_;
    BarButton* settings_;
    QWidget* captions_;
};

class Frame final : public QWidget {
  public:
    static constexpr int kBarHeight = 40;

    explicit Frame(Shell& shell);

    void render();
    TabBar* tab_bar() const { return bar_; }
    TabView* tab_view(std::uint64_t id) const;
    // Refreshes one tab's view alone (an editor notification that changed neither title nor mark).
    void refresh_tab(std::uint64_t id);
    QWidget* content() const { return content_; }
    // The view the content area shows.
    QWidget* shown() const;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    Shell& shell_;
    TabBar* bar_;
    QWidget* content_;
    QStackedLayout* stack_;
};

}  // namespace olvik::shell
