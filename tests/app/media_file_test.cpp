// Media files and embedded sources read through the file layer.
#include <gtest/gtest.h>

#include <fstream>

#include "../images/support/fixtures.h"
#include "app/disk/paths.h"
#include "app/images/embed.h"
#include "app/images/media_file.h"
#include "images/image_store.h"
#include "images/raster.h"

namespace olvik::media {
namespace {

using images::testing::Bytes;
using images::testing::text_bytes;

// The first two arguments are the width and height that the raster test expects to read back.
Bytes png_bytes() {
    return images::testing::grey_png(3, 2, 9);
}

// The stream is a temporary that closes at the end of its statement, so the file is fully on disk
// before the path is returned.
std::string write(const std::string& name, const Bytes& bytes) {
    const std::string path = ::testing::TempDir() + "/" + name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

TEST(ReadFile, RasterAndSvgFilesAndTheirFailures) {
    auto raster_media = read_file(write("photo.png", png_bytes()));
    ASSERT_TRUE(raster_media.ok()) << raster_media.error();
    // A raster file is referred to by its path, with the name cut before the extension and the
    // size read from the file. No asset comes with it.
    EXPECT_EQ(raster_media->html, raster("photo", ::testing::TempDir() + "/photo.png", 3, 2));
    EXPECT_FALSE(raster_media->asset.has_value());

    // The upper-case extension still counts as SVG. Here the markup itself becomes the HTML, with
    // the layer's name added as an attribute, and no size is reported even though a width is
    // written.
    auto svg_media = read_file(write("logo.SVG", text_bytes("<svg width=\"4\"/>")));
    ASSERT_TRUE(svg_media.ok());
    EXPECT_EQ(svg_media->html, "<svg data-name=\"logo\" width=\"4\"/>");
    EXPECT_FALSE(svg_media->size.has_value());

    // In each pair the content does not suit the extension: a byte that is not valid UTF-8 in an
    // SVG, SVG text named as PNG, and PNG bytes named as SVG.
    const std::pair<std::string, Bytes> failures[] = {
        {"bad\xFF.SVG", text_bytes("<svg>\xFF</svg>")},
        {"x.png", text_bytes("<svg/>")},
        {"y.svg", png_bytes()},
    };
    for (const auto& [name, bytes] : failures) {
        const std::string path = write(name, bytes);
        auto media = read_file(path);
        ASSERT_FALSE(media.ok()) << name;
        // The expected name goes through file_name as well, because the first case has a bad byte
        // in its name.
        EXPECT_EQ(media.error(), file::file_name(path) + " is not an image Olvik can read");
    }
    // The byte FF cannot occur in UTF-8, so it is shown as the replacement character U+FFFD, which
    // is EF BF BD in UTF-8.
    EXPECT_EQ(file::file_name("/a/bad\xFF.svg"), "bad\xEF\xBF\xBD.svg");
    EXPECT_EQ(read_file(::testing::TempDir()).error(), ::testing::TempDir() + " is not a regular file");
    EXPECT_TRUE(read_file("/no/such/file.png").error().starts_with("/no/such/file.png: "));
}

}  // namespace
}  // namespace olvik::media

namespace olvik::images {
namespace {

SharedBytes bytes_of(std::string text) {
    return std::make_shared<const Bytes>(text.begin(), text.end());
}

// Takes a full path, unlike the helper of the same name above, which puts the file in the
// temporary folder.
std::string write(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
}

// Embedding has two steps: embed_source decides what a source refers to, and embed_bytes reads it
// and checks that it is a picture.
TEST(EmbedSource, ReadsOnlyPictures) {
    const std::string folder = ::testing::TempDir() + "/embed-design";
    std::system(("mkdir -p " + folder + "/sub").c_str());
    write(folder + "/secret.txt", testing::text_bytes("ssh-ed25519 AAAA private"));
    write(folder + "/sub/photo.png", testing::grey_png(2, 2, 1));
    ImageStore store;
    // The store's folder is the inner one, so the relative source with two dots leads out of it to
    // the text file.
    store.folder = folder + "/sub";
    // One file reached by absolute path, file URL and relative path. Each of them resolves, so the
    // refusal has to come from the reading step, and its message names the resolved path.
    const std::string cases[] = {folder + "/secret.txt", "file://" + folder + "/secret.txt", "../secret.txt"};
    for (const std::string& source : cases) {
        auto embed = store.embed_source(source);
        ASSERT_TRUE(embed.has_value()) << source;
        auto read = embed_bytes(*embed);
        ASSERT_FALSE(read.ok()) << source;
        EXPECT_EQ(read.error(), embed->path + " is not an image");
    }
    auto photo = store.embed_source("photo.png");
    ASSERT_TRUE(photo.has_value());
    auto read = embed_bytes(*photo);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(**read, testing::grey_png(2, 2, 1));
    // Data and web sources give no embed at all, so there is nothing to read from disk for them.
    EXPECT_FALSE(store.embed_source("data:image/png;base64,AAAA").has_value());
    EXPECT_FALSE(store.embed_source("https://a/b.png").has_value());
    // No file of this name was written to the folder; the bytes come from the store's own sources.
    store.sources["pasted-0123456789abcdef.png"] = bytes_of("asset bytes");
    EXPECT_EQ(*embed_bytes(*store.embed_source("pasted-0123456789abcdef.png")).value(),
              *bytes_of("asset bytes"));
}

}  // namespace
}  // namespace olvik::images
