// The tab bar's boxes against headless Chromium laying out the same bar written as HTML and CSS: a flex
// row with the bar's padding and gaps, the strip growing from a zero basis, each tab flex 1 between 96 and
// 220 px. Three window widths, with few and with many tabs. Run by the oracle tests (OLVIK_ORACLE=1;
// needs node, playwright-core and /usr/bin/chromium).
#include <gtest/gtest.h>

#include <QTest>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/editor/editor.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/shell/frame.h"
#include "app/shell/shell.h"
#include "app/shell/tab.h"
#include "ui_test.h"

namespace olvik::ui_test {
namespace {

// The bar as the frame and the tabs describe it, in CSS (border boxes, as the toolkit sizes them).
std::string bar_html(int width, int tabs) {
    std::string html = R"(<!doctype html><style>
* { box-sizing: border-box; margin: 0; }
#bar { display: flex; flex-direction: row; align-items: center; gap: 4px; height: 40px; padding-left: 12px;
       border-bottom: 1px solid black; flex: none; }
.button { flex: none; width: 28px; height: 28px; }
#strip { display: flex; flex-direction: row; align-items: center; flex: 1 1 0%; min-width: 0; gap: 4px; }
.tab { display: flex; flex-direction: row; align-items: center; flex: 1 1 0%; min-width: 96px; max-width: 220px;
       height: 28px; padding-left: 12px; padding-right: 6px; gap: 6px; font-size: 14px; }
.title { flex: 1 1 0%; min-width: 0; overflow: hidden; white-space: nowrap; text-overflow: ellipsis; }
.close { flex: none; width: 16px; height: 16px; }
</style><body><div id="bar" style="width: )" +
                       std::to_string(width) + R"(px">
<div style="flex: none; width: 24px; height: 28px"></div>
<div class="button" data-box="home-tab"></div>
<div id="strip">)";
    for (int i = 1; i <= tabs; ++i) {
        html += "<div class=\"tab\" data-box=\"tab-" + std::to_string(i) + "\"><div class=\"title\">Design " +
                std::to_string(i) + "</div><div class=\"close\"></div></div>";
    }
    html += R"(</div>
<div class="button" data-box="new-tab"></div>
<div class="button" data-box="settings-button"></div>
<div style="flex: none"></div>
</div></body>)";
    return html;
}

// A documents list that takes no calls: nothing here closes or renames.
class NoDocuments final : public shell::ShellDocuments {
  public:
    void set_active(kit::WindowRoot*) override {}
    void close_tab(kit::WindowRoot*, std::uint64_t) override {}
    void close_other_tabs(kit::WindowRoot*, std::uint64_t) override {}
    void rename(kit::WindowRoot*, std::uint64_t, std::string) override {}
    void reveal(kit::WindowRoot*, std::uint64_t) override {}
    bool request_window_close(kit::WindowRoot*) override { return false; }
    void close_window(kit::WindowRoot*) override {}
};

struct OracleCase {
    int width;
    int tabs;
};

TEST(ShellOracle, TabBoxesAsChromiumLaysOutTheStrip) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    application();
    palette::apply(kit::Mode::Light);
    const OracleCase cases[] = {{640, 2}, {640, 12}, {1000, 3}, {1000, 30}, {1600, 5}, {1600, 9}};

    const std::filesystem::path folder = run_folder() / "shell-oracle";
    std::filesystem::create_directories(folder);
    std::string command = "node '" OLVIK_CHROMIUM_BOXES_SCRIPT "'";
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::filesystem::path page = folder / ("bar-" + std::to_string(i) + ".html");
        std::ofstream(page) << bar_html(cases[i].width, cases[i].tabs);
        command += " '" + page.string() + "'";
    }
    std::string output;
    {
        std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
        ASSERT_NE(pipe, nullptr);
        char buffer[4096];
        while (std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe.get())) output.append(buffer, got);
    }
    const nlohmann::json pages = nlohmann::json::parse(output, nullptr, false);
    ASSERT_TRUE(pages.is_array()) << output;
    ASSERT_EQ(pages.size(), std::size(cases));

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const OracleCase& c = cases[i];
        SCOPED_TRACE(std::to_string(c.width) + " px, " + std::to_string(c.tabs) + " tabs");
        kit::WindowRoot root;
        auto* shell = new shell::Shell(&root, std::make_shared<NoDocuments>());
        root.set_content(shell);
        root.resize(c.width, 300);
        for (int t = 1; t <= c.tabs; ++t) {
            EditorHandle editor = Editor::create(EditorSetup{std::vector<std::string>{}});
            editor->name = "Design " + std::to_string(t);
            shell->add_document(std::uint64_t(t), editor);
        }
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        settle();
        ASSERT_EQ(pages[i].size(), std::size_t(c.tabs) + 3);
        for (const auto& [name, box] : pages[i].items()) {
            SCOPED_TRACE(name);
            QWidget* widget = root.findChild<QWidget*>(QString::fromStdString(name));
            ASSERT_NE(widget, nullptr);
            // A tab past the strip's end lies where Chromium puts it too, clipped by the strip.
            const QRect ours(widget->mapTo(&root, QPoint(0, 0)), widget->size());
            EXPECT_NEAR(ours.x(), box[0].get<double>(), 1.0);
            EXPECT_NEAR(ours.y(), box[1].get<double>(), 1.0);
            EXPECT_NEAR(ours.width(), box[2].get<double>(), 1.0);
            EXPECT_NEAR(ours.height(), box[3].get<double>(), 1.0);
        }
    }
}

}  // namespace
}  // namespace olvik::ui_test
