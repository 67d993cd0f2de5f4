/*
 * Checks how picture bytes turn into named assets and markup, from asset names and content hashes
 * to img and svg elements, pasted clipboard data, SVG natural sizes and attributes with theme
 * tokens resolved. Most rules sit in case tables that one loop walks, streaming the input into the
 * failure message. The clipboard test builds its expected values with raster and content_hash, so
 * it leans on the tests that pin those two to literal results.
 */
#include "images/media.h"

#include <gtest/gtest.h>

#include <regex>

#include "design-core/document/document.h"
#include "images/raster.h"
#include "images/svg_size.h"
#include "support/fixtures.h"

namespace olvik::media {
namespace {

using images::testing::Bytes;
using images::testing::text_bytes;

// Eight hash bytes print as sixteen lower-case digits; tests use this where the exact digits don't
// matter.
const std::string hex16 = "[0-9a-f]{16}";

// Returns equal bytes on each call, which the comparisons in the clipboard test rely on.
Bytes png_bytes() {
    return images::testing::grey_png(3, 2, 9);
}

TEST(AssetName, StemFromTheHintAndHashOfTheBytes) {
    struct Case {
        std::string hint;
        Bytes bytes;
        std::string pattern;  // empty: no name
    };
    // A space, bracket or dot in the hint turns into one dash each, so ") ." style runs stay
    // double, while dashes at the ends are trimmed. An empty hint falls back to "asset". The
    // extension follows the bytes, and bytes of no known picture format give no name whatever the
    // hint.
    const Case cases[] = {
        {"My photo (1).PNG", png_bytes(), "My-photo--1--PNG-" + hex16 + "\\.png"},
        {"--a--", png_bytes(), "a-" + hex16 + "\\.png"},
        {"", text_bytes("<svg xmlns='http://www.w3.org/2000/svg'/>"), "asset-" + hex16 + "\\.svg"},
        {"caf\xC3\xA9", png_bytes(), "caf-" + hex16 + "\\.png"},
        {"x", text_bytes("plain text"), ""},
    };
    for (const Case& c : cases) {
        auto name = asset_name(c.hint, c.bytes);
        if (c.pattern.empty()) {
            EXPECT_FALSE(name.has_value()) << c.hint;
            continue;
        }
        ASSERT_TRUE(name.has_value()) << c.hint;
        EXPECT_TRUE(std::regex_match(name->name, std::regex(c.pattern))) << name->name;
    }
    EXPECT_EQ(asset_name("a", png_bytes())->size, (images::PixelSize{3, 2}));
    // An SVG still gets an asset, but its pixel size stays empty.
    EXPECT_FALSE(asset_name("a", text_bytes("<svg/>"))->size.has_value());
    // The hash is the first eight bytes of SHA-256 ("abc": ba7816bf8f01cfea…).
    EXPECT_EQ(content_hash(text_bytes("abc")), "ba7816bf8f01cfea");
}

TEST(IsMediaPath, ByExtensionInAnyCase) {
    // A name that is only a dot and an extension, such as "/a/.png", doesn't count as having one.
    const std::pair<std::string, bool> cases[] = {
        {"/a/b/IMAGE.JPEG", true}, {"x.svg", true},  {"x.WebP", true}, {"/a/.png", false},
        {"/a/b.tiff", false},      {"/a/..", false}, {"noext", false}, {"", false},
    };
    for (const auto& [path, media] : cases) EXPECT_EQ(is_media_path(path), media) << path;
}

TEST(Svg, CutsTheElementOutWithTheNameFirst) {
    const std::string markup = "<?xml version=\"1.0\"?>\n<svg width=\"10\"><rect/></svg>\n";
    EXPECT_EQ(*svg(markup, "say \"hi\" & <go>"),
              "<svg data-name=\"say &quot;hi&quot; &amp; &lt;go&gt;\" width=\"10\"><rect/></svg>");
    EXPECT_FALSE(svg("<html></html>", "x").has_value());
    // A closing tag ahead of the opening one is passed over, and the opening tag is still returned
    // when none follows it.
    EXPECT_EQ(*svg("</svg> then <svg a=\"1\">", "n"), "<svg data-name=\"n\" a=\"1\">");
    // The cut ends at the first element's closing tag, and bytes outside ASCII pass through
    // unchanged.
    EXPECT_EQ(*svg("<svg>\xC2\xA0</svg><svg/>", "n"), "<svg data-name=\"n\">\xC2\xA0</svg>");
}

TEST(Raster, OneImgElementInItsExactForm) {
    EXPECT_EQ(raster("a\"b", "x&y.png", 30, 20),
              "<img data-name=\"a&quot;b\" src=\"x&amp;y.png\" style=\"width: 30px; height: 20px\">");
}

TEST(FromClipboard, KeepsWebFormatsAndReencodesTheRest) {
    auto pasted = from_clipboard({ClipboardFormat::Png, png_bytes()});
    ASSERT_TRUE(pasted.has_value());
    ASSERT_TRUE(pasted->asset.has_value());
    EXPECT_TRUE(std::regex_match(pasted->asset->name, std::regex("pasted-" + hex16 + "\\.png")));
    EXPECT_EQ(*pasted->asset->bytes, png_bytes());
    EXPECT_EQ(pasted->html, raster("Image", pasted->asset->name, 3, 2));
    // Pasting the same bytes again gives the same name, since the name depends on the content
    // alone.
    EXPECT_EQ(from_clipboard({ClipboardFormat::Png, png_bytes()})->asset->name, pasted->asset->name);

    // A 1 × 1 24-bit BMP becomes a PNG named by the PNG's hash.
    Bytes bmp = text_bytes("BM");
    // The file size: 54 header bytes plus one 4-byte pixel row.
    images::testing::put_le32(bmp, 58);
    images::testing::put_le32(bmp, 0);
    images::testing::put_le32(bmp, 54);
    images::testing::put_le32(bmp, 40);
    images::testing::put_le32(bmp, 1);
    images::testing::put_le32(bmp, 1);
    images::testing::put_le16(bmp, 1);
    images::testing::put_le16(bmp, 24);
    bmp.resize(54, 0);
    // One red pixel in blue, green, red order, then a zero that pads the row to a multiple of four
    // bytes.
    bmp.insert(bmp.end(), {0, 0, 255, 0});
    auto converted = from_clipboard({ClipboardFormat::Bmp, bmp});
    ASSERT_TRUE(converted.has_value());
    const Bytes& bytes = *converted->asset->bytes;
    EXPECT_EQ(bytes[1], 'P');
    EXPECT_EQ(converted->asset->name, "pasted-" + content_hash(bytes) + ".png");

    EXPECT_EQ(from_clipboard({ClipboardFormat::Svg, text_bytes("x<svg/>")})->html,
              "<svg data-name=\"SVG\"/>");
    EXPECT_FALSE(from_clipboard({ClipboardFormat::Tiff, text_bytes("not a picture")}).has_value());
}

TEST(SvgNaturalSize, FromWidthHeightAndViewBox) {
    design_core::Document document;
    struct Case {
        std::string tag;
        design_core::Attributes attributes;
        images::NaturalSize size;
    };
    // One side plus a valid viewBox gives the other by ratio: width 100 with 50 by 25 makes height
    // 50. One side without a usable viewBox falls back to 300 by 150, as does a viewBox of three
    // numbers. Text that fails to parse counts as absent, and the first of two equal attributes
    // wins.
    const Case cases[] = {
        {"svg", {{"width", "100px"}, {"viewBox", "0 0 50 25"}}, {100, 50}},
        {"svg", {{"width", "100"}, {"viewBox", "0,0,50"}}, {300, 150}},
        {"svg", {{"width", "10"}, {"height", " 20pxpx"}}, {10, 20}},
        {"svg", {{"width", "10"}, {"height", "20px "}}, {300, 150}},
        {"svg", {{"height", "10"}, {"viewBox", "0 0 40 20"}}, {20, 10}},
        {"svg", {{"viewBox", "0, 0 , 40 20"}}, {40, 20}},
        {"svg", {{"width", "abc"}, {"viewBox", "0 0 8 4"}}, {8, 4}},
        {"svg", {{"width", "5"}, {"width", "7"}, {"height", "3"}}, {5, 3}},
        {"svg", {}, {300, 150}},
        {"input", {{"width", "99"}}, {13, 13}},
    };
    for (const Case& c : cases) {
        auto id = document.create(c.tag, {}, design_core::Content::children());
        document.node_mut(id)->attributes = c.attributes;
        EXPECT_EQ(images::svg_natural_size(document, id), c.size) << c.tag << " " << c.attributes.size();
    }
    EXPECT_FALSE(images::svg_natural_size(document, design_core::NodeId{999999}).has_value());
}

TEST(ResolvedAttributes, ResolvesKnownTokensOnly) {
    design_core::Theme theme;
    theme.set("--brand", "#ff0000");
    const design_core::Attributes attributes = {
        {"fill", "var(--brand)"}, {"stroke", "var(--missing)"}, {"d", "M0 0"}};
    images::ResolvedAttributes resolved(attributes, theme);
    ASSERT_EQ(resolved.list().size(), 3u);
    EXPECT_EQ(resolved.list()[0].value, "#ff0000");
    EXPECT_EQ(resolved.list()[1].value, "var(--missing)");
    // Equal pointers show that a value without a token is a view of the caller's string, so
    // attributes must outlive resolved.
    EXPECT_EQ(resolved.list()[2].value.data(), attributes[2].second.data());  // not copied
}

}  // namespace
}  // namespace olvik::media
