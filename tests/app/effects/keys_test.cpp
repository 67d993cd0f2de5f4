/*
 * Checks the rules that decide when a node must be drawn through an effect image, and the content
 * keys that tell when a held image is out of date. Each test lays out a small HTML page, finds
 * nodes by their data-cell name and puts them to the functions under test, mostly from tables of
 * cases. The key tests also pass in a picture store whose contents they set by hand, since a key
 * depends on which pictures are ready as well as on the document. They change one thing at a time
 * and compare with the key taken just before. The last test runs the same readiness questions
 * against the real image store.
 */
#include "app/effects/keys.h"
#include "app/effects/image_readiness.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "app/effects/filters/filters.h"
#include "paint_fixture.h"

namespace olvik::effects {
namespace {

using design_core::NodeId;

// A test picture store: the sources it holds ready, the shader frames it holds, the sources marked.
class TestImages final : public ImageReadiness {
public:
    // The transparent comparator lets ready() search with a string_view without building a string.
    std::set<std::string, std::less<>> ready_sources;
    std::set<NodeId> shader_frames;
    // A vector and not a set, so that a source marked twice shows up twice and the order is kept.
    std::vector<std::string> marked;

    bool ready(std::string_view source) const override { return ready_sources.contains(source); }
    bool shader_frame_ready(NodeId node) const override { return shader_frames.contains(node); }
    void mark_used(std::string_view source) override { marked.emplace_back(source); }
};

// Owns a laid-out document for one test. The references given by doc() and layout() point into it,
// so they must not outlive the Page.
struct Page {
    std::unique_ptr<testing::LaidOutPage> page;

    explicit Page(const std::string& html) {
        auto laid = testing::lay_out_page(html);
        EXPECT_TRUE(laid.ok()) << (laid.ok() ? "" : laid.error());
        page = std::move(laid).value();
    }
    // A name that is not found records a failure and yields node 0, so the test runs on and the
    // log names the missing cell.
    NodeId cell(std::string_view name) const {
        auto id = testing::find_cell(page->document, name);
        EXPECT_TRUE(id) << name;
        return id.value_or(NodeId{0});
    }
    const design_core::Document& doc() const { return page->document; }
    const design_core::LayoutEngine& layout() const { return *page->layout; }
    // The layout is built from the styles, so it has to be computed again after an edit. Without
    // that, the keys and predicates would read the new document beside the old layout.
    void restyle(std::string_view name, std::string_view property, std::string_view value) {
        page->document.node_mut(cell(name))->style.set(property, value);
        testing::lay_out_again(*page);
    }
};

// The style lands inside a double-quoted attribute, so it must not hold double quotes itself. The
// inner text is inserted as markup, not escaped.
std::string at_origin(const std::string& style, const std::string& inner = "", const std::string& cell = "root") {
    return "<div data-cell=\"" + cell + "\" data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"" + style + "\">" + inner +
           "</div>";
}

TEST(EffectTests, NeedsEffects) {
    struct Case {
        std::string style;
        bool needs;
    };
    // A move and an even, positive scale can be painted directly, as can plain opacity on a
    // coloured box. A negative scale, unequal scales or a rotation of even a thousandth of a
    // degree need an image.
    const Case cases[] = {
        {"width: 50px; height: 50px; filter: blur(2px)", true},
        {"width: 50px; height: 50px; transform: translate(10px, 0) scale(2)", false},
        {"width: 50px; height: 50px; transform: rotate(0.001deg)", true},
        {"width: 50px; height: 50px; transform: scale(-1)", true},
        {"width: 50px; height: 50px; transform: scale(2, 3)", true},
        {"width: 50px; height: 50px; mix-blend-mode: multiply", true},
        {"width: 50px; height: 50px; backdrop-filter: blur(4px)", true},
        {"width: 50px; height: 50px; clip-path: circle(10px)", true},
        {"width: 50px; height: 50px; opacity: 0.5; background-color: red", false},
    };
    for (const Case& c : cases) {
        Page page(at_origin(c.style));
        EXPECT_EQ(needs_effects(page.layout(), page.cell("root")), c.needs) << c.style;
    }
    // Text shadows need an image only when blurred.
    for (auto [shadow, needs] : {std::pair{"1px 1px 0 red", false}, std::pair{"1px 1px 0.5px red", true}}) {
        Page page(at_origin("width: 200px", "<p data-cell=\"text\" style=\"text-shadow: " + std::string(shadow) +
                                                "\">Hello</p>"));
        // The yes-or-no answer and the list of blurred shadows have to agree: a blur of 0 gives
        // false and an empty list, 0.5px gives true and one entry.
        EXPECT_EQ(needs_effects(page.layout(), page.cell("text")), needs) << shadow;
        EXPECT_EQ(blurred_text_shadows(page.layout(), page.cell("text")).size(), needs ? 1u : 0u) << shadow;
    }
}

TEST(EffectTests, NeedsRoundMask) {
    struct Case {
        const char* name;
        std::string child;
        bool needs;
    };
    // With a radius of 20px, the rounding only affects the 20 by 20 square at each corner of the
    // 100px box. The cases place the child inside or outside those squares.
    const std::string clip = "width: 100px; height: 100px; border-radius: 20px; overflow: hidden";
    // The 30px margin puts the first child at 30 to 70 on both axes, clear of every corner square.
    // The 10px box at the origin lies wholly in one: its outer corner is about 28px from the arc's
    // centre at (20, 20), beyond the radius of 20. The bordered canvas has the same outer size as
    // the borderless one, 98 + 1 + 1 = 100, so the border alone makes the difference.
    const Case cases[] = {
        {"inside the straight edges",
         "<div data-cell=\"c\" style=\"margin: 30px; width: 40px; height: 40px; background-color: red\"></div>", false},
        {"an image filling the clip",
         "<canvas data-cell=\"c\" width=\"100\" height=\"100\" style=\"display: block\"></canvas>", false},
        {"the same image with a border",
         "<canvas data-cell=\"c\" width=\"98\" height=\"98\" style=\"display: block; border: 1px solid blue\"></canvas>",
         true},
        {"a box crossing a corner, smaller than the radius",
         "<div data-cell=\"c\" style=\"width: 10px; height: 10px; background-color: red\"></div>", true},
        {"a vector crossing a corner",
         "<svg data-cell=\"c\" width=\"100\" height=\"100\" style=\"display: block; width: 100px; height: 100px\"><rect width=\"100\" "
         "height=\"100\"/></svg>",
         true},
        {"an unfilled box crossing a corner",
         "<div data-cell=\"c\" style=\"width: 100px; height: 100px\"></div>", false},
    };
    for (const Case& c : cases) {
        Page page(at_origin(clip, c.child));
        EXPECT_EQ(needs_round_mask(page.doc(), page.layout(), page.cell("c")), c.needs) << c.name;
    }
}

// The leaf has two ancestors at 0.5, which multiply to 0.25. Once the root has a filter, its own
// 0.5 is left out and only the middle div's remains. A node's own opacity is not part of what it
// inherits, so the root gets 1.
TEST(EffectTests, InheritedOpacity) {
    const std::string inner = "<div style=\"opacity: 0.5\"><div data-cell=\"leaf\" style=\"width: 10px; height: "
                              "10px; background-color: red\"></div></div>";
    Page plain(at_origin("opacity: 0.5", inner));
    EXPECT_FLOAT_EQ(inherited_opacity(plain.doc(), plain.layout(), plain.cell("leaf")), 0.25f);
    Page filtered(at_origin("opacity: 0.5; filter: blur(1px)", inner));
    EXPECT_FLOAT_EQ(inherited_opacity(filtered.doc(), filtered.layout(), filtered.cell("leaf")), 0.5f);
    EXPECT_FLOAT_EQ(inherited_opacity(plain.doc(), plain.layout(), plain.cell("root")), 1.0f);
}

// A translucent node is composited as a group where its painted parts overlap; apart, each part takes the
// opacity by itself.
TEST(EffectTests, GroupOpacity) {
    struct Case {
        std::string style;
        std::string inner;
        bool group;
    };
    const std::string box = "width: 20px; height: 20px; background-color: red";
    // In the third case the -10px margin puts the second box at 10 to 30, over the first at 0 to
    // 20; with +4px they stay apart. Wrappers that paint nothing do not count as parts, and
    // neither does a hidden child. A node's own background counts against its border, its text and
    // its children, so a background with a border is already a group.
    const Case cases[] = {
        {"opacity: 1; background-color: blue", "<div style=\"" + box + "\"></div>", false},
        {"opacity: 0.5; background-color: blue", "<div style=\"" + box + "\"></div>", true},
        {"opacity: 0.5", "<div style=\"" + box + "\"></div><div style=\"" + box + "; margin-top: -10px\"></div>", true},
        {"opacity: 0.5", "<div style=\"" + box + "\"></div><div style=\"" + box + "; margin-top: 4px\"></div>", false},
        {"opacity: 0.5", "<div><div><div style=\"" + box + "\"></div></div></div>", false},
        {"opacity: 0.5; background-color: blue; border: 2px solid black", "", true},
        {"opacity: 0.5; background-color: blue", "plain text", true},
        {"opacity: 0.5", "plain text", false},
        {"opacity: 0.5; width: 40px; background-color: blue", "<div style=\"" + box + "; visibility: hidden\"></div>", false},
    };
    for (const Case& c : cases) {
        Page page(at_origin(c.style, c.inner));
        EXPECT_EQ(group_opacity(page.doc(), page.layout(), page.cell("root")), c.group) << c.style << " " << c.inner;
        // No case has a filter, blend mode or other effect, so group opacity is the only thing
        // that can call for an image here and both functions must give the same answer.
        EXPECT_EQ(needs_effect_image(page.doc(), page.layout(), page.cell("root"), 1), c.group) << c.style << " " << c.inner;
    }
}

TEST(EffectTests, TranslucentImages) {
    struct Case {
        std::string html;
        float opacity;
        bool needs;
    };
    const std::string image = "<canvas data-cell=\"c\" width=\"20\" height=\"20\"></canvas>";
    // 0.9995 is close enough to 1 to count as opaque. The background picture counts although
    // nothing has loaded a.png: the function is given no picture store, so it can only go by the
    // style. A flat colour or text takes the opacity directly.
    const Case cases[] = {
        {at_origin("", image), 0.9995f, false},
        {at_origin("", image), 0.5f, true},
        {at_origin("", "<div data-cell=\"c\" style=\"width: 10px; height: 10px; background-image: url(a.png)\"></div>"),
         0.5f, true},
        {at_origin("", "<div data-cell=\"c\" style=\"width: 10px; height: 10px; background-color: red\"></div>"), 0.5f,
         false},
        {at_origin("", "<p data-cell=\"c\">plain text</p>"), 0.5f, false},
    };
    for (const Case& c : cases) {
        Page page(c.html);
        EXPECT_EQ(translucent_image(page.doc(), page.layout(), page.cell("c"), c.opacity), c.needs) << c.html;
    }
}

TEST(EffectTests, ContentKeysFollowWhatChangesThePixels) {
    // The root holds one child of each kind that can alter its pixels: a styled box, a picture and
    // a shader. The cell named other is a separate root 400px away, outside the blurred subtree.
    const std::string frame = at_origin("width: 200px; filter: blur(2px)",
                                        "<div data-cell=\"child\" style=\"height: 20px; background-color: red\"></div>"
                                        "<img data-cell=\"img\" src=\"a.png\" style=\"width: 10px; height: 10px\">"
                                        "<div data-cell=\"shader\" data-shader=\"mesh\" style=\"height: 5px\"></div>") +
                              "<div data-cell=\"other\" data-canvas-x=\"400\" data-canvas-y=\"0\" style=\"width: 10px; "
                              "height: 10px\"></div>";
    Page page(frame);
    TestImages images;
    NodeId root = page.cell("root");
    std::uint64_t key = content_key(page.doc(), page.layout(), images, root);
    // The key has to be repeatable: the same document, layout and readiness give the same number,
    // otherwise a held image would never match.
    EXPECT_EQ(content_key(page.doc(), page.layout(), images, root), key);
    EXPECT_EQ(paint_content_key(page.doc(), page.layout(), images, root), key);
    // Three key computations leave exactly one mark, so asking for a key does not by itself mark
    // the pictures each time.
    EXPECT_EQ(images.marked, (std::vector<std::string>{"a.png"}));

    // An edit elsewhere leaves it; a picture or shader frame that lands changes it.
    page.restyle("other", "background-color", "blue");
    EXPECT_EQ(content_key(page.doc(), page.layout(), images, root), key);
    // Nothing in the document changes here. The key can only differ if it takes in whether the
    // picture is ready, which is what gets an image drawn without the picture replaced once it
    // arrives.
    images.ready_sources.insert("a.png");
    std::uint64_t with_picture = content_key(page.doc(), page.layout(), images, root);
    EXPECT_NE(with_picture, key);
    images.shader_frames.insert(page.cell("shader"));
    std::uint64_t with_frame = content_key(page.doc(), page.layout(), images, root);
    EXPECT_NE(with_frame, with_picture);
    // Restyling a descendant changes it.
    page.restyle("child", "height", "30px");
    // Compared with the latest key and not the first one, so that the new height is the only
    // possible cause of the difference.
    EXPECT_NE(content_key(page.doc(), page.layout(), images, root), with_frame);

    // A node that reads its backdrop changes with any edit of the document.
    Page blended(at_origin("width: 20px; height: 20px; mix-blend-mode: multiply") +
                 "<div data-cell=\"other\" data-canvas-x=\"400\" data-canvas-y=\"0\" style=\"width: 10px; height: 10px\"></div>");
    std::uint64_t before = content_key(blended.doc(), blended.layout(), images, blended.cell("root"));
    // The same edit left the blurred root's key alone above. With mix-blend-mode the result
    // depends on what lies behind the node, so here the key must change even though the two boxes
    // do not touch.
    blended.restyle("other", "background-color", "blue");
    EXPECT_NE(content_key(blended.doc(), blended.layout(), images, blended.cell("root")), before);
}

}  // namespace
}  // namespace olvik::effects

namespace olvik::effects {
namespace {

// The image store seen by the keys: painting a key asks for the pictures it meets; a decoded one is ready.
TEST(EffectTests, TheImageStoreAsReadiness) {
    images::ImageStore store;
    StoreReadiness readiness(store);
    EXPECT_FALSE(readiness.ready("a.png"));
    readiness.mark_used("a.png");
    EXPECT_TRUE(store.wanted.contains("a.png"));
    // Stands in for a finished decode by setting the state directly. at() does not add an entry,
    // so the raster must already have one by this point.
    store.rasters.at("a.png").state = images::Ready{images::bgra_image(1, 1, {0, 0, 0, 255}), {1, 1}};
    EXPECT_TRUE(readiness.ready("a.png"));
}

}  // namespace
}  // namespace olvik::effects
