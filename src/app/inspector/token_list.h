#pragma once
// The popup a Field's token button opens: the design's tokens of the Field's kind, one row each (the short
// label, the value on the right, a check on the linked one), and "Detach" under them, set off by a line,
// while the value is linked. A list of its own rather than a menu of actions, so that a theme of thousands
// of tokens opens at once: nothing is laid out per entry, and only the rows in view are painted.
//
// It answers the keys a menu answers: Down and Up move the current row (from none, to the first or the
// last; past either end, round to the other), Home, End, Page Up and Page Down, Return, Enter or Space
// pick it, Escape closes. Typed text filters the tokens by label or value, shown in a row at the top;
// Backspace takes the last character back. The row under the pointer is the current one; a click picks
// it; the wheel or the bar scrolls. Drawn in the kit's menu look; to assistive technology a popup menu
// named after its button, whose entries are menu items with a press action.

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

class QScrollBar;

namespace olvik::inspector {

class TokenList : public QWidget {
    Q_OBJECT
  public:
    struct Entry {
        QString label;  // the token's short label
        QString value;
        std::string name;  // "--spacing-4"
    };

    // `id` names it for tests ("token-w-menu"); `parent` is the button that opens it.
    TokenList(const QString& id, QWidget* parent);

    // The tokens, in order. Their widths are measured here, once, not at each opening.
    void set_entries(std::vector<Entry> entries);
    const std::vector<Entry>& entries() const { return entries_; }
    // The token checked as the linked one (empty: none).
    void set_linked(const std::string& name);
    // Whether "Detach" is offered.
    void set_detach(bool offered);
    bool offers_detach() const { return detach_; }

    // Opens below `anchor` (above it, or moved left, when the screen's usable area ends first), with no
    // filter and no current row, the linked row in view; named after the anchor for assistive technology.
    void open_from(const QWidget& anchor);

    // The rows the filter lets through, the Detach row last when offered and matching.
    int rows() const;
    bool is_detach(int row) const;
    QString row_label(int row) const;
    QString row_value(int row) const;
    bool row_linked(int row) const;
    // The token's name of the row; empty for Detach. `row_named` finds the row again (-1: not shown).
    std::string row_name(int row) const;
    int row_named(const std::string& name) const;
    // Where the row lies in the list; empty when it is scrolled out of view.
    QRect row_rect(int row) const;
    // The row at a point on the screen; -1 for none.
    int row_at_global(QPoint at) const;
    int current() const { return current_; }
    QString filter() const { return filter_; }
    // Picks the row as a click does: the list closes, then `picked` or `detached`.
    void pick(int row);

    QSize sizeHint() const override;

  signals:
    void picked(const std::string& name);
    void detached();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int token_rows() const { return static_cast<int>(shown_.size()); }
    bool detach_row_shown() const;
    int row_height() const;
    int filter_height() const;
    // The scrolled part that holds the token rows.
    QRect view_rect() const;
    int visible_token_rows() const;
    int row_at(QPoint at) const;
    void set_current(int row, bool scroll);
    void scroll_to(int row);
    void set_filter(const QString& filter);
    void measure();
    void fit();
    void lay_out_bar();
    void announce_current();

    std::vector<Entry> entries_;
    std::vector<int> shown_;  // indexes into entries_ the filter lets through
    std::string linked_;
    bool detach_ = false;
    QString filter_;
    int current_ = -1;
    int label_width_ = 0;
    int value_width_ = 0;
    QRect anchor_;  // global; where the list was opened from, for placing it again as the filter changes
    QScrollBar* bar_;
};

}  // namespace olvik::inspector
