#pragma once
// The pages panel of one editor, above its layers: a header ("Pages", the fold toggle "pages-toggle" and
// the add button "add-page") over the list "pages-list" of 28 px rows "page-0", "page-1", ... at most
// 182 px high. A click shows a page, a double click renames it in place, the row menu renames, duplicates
// or deletes it, and a row dragged onto another reorders the pages. It keeps only a copy of the page
// names and of the current page's index, refreshed after every change of the document, and visual state
// (folded, the rename in progress, the drop indicator). Every change goes through the editor. UI thread
// only.
//
// A row is dragged as a private MIME type that names its editor and process: rows take only their own
// editor's pages, so a page dragged onto another document's panel moves nothing there.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <QFont>
#include <QPointer>
#include <QWidget>

#include "app/editor/editor.h"
#include "app/panels/rename_editor.h"
#include "app/panels/row_list.h"

class QMenu;
class QMimeData;

namespace olvik::controls {
class IconButton;
}

namespace olvik::pages {

// Where a dragged page lands relative to a row: before or after its page.
enum class DropPosition : std::uint8_t { Before, After };

inline constexpr int row_height = 28;
inline constexpr int list_max_height = 182;
inline constexpr const char* page_mime = "application/x-olvik-page";

// The drop position for a pointer `offset` px below the top of a row `height` px high: the lower half
// (past exactly half) is `After`.
DropPosition drop_position(double offset, double height);
// Where a page dragged from `from` onto row `row` at `position` ends: the row plus the position, less one
// when the dragged page stood before it (it leaves a gap).
std::size_t destination(std::size_t from, std::size_t row, DropPosition position);

// A dragged page: its name as shown, its index, and the editor and process it came from.
struct DraggedPage {
    std::string label;
    std::size_t index = 0;
    std::uint64_t editor = 0;
    std::int64_t process = 0;

    QMimeData* to_mime() const;
    static std::optional<DraggedPage> from_mime(const QMimeData* data);
};

class PageList;
class PagesToggle;

class PagesPanel : public QWidget {
  public:
    struct Cache {
        std::vector<std::string> names;
        std::size_t current = 0;
    };
    struct DropTarget {
        std::size_t row = 0;
        DropPosition position = DropPosition::Before;
    };

    // `focus`: where the keyboard focus goes after a click or a rename (the canvas).
    PagesPanel(EditorHandle editor, QPointer<QWidget> focus, QWidget* parent = nullptr);
    ~PagesPanel() override;

    // Refreshes the cached names and current index from the document; true when they changed.
    bool sync();
    // Shows page `index` (no undo step); nothing for the current page.
    void click_row(std::size_t index);
    // Adds a page through the editor (it becomes current) and answers its index.
    std::size_t add_page();
    // The add button: unfolds, adds a page and renames it.
    void add_and_rename();
    void start_rename(std::size_t index);
    void set_collapsed(bool collapsed);
    void duplicate(std::size_t index);
    void remove(std::size_t index);
    // The drag-move of a page over row `row`: sets the indicator when the pointer lies inside the row.
    void drag_over(std::size_t row, double offset, const DraggedPage& payload);
    // A page released over row `row`.
    void drop(const DraggedPage& payload, std::size_t row);
    DraggedPage payload_of(std::size_t index) const;
    // Whether a payload came from this panel's editor in this process.
    bool accepts(const DraggedPage& payload) const;
    void clear_indicator();

    const Cache& pages() const { return pages_; }
    bool collapsed() const { return collapsed_; }
    std::optional<DropTarget> drop_target() const { return drop_target_; }
    std::optional<std::size_t> renaming() const { return renaming_; }
    QLineEdit* rename_field() const { return rename_field_; }
    PageList* list() const { return list_; }
    const EditorHandle& editor() const { return editor_; }
    // The number of syncs that found a change.
    std::uint64_t refreshes() const { return refreshes_; }

  private:
    friend class PageList;

    void end_rename();
    void fit_list();

    EditorHandle editor_;
    QPointer<QWidget> focus_;
    std::optional<std::size_t> renaming_;
    QPointer<panels::RenameEditor> rename_field_;
    Cache pages_;
    Subscription subscription_;
    std::optional<DropTarget> drop_target_;
    bool collapsed_ = false;
    std::uint64_t refreshes_ = 0;
    PagesToggle* toggle_ = nullptr;
    controls::IconButton* add_ = nullptr;
    PageList* list_ = nullptr;
};

// The header's fold toggle: "Pages", the current page's name while folded, and the chevron.
class PagesToggle final : public QWidget {
  public:
    explicit PagesToggle(PagesPanel& panel);
    // "Pages" and, folded, the current page's name: what the toggle shows as text.
    QString shown_text() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    // A press flips the fold; the second press of a double click flips it back.
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override { mousePressEvent(event); }

  private:
    PagesPanel& panel_;
};

// The scrolling list of the rows: paints the rows in view, hovers, clicks, menus, drags and drops. The rows
// are its accessible children, named as shown and described by their id.
class PageList final : public panels::RowList {
  public:
    explicit PageList(PagesPanel& panel);

    std::size_t row_count() const override;
    std::optional<std::size_t> hit(QPoint at) const { return row_at(at); }
    // Where the rename input of row `index` stands: over the name.
    QRect rename_rect(std::size_t index) const;
    // The height the list wants: its rows and bottom padding, at most 182 px.
    int wanted_height() const;
    std::optional<std::size_t> hovered() const { return hovered_; }
    PagesPanel& panel() const { return panel_; }
    // "page-3".
    static QString row_id(std::size_t index);
    // The font of a row's name, from the list's own; the current page's is heavier.
    static QFont name_font(const QFont& base, bool current);
    // The menu of row `index`, made and popped up at `at` (global); it deletes itself when closed.
    QMenu* open_menu(std::size_t index, QPoint at);

    int entry_count() const override;
    std::string entry_key(int index) const override;
    std::optional<Entry> entry(const std::string& key) const override;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

    void start_drag(std::uint64_t key) override;
    bool takes(const QMimeData* data) const override;
    void drag_over_row(std::size_t row, double offset, const QMimeData* data) override;
    void drop_on_row(std::size_t row, const QMimeData* data) override;
    void clear_mark() override;

  private:
    void paint_row(QPainter& painter, std::size_t index);
    void set_hovered(std::optional<std::size_t> index);

    PagesPanel& panel_;
    std::optional<std::size_t> hovered_;
    // The row a left press went down on: a release on it without a drag shows its page.
    std::optional<std::size_t> pressed_;
};

}  // namespace olvik::pages
