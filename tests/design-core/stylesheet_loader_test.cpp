/*
 * Checks FileLoader on a real folder tree. Local sheets load only from inside the folder it was
 * built with, http and https URLs go to a fetch callback if there is one, and imports are resolved
 * against the sheet that holds them. SiteFolder builds a fresh tree before each test and deletes
 * it afterwards, so tests share a layout but no files.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "design-core/stylesheet/stylesheet.h"

using namespace design_core;
namespace fs = std::filesystem;

namespace {

// A folder of sheets in the temporary directory:
//   <root>/site/index.html, site/css/main.css, site/css/parts/a.css, site/lib.css,
//   <root>/secret.css (outside the site), site/escape.css -> ../secret.css (symbolic link).
class SiteFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time out of each other's
        // folders.
        root_ = fs::temp_directory_path() / ("olvik-sheets-" + std::to_string(getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run may have left; a missing folder is not an error.
        fs::remove_all(root_);
        fs::create_directories(site() / "css" / "parts");
        write(site() / "index.html", "<html></html>");
        write(site() / "css" / "main.css",
              "@import 'parts/a.css'; @import '../lib.css'; @import '../../secret.css'; @import 'escape.css';"
              ".main { background: url(../img/bg.png) }");
        write(site() / "css" / "parts" / "a.css", ".a { mask: url(\"m.svg#x\") }");
        write(site() / "lib.css", ".lib { color: red }");
        write(root_ / "secret.css", ".secret { color: red }");
        fs::create_symlink(root_ / "secret.css", site() / "escape.css");
        // The import in main.css is resolved next to that sheet, so it needs a link in css/ as
        // well as the one in site/.
        fs::create_symlink(root_ / "secret.css", site() / "css" / "escape.css");
    }
    void TearDown() override { fs::remove_all(root_); }

    fs::path site() const { return root_ / "site"; }
    // Names a file, not the folder, because resolving replaces the last path segment.
    std::string base() const { return (site() / "index.html").string(); }
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete on return. Its folder must already exist.
    static void write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

    fs::path root_;
};

TEST_F(SiteFolder, ReadsOnlyInsideTheFolder) {
    // Built without a fetcher, so the https row fails as well.
    FileLoader loader(site());
    struct Case {
        std::string url;
        // A query or fragment is ignored for files. A file URL that names another host is refused
        // even though its path exists, and so is a folder.
        bool loads;
    } cases[] = {
        {"css/main.css", true},
        {"./css/../lib.css", true},
        {"lib.css?v=2#top", true},
        {"../secret.css", false},
        {"css/../../secret.css", false},
        {"%2e%2e/secret.css", false},
        {"escape.css", false},
        {(root_ / "secret.css").string(), false},
        {"/etc/passwd", false},
        {"file://" + (site() / "lib.css").string(), true},
        {"file://" + (root_ / "secret.css").string(), false},
        {"file://elsewhere" + (site() / "lib.css").string(), false},
        {"css", false},
        {"missing.css", false},
        {"ftp://example.com/a.css", false},
        {"javascript:alert(1)", false},
        {"https://example.com/a.css", false},
    };
    for (const auto& c : cases) EXPECT_EQ(loader.stylesheet(c.url, base()).has_value(), c.loads) << c.url;

    auto sheet = loader.stylesheet("css/main.css", base());
    ASSERT_TRUE(sheet);
    // The temporary directory may itself be reached through a link, so the expected path is made
    // canonical too.
    EXPECT_EQ(sheet->url, fs::weakly_canonical(site() / "css" / "main.css").string());
    EXPECT_TRUE(sheet->text.starts_with("@import"));
}

TEST_F(SiteFolder, RemoteUrlsGoToTheFetcherOnlyForHttp) {
    std::vector<std::string> fetched;
    // The callback always answers, so a failed load below was refused by the loader itself. It
    // writes to fetched by reference, which must outlive the loader.
    FileLoader loader(site(), [&](std::string_view url) -> std::optional<LoadedSheet> {
        fetched.emplace_back(url);
        return LoadedSheet{".remote { color: red }", std::string(url)};
    });
    EXPECT_TRUE(loader.stylesheet("https://cdn.example/a.css", base()));
    EXPECT_TRUE(loader.stylesheet("HTTP://cdn.example/b.css", base()));
    EXPECT_TRUE(loader.stylesheet("../c.css", "https://cdn.example/css/main.css"));
    EXPECT_TRUE(loader.stylesheet("//other.example/d.css", "https://cdn.example/"));
    EXPECT_FALSE(loader.stylesheet("ftp://cdn.example/e.css", base()));
    EXPECT_FALSE(loader.stylesheet("data:text/css,a{}", base()));
    // The scheme is matched in any case but passed on as written, and "//" takes its scheme from
    // the base.
    EXPECT_EQ(fetched, (std::vector<std::string>{"https://cdn.example/a.css", "HTTP://cdn.example/b.css",
                                                 "https://cdn.example/c.css", "https://other.example/d.css"}));
}

TEST_F(SiteFolder, ImportsResolveAgainstEachSheet) {
    FileLoader loader(site());
    Stylesheets sheets;
    sheets.add("@import 'css/main.css'; .page { background: url(img/p.png) }", MediaEnv{}, loader, base());
    sheets.finish();
    // Loaded sheets carry canonical paths, while the page keeps the base it was given. That is why
    // the last expected value uses site() unchanged.
    std::string css_dir = fs::weakly_canonical(site() / "css").string();
    std::vector<std::string> values;
    // Each rule in this tree has exactly one declaration, so index 0 holds its whole content.
    for (const auto& rule : sheets.rules) values.push_back((*rule.declarations)[0].value);
    // a.css and lib.css load; secret.css and the link that leads out of the folder do not.
    EXPECT_EQ(values, (std::vector<std::string>{
                          "url(\"" + css_dir + "/parts/m.svg#x\")",
                          "red",
                          "url(\"" + fs::weakly_canonical(site()).string() + "/img/bg.png\")",
                          "url(\"" + site().string() + "/img/p.png\")",
                      }));
}

}  // namespace
