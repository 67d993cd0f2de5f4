/*
 * Checks how the program's embedded drawings are layered over a widget kit's store, what text
 * those drawings hold, and how the application icon is shared. The lookup tests build AppAssets
 * over the small in-memory KitStore, or with no argument over the kit's real store, and compare
 * its listings and bytes with the embedded tables. The format tests read the tables directly. No
 * test changes state that another one reads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "app/assets/app_assets.h"
#include "app/assets/embedded.h"
#include "app/look/app_icon.h"
#include "design-core/base/hash.h"
#include "images/decode.h"

namespace olvik::assets {
namespace {

// Copies the bytes into a string, so they can be compared and searched as text.
std::string text_of(AssetBytes bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A widget kit's store with an icon of a name the program also has, and one of its own.
class KitStore final : public AssetSource {
  public:
    // The map keeps its keys in order, so the paths come out sorted. An empty prefix matches every
    // path.
    std::vector<std::string> list(std::string_view prefix) const override {
        std::vector<std::string> paths;
        for (const auto& [path, bytes] : held_) {
            if (path.starts_with(prefix)) paths.push_back(path);
        }
        return paths;
    }
    design_core::Result<AssetBytes, std::string> load(std::string_view path) const override {
        auto found = held_.find(std::string(path));
        if (found == held_.end()) return design_core::err(std::string("not in the kit"));
        // The result points into the string inside held_, so it is valid only while this store
        // lives. Nothing changes held_ after construction.
        return AssetBytes(reinterpret_cast<const std::uint8_t*>(found->second.data()), found->second.size());
    }

  private:
    // One path the program also has, one that sorts after all its icons, and one outside icons/.
    std::map<std::string, std::string> held_ = {{"icons/arrow-down.svg", "<svg>kit</svg>"},
                                                {"icons/zz-kit.svg", "<svg>kit</svg>"},
                                                {"kit/check.svg", "<svg/>"}};
};

TEST(AppAssets, ListsOwnAndKitPathsSortedOnce) {
    const AppAssets assets(std::make_shared<KitStore>());
    const std::vector<std::string> icons = assets.list("icons/");
    EXPECT_EQ(icons.size(), 79u);  // the 78 own icons and the kit's other one; arrow-down once
    // Order is checked before the two searches below: adjacent_find sees only neighbouring
    // duplicates, and binary_search needs sorted input.
    EXPECT_TRUE(std::is_sorted(icons.begin(), icons.end()));
    EXPECT_EQ(std::adjacent_find(icons.begin(), icons.end()), icons.end());
    for (const embedded::Entry& own : embedded::icons()) {
        EXPECT_TRUE(std::binary_search(icons.begin(), icons.end(), std::string(own.path))) << own.path;
    }
    EXPECT_EQ(icons.back(), "icons/zz-kit.svg");
    EXPECT_EQ(assets.list("agents/"), (std::vector<std::string>{"agents/claude.svg", "agents/codex.svg",
                                                                "agents/cursor.svg", "agents/grok.svg"}));
    EXPECT_TRUE(assets.list("nothing/").empty());
    // The two are the kit's zz-kit and check drawings. Its arrow-down is already among the 78, so
    // the total is 84 and not 85.
    EXPECT_EQ(assets.list("").size(), 78u + 4u + 2u);
    // The prefix is plain text and need not end at a slash. '-' sorts before '.', so eye-off comes
    // ahead of eye.
    EXPECT_EQ(assets.list("icons/eye"), (std::vector<std::string>{"icons/eye-off.svg", "icons/eye.svg"}));
}

TEST(AppAssets, LoadsOwnBytesInPlaceThenTheKits) {
    const AppAssets assets(std::make_shared<KitStore>());
    // The program's own drawing wins over the kit's, and is the embedded bytes themselves.
    auto arrow = assets.load("icons/arrow-down.svg");
    ASSERT_TRUE(arrow.ok());
    const auto own = std::find_if(embedded::icons().begin(), embedded::icons().end(),
                                  [](const embedded::Entry& e) { return e.path == "icons/arrow-down.svg"; });
    ASSERT_NE(own, embedded::icons().end());
    // Comparing addresses and not contents shows that loading makes no copy.
    EXPECT_EQ(arrow.value().data(), own->bytes.data());
    EXPECT_NE(text_of(arrow.value()), "<svg>kit</svg>");
    EXPECT_EQ(text_of(assets.load("kit/check.svg").value()), "<svg/>");
    struct Case {
        std::string path;
        std::string message;
    };
    // A path must match whole and in the same case: a capital letter, a missing extension and an
    // empty path all fail. The error quotes the path asked for and does not pass on the kit's own
    // "not in the kit".
    for (const Case& c : {Case{"icons/Eye.svg", "could not find asset at path \"icons/Eye.svg\""},
                          Case{"icons/eye", "could not find asset at path \"icons/eye\""},
                          Case{"", "could not find asset at path \"\""}}) {
        auto missing = assets.load(c.path);
        ASSERT_FALSE(missing.ok()) << c.path;
        EXPECT_EQ(missing.error(), c.message);
    }
    // Over the widget kit's own store: the own paths and the kit's menu, overflow, notice and caption
    // icons.
    EXPECT_EQ(AppAssets().load("kit/check.svg").error(), "could not find asset at path \"kit/check.svg\"");
    // 87 icons and 4 logos. The program has 78 icons of its own, so the kit adds 9, as many as are
    // loaded by name below.
    EXPECT_EQ(AppAssets().list("").size(), 91u);
    EXPECT_EQ(AppAssets().list("icons/").size(), 87u);
    for (const char* kit : {"icons/menu.svg", "icons/ellipsis.svg", "icons/circle-check.svg", "icons/triangle-alert.svg",
                            "icons/circle-x.svg", "icons/window-minimize.svg", "icons/window-maximize.svg",
                            "icons/window-restore.svg", "icons/window-close.svg"}) {
        EXPECT_TRUE(AppAssets().load(kit).ok()) << kit;
    }
}

TEST(AppAssets, DrawingsInTheirFormats) {
    // Fatal on a mismatch, because front() and back() need a table that is not empty. The table is
    // not in path order: mouse-pointer-2 stands before arrow-down, so a sorted listing cannot
    // simply copy it.
    ASSERT_EQ(embedded::icons().size(), 78u);
    EXPECT_EQ(embedded::icons().front().path, "icons/mouse-pointer-2.svg");
    EXPECT_EQ(embedded::icons().back().path, "icons/slash.svg");
    // The exact opening of every icon, up to the first child's bracket. An added attribute or
    // different spacing fails the comparison. The stroke is currentColor, so the drawing carries
    // no colour of its own.
    const std::string root =
        "<svg\n  xmlns=\"http://www.w3.org/2000/svg\"\n  width=\"24\"\n  height=\"24\"\n  viewBox=\"0 0 24 "
        "24\"\n"
        "  fill=\"none\"\n  stroke=\"currentColor\"\n  stroke-width=\"2\"\n  stroke-linecap=\"round\"\n"
        "  stroke-linejoin=\"round\"\n>\n  <";
    for (const embedded::Entry& icon : embedded::icons()) {
        const std::string text = text_of(icon.bytes);
        EXPECT_EQ(text.substr(0, root.size()), root) << icon.path;
        EXPECT_TRUE(text.ends_with("/>\n</svg>\n")) << icon.path;
        EXPECT_EQ(text.find("class="), std::string::npos) << icon.path;
    }
    for (const embedded::Entry& logo : embedded::logos()) {
        const std::string text = text_of(logo.bytes);
        EXPECT_TRUE(text.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"")) << logo.path;
        EXPECT_TRUE(text.ends_with("\"/></svg>")) << logo.path;
        EXPECT_EQ(text.find('\n'), std::string::npos) << logo.path;
        // These are searched as substrings of the whole text, so "width" also rules out
        // stroke-width. The quote in the last one lets fill-rule through and catches only a fill
        // attribute.
        for (const char* dropped : {"width", "height", "style", "<title", "fill=\""}) {
            EXPECT_EQ(text.find(dropped), std::string::npos) << logo.path << " holds " << dropped;
        }
    }
}

TEST(AppIcon, OneSharedRgbaPicture) {
    const auto& first = app_icon::IMAGE.get();
    // Two calls give the same object, so users of the icon share one picture.
    EXPECT_EQ(first.get(), app_icon::IMAGE.get().get());
    EXPECT_EQ(app_icon::IMAGE->format, "png");
    EXPECT_EQ(app_icon::IMAGE->bytes.data(), embedded::app_icon_png().data());
    // The id is a hash of the file's bytes, so it changes only with the content.
    EXPECT_EQ(app_icon::IMAGE->id, design_core::siphash13(embedded::app_icon_png()));
    auto pixels = images::decode_raster(app_icon::IMAGE->bytes);
    ASSERT_TRUE(pixels.ok()) << pixels.error();
    EXPECT_EQ(pixels.value().width, 1024u);
    EXPECT_EQ(pixels.value().height, 1024u);
    // Colour type 6: RGBA, and the alpha is used (a transparent corner).
    EXPECT_EQ(app_icon::IMAGE->bytes[25], 6);
    EXPECT_EQ(pixels.value().rgba[3], 0);
    // Row 512, column 512 is pixel 524800. Its alpha is the fourth of its 4 bytes, at 2099203.
    EXPECT_EQ(pixels.value().rgba[(512 * 1024 + 512) * 4 + 3], 255);
}

}  // namespace
}  // namespace olvik::assets
