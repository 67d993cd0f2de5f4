// Copy, Cut, Copy as HTML and Paste on the canvas through the window, with real keys on the offscreen
// platform and its in-process clipboard: the copied text (marker, token block with chains of tokens and
// their modes, each layer once), the pictures a copy leaves for a paste in another design, what a paste
// takes from a clipboard item in which order, where the layers go by the selection, and the background
// routes (a changed anchor, a component that never ends).

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "app/actions/keymap.h"
#include "app/canvas/transfer/copy.h"
#include "app/canvas/transfer/paste.h"
#include "app/clipboard/copied_images.h"
#include "app/support/qt_loop.h"
#include "canvas_fixture.h"
#include "design-core/html/standalone.h"
#include "window_probe.h"

namespace olvik::ui_test {
namespace {

using design_core::NodeId;

std::string clipboard_text() {
    return QApplication::clipboard()->text().toStdString();
}

void set_clipboard(QMimeData* data) {
    QApplication::clipboard()->setMimeData(data);
    settle();
}

void set_clipboard_text(const std::string& text) {
    auto* data = new QMimeData;
    data->setText(QString::fromStdString(text));
    set_clipboard(data);
}

std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// Events handled, with the real clock running, until `done` holds or `limit` passes.
bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = testing::kHangBound) {
    if (!testing::run_until(done, limit)) return false;
    settle();
    return true;
}

//   Board 40,40 (a top-level frame) ─ Card (a frame with a child) ─ Label (a text)
//                                   ├ Hole (an empty frame)
//   Empty 400,40 (an empty top-level frame)       Far 700,300 (a top-level frame with a child)
constexpr const char* kBoard =
    "<div data-name=\"Board\" style=\"width: 300px; height: 200px; padding: 10px; display: flex; gap: 10px; "
    "background-color: var(--brand)\">"
    "<div data-name=\"Card\" style=\"width: 100px; height: 80px; background-color: #eeeeee\">"
    "<p data-name=\"Label\" style=\"margin: 0; color: #333333\">Hello</p></div>"
    "<div data-name=\"Hole\" style=\"width: 40px; height: 40px; background-color: #cccccc\"></div></div>";
constexpr const char* kEmpty =
    "<div data-name=\"Empty\" style=\"width: 80px; height: 80px; background-color: #dddddd\"></div>";
constexpr const char* kFar =
    "<div data-name=\"Far\" style=\"width: 80px; height: 80px; background-color: #bbbbbb\">"
    "<div data-name=\"Inner\" style=\"width: 20px; height: 20px\"></div></div>";

class CanvasPasteTest : public CanvasFixture {
  protected:
    void SetUp() override {
        // The clipboard tools are never asked: the platform's own clipboard is the only one.
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("DISPLAY");
        CanvasFixture::SetUp();
        testing::bind_keys_once();
        design_core::Theme theme;
        theme.set("--blue-500", "#3b82f6");
        theme.set("--brand", "var(--blue-500)");
        theme.set("--unused", "#ff0000");
        theme.set_in_mode("dark", "--blue-500", "#1e40af");
        theme.set_in_mode("dark", "--unused", "#00ff00");
        editor->document.set_theme(theme);
        insert(kBoard, {40, 40});
        insert(kEmpty, {400, 40});
        insert(kFar, {700, 300});
        open(Camera{0, 0, 1});
        view->setFocus(Qt::OtherFocusReason);
        clipboard::set_copied_images(std::nullopt);
        QApplication::clipboard()->clear();
        settle();
    }

    void select(std::initializer_list<const char*> names) {
        editor->select(named(names));
        frame();
    }
    void keys(const char* keystroke) {
        ASSERT_TRUE(key(keystroke).ok());
        frame();
    }
    NodeId parent_of(NodeId id) const { return *editor->document.get(id)->parent; }
    std::vector<NodeId> children_of(NodeId id) const {
        return *editor->document.get(id)->content.child_ids();
    }
    std::string html_of(NodeId id) const {
        return design_core::html::node_to_html(editor->document, id, design_core::html::HtmlFlags{});
    }
    // The texts of the layer and those inside it, in order, without the marks that stand for inline
    // objects (U+FFFC).
    std::string texts_in(NodeId id) const {
        std::string out = text_of(id);
        for (std::size_t at = out.find("\xEF\xBF\xBC"); at != std::string::npos; at = out.find("\xEF\xBF\xBC"))
            out.erase(at, 3);
        if (const auto* children = editor->document.get(id)->content.child_ids()) {
            for (NodeId child : *children) out += texts_in(child);
        }
        return out;
    }
    std::string text_of(NodeId id) const {
        const std::string* text = editor->document.get(id)->content.text_value();
        return text ? *text : std::string();
    }
};

// ---- Copy ----

TEST_F(CanvasPasteTest, CopyTakesTheTokenChainWithItsModesAndCopyAsHtmlWritesTheSameText) {
    select({"Board"});
    keys("secondary-c");
    const std::string text = clipboard_text();
    ASSERT_TRUE(text.starts_with("<!--olvik--><style>\n")) << text;
    const std::string block = text.substr(0, text.find("</style>\n"));
    EXPECT_NE(block.find("--brand: var(--blue-500)"), std::string::npos) << block;
    EXPECT_NE(block.find("--blue-500: #3b82f6"), std::string::npos) << block;
    EXPECT_NE(block.find("[data-theme=\"dark\"]"), std::string::npos) << block;
    EXPECT_NE(block.find("--blue-500: #1e40af"), std::string::npos) << block;
    EXPECT_EQ(block.find("--unused"), std::string::npos) << block;
    EXPECT_EQ(count(text, "data-name=\"Board\""), 1u);
    ASSERT_TRUE(view->last_copy());
    EXPECT_EQ(view->last_copy()->first, text);
    EXPECT_EQ(view->last_copy()->second, named({"Board"}));
    // The menu's Copy as HTML writes exactly the same.
    QApplication::clipboard()->clear();
    ASSERT_TRUE(actions::dispatch(actions::ActionId::CopyHtml, view));
    EXPECT_EQ(clipboard_text(), text);
    // Only text goes onto the clipboard.
    EXPECT_EQ(QApplication::clipboard()->mimeData()->formats(), QStringList{"text/plain"});
}

TEST_F(CanvasPasteTest, TokenChainsEndAtCyclesAndFollowModeValues) {
    design_core::Theme theme;
    theme.set("--a", "var(--b)");
    theme.set("--b", "var(--a)");
    theme.set("--c", "#101010");
    theme.set("--d", "#202020");
    theme.set_in_mode("night", "--c", "var(--d)");
    const design_core::Theme used = canvas::tokens_used(theme, "color: var(--a); background: var(--c)");
    ASSERT_EQ(used.tokens.size(), 4u);
    EXPECT_EQ(used.tokens[0].name, "--a");
    EXPECT_EQ(used.tokens[3].name, "--d");
    ASSERT_EQ(used.modes.size(), 1u);
    EXPECT_EQ(used.modes[0].overrides.size(), 1u);
    EXPECT_TRUE(canvas::tokens_used(theme, "color: red").tokens.empty());
}

TEST_F(CanvasPasteTest, ALayerWithoutTokensHasNoStyleBlockAndAFrameWithItsChildIsCopiedOnce) {
    select({"Card", "Label"});
    keys("secondary-c");
    const std::string text = clipboard_text();
    EXPECT_TRUE(text.starts_with("<!--olvik--><div")) << text;
    EXPECT_EQ(count(text, "data-name=\"Card\""), 1u);
    EXPECT_EQ(count(text, "data-name=\"Label\""), 1u);
    EXPECT_EQ(view->last_copy()->second, named({"Card"}));
}

TEST_F(CanvasPasteTest, NothingSelectedCopiesNothing) {
    set_clipboard_text("kept");
    keys("secondary-c");
    keys("secondary-x");
    EXPECT_EQ(clipboard_text(), "kept");
    EXPECT_FALSE(view->last_copy());
}

TEST_F(CanvasPasteTest, CutDeletesAsOneStepThatUndoBringsBack) {
    const std::size_t steps = editor->document.undo_steps().size();
    select({"Card"});
    keys("secondary-x");
    const std::string text = clipboard_text();
    EXPECT_TRUE(text.starts_with("<!--olvik-->"));
    EXPECT_EQ(children_of(named("Board")).size(), 1u);
    EXPECT_TRUE(editor->selection.empty());
    EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
    keys("secondary-z");
    EXPECT_EQ(children_of(named("Board")).size(), 2u);
    EXPECT_EQ(clipboard_text(), text);
}

TEST_F(CanvasPasteTest, CopiedImagesHoldOnlyHeldBytesAndFollowTheShaderRules) {
    auto bytes = std::make_shared<const images::Bytes>(images::Bytes{1, 2, 3});
    editor->images.sources["pasted-held.png"] = bytes;
    editor->images.sources["shader-in.png"] = bytes;
    editor->images.sources["ignored.png"] = bytes;
    insert(
        "<div data-name=\"Pics\" style=\"width: 200px; height: 50px\">"
        "<img data-name=\"Held\" src=\"pasted-held.png\" style=\"width: 10px; height: 10px\">"
        "<img data-name=\"Again\" src=\"pasted-held.png\" style=\"width: 10px; height: 10px\">"
        "<img data-name=\"OnDisk\" src=\"/nowhere/never.png\" style=\"width: 10px; height: 10px\">"
        "<div data-name=\"Shader\" data-shader=\"mesh-gradient\" data-image=\"shader-in.png\"></div>"
        "<div data-name=\"Bare\" data-shader=\"mesh-gradient\"></div>"
        "<div data-name=\"Plain\" data-image=\"ignored.png\"></div>"
        "<div data-name=\"Back\" style=\"background-image: url(pasted-held.png), linear-gradient(red, "
        "blue)\">"
        "</div></div>",
        {40, 400});
    frame();
    select({"Pics"});
    keys("secondary-c");
    auto record = clipboard::copied_images();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->text, clipboard_text());
    ASSERT_EQ(record->images.size(), 2u);
    EXPECT_EQ(record->images[0].first, "pasted-held.png");
    EXPECT_EQ(record->images[0].second, bytes);  // shared, not copied
    EXPECT_EQ(record->images[1].first, "shader-in.png");
    // A copy without pictures empties the record.
    select({"Empty"});
    keys("secondary-c");
    EXPECT_FALSE(clipboard::copied_images());
}

// ---- What a paste takes ----

struct ItemCase {
    const char* name;
    std::function<QMimeData*()> item;
    std::vector<std::string> pictures;  // the names of the pictures pasted; none: a paragraph instead
    const char* pasted_text;            // the text of the one pasted paragraph, or null
};

// Two picture files of the item below.
const std::string kPictures = (std::filesystem::temp_directory_path() / "olvik-paste-pictures").string();

TEST_F(CanvasPasteTest, AClipboardItemPastesItsPictureFilesElseItsHtmlElseItsText) {
    const std::vector<ItemCase> cases = {
        {"paths and text: the paths only",
         [] {
             auto* d = new QMimeData;
             d->setUrls({QUrl::fromLocalFile(QString::fromStdString(kPictures + "/a.png")),
                         QUrl::fromLocalFile(QString::fromStdString(kPictures + "/notes.txt")),
                         QUrl::fromLocalFile(QString::fromStdString(kPictures + "/b.SVG"))});
             d->setText("hello");
             return d;
         },
         {"a", "b"},
         nullptr},
        {"other paths fall through to the text",
         [] {
             auto* d = new QMimeData;
             d->setUrls({QUrl::fromLocalFile("/tmp/notes.txt")});
             d->setText("just words");
             return d;
         },
         {},
         "just words"},
        {"text with an HTML flavour pastes the HTML",
         [] {
             auto* d = new QMimeData;
             d->setText("plain words");
             d->setHtml("<p style=\"color: #ff0000\">rich words</p>");
             return d;
         },
         {},
         "rich words"},
        {"a less-than sign inside plain text",
         [] {
             auto* d = new QMimeData;
             d->setText("a < b");
             return d;
         },
         {},
         "a < b"},
        {"white space alone",
         [] {
             auto* d = new QMimeData;
             d->setText("   ");
             return d;
         },
         {},
         "   "},
    };
    std::filesystem::create_directories(kPictures);
    QImage(4, 3, QImage::Format_RGB32).save(QString::fromStdString(kPictures + "/a.png"));
    std::ofstream(kPictures + "/b.SVG")
        << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"5\" height=\"5\"></svg>";
    std::ofstream(kPictures + "/notes.txt") << "notes";
    for (const ItemCase& c : cases) {
        SCOPED_TRACE(c.name);
        editor->select({});
        const std::size_t roots = editor->document.roots().size();
        set_clipboard(c.item());
        keys("secondary-v");
        // Files are read and HTML is imported in the background.
        const std::size_t more = c.pictures.empty() ? 1 : c.pictures.size();
        ASSERT_TRUE(wait_for([&] { return editor->document.roots().size() >= roots + more; }));
        if (!c.pictures.empty()) {
            ASSERT_EQ(editor->document.roots().size(), roots + c.pictures.size());
            for (std::size_t i = 0; i < c.pictures.size(); ++i)
                EXPECT_EQ(editor->document.get(editor->document.roots()[roots + i])->name, c.pictures[i]);
            continue;
        }
        ASSERT_EQ(editor->document.roots().size(), roots + 1);
        const NodeId pasted = editor->document.roots().back();
        EXPECT_EQ(editor->selection, std::vector<NodeId>{pasted});
        std::string text = text_of(pasted);
        for (NodeId inner : editor->document.descendants(pasted))
            if (text.empty()) text = text_of(inner);
        EXPECT_EQ(text, c.pasted_text);
        if (std::string(c.name).starts_with("a less") || std::string(c.name).starts_with("white")) {
            EXPECT_EQ(editor->document.get(pasted)->tag, "p");
            EXPECT_EQ(editor->document.get(pasted)->style.get("font-size").value_or(""), "16px");
            EXPECT_EQ(editor->document.get(pasted)->style.get("color").value_or(""), "#000000");
        }
    }
}

// ---- Where the layers go ----

struct PlaceCase {
    const char* name;
    const char* copied;    // the layer copied
    const char* selected;  // selected at the paste (null: the copied layer stays selected)
    const char* parent;    // the pasted layer's parent, null for a top-level layer
    const char* after;     // the sibling it follows, null for the last child
};

TEST_F(CanvasPasteTest, ThePasteGoesIntoOrBesideTheSelectionByItsRules) {
    const std::vector<PlaceCase> cases = {
        {"a copied child stays selected: right after it", "Label", nullptr, "Card", "Label"},
        {"a copied top-level frame stays selected: a new top-level layer", "Empty", nullptr, nullptr,
         nullptr},
        {"another frame with children: its last child", "Empty", "Card", "Card", nullptr},
        {"an empty nested frame: right after it", "Empty", "Hole", "Board", "Hole"},
        {"an empty top-level frame: inside it", "Label", "Empty", "Empty", nullptr},
        {"a text: right after it", "Empty", "Label", "Card", "Label"},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        select({c.copied});
        keys("secondary-c");
        if (c.selected) select({c.selected});
        const std::size_t roots = editor->document.roots().size();
        keys("secondary-v");
        ASSERT_EQ(editor->selection.size(), 1u);
        const NodeId pasted = editor->selection.front();
        const design_core::Node* node = editor->document.get(pasted);
        ASSERT_NE(node, nullptr);
        if (!c.parent) {
            EXPECT_FALSE(node->parent);
            EXPECT_EQ(editor->document.roots().size(), roots + 1);
            // Right of everything on the page, not into the copied root.
            EXPECT_GT(editor->document.positions().at(pasted).x, 780.0f);
        } else {
            ASSERT_TRUE(node->parent);
            EXPECT_EQ(*node->parent, named(c.parent));
            const std::vector<NodeId> siblings = children_of(*node->parent);
            auto at = std::find(siblings.begin(), siblings.end(), pasted);
            ASSERT_NE(at, siblings.end());
            if (c.after) {
                ASSERT_NE(at, siblings.begin());
                EXPECT_EQ(*(at - 1), named(c.after));
            } else {
                EXPECT_EQ(at + 1, siblings.end());
            }
        }
        keys("secondary-z");
        EXPECT_EQ(editor->document.get(pasted), nullptr) << "one undo step takes the paste back";
    }
}

TEST_F(CanvasPasteTest, NothingSelectedPastesAtTheViewportCentreAsOneStepWithItsTokens) {
    select({"Board"});
    keys("secondary-c");
    editor->camera = Camera{-100, 40, 2};
    editor->notify();
    frame();
    keys("escape");
    ASSERT_TRUE(editor->selection.empty());
    const std::size_t steps = editor->document.undo_steps().size();
    keys("secondary-v");
    ASSERT_EQ(editor->selection.size(), 1u);
    const NodeId pasted = editor->selection.front();
    EXPECT_FALSE(editor->document.get(pasted)->parent);
    // The board is taller than the 180 canvas pixels the view shows at zoom 2: it starts at the view's
    // top-left, (0 + 100) / 2, (0 − 40) / 2.
    EXPECT_FLOAT_EQ(editor->document.positions().at(pasted).x, 50);
    EXPECT_FLOAT_EQ(editor->document.positions().at(pasted).y, -20);
    EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
    // The copy is the original again, its token link kept; the label's zero margin is the stored form's
    // base sheet's own and reads back as that.
    std::string original = html_of(named("Board"));
    original.erase(original.find("margin: 0px; "), 13);
    EXPECT_EQ(html_of(pasted), original);
}

TEST_F(CanvasPasteTest, NothingSelectedCentresThePasteOnTheViewOrStartsALargerOneAtItsTopLeft) {
    struct Case {
        const char* layer;
        Camera camera;
        bool larger;  // than the view at that zoom
    };
    const std::vector<Case> cases{
        {"Empty", Camera{0, 0, 1}, false},
        {"Empty", Camera{-100, 40, 2}, false},
        {"Board", Camera{0, 0, 1}, false},
        {"Board", Camera{30, -50, 2}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + " at zoom " + std::to_string(c.camera.zoom));
        select({c.layer});
        keys("secondary-c");
        const design_core::Rect size = editor->layout->get(named(c.layer))->rect;
        editor->camera = c.camera;
        editor->notify();
        frame();
        keys("escape");
        keys("secondary-v");
        ASSERT_EQ(editor->selection.size(), 1u);
        const design_core::Rect box = editor->layout->get(editor->selection.front())->rect;
        const float zoom = c.camera.zoom;
        const float left = -c.camera.pan_x / zoom, top = -c.camera.pan_y / zoom;
        if (c.larger) {
            EXPECT_FLOAT_EQ(box.x, left);
            EXPECT_FLOAT_EQ(box.y, top);
        } else {
            const float cx = left + 640 / zoom / 2, cy = top + 360 / zoom / 2;
            EXPECT_NEAR(box.x + size.w / 2, cx, 0.5f);
            EXPECT_NEAR(box.y + size.h / 2, cy, 0.5f);
        }
        keys("delete");
    }
}

// A browser's copy as the clipboard holds it: the selection's text, and its markup as the HTML flavour.
struct FragmentCase {
    const char* name;
    const char* html;
    std::vector<std::string> texts;  // the pasted root's children's texts; empty: the root is the element
    const char* root_tag;
    bool page;  // the page frame
};

TEST_F(CanvasPasteTest, ABrowserFragmentLandsAsWhatWasSelectedCentredInTheView) {
    constexpr const char* heading =
        "<h2 style=\"color: rgb(17, 24, 39); font-family: &quot;DejaVu Serif&quot;, serif; font-size: 24px; "
        "font-weight: 700; margin: 0px 0px 8px;\">Plans</h2>";
    constexpr const char* text =
        "<p style=\"color: rgb(75, 85, 99); font-family: &quot;DejaVu Sans&quot;, sans-serif; font-size: 14px; "
        "margin: 0px;\">Pick the one that fits.</p>";
    constexpr const char* button =
        "<button style=\"color: rgb(255, 255, 255); font-family: &quot;DejaVu Sans&quot;, sans-serif; "
        "font-size: 14px; background-color: rgb(37, 99, 235); padding: 6px 12px;\">Buy</button>";
    const std::string several = std::string("<meta charset='utf-8'>") + heading + text + button;
    const std::string marked = std::string("<html><body>\n<!--StartFragment-->") + heading + text +
                               "<!--EndFragment-->\n</body></html>";
    const std::string one = std::string("<meta charset='utf-8'>") + heading;
    const std::string page = std::string("<!DOCTYPE html><html><head><title>Plans</title></head><body>") +
                             heading + text + "</body></html>";
    const std::vector<FragmentCase> cases{
        {"one element: itself", one.c_str(), {}, "h2", false},
        {"three elements: one frame of them in order", several.c_str(),
         {"Plans", "Pick the one that fits.", "Buy"}, "div", false},
        {"fragment markers: what they hold", marked.c_str(), {"Plans", "Pick the one that fits."}, "div", false},
        {"a whole page: the page frame", page.c_str(), {"Plans", "Pick the one that fits."}, "div", true},
    };
    for (const FragmentCase& c : cases) {
        SCOPED_TRACE(c.name);
        keys("escape");
        ASSERT_TRUE(editor->selection.empty());
        auto* data = new QMimeData;
        data->setText("Plans");
        data->setHtml(QString::fromStdString(c.html));
        set_clipboard(data);
        const std::size_t roots = editor->document.roots().size();
        const std::size_t steps = editor->document.undo_steps().size();
        keys("secondary-v");
        ASSERT_TRUE(wait_for([&] { return editor->document.roots().size() == roots + 1; }));
        ASSERT_EQ(editor->selection.size(), 1u);
        const NodeId pasted = editor->selection.front();
        const design_core::Node* root = editor->document.get(pasted);
        EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
        EXPECT_FALSE(root->parent);
        EXPECT_EQ(root->tag, c.root_tag);
        std::vector<std::string> texts;
        if (const auto* children = root->content.child_ids()) {
            for (NodeId child : *children) texts.push_back(texts_in(child));
        }
        if (!c.texts.empty()) EXPECT_EQ(texts, c.texts);
        const design_core::Rect box = editor->layout->get(pasted)->rect;
        if (c.page) {
            // A page keeps its frame, as wide as the import's viewport and in the page's defaults.
            EXPECT_FLOAT_EQ(box.w, 1440);
        } else {
            // The frame takes no page defaults: nothing of its own but its width bound, which its content
            // is well inside; each text keeps the family and colour the browser wrote.
            if (!c.texts.empty()) {
                EXPECT_EQ(root->style.get("font-family"), std::nullopt);
                EXPECT_EQ(root->style.get("font-size"), std::nullopt);
                EXPECT_EQ(root->style.get("max-width").value_or(""), "1440px");
                EXPECT_LT(box.w, 640);
                float widest = 0;
                for (NodeId child : *root->content.child_ids()) widest = std::max(widest, editor->layout->get(child)->rect.w);
                EXPECT_FLOAT_EQ(box.w, widest);
            }
            const NodeId first = c.texts.empty() ? pasted : root->content.child_ids()->front();
            EXPECT_EQ(editor->document.get(first)->style.get("font-family").value_or(""), "\"DejaVu Serif\", serif");
            EXPECT_EQ(editor->document.get(first)->style.get("color").value_or(""), "#111827");
            // Centred on the view's centre, in whole pixels.
            EXPECT_NEAR(box.x + box.w / 2, 320, 0.5f);
            EXPECT_NEAR(box.y + box.h / 2, 180, 0.5f);
        }
        keys("delete");
    }
}

TEST_F(CanvasPasteTest, AChangedClipboardTurnsBesideOff) {
    select({"Card"});
    keys("secondary-c");
    // The same layers, but not this view's copy any more: into the selected frame with children.
    set_clipboard_text(clipboard_text() + "\n");
    keys("secondary-v");
    ASSERT_EQ(editor->selection.size(), 1u);
    EXPECT_EQ(parent_of(editor->selection.front()), named("Card"));
}

// ---- Across designs ----

TEST_F(CanvasPasteTest, PicturesHeldOnlyByTheCopyingDesignAppearInTheOtherAndFilesStayFiles) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "olvik-paste-test";
    std::filesystem::create_directories(folder);
    const std::string on_disk = (folder / "kept.png").string();
    std::ofstream(on_disk) << "not really a picture";
    auto bytes = std::make_shared<const images::Bytes>(images::Bytes{9, 9, 9});
    editor->images.sources["pasted-only-a.png"] = bytes;
    editor->images.sources[on_disk] = bytes;
    insert(("<div data-name=\"Pics\" style=\"width: 100px; height: 50px\">"
            "<img data-name=\"Held\" src=\"pasted-only-a.png\" style=\"width: 10px; height: 10px\">"
            "<img data-name=\"File\" src=\"" +
            on_disk + "\" style=\"width: 10px; height: 10px\"></div>")
               .c_str(),
           {40, 400});
    frame();
    select({"Pics"});
    keys("secondary-c");
    ASSERT_TRUE(clipboard::copied_images());
    EXPECT_EQ(clipboard::copied_images()->images.size(), 2u);

    // Design B in a window of its own.
    EditorHandle other = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
    QWidget second;
    second.resize(640, 400);
    auto* layout = new QVBoxLayout(&second);
    auto* view_b = new canvas::CanvasView(other, &second);
    view_b->setFixedSize(640, 360);
    layout->addWidget(view_b);
    second.show();
    second.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&second));
    view_b->setFocus(Qt::OtherFocusReason);
    frame();
    keys("secondary-v");
    ASSERT_EQ(other->document.roots().size(), 1u);
    EXPECT_EQ(other->images.sources.count("pasted-only-a.png"), 1u);
    EXPECT_EQ(other->images.sources.at("pasted-only-a.png"), bytes);
    EXPECT_EQ(other->images.sources.count(on_disk), 0u) << "a file that is still there is not duplicated";
    std::filesystem::remove_all(folder);
}

// ---- The background routes ----

TEST_F(CanvasPasteTest, AnAnchorDeletedWhileTheImportRunsLeavesTheDesignAsItWas) {
    select({"Card"});
    auto* d = new QMimeData;
    d->setHtml("<section><p>from a browser</p></section>");
    set_clipboard(d);
    view->paste();
    // The anchor goes before the import comes back.
    editor->delete_selection();
    const std::string before = design_core::html::node_to_html(editor->document, named("Board"), {});
    const std::size_t steps = editor->document.undo_steps().size();
    const std::size_t roots = editor->document.roots().size();
    wait_for([] { return false; }, std::chrono::milliseconds(600));
    EXPECT_EQ(design_core::html::node_to_html(editor->document, named("Board"), {}), before);
    EXPECT_EQ(editor->document.undo_steps().size(), steps);
    EXPECT_EQ(editor->document.roots().size(), roots);
}

TEST_F(CanvasPasteTest, ALargePasteIsParsedWhileTheWindowGoesOnDrawingAndLandsAsOneStep) {
    // Near the element bound: the import of a page this large takes far longer than a frame.
    std::string html = "<section data-name=\"Large\">";
    for (int i = 0; i < 20000; ++i) html += "<p>row " + std::to_string(i) + "</p>";
    html += "</section>";
    auto* d = new QMimeData;
    d->setHtml(QString::fromStdString(html));
    set_clipboard(d);
    const std::size_t roots = editor->document.roots().size();
    const std::size_t steps = editor->document.undo_steps().size();
    keys("secondary-v");
    // The window keeps turning frames while the import runs in the background (up to 27 s under AddressSanitizer
    // on a loaded machine).
    int frames_while_importing = 0;
    ASSERT_TRUE(wait_for([&] {
        if (editor->document.roots().size() > roots) return true;
        const std::uint64_t before = editor->frames;
        editor->notify();
        frame();
        if (editor->frames > before) ++frames_while_importing;
        return false;
    }, std::chrono::seconds(180)));
    EXPECT_GT(frames_while_importing, 0);
    EXPECT_EQ(editor->document.roots().size(), roots + 1);
    EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
    EXPECT_GT(editor->document.descendants(editor->document.roots().back()).size(), 20000u)
        << "every paragraph came in";
}

TEST_F(CanvasPasteTest, APasteAtTheElementBoundIsReadAndParsedWhileTheEventLoopKeepsTurning) {
    // As many elements as a paste may bring, as plain text and as the toolkit's HTML flavour.
    std::string html = "<section data-name=\"Bound\">";
    for (std::size_t i = 1; i < design_core::ops::MAX_INSERTED_ELEMENTS; ++i) html += "<p>row " + std::to_string(i) + "</p>";
    html += "</section>";
    struct Route {
        const char* name;
        std::function<void(QMimeData&)> fill;
    };
    const Route routes[] = {
        {"text", [&](QMimeData& d) { d.setText(QString::fromStdString(html)); }},
        {"html flavour", [&](QMimeData& d) { d.setHtml(QString::fromStdString(html)); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.name);
        auto* d = new QMimeData;
        route.fill(*d);
        set_clipboard(d);
        const std::size_t roots = editor->document.roots().size();
        const std::size_t steps = editor->document.undo_steps().size();
        const std::size_t laid_out = editor->layout->entries().size();
        // The loop's turns between the keystroke and the layers landing, and its longest wait up to the first
        // turn after they landed (which waited for their insertion).
        bool pasting = false, landed = false;
        int turns = 0;
        auto last = std::chrono::steady_clock::now();
        std::chrono::steady_clock::duration longest{};
        QTimer ticker;
        ticker.setInterval(0);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            if (pasting && !landed) {
                longest = std::max(longest, now - last);
                if (editor->document.roots().size() == roots) {
                    ++turns;
                } else {
                    landed = true;
                }
            }
            last = now;
        });
        ticker.start();
        pasting = true;
        last = std::chrono::steady_clock::now();
        keys("secondary-v");
        ASSERT_TRUE(wait_for([&] {
            if (editor->document.roots().size() > roots) return true;
            editor->notify();
            frame();
            return false;
        }, std::chrono::seconds(180)));
        frame();
        ticker.stop();
        std::printf("%s: event-loop turns while the paste was read and parsed: %d, longest wait %.1f ms\n", route.name,
                    turns, std::chrono::duration<double, std::milli>(longest).count());
        EXPECT_GT(turns, 0);
        EXPECT_EQ(editor->document.roots().size(), roots + 1);
        EXPECT_EQ(editor->document.undo_steps().size(), steps + 1);
        EXPECT_EQ(editor->document.descendants(editor->document.roots().back()).size(),
                  design_core::ops::MAX_INSERTED_ELEMENTS)
            << "the section and every paragraph came in";
        // Undone in one step, and the next frame drops the layer's boxes (printed, not asserted).
        const NodeId pasted = editor->document.roots().back();
        const auto undoing = std::chrono::steady_clock::now();
        editor->document.undo();
        editor->changed();
        frame();
        std::printf("%s: the undo and the frame after it took %.1f ms\n", route.name,
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - undoing).count());
        EXPECT_EQ(editor->document.roots().size(), roots);
        EXPECT_EQ(editor->layout->get(pasted), nullptr);
        EXPECT_EQ(editor->layout->entries().size(), laid_out) << "every box of the pasted layers went";
    }
}

TEST_F(CanvasPasteTest, AComponentThatNeverEndsLeavesTheWindowDrawing) {
    set_clipboard_text("function App() { while (true) {} return <div>never</div>; }");
    const std::size_t roots = editor->document.roots().size();
    // NOTE: not a speed goal: a component evaluated on the UI thread would hold the key for the
    // evaluator's 30-second deadline.
    QElapsedTimer timer;
    timer.start();
    keys("secondary-v");
    const std::uint64_t frames = editor->frames;
    for (int i = 0; i < 5; ++i) {
        editor->notify();
        frame();
    }
    EXPECT_GE(editor->frames, frames + 5);
    EXPECT_EQ(editor->document.roots().size(), roots) << "the component is still being evaluated";
    EXPECT_LT(timer.elapsed(), 10000);
}

}  // namespace
}  // namespace olvik::ui_test
