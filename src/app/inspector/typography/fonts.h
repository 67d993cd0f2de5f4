#pragma once
// The Text section's font selects. The family select is a searchable list: the theme's font tokens
// ("heading · token"), the first node's family when no installed family has that name, "system-ui",
// then the installed families in the text system's order (hidden "." names left out); typing filters
// it by any part of a name. The weight select offers the nine named weights and shows the one nearest
// to the first node's weight. A pick writes `font-family` or `font-weight` to every selected node.

#include <QComboBox>
#include <QPointer>
#include <QStringListModel>
#include <QWidget>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/editor/editor.h"

class QCompleter;

namespace olvik::inspector {
class Inspector;
class Popup;
}  // namespace olvik::inspector

namespace olvik::inspector::typography {

// What follows a token's name among the family items.
inline constexpr std::string_view TOKEN_SUFFIX = " \u00B7 token";

// A family name as CSS text: as it is when it is one CSS identifier (and not a CSS-wide keyword),
// otherwise a CSS string with `"` and `\` escaped (as hexadecimal escapes).
std::string css_family(std::string_view name);

// What picking an item writes to `font-family`: a token item its var() reference, any other the name
// as `css_family` writes it.
std::string family_value(std::string_view item);

// The family the first node shows: its spans' uniform family, else its computed first family; a
// family linked to a font token shows as the token's item.
std::string shown_family(const Editor& editor, design_core::NodeId id);

// The select's items, in order, for the selection's first node (none: no node's family).
std::vector<std::string> family_items(const Editor& editor, std::optional<design_core::NodeId> first);

// The nine weights, lightest first, with their names.
struct Weight {
    int value;
    const char* label;
};
extern const std::array<Weight, 9> WEIGHTS;

// The named weight nearest to `weight`, ties going to the lighter one.
int nearest_weight(int weight);
// The first node's weight: its spans' uniform weight when it is a whole number, else the computed one.
std::optional<int> node_weight(const Editor& editor, design_core::NodeId id);

// The family select: an editable combo box in a popup frame with the chevrons.
class FamilySelect final : public QWidget {
    Q_OBJECT
  public:
    explicit FamilySelect(Inspector& inspector, QWidget* parent = nullptr);

    // Reads the items and the shown family anew; the items are replaced only when they changed.
    void refresh();
    QComboBox* combo() const { return combo_; }
    QCompleter* completer() const { return completer_; }
    QStringListModel* model() const { return model_; }
    // How many times the items were replaced (for tests and benchmarks).
    std::uint64_t items_set() const { return items_set_; }

  private:
    // Writes the family the line's text names, once the events of the keystroke or click are done.
    void queue_pick();
    // Writes the family the text names, when it names an item.
    void pick(const QString& text);

    Inspector& inspector_;
    QComboBox* combo_;
    QStringListModel* model_;
    QCompleter* completer_;
    // What the items were made from: the tokens' revision, the installed list and the shown family.
    struct ItemsKey {
        std::uint64_t tokens = 0;
        const void* installed = nullptr;
        std::size_t installed_count = 0;
        std::string shown;
        bool operator==(const ItemsKey&) const = default;
    };
    ItemsKey items_key_{~std::uint64_t{0}, nullptr, 0, {}};
    std::vector<std::string> items_;
    std::uint64_t items_set_ = 0;
    bool refreshing_ = false;
    bool pick_queued_ = false;
};

FamilySelect* font_family_select(Inspector& inspector);
Popup* font_weight_select(Inspector& inspector);

}  // namespace olvik::inspector::typography
