/*
 * Derives three lists from an editor's document (components with instance counts, image sources
 * with their users, font families with a status) and shows them in one painted, clickable list.
 * Editor events lead to refresh(), which compares a snapshot of revisions with the last one, walks
 * the page only for lists that may have moved, and lays out again when the result differs. Layout
 * turns the lists into boxes that hold indices into them. Painting, hit testing, tooltips and
 * accessibility all read these boxes, so a new set of lists needs a new layout before anything
 * uses the old indices.
 */
#include "app/panels/assets_panel.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <unordered_set>

#include "app/look/icons.h"
#include "app/look/theme.h"
#include "app/panels/shown_text.h"
#include "design-core/css/background.h"

namespace olvik::assets_panel {

namespace {

constexpr int side = 8;  // 0.5 rem either side of the sections
constexpr int top_padding = 4;
constexpr int section_gap = 8;
constexpr int heading_height = 28;
constexpr int component_height = 30;
constexpr int font_height = 40;
constexpr int cell_height = 64;
constexpr int cell_gap = 6;
constexpr int columns = 3;
constexpr int button_size = 20;
constexpr int sample_width = 28;
constexpr int row_padding = 6;
// Thumbnails kept: more than the cells a panel shows at once, and at scale 2 about 8 MiB at most however
// many pictures the page has.
constexpr std::size_t thumbnail_bound = 96;

// Families that count as installed without a look in the resolver's list. status_of compares them
// exactly, so "Serif" with a capital goes on to the lower-cased look-up instead.
constexpr std::array<std::string_view, 6> generic_families = {"serif",     "sans-serif",   "monospace",
                                                              "system-ui", "ui-monospace", "-apple-system"};

// Changes A to Z only; the bytes of multi-byte UTF-8 characters stay as they are, and the locale
// plays no part.
char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

std::string ascii_lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = ascii_lower(c);
    return lowered;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return ascii_lower(x) == ascii_lower(y);
           });
}

kit::Hsla component_tint(const kit::Theme& theme) {
    return theme.mode == kit::Mode::Dark ? kit::hsla(270, 75, 72) : kit::hsla(270, 60, 50);
}

// Sizes are in pixels, not points, so the text keeps fitting the fixed pixel heights of the rows.
QFont sized(const QFont& base, int pixels, QFont::Weight weight = QFont::Normal) {
    QFont font = base;
    font.setPixelSize(pixels);
    font.setWeight(weight);
    return font;
}

// The installed names lower-cased, made again only when the resolver's list is another one.
struct InstalledNames {
    // Address and length of the list last lowered. They only tell whether the list is another one;
    // the names are never read through this pointer.
    const std::string* list = nullptr;
    std::size_t size = 0;
    std::unordered_set<std::string> lowered;

    // The returned set is a member, rebuilt in place by the next call with a different list, so
    // callers look up at once and keep no iterators.
    const std::unordered_set<std::string>& of(const std::vector<std::string>& installed) {
        if (list != installed.data() || size != installed.size()) {
            lowered.clear();
            for (const std::string& name : installed) lowered.insert(ascii_lowered(name));
            list = installed.data();
            size = installed.size();
        }
        return lowered;
    }
};

// The first match decides: a family that is both a web font of the document and installed on the
// machine reports InThisFile.
FontStatus status_of(const Editor& editor, std::string_view family, InstalledNames& installed) {
    for (const WebFont& font : editor.web_fonts)
        if (equal_ignoring_ascii_case(font.family, family)) return FontStatus::InThisFile;
    if (std::find(generic_families.begin(), generic_families.end(), family) != generic_families.end())
        return FontStatus::Installed;
    if (installed.of(editor.fonts.installed()).contains(ascii_lowered(family))) return FontStatus::Installed;
    return FontStatus::NotInstalled;
}

}  // namespace

// ---- The lists ----

std::vector<ComponentEntry> components(const design_core::Document& document) {
    // One pass over the index: the mains in its order, and every instance counted under its key.
    std::vector<ComponentEntry> found;
    // The keys are views, not copies, so the attribute texts have to outlive the map.
    std::unordered_map<std::string_view, std::size_t> counts;
    const std::vector<NodeId> index = document.component_nodes();
    for (NodeId id : index) {
        const design_core::Node* node = document.get(id);
        if (node == nullptr) continue;
        if (auto key = node->attr("data-component"))
            found.push_back(ComponentEntry{std::string(*key), id, {}, 0});
        // Not an else branch: a node carrying both attributes is listed as a main and also counted
        // as an instance.
        if (auto key = node->attr("data-instance")) ++counts[*key];
    }
    // The counts are handed out in a second pass because an instance may come before its main in
    // the index. With instances a, a, b and a main for a only, a gets 2 and the count of b is
    // dropped.
    for (ComponentEntry& entry : found) {
        const design_core::Node* node = document.get(entry.main);
        entry.name = node != nullptr ? node->display_name() : std::string();
        if (auto count = counts.find(entry.key); count != counts.end()) entry.instances = count->second;
    }
    return found;
}

namespace {

// Each node of the current page in document order (each root, then its subtree depth first), with one
// look-up per node and no list of them made.
template <typename Visit>
void each_on_page(const design_core::Document& document, Visit&& visit) {
    // Pushed in reverse so that the first root is popped first. With roots A and B, and C and D
    // below A, the stack goes B A, then B D C, and the visits run A, C, D, B.
    std::vector<NodeId> stack(document.roots().rbegin(), document.roots().rend());
    while (!stack.empty()) {
        const NodeId id = stack.back();
        stack.pop_back();
        const design_core::Node* node = document.get(id);
        if (node == nullptr) continue;
        visit(id, *node);
        if (const auto* children = node->content.child_ids())
            stack.insert(stack.end(), children->rbegin(), children->rend());
    }
}

// The image entries of the page as they are found: each source once, in order of first use.
class ImageCollector {
  public:
    // Takes the node's own image source first and then its background layers in order; layers that
    // are not URLs, such as gradients, add nothing.
    void add(const design_core::Node& node, NodeId id) {
        if (const std::string* source = node.content.image_src()) add(*source, id);
        if (const design_core::BgImages* layers = node.style.background_image())
            for (const design_core::BgImage& layer : layers->layers)
                if (const auto* url = std::get_if<design_core::BgImage::Url>(&layer.layer)) add(url->url, id);
    }
    // Empties the collector: the map still holds indices into the moved list, so nothing may be
    // added afterwards.
    std::vector<ImageEntry> take() { return std::move(found_); }

  private:
    // Keyed by views of the nodes' own texts, which stay put while the document is only read.
    void add(const std::string& source, NodeId user) {
        // The size before the push is the index the new entry will get: the first source gets 0,
        // the second 1, and a repeat of the first finds 0 again. Indices stay right when the
        // vector grows, where pointers to its entries would not.
        auto [entry, added] = at_.try_emplace(source, found_.size());
        if (added) found_.push_back(ImageEntry{source, {}});
        found_[entry->second].users.push_back(user);
    }
    std::vector<ImageEntry> found_;
    std::unordered_map<std::string_view, std::size_t> at_;
};

}  // namespace

std::vector<ImageEntry> images(const design_core::Document& document) {
    ImageCollector collector;
    each_on_page(document, [&](NodeId id, const design_core::Node& node) { collector.add(node, id); });
    return collector.take();
}

namespace {

// The images and (with a layout) the fonts of the current page in one walk, each only when asked for.
void walk_page(const Editor& editor, Lists& lists, bool with_images, bool with_fonts) {
    // Kept between calls and shared by all editors, so the lower-cased set survives from one
    // refresh to the next. It has no lock, which ties these calls to one thread.
    static InstalledNames installed;
    ImageCollector collector;
    // An ordered map, so the fonts come out sorted by the bytes of their names, capitals before
    // small letters. The keys view the family texts in the computed styles, which must stay
    // unchanged until the names are copied below.
    std::map<std::string_view, std::vector<NodeId>> families;
    const design_core::LayoutEngine* layout = with_fonts ? editor.layout.get() : nullptr;
    const std::string* last_list = nullptr;
    // Points into the map, whose elements stay where they are while others are inserted.
    std::vector<NodeId>* last_nodes = nullptr;
    // Nothing needs a walk. When fonts were asked for but no layout exists yet, the list becomes
    // empty instead of keeping earlier rows.
    if (!with_images && layout == nullptr) {
        if (with_fonts) lists.fonts.clear();
        return;
    }
    each_on_page(editor.document, [&](NodeId id, const design_core::Node& node) {
        if (with_images) collector.add(node, id);
        // Only text nodes count towards fonts; a family set on a container shows up through the
        // text that inherits it.
        if (layout == nullptr || node.kind() != design_core::NodeKind::Text) return;
        const design_core::Computed* computed = layout->computed(id);
        if (computed == nullptr) return;
        const std::span<const std::string> list = computed->text.families();
        if (list.empty()) return;
        // Text mostly inherits its family list: the same list as the last node's goes to the same row.
        if (list.data() != last_list) {
            last_list = list.data();
            // Only the first family of a list gets a row; the fallbacks after it are not shown.
            last_nodes = &families[list.front()];
        }
        last_nodes->push_back(id);
    });
    if (with_images) lists.images = collector.take();
    if (!with_fonts) return;
    lists.fonts.clear();
    lists.fonts.reserve(families.size());
    for (auto& [family, nodes] : families) {
        std::string name(family);
        // The status is taken while the name is still whole, since the next line moves it into the
        // entry.
        const FontStatus status = status_of(editor, name, installed);
        lists.fonts.push_back(FontEntry{std::move(name), status, std::move(nodes)});
    }
}

}  // namespace

// Makes all three lists from scratch, without the snapshot comparison that refresh() uses to save
// walks.
Lists derive(const Editor& editor) {
    Lists lists;
    lists.components = components(editor.document);
    walk_page(editor, lists, true, true);
    return lists;
}

// Gathers what the image and font lists depend on, from counters, sizes and addresses alone, so
// taking the snapshot costs no walk of the page.
AssetsPanel::Inputs AssetsPanel::inputs() const {
    const Editor& editor = *editor_;
    const design_core::Document& document = editor.document;
    Inputs now;
    now.reset = editor.reset_count;
    now.structure = document.structure_revision();
    now.assets = document.assets_revision();
    now.page = document.current_page();
    // Index and id are both kept because either can change alone: removing the page in front can
    // leave index 0 current while another page now stands there. The look-up needs at least one
    // page.
    now.page_id = document.pages()[document.current_page()].id;
    now.layout = editor.layout ? editor.layout->generation() : 0;
    now.web_fonts = editor.web_fonts.size();
    // Kept as an identity to compare with the next snapshot, not to read the names from.
    now.installed = editor.fonts.installed().data();
    now.installed_count = editor.fonts.installed().size();
    return now;
}

std::string instance_text(std::size_t count) {
    if (count == 0) return "No instances";
    if (count == 1) return "1 instance";
    return std::to_string(count) + " instances";
}

// Keeps what follows the last slash and cuts it at the first question mark:
// "img/photos/cat.png?v=2" becomes "cat.png". A source with neither is returned unchanged.
std::string image_name(std::string_view source) {
    const std::size_t slash = source.rfind('/');
    std::string_view name = slash == std::string_view::npos ? source : source.substr(slash + 1);
    const std::size_t query = name.find('?');
    if (query != std::string_view::npos) name = name.substr(0, query);
    return std::string(name);
}

std::string image_tooltip(const ImageEntry& entry) {
    const std::string name = panels::shown_text(image_name(entry.source)).toStdString();
    // The collector makes an entry together with its first user, so the count starts at 1 and only
    // the plural needs the number.
    if (entry.users.size() == 1) return name + "\nUsed by 1 layer";
    return name + "\nUsed by " + std::to_string(entry.users.size()) + " layers";
}

// Letter case is ignored for the comparison only; a family that is not one of the system names
// comes back in its own spelling.
std::string font_display_name(std::string_view family) {
    const std::string lowered = ascii_lowered(family);
    if (lowered == "system-ui" || lowered == "-apple-system" || lowered == "ui-sans-serif" ||
        lowered == "blinkmacsystemfont")
        return "System font";
    if (lowered == "ui-monospace") return "System monospace";
    return std::string(family);
}

const char* status_text(FontStatus status) {
    switch (status) {
        case FontStatus::InThisFile:
            return "In this file";
        case FontStatus::Installed:
            return "Installed";
        case FontStatus::NotInstalled:
            return "Not installed";
    }
    // Reached only by a value outside the enumerators. Leaving out a default lets the compiler
    // warn when a new status lacks its text.
    return "";
}

std::string font_status_line(const FontEntry& entry) {
    const std::string status = status_text(entry.status);
    if (entry.nodes.size() == 1) return status + " \u00b7 1 layer";
    return status + " \u00b7 " + std::to_string(entry.nodes.size()) + " layers";
}

// ---- AssetsPanel ----

AssetsPanel::AssetsPanel(EditorHandle editor, QWidget* parent) : QWidget(parent), editor_(std::move(editor)) {
    setObjectName("assets-panel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The list and the empty label share the column with equal stretch. refresh() hides one of
    // them, so the other fills the panel.
    list_ = new AssetsList(*this);
    column->addWidget(list_, 1);
    empty_ = new QLabel(QString::fromUtf8(empty_text));
    empty_->setObjectName("assets-empty");
    empty_->setWordWrap(true);
    empty_->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    empty_->setContentsMargins(16, 16, 16, 16);
    empty_->setTextFormat(Qt::PlainText);
    column->addWidget(empty_, 1);

    subscription_ = editor_->subscribe([this](EditorEvent event) {
        // NOTE: the fonts come from computed styles, which a layout brings after the change that made
        // the text; the web fonts arrive as loaded resources.
        if (event != EditorEvent::Changed && event != EditorEvent::LayoutChanged &&
            event != EditorEvent::ResourcesLoaded)
            return;
        // While hidden, any number of events costs one flag; the lists are made once, when the
        // panel is shown again.
        if (!visible_) {
            stale_ = true;
            return;
        }
        refresh();
    });
    // An image that lands or fails changes its cell, not the lists.
    observer_ = editor_->observe([this] {
        // Painting reads the raster states itself, so a repaint is enough, and an image that lands
        // while the panel is hidden needs no flag.
        if (visible_ && !lists_.images.empty()) list_->viewport()->update();
    });
    // No snapshot exists yet, so this first call walks for both images and fonts.
    refresh();
}

AssetsPanel::~AssetsPanel() = default;

// The flag is set before the refresh. Without a stale mark nothing is derived, as the lists still
// match the last event.
void AssetsPanel::set_visible(bool visible) {
    visible_ = visible;
    if (visible && stale_) refresh();
}

void AssetsPanel::refresh() {
    stale_ = false;
    // Counts every refresh, while layouts_ counts only those that reached the list below.
    ++derivations_;
    // The components every time (names and attributes change without a revision of their own); the
    // images only when a source, the tree or the page moved, the fonts only when a layout ran or what
    // decides a status changed. A scrub of one value thus walks the page only after its layouts.
    const Inputs now = inputs();
    // The layout generation is left out here: a layout that merely ran again makes the fonts anew
    // but not the images.
    const bool images = !seen_ || now.reset != seen_->reset || now.structure != seen_->structure ||
                        now.assets != seen_->assets || now.page != seen_->page ||
                        now.page_id != seen_->page_id;
    const bool fonts = !seen_ || now.reset != seen_->reset || now.structure != seen_->structure ||
                       now.page != seen_->page || now.page_id != seen_->page_id ||
                       now.layout != seen_->layout || now.web_fonts != seen_->web_fonts ||
                       now.installed != seen_->installed || now.installed_count != seen_->installed_count;
    Lists lists;
    lists.components = components(editor_->document);
    // A list that is not made again is copied from the current one, so that the comparison below
    // covers all three and the assignment after it loses nothing.
    if (!images) lists.images = lists_.images;
    if (!fonts) lists.fonts = lists_.fonts;
    walk_page(*editor_, lists, images, fonts);
    // Stored even when the lists turn out equal, otherwise the same revisions would bring another
    // walk at the next event.
    seen_ = now;
    // Equal lists leave boxes, hover and a half-finished click alone. The first time goes through
    // regardless: for an empty document both sides are equal, yet the empty label still has to
    // replace the list.
    if (lists == lists_ && layouts_ > 0) return;
    lists_ = std::move(lists);
    ++layouts_;
    const bool empty = lists_.empty();
    // isHidden() gives the widget's own state, whereas isVisible() would also be false whenever a
    // parent is not shown.
    if (list_->isHidden() != empty) list_->setVisible(!empty);
    if (empty_->isHidden() == empty) empty_->setVisible(empty);
    // Has to follow the assignment of lists_, because the old boxes hold indices into the old
    // lists.
    list_->lay_out();
}

void AssetsPanel::select(const std::vector<NodeId>& nodes) {
    editor_->select(nodes);
}

void AssetsPanel::click_component(std::size_t index) {
    if (index >= lists_.components.size()) return;
    // The id is copied out: an event sent while the calls below run would reach refresh(), which
    // replaces lists_.
    const NodeId main = lists_.components[index].main;
    Editor& editor = *editor_;
    Editor::Update update(editor);
    // Components are listed for the whole document, so the main may lie on another page. That page
    // is shown before the main is selected and zoomed to; when it is already current, the switch
    // is skipped.
    const std::optional<std::size_t> page = editor.document.page_of(main);
    if (page && *page != editor.document.current_page()) editor.show_page(*page);
    editor.select({main});
    editor.zoom_to_fit(std::vector<NodeId>{main});
}

void AssetsPanel::insert_instance(std::size_t index) {
    if (index >= lists_.components.size()) return;
    editor_->insert_instance(lists_.components[index].key);
}

// Selects every node that uses the picture, not just the first.
void AssetsPanel::click_image(std::size_t index) {
    if (index < lists_.images.size()) select(lists_.images[index].users);
}

void AssetsPanel::click_font(std::size_t index) {
    if (index < lists_.fonts.size()) select(lists_.fonts[index].nodes);
}

// ---- AssetsList ----

AssetsList::AssetsList(AssetsPanel& panel)
    : PaintedList(&panel, "assets", Options{component_height, false, true}), panel_(panel) {}

void AssetsList::lay_out() {
    const Lists& lists = panel_.lists();
    // Never negative, even when the viewport is narrower than the two margins.
    const int width = std::max(0, viewport()->width() - 2 * side);
    std::vector<Item> items;
    int y = top_padding;
    const auto heading = [&](std::size_t section) {
        // The gap goes between sections only; the first one starts right at the top padding.
        if (!items.empty()) y += section_gap;
        items.push_back(Item{Kind::Heading, section, QRect(side, y, width, heading_height)});
        y += heading_height;
    };
    if (!lists.components.empty()) {
        // The number of a heading picks its title and count, so 0, 1 and 2 must match the order of
        // the arrays in text_of and paint_item.
        heading(0);
        for (std::size_t i = 0; i < lists.components.size(); ++i) {
            const QRect row(side, y, width, component_height);
            items.push_back(Item{Kind::Component, i, row});
            // QRect::right() is the last pixel inside, hence the + 1. For a 224 px row at x 8 the
            // row ends at 232, so the button starts at 232 - 6 - 20 + 2 = 208, and 5 px below the
            // row's top. It is added after its row, which hit() relies on.
            items.push_back(
                Item{Kind::Insert, i,
                     QRect(row.right() + 1 - row_padding - button_size + 2,
                           row.top() + (row.height() - button_size) / 2, button_size, button_size)});
            y += component_height;
        }
    }
    if (!lists.images.empty()) {
        heading(1);
        // Two gaps are taken off before dividing: a width of 224 gives (224 - 12) / 3 = 70 px a
        // cell. At least 1, so that cells stay valid boxes in a very narrow panel.
        const int cell_width = std::max(1, (width - (columns - 1) * cell_gap) / columns);
        for (std::size_t i = 0; i < lists.images.size(); ++i) {
            const int column = int(i % columns);
            const int line = int(i / columns);
            items.push_back(Item{Kind::Image, i,
                                 QRect(side + column * (cell_width + cell_gap),
                                       y + line * (cell_height + cell_gap), cell_width, cell_height)});
        }
        // Rounded up: 4 pictures need (4 + 2) / 3 = 2 lines, which take 2 * 64 + 6 = 134 px, as no
        // gap follows the last line.
        const int lines = int((lists.images.size() + columns - 1) / columns);
        y += lines * cell_height + (lines - 1) * cell_gap;
    }
    if (!lists.fonts.empty()) {
        heading(2);
        for (std::size_t i = 0; i < lists.fonts.size(); ++i) {
            items.push_back(Item{Kind::Font, i, QRect(side, y, width, font_height)});
            y += font_height;
        }
    }
    // The items stand in order of their top edges, equal within a line of pictures. hit() and
    // paintEvent() stop early on the strength of this order.
    items_ = std::move(items);
    content_height_ = y + section_gap;
    // Both are indices into the replaced items. Clearing them keeps a release from acting on
    // whatever now has that index; a click in progress is dropped.
    hovered_.reset();
    pressed_.reset();
    update_scroll_range();
    viewport()->update();
}

void AssetsList::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Row widths, cell widths and button places all come from the viewport's width.
    lay_out();
}

// From content coordinates, in which the items are stored, to the viewport's, which painting and
// tooltips use.
QRect AssetsList::box_of(const Item& item) const {
    return item.box.translated(0, -verticalScrollBar()->value());
}

// Takes a viewport point and adds the scroll position: at scroll 100, a pointer at y 20 is tested
// at 120. Headings are passed over, so they neither light up nor take clicks.
std::optional<AssetsList::Item> AssetsList::hit(QPoint at) const {
    const QPoint point = at + QPoint(0, verticalScrollBar()->value());
    // An insert button lies on its row and comes after it: the last item that holds the point wins.
    std::optional<Item> found;
    for (const Item& item : items_) {
        if (item.box.top() > point.y()) break;
        if (item.kind != Kind::Heading && item.box.contains(point)) found = item;
    }
    return found;
}

// Components are named by key, so their ids survive a change of order, while pictures and fonts
// are named by position. The item's index must fit the current lists.
std::string AssetsList::id_of(const Item& item) const {
    const Lists& lists = panel_.lists();
    switch (item.kind) {
        case Kind::Heading:
            return "";
        case Kind::Component:
            return "asset-component-" + lists.components[item.index].key;
        case Kind::Insert:
            return "insert-" + lists.components[item.index].key;
        case Kind::Image:
            return "asset-image-" + std::to_string(item.index);
        case Kind::Font:
            return "asset-font-" + std::to_string(item.index);
    }
    return "";
}

// ---- Accessibility: the entries (every item but the headings), keyed by their element id ----

int AssetsList::entry_count() const {
    // Must skip the same items as entry_key, or the indices below this count would not all lead to
    // a key.
    return int(std::count_if(items_.begin(), items_.end(), [](const Item& item) { return item.kind != Kind::Heading; }));
}

std::string AssetsList::entry_key(int index) const {
    for (const Item& item : items_) {
        if (item.kind == Kind::Heading) continue;
        // Counts down over the entries only: with a heading, a component and its plus button,
        // index 1 gives the button. An index past the end falls through to the empty key.
        if (index-- == 0) return id_of(item);
    }
    return {};
}

// The key is looked up among the current items each time, so a key from before a change gives none
// once its entry is gone.
std::optional<panels::PaintedList::Entry> AssetsList::entry(const std::string& key) const {
    const std::optional<Item> item = find(key);
    if (!item) return std::nullopt;
    const std::string text = text_of(*item);
    // A plus button is named by its tooltip.
    return Entry{QString::fromStdString(text.empty() ? tooltip_of(*item) : text), QString::fromStdString(key),
                 box_of(*item), item->kind == Kind::Insert ? QAccessible::Button : QAccessible::ListItem, false,
                 false};
}

std::optional<AssetsList::Item> AssetsList::find(std::string_view id) const {
    for (const Item& item : items_)
        if (item.kind != Kind::Heading && id_of(item) == id) return item;
    return std::nullopt;
}

std::string AssetsList::text_of(const Item& item) const {
    const Lists& lists = panel_.lists();
    switch (item.kind) {
        case Kind::Heading: {
            static const char* const titles[] = {"Components", "Images", "Fonts"};
            const std::size_t counts[] = {lists.components.size(), lists.images.size(), lists.fonts.size()};
            return std::string(titles[item.index]) + " " + std::to_string(counts[item.index]);
        }
        case Kind::Component:
            return panels::shown_text(lists.components[item.index].name).toStdString() + " \u00b7 " +
                   instance_text(lists.components[item.index].instances);
        // The empty text makes entry() fall back to the tooltip.
        case Kind::Insert:
            return "";
        case Kind::Image:
            return panels::shown_text(image_name(lists.images[item.index].source)).toStdString();
        case Kind::Font:
            return panels::shown_text(font_display_name(lists.fonts[item.index].family)).toStdString() +
                   " \u00b7 " + font_status_line(lists.fonts[item.index]);
    }
    return "";
}

// An empty result means no tooltip; tip_at() turns it into none.
std::string AssetsList::tooltip_of(const Item& item) const {
    switch (item.kind) {
        case Kind::Insert:
            return "Add Instance";
        case Kind::Image:
            return image_tooltip(panel_.lists().images[item.index]);
        default:
            return "";
    }
}

// Gives the picture scaled to the cell, or a null pixmap when there is nothing to draw. Cached by
// image id, together with the size in device pixels, so a resized cell or another screen scale
// makes it again in the same slot.
QPixmap AssetsList::thumbnail(const images::SharedImage& image, QSize box) {
    if (!image || image->frames.empty()) return {};
    const qreal dpr = devicePixelRatioF();
    const QSize pixels = box * dpr;
    auto found = thumbnails_.find(image->id);
    if (found != thumbnails_.end() && found->second.box == pixels) {
        // The clock rises with every use, so the lowest value marks the picture unused for
        // longest.
        found->second.used = ++thumb_clock_;
        return found->second.picture;
    }
    const images::Frame& frame = image->frames.front();
    // QImage takes the bytes below without checking their number, so a short buffer must stop
    // here. Widening to size_t before multiplying keeps large dimensions from overflowing 32 bits.
    if (frame.width == 0 || frame.height == 0 ||
        frame.bgra.size() < std::size_t(frame.width) * frame.height * 4)
        return {};
    // Wraps the frame's bytes without copying them; they have to stay alive until the cut below
    // has made its own copy. ARGB32 lies in memory as B, G, R, A on little-endian machines.
    const QImage source(frame.bgra.data(), int(frame.width), int(frame.height), int(frame.width) * 4,
                        QImage::Format_ARGB32);
    // The picture covers the cell, centred, cut at its sides or top and bottom.
    const QImage scaled = source.scaled(pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // A 200 x 100 picture for a 68 x 62 box is scaled by 0.62 to 124 x 62, and the cut starts at x
    // = (124 - 68) / 2 = 28.
    const QImage cut = scaled.copy((scaled.width() - pixels.width()) / 2,
                                   (scaled.height() - pixels.height()) / 2, pixels.width(), pixels.height());
    QPixmap picture = QPixmap::fromImage(cut);
    // Without the ratio, the pixmap would be drawn at its device pixel size, twice too large at
    // scale 2.
    picture.setDevicePixelRatio(dpr);
    ++scaled_;
    if (thumbnails_.size() >= thumbnail_bound) {
        // A linear search is enough for a cache of this bound, and it runs only when a new picture
        // was scaled.
        auto oldest =
            std::min_element(thumbnails_.begin(), thumbnails_.end(),
                             [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
        thumbnails_.erase(oldest);
    }
    thumbnails_[image->id] = Thumb{picture, pixels, ++thumb_clock_};
    return picture;
}

void AssetsList::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const Item& item = items_[i];
        // Items above the view are skipped, and the first one below it ends the loop, since the
        // rest lie no higher.
        if (item.box.bottom() < top) continue;
        if (item.box.top() > bottom) break;
        paint_item(painter, item, hovered_ == i);
    }
}

void AssetsList::paint_item(QPainter& painter, const Item& item, bool hovered) {
    // Read at every paint, so a changed theme needs only a repaint.
    const kit::Theme& theme = kit::theme();
    const Lists& lists = panel_.lists();
    const QRect box = box_of(item);
    const auto hover_fill = [&] { fill_entry(painter, box, kit::qcolor(theme.sidebar_accent)); };
    switch (item.kind) {
        case Kind::Heading: {
            static const char* const titles[] = {"Components", "Images", "Fonts"};
            const std::size_t counts[] = {lists.components.size(), lists.images.size(), lists.fonts.size()};
            const QString title = QString::fromLatin1(titles[item.index]);
            painter.setFont(sized(font(), 12, QFont::DemiBold));
            painter.setPen(kit::qcolor(theme.sidebar_foreground));
            const QRect text = box.adjusted(2, 0, 0, 0);
            painter.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, title);
            // Measured while the demi-bold font is still set; after the change to the normal
            // weight the count would sit too close to the title.
            const int after = painter.fontMetrics().horizontalAdvance(title) + 6;
            painter.setFont(sized(font(), 12));
            painter.setPen(kit::qcolor(theme.muted_foreground));
            painter.drawText(text.adjusted(after, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                             QString::number(counts[item.index]));
            return;
        }
        case Kind::Component: {
            if (hovered) hover_fill();
            const ComponentEntry& entry = lists.components[item.index];
            const QRect icon(box.left() + row_padding, box.top(), 14, box.height());
            draw_icon(painter, "icons/component.svg", icon, kit::qcolor(component_tint(theme)), 14);
            // The texts end left of the plus button: for a 224 px row at x 8 this is 232 - 6 - 20
            // - 4 = 202, and the button starts at 208.
            const int right = box.right() + 1 - row_padding - button_size - 4;
            painter.setFont(sized(font(), 12));
            const QString count = QString::fromStdString(instance_text(entry.instances));
            // The count is measured and placed first, and the name gets what is left.
            const int count_width = painter.fontMetrics().horizontalAdvance(count);
            painter.setPen(kit::qcolor(theme.muted_foreground));
            painter.drawText(QRect(right - count_width, box.top(), count_width, box.height()),
                             Qt::AlignVCenter | Qt::AlignRight, count);
            painter.setFont(sized(font(), 13));
            painter.setPen(kit::qcolor(theme.sidebar_foreground));
            // With the row above and a count 62 px wide, the name starts at 36 and gets 202 - 62 -
            // 8 - 27 - 9 = 96 px. A longer name is elided, and a narrow row gives it 0 instead of
            // a negative width.
            const QRect name(icon.right() + 1 + 8, box.top(),
                             std::max(0, right - count_width - 8 - icon.right() - 9), box.height());
            painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(panels::shown_text(entry.name), Qt::ElideRight,
                                                              name.width()));
            return;
        }
        case Kind::Insert: {
            // The button lights up alone: over it, hit() returns the button, so its row is not the
            // hovered item.
            if (hovered) {
                painter.setPen(Qt::NoPen);
                painter.setBrush(kit::qcolor(theme.secondary_hover));
                painter.drawRoundedRect(QRectF(box), theme.radius, theme.radius);
            }
            draw_icon(painter, "icons/plus.svg", box, kit::qcolor(hovered ? theme.foreground : theme.muted_foreground),
                      14);
            return;
        }
        case Kind::Image: {
            const ImageEntry& entry = lists.images[item.index];
            QPainterPath shape;
            // Moved in by half a pixel so that the 1 px border, centred on the path, covers whole
            // pixels instead of blurring over two.
            shape.addRoundedRect(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5), 5.5, 5.5);
            painter.fillPath(shape, kit::qcolor(theme.secondary));
            // A source without a raster, or one neither ready nor failed, leaves just the filled
            // cell; the observer repaints when that changes.
            const auto state = panel_.editor()->images.rasters.find(entry.source);
            if (state != panel_.editor()->images.rasters.end()) {
                if (const auto* ready = std::get_if<images::Ready>(&state->second.state)) {
                    // One pixel smaller on each side, matching the offset at which it is drawn
                    // inside the border.
                    const QPixmap picture = thumbnail(ready->image, box.size() - QSize(2, 2));
                    if (!picture.isNull()) {
                        // Saved and restored around the clip, which would otherwise cut the border
                        // and the items painted after this one.
                        painter.save();
                        painter.setClipPath(shape);
                        painter.drawPixmap(box.topLeft() + QPoint(1, 1), picture);
                        painter.restore();
                    }
                } else if (std::holds_alternative<images::Failed>(state->second.state)) {
                    painter.setFont(sized(font(), 12));
                    painter.setPen(kit::qcolor(theme.muted_foreground));
                    painter.drawText(box, Qt::AlignCenter, QStringLiteral("Missing"));
                }
            }
            // Drawn after the picture so that the border covers its clipped edge; the hover colour
            // then goes on top.
            painter.strokePath(shape, QPen(kit::qcolor(theme.sidebar_border), 1));
            if (hovered)
                painter.strokePath(shape, QPen(kit::qcolor(kit::with_alpha(theme.highlight, 0.6f)), 1));
            return;
        }
        case Kind::Font: {
            if (hovered) hover_fill();
            const FontEntry& entry = lists.fonts[item.index];
            QFont sample = sized(font(), 15);
            // Uses the family's real name, not the display name, so the sample appears in the font
            // itself; Qt substitutes another one when it is not there.
            sample.setFamilies({QString::fromStdString(entry.family)});
            painter.setFont(sample);
            painter.setPen(kit::qcolor(theme.sidebar_foreground));
            const QRect ag(box.left() + row_padding, box.top(), sample_width, box.height());
            painter.drawText(ag, Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Ag"));
            const int left = ag.right() + 1 + 6;
            const int width = std::max(0, box.right() - row_padding - left);
            painter.setFont(sized(font(), 13));
            // The two lines fill 4 + 17 + 15 = 36 of the row's 40 px.
            const QRect name(left, box.top() + 4, width, 17);
            painter.drawText(name, Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(
                                 panels::shown_text(font_display_name(entry.family)), Qt::ElideRight, width));
            painter.setFont(sized(font(), 12));
            painter.setPen(kit::qcolor(entry.status == FontStatus::NotInstalled ? theme.warning
                                                                                : theme.muted_foreground));
            painter.drawText(QRect(left, name.bottom() + 1, width, 15), Qt::AlignVCenter | Qt::AlignLeft,
                             painter.fontMetrics().elidedText(QString::fromStdString(font_status_line(entry)),
                                                              Qt::ElideRight, width));
            return;
        }
    }
}

void AssetsList::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<Item> over = hit(event->position().toPoint());
    std::optional<std::size_t> index;
    if (over) {
        // hit() returns a copy, so its position is found again by kind and index. The pair is
        // unique: a row and its plus button share the index but differ in kind.
        for (std::size_t i = 0; i < items_.size(); ++i)
            if (items_[i].kind == over->kind && items_[i].index == over->index) index = i;
    }
    if (index != hovered_) {
        hovered_ = index;
        viewport()->update();
    }
    const bool pointing = over.has_value();
    // The cursor is set only when its shape has to change, not at every move.
    if (pointing != (viewport()->cursor().shape() == Qt::PointingHandCursor))
        viewport()->setCursor(pointing ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void AssetsList::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QAbstractScrollArea::mousePressEvent(event);
    const std::optional<Item> at = hit(event->position().toPoint());
    // Cleared before the early return, so a press on empty space or a heading cannot leave an
    // older press standing.
    pressed_.reset();
    if (!at) return;
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].kind == at->kind && items_[i].index == at->index) pressed_ = i;
}

void AssetsList::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressed_) return QAbstractScrollArea::mouseReleaseEvent(event);
    // A press on a row released on its own plus button has the same index but another kind, so
    // neither action runs.
    const std::optional<Item> at = hit(event->position().toPoint());
    // Copied, and the press cleared, before any action runs: a click can lead to a refresh, whose
    // layout replaces items_.
    const Item pressed = items_[*pressed_];
    pressed_.reset();
    // A click is a press and a release on the same entry.
    if (!at || at->kind != pressed.kind || at->index != pressed.index) return;
    switch (pressed.kind) {
        case Kind::Component:
            panel_.click_component(pressed.index);
            return;
        case Kind::Insert:
            panel_.insert_instance(pressed.index);
            return;
        case Kind::Image:
            panel_.click_image(pressed.index);
            return;
        case Kind::Font:
            panel_.click_font(pressed.index);
            return;
        // hit() never returns a heading, so this case only completes the switch.
        case Kind::Heading:
            return;
    }
}

void AssetsList::leaveEvent(QEvent* event) {
    // No further move arrives once the pointer is outside, so the highlight has to be taken off
    // here.
    if (hovered_) {
        hovered_.reset();
        viewport()->update();
    }
    QAbstractScrollArea::leaveEvent(event);
}

std::optional<panels::PaintedList::Tip> AssetsList::tip_at(QPoint at) const {
    const std::optional<Item> over = hit(at);
    const std::string tip = over ? tooltip_of(*over) : std::string();
    if (tip.empty()) return std::nullopt;
    // Outside text stays plain: a tooltip that looks like markup would be shown as rich text.
    return Tip{Qt::convertFromPlainText(QString::fromStdString(tip)), box_of(*over)};
}

}  // namespace olvik::assets_panel
