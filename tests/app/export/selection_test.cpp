// Export Selection: the file names (case-blind, the scale each picture really gets), each format written
// and read back by Pillow, several layers into one folder, pictures lowered to fit 8192 pixels, a write
// that fails half way, and the dialogs' answers (scripted here; the toolkit's own in the window's tests).
#include "app/export/selection.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "app/settings/settings.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "qt_loop.h"
#include "scratch_dir.h"

namespace olvik::exports {
namespace {

namespace fs = std::filesystem;
using design_core::NodeId;

struct Notice {
    NoticeKind kind;
    std::string text;
};

// An editor holding `html`'s top-level elements as layers, all selected in order.
struct Design {
    EditorHandle editor = Editor::create();
    std::vector<NodeId> layers;

    explicit Design(const std::string& html) {
        auto parsed = design_core::testing::read_html_fragment(html);
        EXPECT_TRUE(parsed.ok());
        float y = 0;
        for (const auto& node : parsed.value()) {
            auto ids = design_core::ops::insert_nodes(editor->document, std::nullopt,
                                                      design_core::ops::InsertMode::Append, std::span(&node, 1),
                                                      {0, y});
            EXPECT_TRUE(ids.ok());
            layers.push_back(ids.value().front());
            y += 100;
        }
        editor->ensure_layout();
        editor->selection = layers;
    }
};

std::string card(const std::string& name, int width = 40) {
    return "<div data-name=\"" + name + "\" style=\"width: " + std::to_string(width) +
           "px; height: 10px; background-color: #06c\"><p style=\"margin: 0\">x</p></div>";
}

// The dialogs' answers given up front, and what they were asked.
struct Scripted {
    std::optional<std::vector<std::string>> answer;
    std::vector<std::string> asked;  // "save FOLDER SUGGESTED" or "folder FOLDER ACCEPT"

    ExportDialogs dialogs() {
        auto reply = [this](std::string question) {
            asked.push_back(std::move(question));
            auto [sender, receiver] = async::oneshot<std::vector<std::string>>();
            if (answer) std::move(sender).send(*answer);
            return std::move(receiver);
        };
        return ExportDialogs{
            [reply](QWidget*, const fs::path& folder, const std::string& suggested) {
                return reply("save " + folder.string() + " " + suggested);
            },
            [reply](QWidget*, const fs::path& folder, const std::string& accept) {
                return reply("folder " + folder.string() + " " + accept);
            }};
    }
};

class ExportSelection : public testing::QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        folder_ = testing::scratch_dir("export-selection");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Runs the command to its notification (or none within a short wait when `expect_notice` is false).
    std::optional<Notice> run(Design& design, Scripted& script, bool expect_notice = true) {
        std::optional<Notice> notice;
        export_selection(design.editor, nullptr, script.dialogs(),
                         [&](NoticeKind kind, std::string text) { notice = Notice{kind, std::move(text)}; });
        const bool came = testing::run_until([&] { return notice.has_value(); },
                                             std::chrono::milliseconds(expect_notice ? 30000 : 300));
        EXPECT_EQ(came, expect_notice);
        return notice;
    }

    // What Pillow reads in a picture file: "PNG 80x20 RGBA".
    static std::string pillow(const fs::path& file) {
        const std::string command = "/usr/bin/python3 -c \"import sys; from PIL import Image; i = Image.open(sys.argv[1]); "
                                    "print(i.format, '%dx%d' % i.size, i.mode)\" '" + file.string() + "'";
        FILE* pipe = ::popen(command.c_str(), "r");
        std::string out;
        char buffer[256];
        while (pipe != nullptr && std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        if (pipe != nullptr) ::pclose(pipe);
        while (!out.empty() && out.back() == '\n') out.pop_back();
        return out;
    }

    static std::string text_of(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    fs::path folder_;
};

TEST(ExportSelectionNames, Candidates) {
    struct Case {
        std::string name;
        int n;
        Format format;
        float scale;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"Card", 1, Format::Png, 1, "Card.png"},
        {"Card", 2, Format::Png, 1, "Card 2.png"},
        {"Card", 1, Format::Png, 1.5f, "Card@1.5x.png"},
        {"Card", 2, Format::Jpg, 2, "Card 2@2x.jpg"},
        {"Card", 1, Format::Png, 1.004f, "Card.png"},
        {"Card", 1, Format::Html, 2, "Card.html"},
        {"Card", 2, Format::React, 2, "Card2.tsx"},
        {"Hero / Banner!", 1, Format::Png, 1, "Hero Banner.png"},
        {"  tabs\tand  spaces ", 1, Format::Png, 1, "tabs and spaces.png"},
        {"a-b_c", 1, Format::Html, 1, "a-b_c.html"},
        {"!!! ???", 1, Format::Png, 1, "Export.png"},
        {"", 3, Format::Png, 1, "Export 3.png"},
        {"Grüße 東京", 1, Format::Png, 1, "Grüße 東京.png"},
        {std::string(80, 'a'), 1, Format::Png, 1, std::string(60, 'a') + ".png"},
        {std::string(40, 'a') + std::string(30, 'e') + "\xCC\x81", 1, Format::Png, 1,
         std::string(40, 'a') + std::string(20, 'e') + ".png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(numbered_file_name(c.name, c.n, c.format, c.scale), c.file);
    }
}

TEST_F(ExportSelection, NamesAreCaseBlindAndCarryTheScaleEachPictureGets) {
    Design design(card("Card") + card("card") + card("Card") + card("Big", 6000));
    struct Case {
        Format format;
        float scale;
        std::vector<std::string> names;
    };
    const std::vector<Case> cases = {
        {Format::Png, 2, {"Card@2x.png", "card 2@2x.png", "Card 3@2x.png", "Big@1.365x.png"}},
        {Format::Png, 1, {"Card.png", "card 2.png", "Card 3.png", "Big.png"}},
        {Format::Jpg, 1.004f, {"Card.jpg", "card 2.jpg", "Card 3.jpg", "Big.jpg"}},
        {Format::Html, 2, {"Card.html", "card 2.html", "Card 3.html", "Big.html"}},
        {Format::React, 2, {"Card.tsx", "Card2.tsx", "Card3.tsx", "Big.tsx"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_names(*design.editor, design.layers, c.scale, c.format), c.names);
    }
    // A layer that is not there is named "Export".
    const std::vector<NodeId> gone{NodeId{99999}};
    EXPECT_EQ(file_names(*design.editor, gone, 1, Format::Png), std::vector<std::string>{"Export.png"});
}

TEST_F(ExportSelection, OneLayerInEachFormat) {
    struct Case {
        export_::Format format;
        std::string file;
        std::string check;  // what Pillow reads, or text the file starts with
    };
    const std::vector<Case> cases = {
        {export_::Format::Png, "Card@2x.png", "PNG 80x20 RGBA"},
        {export_::Format::Jpg, "Card@2x.jpg", "JPEG 80x20 RGB"},
        {export_::Format::Html, "Card.html", "<!doctype html>"},
        {export_::Format::React, "Card.tsx", "import \"./theme.css\";\n\nexport default function Card()"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Design design(card("Card"));
        design.editor->export_format = c.format;
        Scripted script;
        script.answer = std::vector<std::string>{(folder_ / c.file).string()};
        const std::optional<Notice> notice = run(design, script);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->kind, NoticeKind::Success);
        EXPECT_EQ(notice->text, "Exported " + c.file);
        EXPECT_EQ(script.asked, std::vector<std::string>{"save " + Settings::folder().string() + " " + c.file});
        if (c.format == export_::Format::Png || c.format == export_::Format::Jpg) {
            EXPECT_EQ(pillow(folder_ / c.file), c.check);
        } else {
            EXPECT_EQ(text_of(folder_ / c.file).rfind(c.check, 0), 0u);
        }
        if (c.format == export_::Format::React) {
            EXPECT_EQ(text_of(folder_ / "theme.css").rfind("@import \"tailwindcss\";", 0), 0u);
        }
    }
}

TEST_F(ExportSelection, SeveralLayersGoIntoOneFolderUnderNamesOfTheirOwn) {
    Design design(card("Card") + card("card") + card("Card"));
    design.editor->export_scale = 1;
    design.editor->path = folder_ / "designs" / "Poster.olvik";
    Scripted script;
    script.answer = std::vector<std::string>{folder_.string()};
    const std::optional<Notice> notice = run(design, script);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->text, "Exported 3 layers");
    EXPECT_EQ(script.asked, std::vector<std::string>{"folder " + (folder_ / "designs").string() + " Export 3 Layers"});
    EXPECT_EQ(pillow(folder_ / "Card.png"), "PNG 40x10 RGBA");
    EXPECT_EQ(pillow(folder_ / "card 2.png"), "PNG 40x10 RGBA");
    EXPECT_EQ(pillow(folder_ / "Card 3.png"), "PNG 40x10 RGBA");

    // React: one theme.css beside the components.
    design.editor->export_format = export_::Format::React;
    ASSERT_TRUE(run(design, script));
    for (const char* file : {"Card.tsx", "Card2.tsx", "Card3.tsx", "theme.css"}) {
        EXPECT_TRUE(fs::exists(folder_ / file)) << file;
    }
}

TEST_F(ExportSelection, PicturesPastTheSideLimitAreLoweredAndSaySo) {
    {
        Design design(card("Big", 6000));
        Scripted script;
        script.answer = std::vector<std::string>{(folder_ / "Big@1.365x.png").string()};
        const std::optional<Notice> notice = run(design, script);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->kind, NoticeKind::Warning);
        EXPECT_EQ(notice->text,
                  "Exported Big@1.365x.png. It was rendered at 1.365\u00D7, the most that fits in 8192 pixels.");
        EXPECT_EQ(pillow(folder_ / "Big@1.365x.png"), "PNG 8192x14 RGBA");
    }
    {
        Design design(card("Wide", 6000) + card("Small") + card("Wider", 9000));
        Scripted script;
        script.answer = std::vector<std::string>{folder_.string()};
        const std::optional<Notice> notice = run(design, script);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->kind, NoticeKind::Warning);
        EXPECT_EQ(notice->text, "Exported 3 layers. 2 layers were rendered at a lower scale to fit in 8192 pixels.");
    }
    {
        Design design(card("Wide", 6000) + card("Small"));
        Scripted script;
        script.answer = std::vector<std::string>{folder_.string()};
        const std::optional<Notice> notice = run(design, script);
        ASSERT_TRUE(notice);
        EXPECT_EQ(notice->text,
                  "Exported 2 layers. One layer was rendered at 1.365\u00D7, the most that fits in 8192 pixels.");
    }
}

TEST_F(ExportSelection, AFailedWriteStopsThereAndKeepsWhatWasWritten) {
    Design design(card("Card") + card("Card") + card("Card"));
    design.editor->export_scale = 1;
    // The second target is a folder already: the file cannot take its place.
    fs::create_directories(folder_ / "Card 2.png");
    Scripted script;
    script.answer = std::vector<std::string>{folder_.string()};
    const std::optional<Notice> notice = run(design, script);
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->kind, NoticeKind::Error);
    EXPECT_EQ(notice->text.rfind("Could not export " + (folder_ / "Card 2.png").string() + ": ", 0), 0u) << notice->text;
    EXPECT_GT(notice->text.size(), ("Could not export " + (folder_ / "Card 2.png").string() + ": ").size());
    EXPECT_TRUE(fs::is_regular_file(folder_ / "Card.png"));
    EXPECT_FALSE(fs::exists(folder_ / "Card 3.png"));

    // A folder under a regular file fails at the first layer and writes nothing.
    std::ofstream(folder_ / "plain.txt") << "x";
    script.answer = std::vector<std::string>{(folder_ / "plain.txt" / "inner").string()};
    const std::optional<Notice> refused = run(design, script);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->kind, NoticeKind::Error);
    EXPECT_EQ(refused->text.rfind("Could not export " + (folder_ / "plain.txt" / "inner" / "Card.png").string(), 0), 0u)
        << refused->text;
}

TEST_F(ExportSelection, ACancelledDialogOrNoSelectionDoesNothing) {
    Design design(card("Card"));
    Scripted cancelled;
    EXPECT_FALSE(run(design, cancelled, false));
    EXPECT_EQ(cancelled.asked.size(), 1u);
    EXPECT_TRUE(fs::is_empty(folder_));

    design.editor->selection.clear();
    Scripted never;
    never.answer = std::vector<std::string>{(folder_ / "x.png").string()};
    EXPECT_FALSE(run(design, never, false));
    EXPECT_TRUE(never.asked.empty());
}

}  // namespace
}  // namespace olvik::exports
