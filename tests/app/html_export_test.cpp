/*
 * Tests the export of artboards to an HTML page that carries its pictures and fonts inside it.
 * Bytes recognised as a picture become a base64 data URL, and fonts become @font-face rules placed
 * at the end of the head when the page names their family. HtmlExport works in two steps:
 * artboards gathers the roots and picture sources, then build uses up the export and returns the
 * text.
 */
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <string>

#include "app/export/html_export.h"
#include "paint_fixture.h"

namespace olvik::exports {
namespace {

// Encodes the same small image on each call. The embedding test relies on equal bytes every time,
// since it searches the page for the data URL of a fresh call.
std::vector<std::uint8_t> png_bytes() {
    QImage image(3, 2, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return {data.begin(), data.end()};
}

std::vector<std::uint8_t> file_bytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The second field stays empty for every font, so the differing weights, styles and formats
// expected below come from the font bytes alone.
WebFont font(std::string family, std::vector<std::uint8_t> bytes,
             std::optional<std::vector<UnicodeRange>> ranges = std::nullopt) {
    return WebFont{std::move(family), "", std::move(ranges),
                   design_core::Shared<std::vector<std::uint8_t>>::make(std::move(bytes))};
}

TEST(HtmlExport, DataUrlsOnlyForPictures) {
    std::vector<std::uint8_t> png = png_bytes();
    std::optional<std::string> url = image_data_url(png);
    ASSERT_TRUE(url);
    EXPECT_TRUE(url->starts_with("data:image/png;base64,iVBORw0KGgo")) << *url;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"4\"></svg>";
    EXPECT_TRUE(image_data_url(std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()))
                    ->starts_with("data:image/svg+xml;base64,"));
    std::vector<std::uint8_t> text = {'h', 'e', 'l', 'l', 'o'};
    EXPECT_FALSE(image_data_url(text));
    // Twelve bytes hold the 8-byte PNG signature and the length of the first chunk, so a right
    // signature alone does not make a picture.
    std::vector<std::uint8_t> cut(png.begin(), png.begin() + 12);
    EXPECT_FALSE(image_data_url(cut));
}

TEST(HtmlExport, FontFacesForTheFamiliesThePageNames) {
    // The page spells the family INTER and the fonts say "Inter": the match ignores case, and the
    // rule written carries the font's own spelling.
    const std::string page = "<html><head><style>p{font-family:INTER}</style></head><body></body></html>";
    const std::vector<std::uint8_t> bold = file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    const std::vector<std::uint8_t> oblique = file_bytes("/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf");
    ASSERT_FALSE(bold.empty());
    struct Case {
        std::vector<WebFont> fonts;
        std::string rule;  // a part of the one block, or "" for none
    };
    // The bold file gives weight 700 and no style, the oblique one weight 400 and italic. The six
    // bytes beginning wOF2 are enough to choose the woff2 format, but they yield no weight, so the
    // rule closes right after the format. Ranges are written in hex, 0x20 to 0x7E as U+20-7E. No
    // rule is written for Roboto, which the page does not name.
    for (const Case& c : {
             Case{{font("Inter", bold, std::vector<UnicodeRange>{{0x20, 0x7E}, {0x1F600, 0x1F64F}})},
                  "font/ttf;base64,AAEAAA"},
             Case{{font("Inter", bold)}, "format(\"truetype\");font-weight:700}\n"},
             Case{{font("Inter", oblique)}, ";font-weight:400;font-style:italic}\n"},
             Case{{font("Inter", bold, std::vector<UnicodeRange>{{0x20, 0x7E}, {0x1F600, 0x1F64F}})},
                  ";unicode-range:U+20-7E,U+1F600-1F64F}\n"},
             Case{{font("Inter", {'w', 'O', 'F', '2', 0, 0})}, "src:url(data:font/woff2;base64,d09GMgAA) format(\"woff2\")}\n"},
             Case{{font("Roboto", bold)}, ""},
         }) {
        std::string out = with_font_faces(page, c.fonts);
        if (c.rule.empty()) {
            EXPECT_EQ(out, page);
            continue;
        }
        EXPECT_TRUE(out.starts_with("<html><head><style>p{font-family:INTER}</style><style data-fonts>\n@font-face{"
                                    "font-family:\"Inter\";"))
            << out.substr(0, 200);
        EXPECT_NE(out.find(c.rule), std::string::npos) << c.rule;
        EXPECT_TRUE(out.ends_with("</style>\n</head><body></body></html>"));
    }
    // Quotes and "<" in a family cannot end the string or the style element; no "</head>", no block.
    std::string odd = with_font_faces("<head>a\"b<c</head>", {font("a\"b<c", bold)});
    // "<" becomes the CSS escape \3c, and the space after it ends the escape. Without that space
    // the following "c" would be read as one more hex digit.
    EXPECT_NE(odd.find("font-family:\"a\\\"b\\3c c\""), std::string::npos) << odd;
    EXPECT_EQ(with_font_faces("<body>Inter</body>", {font("Inter", bold)}), "<body>Inter</body>");
}

TEST(HtmlExport, EmbedsEachPictureOnceAndRewritesEveryUse) {
    QTemporaryDir dir;
    const std::string picture = dir.path().toStdString() + "/red.png";
    const std::string deleted = dir.path().toStdString() + "/gone.png";
    {
        std::vector<std::uint8_t> bytes = png_bytes();
        // Each stream is a temporary that closes at the end of its statement, so both files are
        // complete on disk before the page is laid out.
        std::ofstream(picture, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream(deleted, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // The picture is used five times: two img elements, one background, and data-image with and
    // without a shader. That is the count expected at the end.
    auto page = testing::lay_out_page(
        "<div data-canvas-x=\"0\" data-canvas-y=\"0\" style=\"width: 100px\">"
        "<img src=\"" + picture + "\"><img src=\"" + picture + "\">"
        "<div style=\"height: 10px; background-image: url(" + picture + ")\"></div>"
        "<div data-shader=\"x\" data-image=\"" + picture + "\"></div>"
        "<div data-image=\"" + picture + "\"></div>"
        "<img src=\"" + deleted + "\"></div>");
    ASSERT_TRUE(page.ok());
    images::ImageStore store;
    std::vector<WebFont> fonts;
    HtmlExportSource source{page.value()->document, store, fonts, "DejaVu Sans"};
    const design_core::NodeId root = page.value()->document.roots()[0];
    HtmlExport exported = HtmlExport::artboards(source, page.value()->document.descendants(root), "Board");
    ASSERT_EQ(exported.roots, std::vector<design_core::NodeId>{root});
    // Six references come down to two sources, red.png and gone.png.
    ASSERT_EQ(exported.images.size(), 2u);  // each source once
    // The file must go between the two steps: its source is already gathered, and build then finds
    // nothing to read and leaves the path in the page.
    std::filesystem::remove(deleted);
    std::string html = std::move(exported).build();
    EXPECT_EQ(html.find(picture), std::string::npos) << "every use of the picture is embedded";
    std::string url = *image_data_url(png_bytes());
    std::size_t uses = 0;
    for (std::size_t at = html.find(url); at != std::string::npos; at = html.find(url, at + 1)) ++uses;
    EXPECT_EQ(uses, 5u);
    EXPECT_NE(html.find(deleted), std::string::npos) << "a file that is gone keeps its reference";
    EXPECT_NE(html.find("<title>Board</title>"), std::string::npos);
}

}  // namespace
}  // namespace olvik::exports
