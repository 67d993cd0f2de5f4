#pragma once
// The theme panel's list "theme-tokens": a heading per kind ("Colors" with its count and "add-token-Colors")
// over the kind's rows "token-{name}", 28 px, each a preview, the name cell "token-name-{name}" and the value
// cell "token-value-{name}". Rows are kept by token name and updated in place; each paints itself. With
// no tokens the list holds the explanatory text.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QString>
#include <QWidget>

#include "app/panels/theme_panel.h"

namespace olvik::theme_panel {

inline constexpr int row_height = 28;
inline constexpr int field_height = 22;
inline constexpr int value_max_width = 112;

// How a row previews its value.
struct Preview {
    enum class Shape : std::uint8_t { Picker, Text, Bar, Box, Shadow, Dot };
    Shape shape = Shape::Dot;
    QString text;                      // Text: "Ag", "Aa", "B", "↕", "↔"
    bool strong = false;               // Text in the sidebar's text colour, else muted
    std::optional<std::string> family; // Text: the first family of a font token
    int weight = 400;                  // Text: 1 to 1000
    float width = 0;                   // Bar: px
    float radius = 0;                  // Box: px

    bool operator==(const Preview&) const = default;
};

// The length in px a resolved value names: px as it is, em and rem times 16; none otherwise.
std::optional<float> length_px(std::string_view value);
// The preview of a token of `kind` with `value`, its references resolved through `theme`.
Preview preview_of(const design_core::Theme& theme, std::string_view value, TokenKind kind);

class TokenRow;

// A group's heading row: heading, count and the add button "add-token-{heading}".
class GroupHeader final : public QWidget {
  public:
    GroupHeader(ThemePanel& panel, TokenKind kind, QWidget* parent);
    void set_count(std::size_t count);
    std::size_t count() const { return count_; }

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

  private:
    TokenKind kind_;
    std::size_t count_ = 0;
    QWidget* add_;
};

// A cell of a row: one line of text cut with an ellipsis. A double click opens the edit of what it shows.
class TokenCell final : public QWidget {
  public:
    TokenCell(TokenRow& row, bool is_value);
    // The fonts of the cells: the name's 13 px, the value's 12 px.
    static const QFont& cell_font(bool is_value);
    void set_text(const QString& text);
    const QString& text() const { return text_; }
    // The width the text wants.
    int wanted_width() const;

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;

  private:
    TokenRow& row_;
    bool is_value_;
    QString text_;
    mutable std::optional<int> wanted_;
};

class TokenRow final : public QWidget {
  public:
    TokenRow(ThemePanel& panel, std::string name, QWidget* parent);
    ~TokenRow() override;

    // Shows the token as it is now; repaints only what changed.
    void show_token(const Token& token, TokenKind kind, std::size_t users, bool selected);
    // The tooltip as plain text: the full name, then who uses the token. Made when it is asked for.
    QString tooltip_text() const;
    // The edit field in place of the name or value cell, or none.
    void set_edit(QWidget* frame, bool is_value);
    // Places the picker in the preview's box (none: takes it out, hidden, to the panel).
    void set_picker(controls::ColorPicker* picker);
    controls::ColorPicker* picker() const { return picker_; }

    const std::string& name() const { return name_; }
    TokenKind kind() const { return kind_; }
    bool selected() const { return selected_; }
    TokenCell* name_cell() const { return name_cell_; }
    TokenCell* value_cell() const { return value_cell_; }
    const Preview& preview() const { return preview_; }
    ThemePanel& panel() const { return panel_; }

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

  private:
    void place();
    void paint_preview(QPainter& painter) const;

    ThemePanel& panel_;
    std::string name_;
    std::string value_;
    TokenKind kind_ = TokenKind::Other;
    std::size_t users_ = 0;
    bool selected_ = false;
    bool hovered_ = false;
    bool shown_once_ = false;
    Preview preview_;
    TokenCell* name_cell_;
    TokenCell* value_cell_;
    QPointer<QWidget> edit_;
    bool edit_is_value_ = false;
    QPointer<controls::ColorPicker> picker_;
};

// The scrolled content: the groups and their rows stacked, or the empty text.
class TokenList final : public QWidget {
  public:
    explicit TokenList(ThemePanel& panel);

    // The groups and rows for `tokens`: rows kept by name, made for new tokens and dropped for gone ones.
    void show_tokens(const std::vector<Token>& tokens);
    // Lays the groups and rows out at `width`.
    void place(int width);
    // Shows the rows in view or within a view's height of it: a row is first shown when it nears the view,
    // so that 600 rows do not all show at once.
    void reveal();

    TokenRow* row(const std::string& name) const;
    GroupHeader* group(TokenKind kind) const { return groups_[kind_index(kind)]; }
    // The rows in the order they are shown.
    const std::vector<TokenRow*>& order() const { return order_; }
    bool empty() const { return order_.empty(); }
    // Rows made since the list was made (a value edit makes none).
    std::uint64_t rows_made() const { return rows_made_; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    ThemePanel& panel_;
    std::unordered_map<std::string, TokenRow*> rows_;
    std::array<GroupHeader*, KINDS.size()> groups_{};
    std::vector<TokenRow*> order_;
    std::uint64_t rows_made_ = 0;
};

}  // namespace olvik::theme_panel
