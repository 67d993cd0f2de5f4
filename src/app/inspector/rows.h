#pragma once
// The widgets the inspector's row builders make (the builders themselves are `Inspector` members).
// Every one is built once and reads its state anew when the panel renders: a section shows or hides
// itself and its rows, a segmented control highlights the segment of the current value, toggles look
// as their on flags say, a popup shows the label of the current value. Handlers run on the UI thread.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QMenu>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace olvik::inspector {

class Inspector;

// A titled block of rows: the title with the header elements at its right, the rows below in order.
class Section : public QWidget {
    Q_OBJECT
  public:
    Section(const QString& title, const std::vector<QWidget*>& header, QWidget* parent = nullptr);

    // Appends a row; `shown`, when given, is asked on every render whether the row shows.
    QWidget* add_row(QWidget* row, std::function<bool()> shown = {});
    // Asked on every render whether the whole section shows (always, when never set).
    void set_shown(std::function<bool()> shown);
    // Runs on every render after the rows' conditions (for whatever else the section reads anew).
    void on_refresh(std::function<void()> refresh);
    // The rows' column, for sections that manage rows of their own (rebuilt lists).
    QVBoxLayout* rows() const { return rows_; }
    QString title() const { return title_; }

    // Reads the conditions anew; the panel calls it on every render.
    void refresh();

  private:
    QString title_;
    QVBoxLayout* rows_;
    std::function<bool()> shown_;
    std::vector<std::pair<QPointer<QWidget>, std::function<bool()>>> conditions_;
    std::vector<std::function<void()>> refreshes_;
};

// A small flat button of a row: an icon or a text, a surface when hovered, highlighted (a segment of
// the current value) or on (a toggle that is set). The dynamic property "highlighted" tells tests.
class RowButton : public QToolButton {
    Q_OBJECT
  public:
    // `icon`: an icon path ("icons/plus.svg") or empty for the text `label`.
    RowButton(const QString& id, const QString& icon, const QString& label, QWidget* parent = nullptr);

    void set_highlighted(bool highlighted);
    bool highlighted() const { return highlighted_; }
    void set_icon_path(const QString& icon);
    void set_label(const QString& label);
    QString label() const { return label_; }
    QSize sizeHint() const override;
    // Tighter than the hint, so a row of segments fits a narrow panel: the icon with a pixel each side,
    // the label with two; a label cut narrower still ends in an ellipsis.
    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QString icon_;
    QString label_;
    bool highlighted_ = false;
};

// One segment's content: an icon path or a text label.
struct Seg {
    QString icon;
    QString text;
    static Seg of_icon(QString path) { return Seg{std::move(path), {}}; }
    static Seg of_text(QString text) { return Seg{{}, std::move(text)}; }
};

struct SegOption {
    std::string value;
    Seg seg;
    QString tooltip;  // empty: none
};

class Segmented : public QWidget {
    Q_OBJECT
  public:
    Segmented(const QString& group, std::vector<SegOption> options, std::function<std::optional<std::string>()> current,
              std::function<void(const std::string&)> on_click, QWidget* parent = nullptr);
    void refresh();
    RowButton* segment(std::size_t index) const { return buttons_.at(index); }
    std::size_t size() const { return buttons_.size(); }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<SegOption> options_;
    std::vector<RowButton*> buttons_;
    std::function<std::optional<std::string>()> current_;
};

struct ToggleItem {
    QString icon;
    std::function<bool()> on;
    QString label;  // the tooltip
};

class Toggles : public QWidget {
    Q_OBJECT
  public:
    // `on_click(index, on)`: the item's index and its on flag as drawn.
    Toggles(const QString& group, std::vector<ToggleItem> items, std::function<void(std::size_t, bool)> on_click,
            QWidget* parent = nullptr);
    void refresh();
    RowButton* toggle(std::size_t index) const { return buttons_.at(index); }

  private:
    std::vector<ToggleItem> items_;
    std::vector<RowButton*> buttons_;
};

struct PopupOption {
    std::string value;
    QString label;
};

// A dropdown button in the kit's popup frame: the current option's label ("Mixed" when there is no
// current value, empty when no option has it) and the chevrons; its menu lists the labels in order
// with the current one checked. Picking an option, the current one too, calls the handler once.
class Popup : public QWidget {
    Q_OBJECT
  public:
    Popup(const QString& id, std::vector<PopupOption> options, std::function<std::optional<std::string>()> current,
          std::function<void(const std::string&)> on_pick, QWidget* parent = nullptr);

    void refresh();
    // Opens the menu under the button.
    void popup();
    QMenu* menu() const { return menu_; }
    QString label() const;
    void set_options(std::vector<PopupOption> options);

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    std::vector<PopupOption> options_;
    std::function<std::optional<std::string>()> current_;
    std::function<void(const std::string&)> on_pick_;
    QWidget* label_;
    QMenu* menu_;
};

// (label, enabled) of an add menu; an empty label is a separator.
struct MenuEntry {
    QString label;
    bool enabled = true;
};

// Fills `menu` with the entries: disabled ones unpickable, an empty label a separator unless the menu
// is still empty or already ends with one.
void fill_menu(QMenu& menu, const std::vector<MenuEntry>& entries, const std::function<void(const QString&)>& on_pick);

}  // namespace olvik::inspector
