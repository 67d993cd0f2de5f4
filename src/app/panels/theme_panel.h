#pragma once
// The theme panel of one editor: the design's tokens (its theme's base custom properties) grouped by kind,
// each row with a preview of its value, its short name and its raw value; a colour picker behind every
// colour token's swatch. Names and values are edited in place; tokens are added, duplicated and deleted,
// and the layers using one selected. Every change goes through the editor as one undo step (the picks of
// one colour within the editor's merge window as one).
//
// The panel never copies the token list: each render and action reads it from the document. It caches
// only which layers use which token and the pickers, refreshed by `ensure_synced` when the editor's
// reset count or the document's tokens revision moved. UI thread only.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "app/controls/color_picker.h"
#include "app/controls/frames.h"
#include "app/editor/editor.h"
#include "app/editor/token_kinds.h"
#include "design-core/style/theme.h"

class QLineEdit;
class QMenu;
class QScrollArea;

namespace olvik::controls {
class FieldFrame;
class IconButton;
}  // namespace olvik::controls

namespace olvik::theme_panel {

using design_core::Token;
using design_core::TokenKind;

using token_kinds::info;
using token_kinds::kind_index;
using token_kinds::KindInfo;
using token_kinds::KINDS;
using token_kinds::short_label;

// "No tokens", "1 token", "12 tokens".
std::string count_text(std::size_t count);
// "Not used yet", "Used by 1 layer", "Used by 3 layers".
std::string users_text(std::size_t count);
// The row menu's users entry: "Select Layers Using It", "Select 1 Layer Using It", "Select 3 Layers Using It".
std::string select_users_text(std::size_t count);
// The add menu's entry of a kind: its label with the first letter in upper case ("Font size").
std::string menu_label(TokenKind kind);

// The inline edit in progress: of a token's name or value.
struct Editing {
    std::string name;
    bool is_value = false;
    // The focused field frame holding the input; owned by the token list.
    QPointer<controls::FieldFrame> frame;
    QPointer<QLineEdit> input;
};

class TokenList;

class ThemePanel : public QWidget {
  public:
    explicit ThemePanel(EditorHandle editor, QWidget* parent = nullptr);
    ~ThemePanel() override;

    // Written by the workspace on each of its syncs: whether the panel shows. While true, every change of
    // the document synchronises the panel.
    bool visible = false;

    // A copy of the theme's base tokens in theme order.
    std::vector<Token> tokens() const;
    // Brings `usage` and the pickers up to date when (reset count, tokens revision) moved; else nothing.
    void ensure_synced();
    // Builds or updates the rows from the document's tokens and the cached maps.
    void render();

    // ---- Edits and actions (each one undo step through the editor) ----
    void start_edit(std::string name, bool is_value);
    // Commits `text` (trimmed by the caller) to the token's name or value; the new name after a rename.
    std::optional<std::string> commit(const std::string& name, bool is_value, const std::string& text);
    void set_value(const std::string& name, const std::string& value);
    void add_token(TokenKind kind);
    void duplicate(const std::string& name);
    void remove(const std::string& name);
    void select_users(const std::string& name);
    // A click on a row.
    void select_row(const std::string& name);
    // The row menu of a token, popped up at `at` (global); it deletes itself when closed.
    QMenu* open_menu(const std::string& name, QPoint at);
    // The add menu of the header's button, popped up below it.
    QMenu* open_add_menu();

    // ---- State ----
    const std::optional<std::pair<std::uint64_t, std::uint64_t>>& synced() const { return synced_; }
    const std::optional<Editing>& editing() const { return editing_; }
    const std::optional<std::string>& selected() const { return selected_; }
    const std::unordered_map<std::string, std::vector<design_core::NodeId>>& usage() const { return usage_; }
    std::size_t users(std::string_view name) const;
    // The picker of a colour token, none before the token's first sync.
    controls::ColorPicker* picker(const std::string& name) const;
    std::size_t picker_count() const { return pickers_.size(); }
    bool syncing() const { return syncing_; }
    const EditorHandle& editor() const { return editor_; }
    TokenList* list() const { return list_; }
    QScrollArea* scroll() const { return scroll_; }
    // The header's count: "No tokens", "3 tokens".
    QString header_text() const;
    // Rebuilds by `ensure_synced` and renders, counted.
    std::uint64_t syncs() const { return syncs_; }
    std::uint64_t renders() const { return renders_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    friend class TokenList;
    enum class EndedBy : std::uint8_t { Enter, FocusLost };

    // A person's colour in the picker of `name`.
    void picked(const std::string& name, std::optional<paint::Hsla> color);
    // The input of the edit in progress confirmed or left.
    void end_edit(QLineEdit* input, EndedBy how);
    // Keeps `edit` open with the danger ring, `reason` in its tooltip (shown at once while it has focus).
    void refuse(const Editing& edit, const std::string& reason);
    // Takes the edit out and returns it, its input no longer watched; the frame goes later.
    std::optional<Editing> take_edit();
    design_core::Result<design_core::Unit, std::string> edit(const Editor::ThemeChange& change,
                                                            std::optional<std::string_view> key = std::nullopt);

    struct Picker {
        QPointer<controls::ColorPicker> widget;
        // The CSS its last pick wrote, while the token still holds it: the picker holds that colour more
        // precisely than its 8-bit text, so the sync leaves it (a near-grey read back from 8 bits would
        // take another hue).
        std::optional<std::string> written;
    };

    EditorHandle editor_;
    std::optional<std::pair<std::uint64_t, std::uint64_t>> synced_;
    Subscription subscription_;
    std::optional<Editing> editing_;
    std::optional<std::string> selected_;
    std::unordered_map<std::string, Picker> pickers_;
    std::unordered_map<std::string, std::vector<design_core::NodeId>> usage_;
    bool syncing_ = false;
    std::uint64_t syncs_ = 0;
    std::uint64_t renders_ = 0;

    QWidget* header_ = nullptr;
    controls::IconButton* add_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    TokenList* list_ = nullptr;
};

}  // namespace olvik::theme_panel
