#pragma once
// The Design panel around the inspector's sections: the header naming the selection, the empty state
// with its artboard presets, the canvas colour and the agent connection, and the order in which the
// sections of a selection stand. Here are the edits those parts make and the data they show; every edit
// is one undo step, or none when it changes nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "app/editor/editor.h"
#include "design-core/color/color.h"
#include "design-core/style/theme.h"

namespace olvik::controls {
class ColorPicker;
}

namespace olvik::inspector {

// ---- Artboard presets ----

struct ArtboardPreset {
    std::string_view name;
    float width;
    float height;
};

inline constexpr std::array<ArtboardPreset, 4> ARTBOARD_PRESETS{{
    {"iPhone", 393, 852},
    {"iPad", 820, 1180},
    {"Desktop", 1440, 1024},
    {"Square", 1080, 1080},
}};

// "393 × 852".
std::string preset_caption(const ArtboardPreset& preset);
// The outline drawn beside the name: the preset's proportions with the longer side 12 px.
std::pair<float, float> preset_outline(const ArtboardPreset& preset);
// A new top-level artboard of the preset's size, named after it, in the editor's default font family,
// right of the canvas content; one undo step. It is selected alone and zoomed to. Gives its id.
design_core::NodeId add_preset(Editor& editor, const ArtboardPreset& preset);

// ---- The canvas colour ----

// The text the canvas input shows: the colour's CSS text, empty while the document has none.
std::string canvas_text(const design_core::Document& document);
// Sets the document's canvas colour (none: the appearance's default again) as one step; `key` merges a
// drag's run of changes into one. A change to the colour it already has leaves no step.
void set_canvas_color(Editor& editor, std::optional<design_core::Color> color, std::optional<std::string_view> key);
// A typed canvas colour: any colour text, or an empty text for none. Text that is no colour writes
// nothing and gives false.
bool commit_canvas_text(Editor& editor, std::string_view text);
// "canvas-reset": removes the document's canvas colour; no step when it has none.
void reset_canvas(Editor& editor);

// ---- The selection's name ----

// Renames the first selected node to the trimmed text in one step, unless the text is empty or equal
// to its shown name. True when it renamed.
bool rename_first(Editor& editor, std::string_view text);

// The header's icon for a node: by its component attributes first, then by its kind; whether it is
// tinted violet (a main component or an instance).
struct HeaderIcon {
    const char* path;
    bool component;
};
HeaderIcon header_icon(const design_core::Node& node);
// The badge beside the name: the tag, "text" for a text node without one.
std::string tag_badge(const design_core::Node& node);

// ---- Tokens grouped by kind ----

using TokenPairs = std::vector<std::pair<std::string, std::string>>;
using TokenGroups = std::vector<std::pair<design_core::TokenKind, std::shared_ptr<const TokenPairs>>>;

// The document's tokens by kind, in the order the kinds first appear, rebuilt only when the editor's
// documents or the theme's tokens changed. A spacing token is listed under sizes as well, first.
class TokenCache {
  public:
    // Brings the groups up to date; true when they were rebuilt.
    bool refresh(const Editor& editor);
    const TokenGroups& groups() const { return groups_; }
    // The group of one kind; none when the theme has no token of it.
    std::shared_ptr<const TokenPairs> group(design_core::TokenKind kind) const;
    // How many times the groups were built.
    std::uint64_t builds() const { return builds_; }

  private:
    std::optional<std::pair<std::uint64_t, std::uint64_t>> key_;
    TokenGroups groups_;
    std::uint64_t builds_ = 0;
};

// ---- The panel ----

class Inspector;
class Field;
class Section;

// What the panel keeps between renders, a child of its inspector: the token groups, the renaming flag,
// the header's parts and the canvas colour's picker and input. Made by `build_panel`.
class Panel final : public QObject {
    Q_OBJECT

  public:
    explicit Panel(Inspector& inspector);

    bool renaming() const { return renaming_; }
    // Starts renaming the first node: the name Field in the header, with the keyboard focus.
    void start_renaming();
    // Ends it; the Field's own commit has run (Enter, blur) or its text was put back (Escape).
    void end_renaming();

    const TokenCache& tokens() const { return tokens_; }
    // The sections shown for the selection, top to bottom, by title.
    std::vector<QString> shown_sections() const;

  private:
    friend void build_panel(Inspector& inspector);
    struct Facts;
    void build_header();
    void build_empty();
    void build_canvas();
    void build_sections();
    void refresh_header();
    void refresh_canvas();
    void allow_window_drag(bool allow);
    const Facts& facts();

    Inspector& inspector_;
    TokenCache tokens_;
    bool renaming_ = false;
    std::optional<design_core::NodeId> renaming_id_;
    QWidget* header_ = nullptr;
    QPointer<QObject> drag_;
    QWidget* title_ = nullptr;
    QWidget* icon_ = nullptr;
    QWidget* name_ = nullptr;
    QWidget* tag_ = nullptr;
    Field* name_field_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* connect_ = nullptr;
    controls::ColorPicker* canvas_picker_ = nullptr;
    Field* canvas_input_ = nullptr;
    QWidget* canvas_reset_ = nullptr;
    std::vector<QPointer<Section>> sections_;
    std::shared_ptr<Facts> facts_;
    std::uint64_t facts_render_ = UINT64_MAX;
};

}  // namespace olvik::inspector
