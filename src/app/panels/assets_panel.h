#pragma once
// The assets panel of one editor: the components of the whole design (with how many instances each has
// and a button that places one), the images of the current page and the fonts of its text (with how many
// layers use each and whether a font is in the file, installed or missing). A click selects the layers
// that use an entry; a component on another page shows that page first.
//
// The three lists are derived from the editor after every change of the document or of its layout while
// the panel shows; hidden, the panel only marks itself stale and derives once when it shows again. The
// sections are painted (no widget per entry), and are laid out again only when a list changed: a scrub
// that sends 60 changes a second costs a derivation and a comparison each. UI thread only.
//
// Element ids (hit test, tooltips and dumps): "assets" for the scrolling list, "asset-component-{key}",
// "insert-{key}", "asset-image-{index}", "asset-font-{index}".

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <QPixmap>
#include <QWidget>

#include "app/editor/editor.h"
#include "app/panels/painted_list.h"

class QLabel;

namespace olvik::assets_panel {

using design_core::NodeId;

inline constexpr const char* empty_text = "Components, images, and fonts the design uses appear here.";

struct ComponentEntry {
    std::string key;
    NodeId main;
    std::string name;
    std::size_t instances = 0;
    bool operator==(const ComponentEntry&) const = default;
};

struct ImageEntry {
    std::string source;
    std::vector<NodeId> users;
    bool operator==(const ImageEntry&) const = default;
};

enum class FontStatus : std::uint8_t { InThisFile, Installed, NotInstalled };

struct FontEntry {
    std::string family;
    FontStatus status = FontStatus::NotInstalled;
    std::vector<NodeId> nodes;
    bool operator==(const FontEntry&) const = default;
};

struct Lists {
    std::vector<ComponentEntry> components;
    std::vector<ImageEntry> images;
    std::vector<FontEntry> fonts;  // by the byte order of the families
    bool empty() const { return components.empty() && images.empty() && fonts.empty(); }
    bool operator==(const Lists&) const = default;
};

// The three lists of the editor's design as it is now.
Lists derive(const Editor& editor);
// The components alone, their instances counted in one pass over the component index.
std::vector<ComponentEntry> components(const design_core::Document& document);
// The images of the current page: each source once, in order of first use, with one user per reference.
std::vector<ImageEntry> images(const design_core::Document& document);

// "No instances", "1 instance", "7 instances".
std::string instance_text(std::size_t count);
// An image's name: its source after the last "/", cut before the first "?".
std::string image_name(std::string_view source);
// "{name}\nUsed by 1 layer", "{name}\nUsed by 2 layers".
std::string image_tooltip(const ImageEntry& entry);
// "System font" for the system UI families, "System monospace" for ui-monospace, else the family.
std::string font_display_name(std::string_view family);
// "In this file", "Installed", "Not installed".
const char* status_text(FontStatus status);
// "Installed · 1 layer", "Not installed · 3 layers".
std::string font_status_line(const FontEntry& entry);

class AssetsList;

class AssetsPanel : public QWidget {
  public:
    explicit AssetsPanel(EditorHandle editor, QWidget* parent = nullptr);
    ~AssetsPanel() override;

    // Told by the workspace on each of its syncs whether the panel shows; derives when it shows stale.
    void set_visible(bool visible);
    bool panel_visible() const { return visible_; }
    bool stale() const { return stale_; }

    // Derives the lists; lays the sections out again only when they changed.
    void refresh();

    // The clicks.
    void click_component(std::size_t index);
    void insert_instance(std::size_t index);
    void click_image(std::size_t index);
    void click_font(std::size_t index);
    // Replaces the editor's selection.
    void select(const std::vector<NodeId>& nodes);

    const Lists& lists() const { return lists_; }
    AssetsList* list() const { return list_; }
    const EditorHandle& editor() const { return editor_; }
    // How often the lists were derived, and how often they came out changed.
    std::uint64_t derivations() const { return derivations_; }
    std::uint64_t layouts() const { return layouts_; }

  private:
    // What the images and fonts are derived from.
    struct Inputs {
        std::uint64_t reset = 0;
        std::uint64_t structure = 0;
        std::uint64_t assets = 0;
        std::size_t page = 0;
        std::uint64_t page_id = 0;
        std::uint64_t layout = 0;
        std::size_t web_fonts = 0;
        const std::string* installed = nullptr;
        std::size_t installed_count = 0;
    };
    Inputs inputs() const;

    EditorHandle editor_;
    Lists lists_;
    std::optional<Inputs> seen_;
    bool visible_ = true;
    bool stale_ = false;
    std::uint64_t derivations_ = 0;
    std::uint64_t layouts_ = 0;
    Subscription subscription_;
    Subscription observer_;
    AssetsList* list_ = nullptr;
    QLabel* empty_ = nullptr;
};

// The scrolling list of the sections, painted: headings, component rows, the image grid, font rows. The
// entries are its accessible children, named by what they say (a plus button by its tooltip) and
// described by their id.
class AssetsList final : public panels::PaintedList {
  public:
    enum class Kind : std::uint8_t { Heading, Component, Insert, Image, Font };
    struct Item {
        Kind kind = Kind::Heading;
        std::size_t index = 0;  // into its list; the section for a heading (0 components, 1 images, 2 fonts)
        QRect box;              // in content coordinates
    };

    explicit AssetsList(AssetsPanel& panel);

    // Places the items of the panel's lists.
    void lay_out();
    const std::vector<Item>& items() const { return items_; }
    // An item's box in viewport coordinates, and the clickable item under a viewport point (an insert
    // button before its row).
    QRect box_of(const Item& item) const;
    std::optional<Item> hit(QPoint at) const;
    // The item with element id `id`.
    std::optional<Item> find(std::string_view id) const;
    std::string id_of(const Item& item) const;
    // What an item says, as plain text: "Components 2", "Card · 2 instances", "photo.png",
    // "Inter · Installed · 1 layer"; empty for a plus button.
    std::string text_of(const Item& item) const;
    // The tooltip of an item, as plain text; empty for none.
    std::string tooltip_of(const Item& item) const;
    // A cell's picture of a decoded image, scaled once per image id and kept within a bound.
    QPixmap thumbnail(const images::SharedImage& image, QSize box);
    std::size_t thumbnails() const { return thumbnails_.size(); }
    std::uint64_t scaled() const { return scaled_; }
    std::optional<std::size_t> hovered() const { return hovered_; }

    int entry_count() const override;
    std::string entry_key(int index) const override;
    std::optional<Entry> entry(const std::string& key) const override;

  protected:
    int content_height() const override { return content_height_; }
    std::optional<Tip> tip_at(QPoint at) const override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;

  private:
    void paint_item(QPainter& painter, const Item& item, bool hovered);

    AssetsPanel& panel_;
    std::vector<Item> items_;
    int content_height_ = 0;
    std::optional<std::size_t> hovered_;  // into `items_`
    std::optional<std::size_t> pressed_;
    struct Thumb {
        QPixmap picture;
        QSize box;
        std::uint64_t used = 0;
    };
    std::unordered_map<std::uint64_t, Thumb> thumbnails_;
    std::uint64_t thumb_clock_ = 0;
    std::uint64_t scaled_ = 0;
};

}  // namespace olvik::assets_panel
