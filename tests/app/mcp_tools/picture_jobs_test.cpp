// The background jobs behind the asset and comparison tools: what leaves and enters a design, and how a
// render is lined up with and measured against a reference.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../editor/editor_fixture.h"
#include "app/images/encode.h"
#include "app/mcp_tools/assets.h"
#include "app/mcp_tools/font_info.h"
#include "app/mcp_tools/reference.h"
#include "scratch_dir.h"

namespace olvik::mcp_tools {
namespace {

using nlohmann::ordered_json;

RgbaImage filled(std::uint32_t width, std::uint32_t height, std::array<std::uint8_t, 4> rgba) {
    RgbaImage picture = RgbaImage::blank(width, height);
    for (std::size_t i = 0; i < picture.pixels.size(); i += 4) std::copy(rgba.begin(), rgba.end(), picture.pixels.begin() + i);
    return picture;
}

images::Bytes png_of(const RgbaImage& picture) { return exports::encode(picture, exports::Format::Png).value(); }

void write(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string_view text_of(const images::Bytes& bytes) {
    return std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

TEST(AssetJobs, OnlyPicturesLeave) {
    const std::filesystem::path dir = testing::scratch_dir("asset-jobs");
    const images::Bytes png = png_of(filled(3, 2, {255, 0, 0, 255}));
    write(dir / "logo.png", text_of(png));
    write(dir / "id_ed25519", "-----BEGIN OPENSSH PRIVATE KEY-----\nsecret\n");
    struct Case {
        AssetRequest request;
        std::string outcome;  // the MIME type, or the failure's start
    };
    auto path_source = [](const std::filesystem::path& path) {
        return images::EmbedSource{images::EmbedSource::Kind::Path, nullptr, path.string()};
    };
    const auto stored = images::EmbedSource{images::EmbedSource::Kind::Bytes, std::make_shared<const images::Bytes>(png), {}};
    for (const Case& c : {
             Case{{std::string("<svg xmlns=\"http://www.w3.org/2000/svg\"></svg>"), "", std::nullopt}, "image/svg+xml"},
             Case{{std::nullopt, "logo-1.png", stored}, "image/png"},
             Case{{std::nullopt, (dir / "logo.png").string(), path_source(dir / "logo.png")}, "image/png"},
             // Whatever a layer names, a key or a page never leaves as an asset.
             Case{{std::nullopt, (dir / "id_ed25519").string(), path_source(dir / "id_ed25519")}, not_an_image},
             Case{{std::nullopt, "data:text/plain;base64,aGVsbG8=", std::nullopt}, not_an_image},
             Case{{std::nullopt, "https://example.invalid/a.png", std::nullopt, false}, "fetching from the web is turned off"},
             Case{{std::nullopt, "relative.png", std::nullopt}, "no picture is stored or found for `relative.png`"},
         }) {
        auto value = get_asset(c.request);
        if (!value.ok()) {
            EXPECT_EQ(value.error().rfind(c.outcome, 0), 0u) << c.request.source << ": " << value.error();
            continue;
        }
        EXPECT_EQ(value.value()["mime_type"], c.outcome) << c.request.source;
        EXPECT_TRUE(value.value().contains("data"));
        EXPECT_FALSE(value.value().contains("path"));
    }
    // Written out, the copy is the stored bytes.
    AssetRequest to_file{std::nullopt, "logo-1.png", stored};
    to_file.destination = (dir / "out.png").string();
    auto written = get_asset(to_file);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(written.value()["path"], (dir / "out.png").string());
    std::ifstream back(dir / "out.png", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(back), {}), text_of(png));
    EXPECT_FALSE(get_asset(to_file).ok());  // no overwrite
    std::filesystem::remove_all(dir);
}

TEST(AssetJobs, AddAssetReadsOrRefuses) {
    const std::filesystem::path dir = testing::scratch_dir("add-asset");
    write(dir / "logo.png", text_of(png_of(filled(3, 2, {0, 0, 0, 255}))));
    auto read = add_asset((dir / "logo.png").string(), std::nullopt, false);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().name_hint, "logo");
    struct Case {
        std::optional<std::string> path, url;
        std::string failure;
    };
    for (const Case& c : {Case{"", std::nullopt, "path must be absolute"}, Case{"a.png", std::nullopt, "path must be absolute"},
                          Case{std::nullopt, "ftp://host/a.png", "url must start with http:// or https://"},
                          Case{std::nullopt, "https://example.invalid/a.png", "fetching from the web is turned off"},
                          Case{std::nullopt, std::nullopt, "path or url is required"},
                          Case{(dir / "missing.png").string(), std::nullopt, (dir / "missing.png").string()}}) {
        auto result = add_asset(c.path, c.url, false);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().rfind(c.failure, 0), 0u) << result.error();
    }
    std::filesystem::remove_all(dir);
}

TEST(ReferenceJobs, LineUpScalesToTheRenderWidthAtTheTop) {
    const RgbaImage reference = filled(100, 400, {0, 0, 0, 255});
    const RgbaImage lined = line_up(reference, 50, 100);  // a page twice as wide, cut below the render
    EXPECT_EQ(lined.width, 50u);
    EXPECT_EQ(lined.height, 100u);
    EXPECT_EQ(lined.pixels[3], 255);
    const RgbaImage shorter = line_up(filled(100, 40, {0, 0, 0, 255}), 100, 60);  // extended with transparency
    EXPECT_EQ(shorter.pixels[(39 * 100) * 4 + 3], 255);
    EXPECT_EQ(shorter.pixels[(40 * 100) * 4 + 3], 0);
}

TEST(ReferenceJobs, ComparisonAndReport) {
    RgbaImage render = filled(40, 20, {255, 255, 255, 255});
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 0; x < 10; ++x) render.pixels[(y * 40 + x) * 4] = 0;  // cyan strip on the left
    }
    {
        auto [report, text] = comparison_report(compare_to(render, render, 0.1f), {40, 20, 40, 20, 1, 1});
        EXPECT_EQ(report["differing_pixels"], 0);
        EXPECT_TRUE(report["bounds"].is_null());
        EXPECT_TRUE(report["overlay_node_id"].is_null());
        EXPECT_EQ(text.rfind("No pixel differs", 0), 0u);
    }
    RgbaImage moved = filled(40, 20, {255, 255, 255, 255});
    for (std::uint32_t y = 0; y < 20; ++y) {
        for (std::uint32_t x = 5; x < 15; ++x) moved.pixels[(y * 40 + x) * 4] = 0;
    }
    const compare::Comparison comparison = compare_to(render, moved, 0.1f);
    auto [report, text] = comparison_report(comparison, {40, 20, 40, 20, 1, 1});
    EXPECT_EQ(report["differing_pixels"], 2 * 5 * 20);
    EXPECT_EQ(report["bounds"].dump(), R"({"x":0,"y":0,"width":15,"height":20})");
    // The picture is the render in grey with the differences in red.
    EXPECT_EQ(comparison.overlay.width, 40u);
    const std::uint8_t* strip = &comparison.overlay.pixels[(0 * 40 + 0) * 4];
    EXPECT_EQ(strip[0], 230);
    const std::uint8_t* white = &comparison.overlay.pixels[(0 * 40 + 30) * 4];
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(text.rfind("25 % of the pixels differ (200 of 800)", 0), 0u) << text;
}

TEST(ReferenceJobs, LoadingRefusesWhatIsNoPicture) {
    const std::filesystem::path dir = testing::scratch_dir("reference-load");
    write(dir / "notes.png", "not a picture");
    const images::Bytes png = png_of(filled(4, 4, {1, 2, 3, 255}));
    write(dir / "ok.png", text_of(png));
    auto path_source = [&](const char* name) {
        return ReferenceSource{(dir / name).string(), images::EmbedSource{images::EmbedSource::Kind::Path, nullptr, (dir / name).string()}};
    };
    auto ok = load_reference(path_source("ok.png"), false);
    ASSERT_TRUE(ok.ok()) << ok.error();
    EXPECT_EQ(ok.value().picture.width, 4u);
    EXPECT_EQ(ok.value().picture.pixels[0], 1);
    EXPECT_FALSE(load_reference(path_source("notes.png"), false).ok());
    auto web = load_reference(ReferenceSource{"https://example.invalid/x.png", std::nullopt}, false);
    ASSERT_FALSE(web.ok());
    EXPECT_EQ(web.error().rfind("fetching from the web is turned off", 0), 0u);
    std::filesystem::remove_all(dir);
}

class PlaceReference : public testing::EditorTest {};

TEST_F(PlaceReference, OneLockedLayerReplacedOnTheNextCall) {
    const design_core::NodeId card = add(R"(<div style="width: 120px; height: 80px"></div>)", {30, 40}).front();
    editor->ensure_layout();
    auto bytes = std::make_shared<const images::Bytes>(png_of(filled(2, 2, {9, 9, 9, 255})));
    auto first = place_reference(*editor, card, "reference-1.png", bytes);
    ASSERT_TRUE(first.ok()) << first.error();
    const design_core::Node* placed = editor->document.get(first.value());
    ASSERT_NE(placed, nullptr);
    EXPECT_TRUE(placed->locked);
    EXPECT_EQ(placed->name, "Reference");
    EXPECT_EQ(editor->document.root_position(first.value()).x, 30);
    EXPECT_TRUE(editor->images.sources.contains("reference-1.png"));
    auto second = place_reference(*editor, card, "reference-2.png", bytes);
    ASSERT_TRUE(second.ok());
    EXPECT_FALSE(editor->document.contains(first.value()));
    EXPECT_EQ(editor->document.roots().size(), 2u);
}

TEST(FontInfo, InstalledFacesAsFreeTypeReadsThem) {
    auto info = font_info({"DejaVu Sans", "No Such Family Here"}, {});
    ASSERT_TRUE(info.ok()) << info.error();
    const ordered_json& families = info.value()["families"];
    ASSERT_EQ(families.size(), 2u);
    const ordered_json& dejavu = families[0];
    EXPECT_TRUE(dejavu["installed"].get<bool>());
    bool regular = false;
    for (const ordered_json& face : dejavu["faces"]) {
        if (face["postscript_name"] != "DejaVuSans") continue;
        regular = true;
        EXPECT_EQ(face["weight"], 400);
        EXPECT_FALSE(face["italic"].get<bool>());
        EXPECT_EQ(face["axes"].size(), 0u);
    }
    EXPECT_TRUE(regular) << dejavu.dump(2);
    EXPECT_FALSE(families[1]["installed"].get<bool>());
    EXPECT_TRUE(families[1]["faces"].empty());
    EXPECT_TRUE(families[1]["substitute"].is_string());
}

}  // namespace
}  // namespace olvik::mcp_tools

namespace olvik::mcp_tools {
namespace {

// Oracle (OLVIK_ORACLE=1): the faces of a static and a variable family as fontTools reads the same files.
// FONTCONFIG_FILE names a configuration that adds the variable Inter of the test fonts folder.
TEST(FontInfoOracle, FacesAsFontToolsReadsThem) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle tests run with OLVIK_ORACLE=1";
    auto info = font_info({"DejaVu Sans", "Liberation Serif", "Inter", "Noto Sans"}, {});
    ASSERT_TRUE(info.ok()) << info.error();
    bool variable = false;
    for (const auto& family : info.value()["families"]) {
        for (const auto& face : family["faces"]) variable |= !face["axes"].empty();
    }
    EXPECT_TRUE(variable) << "no variable face: is the variable Inter in the test fonts folder?";
    const std::filesystem::path report = std::filesystem::temp_directory_path() /
                                         ("font-info-" + std::to_string(::getpid()) + ".json");
    std::ofstream(report) << info.value().dump();
    const std::string command = "/usr/bin/python3 '" OLVIK_APP_ORACLES "/font_info_fonttools.py' '" + report.string() + "'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::filesystem::remove(report);
}

}  // namespace
}  // namespace olvik::mcp_tools
