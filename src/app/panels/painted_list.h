#pragma once
// The side panels' scrolling lists whose entries are painted rather than made of widgets (the layers,
// pages and assets lists): no frame, a vertical scroll bar when needed, mouse tracking, no keyboard
// focus, a scroll range that follows the height of what the list holds, and tooltips that belong to an
// entry's box. The entries are the list's accessible children: each is named by a key that holds while
// the entry exists, and the list says what the entry of a key shows for as long as it does.

#include <optional>
#include <string>

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QRect>
#include <QString>

class QColor;
class QPainter;

namespace olvik::panels {

class PaintedList : public QAbstractScrollArea {
  public:
    // What an accessible child says of itself.
    struct Entry {
        QString name;
        QString id;  // its element id, given as its description
        QRect box;   // in viewport coordinates
        QAccessible::Role role = QAccessible::ListItem;
        bool selectable = true;
        bool selected = false;
    };
    // A tooltip and the box it belongs to, in viewport coordinates.
    struct Tip {
        QString text;
        QRect box;
    };
    struct Options {
        int step = 28;  // one scroll step
        bool drops = false;
        bool tips = false;  // the list shows the tips of `tip_at`
    };

    // The accessible children: how many, the key of each, and what the entry of a key shows (none once
    // it has gone).
    virtual int entry_count() const = 0;
    virtual std::string entry_key(int index) const = 0;
    virtual std::optional<Entry> entry(const std::string& key) const = 0;

    void update_scroll_range();

  protected:
    // `id`: the list's element id.
    PaintedList(QWidget* parent, const QString& id, Options options);

    // The height of all the list holds.
    virtual int content_height() const = 0;
    // The tooltip at a viewport point; none hides any.
    virtual std::optional<Tip> tip_at(QPoint) const { return std::nullopt; }
    // Scrolls the least way that brings the content span [top, bottom) wholly into view.
    void scroll_into_view(int top, int bottom);
    // The rounded fill of a hovered or selected entry.
    static void fill_entry(QPainter& painter, QRect box, const QColor& colour);
    // The icon at `path`, `size` px square, centred in `box`.
    void draw_icon(QPainter& painter, const char* path, QRect box, const QColor& colour, int size) const;

    void resizeEvent(QResizeEvent*) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent*) override;

  private:
    bool tips_ = false;
};

}  // namespace olvik::panels
