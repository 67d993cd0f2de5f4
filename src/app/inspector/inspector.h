#pragma once
// The inspector of one editor: the right-hand "Design" panel. Its header's hide button
// ("hide-inspector") calls `hide_inspector`, which the workspace gives it.
//
// The panel is built once: its sections are widgets made at creation (`build_panel`), each of which
// reads the editor anew when the panel renders and hides the rows that do not apply. Two refreshes:
// - `sync` (queued after the editor's `Changed`, `SelectionChanged` and `LayoutChanged`, never inside
//   the handler that wrote) shows the selection's values in every Field whose input has no keyboard
//   focus, then runs the sync hooks (effect, fill and shader rows), with `syncing` set throughout;
// - `render` (one coalesced timer) shows and hides sections and rows and updates the choice controls.
// Every write goes through `set`, `apply_each` or `commit_to`, each one undo step (joined with the steps
// before it while `merge_key` repeats within the editor's merge window).

#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include "app/editor/editor.h"
#include "app/inspector/field.h"
#include "app/inspector/fields.h"
#include "app/inspector/rows.h"

class QLineEdit;
class QScrollArea;

namespace olvik::kit {
class WindowRoot;
}

namespace olvik::inspector {

class Inspector;

// Builds the panel's sections, in order, into a new inspector (panel.cpp).
void build_panel(Inspector& inspector);

// The key path a later section gives a key the core does not read or write itself (`x`, `y`, `name`).
struct KeyPath {
    std::function<std::string()> read;
    // Answers the refusal's message, or none.
    std::function<std::optional<std::string>(const std::string& text)> commit;
};

enum class SplitForm : std::uint8_t { Sides, Corners };

class Inspector : public QWidget {
    Q_OBJECT
  public:
    // Without its sections: the core alone, for tests that build their own.
    struct Bare {};

    // `focus`: where the keyboard focus goes back to (the canvas); `window`: the window it shows in.
    Inspector(EditorHandle editor, QPointer<QWidget> focus, std::function<void()> hide_inspector,
              kit::WindowRoot* window, QWidget* parent = nullptr);
    Inspector(Bare, EditorHandle editor, QWidget* parent = nullptr);
    ~Inspector() override;

    // ---- State ----
    const EditorHandle& editor() const { return editor_; }
    // The canvas, where the keyboard focus goes back to.
    QWidget* canvas_focus() const { return focus_; }
    kit::WindowRoot* window_root() const;
    // The workspace's hide action (the header's "hide-inspector" calls it); empty for a bare inspector.
    const std::function<void()>& hide_action() const { return hide_inspector_; }
    // Section keys whose extra rows show ("layout", "text"); kept across selections.
    std::set<std::string> expanded_sections;
    // Keys whose rows show split into their parts ("padding", "radius", "border").
    std::set<std::string> split_fields;
    bool expanded(std::string_view key) const { return expanded_sections.count(std::string(key)) > 0; }
    bool split(std::string_view key) const { return split_fields.count(std::string(key)) > 0; }
    // The input that last took the focus; Fields draw their ring while theirs has it.
    QPointer<QLineEdit> focused_input;
    // True while `sync` runs; handlers write nothing then.
    bool syncing() const { return syncing_; }
    // Passed with every write; "scrub" while a value is dragged.
    std::optional<std::string> merge_key;
    // The selection's first node (selection order), when the document holds it.
    const design_core::Node* first_node() const;
    std::optional<design_core::NodeId> first_id() const;

    // ---- Refresh ----
    void sync();
    // `sync` soon, once however often asked.
    void request_sync();
    // Renders again soon, once however often asked.
    void render();
    // Renders now: every section reads its conditions, every choice control its value.
    void render_now();
    // What a sync refreshes after the core's Fields, in this order.
    enum class SyncStage : std::uint8_t { Paint, Effects, Fills, Shader };
    // Run by every sync after the Fields, stage by stage, each stage's hooks in the order added.
    void add_sync_hook(SyncStage stage, std::function<void()> hook);
    // The same in the paint stage (the paint and canvas fields).
    void add_sync_hook(std::function<void()> hook);
    // How many times each has run (for tests and benchmarks).
    std::uint64_t syncs() const { return syncs_; }
    std::uint64_t renders() const { return renders_; }

    // ---- Builders ----
    // A section appended to the panel's body, below the ones before.
    Section* section(const QString& title, const std::vector<QWidget*>& header = {});
    // The Field of a key of `FIELD_SPECS` (stops with "no entry found for key" for another).
    Field* field(std::string_view key, const QString& caption);
    QWidget* labeled(const QString& caption, QWidget* control);
    QWidget* labeled_with(const QString& caption, QWidget* extra, QWidget* control);
    QWidget* pair(QWidget* left, QWidget* right);
    QWidget* quad(const std::array<std::string_view, 4>& keys, const std::array<QString, 4>& captions);
    Toggles* toggles(const QString& group, std::vector<ToggleItem> items, std::function<void(std::size_t, bool)> on_click);
    Segmented* segmented(const QString& group, std::vector<SegOption> options,
                         std::function<std::optional<std::string>()> current,
                         std::function<void(const std::string&)> on_click);
    Popup* popup(const QString& id, std::vector<PopupOption> options, std::function<std::optional<std::string>()> current,
                 std::function<void(const std::string&)> on_pick);
    RowButton* add_menu(const QString& id, const QString& tooltip, std::function<std::vector<MenuEntry>()> entries,
                        std::function<void(const QString&)> on_pick);
    RowButton* remove_button(const QString& id, const QString& tooltip, std::function<void()> on_click);
    RowButton* more_button(const std::string& key);
    RowButton* split_button(const std::string& key, SplitForm form);
    // The Fields made for a key, in the order made.
    const std::vector<QPointer<Field>>& fields_of(std::string_view key) const;

    // ---- Read and write paths ----
    std::string read_value(std::string_view key) const;
    // Writes the typed text to every selected node as one edit; the refusal's message when the
    // property refuses it (nothing is written then). A text equal to what the key reads writes nothing.
    std::optional<std::string> commit_to(std::string_view key, std::string_view text);
    // Gives a key its read and commit paths (later sections: `x`, `y`, `name`).
    void set_key_path(std::string_view key, KeyPath path);
    // The same pairs to every selected node, one edit.
    void set(const Pairs& pairs);
    // Each node its own pairs, one edit.
    void apply_each(const EachPairs& items);
    // The first selected node's declared `justify-self`.
    std::optional<std::string> style_value() const;

    // The panel's body column, into which sections go.
    QVBoxLayout* body() const { return body_; }

    // The element id for `id`, with the count of earlier uses appended when it repeats.
    QString element_id(const QString& id);

    // The panel's Tab stops as Tab visits them: row by row from the top, left to right in a row.
    std::vector<QWidget*> tab_stops() const;

  signals:
    // Emitted by every render, before the sections and controls read anew.
    void rendering();

  protected:
    void paintEvent(QPaintEvent*) override;
    // Tab and Shift+Tab go through `tab_stops`; past either end the focus leaves the panel.
    bool focusNextPrevChild(bool next) override;

    // Writes the resolved values of the selection's properties of `key` that are linked to a token,
    // dropping the links (the boxes stay where they are), one edit.
    void detach_token(const std::string& key);

  private:
    void build_frame(bool with_header);
    // The Field's token button and its menu: the design's tokens of `kind`, each picked written as
    // `var(--name)`; "Detach" while the value is linked.
    void add_token_menu(Field& field, const std::string& key, design_core::TokenKind kind);
    std::string read_with(std::string_view key, const SelectedNodes& nodes) const;
    void on_editor_event(EditorEvent event);

    EditorHandle editor_;
    QPointer<QWidget> focus_;
    std::function<void()> hide_inspector_;
    QPointer<kit::WindowRoot> window_;
    Subscription subscription_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* body_ = nullptr;
    QTimer render_timer_;
    bool sync_queued_ = false;
    bool syncing_ = false;
    std::uint64_t syncs_ = 0;
    std::uint64_t renders_ = 0;
    std::array<std::vector<std::function<void()>>, 4> sync_hooks_;
    std::unordered_map<std::string, std::vector<QPointer<Field>>> fields_;
    std::unordered_map<std::string, KeyPath> key_paths_;
    std::unordered_map<std::string, int> ids_;
    std::vector<QPointer<Section>> sections_;
};

}  // namespace olvik::inspector
