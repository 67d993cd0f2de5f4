// open_document: designs, pages and what is refused, with the tabs each case leaves.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/disk/disk.h"
#include "app/documents/list.h"
#include "app/keys/installed.h"
#include "app/mcp_host/route.h"
#include "qt_loop.h"
#include "scratch_dir.h"

namespace olvik::mcp_documents {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;
using mcp_host::ToolResult;

// Sends tool calls through `mcp_host::route` and checks the JSON or error that comes back together
// with the tabs left open. Open documents and the keyring are shared by the whole process, so each
// test begins with no tabs and a fresh keyring and closes its tabs afterwards. The fixture creates
// its design with the same tools, which means the opens read a file that was really saved. A
// design is tied to its file and opens once, while a page becomes a new document each time.
ToolResult run(std::string name, json arguments) {
    auto task = mcp_host::route(std::move(name), std::move(arguments));
    return std::move(testing::run_task(task, std::chrono::seconds(60)));
}

// Reads the last content item, which must hold JSON. A failed call is recorded with its error text
// and gives null.
json info_of(const ToolResult& result) {
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
    if (!result.ok()) return nullptr;
    return std::get<mcp_host::ToolContent::Json>(result.value().back().item).value;
}

std::string error_of(const ToolResult& result) { return result.ok() ? "(no error)" : result.error(); }

// Each call installs a new, empty store, so passing no passphrase leaves a keyring without a key.
void use_passphrase(std::optional<std::string> passphrase) {
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
    if (passphrase) {
        ASSERT_TRUE(keys::installed_keyring()->set(*passphrase).ok());
    }
}

std::size_t tabs() { return documents::Documents::all().size(); }

class Open : public testing::QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        documents::Documents::close_all();
        folder = testing::scratch_dir("mcp-open");
        use_passphrase("correct horse battery");
        std::ofstream(folder / "page.html") << "<html><body><div style=\"width:40px;height:40px\"></div></body></html>";
        std::ofstream(folder / "LOUD.HTML") << "<div>loud</div>";
        std::ofstream(folder / "notes.txt") << "plain text";
        // The name says HTML but the target is a text file. `RefusedOpensLeaveNoTab` uses it to
        // show that the link's own name does not decide the kind.
        fs::create_symlink(folder / "notes.txt", folder / "notes.html");
        // A design with one layer, saved and closed.
        const json created = info_of(run("create_document", {{"name", "Design"}}));
        const std::string id = created["document"];
        // The tool reports the document as a string, which has to be parsed back into a key to
        // find the document in the list.
        auto doc = documents::Documents::by_id(*mcp_host::parse_document_key(id));
        const design_core::NodeId layer =
            doc->editor->document.create("div", design_core::Style{}, design_core::Content::children());
        doc->editor->document.attach(layer, std::nullopt, std::nullopt, {0, 0});
        design = (folder / "design.olvik").string();
        ASSERT_TRUE(run("save_document", {{"document", id}, {"path", design}}).ok());
        // With the document closed, a later open has to read the file and cannot find a tab left
        // over from here.
        documents::Documents::close_all();
    }
    void TearDown() override { documents::Documents::close_all(); }

    fs::path folder;
    std::string design;
};

TEST_F(Open, ADesignTwiceInTurnIsOneTab) {
    const json first = info_of(run("open_document", {{"path", design}}));
    EXPECT_EQ(first["path"], fs::canonical(design).string());
    EXPECT_EQ(first["title"], "design");
    EXPECT_EQ(first["dirty"], false);
    EXPECT_EQ(first["revision"], first["saved_revision"]);
    EXPECT_EQ(first["active"], true);
    documents::open_window();  // another window in front
    // The extra "." spells the same file differently, so the match must rest on the resolved path.
    // The tab also has to become active again from behind the new window.
    const json second = info_of(run("open_document", {{"path", (folder / "." / "design.olvik").string()}}));
    EXPECT_EQ(second["document"], first["document"]);
    EXPECT_EQ(second["active"], true);
    EXPECT_EQ(tabs(), 1u);
}

TEST_F(Open, ADesignTwiceAtOnceIsOneTab) {
    auto a = mcp_host::route("open_document", {{"path", design}});
    auto b = mcp_host::route("open_document", {{"path", design}});
    // Both tasks are started before the loop is run, so the second open cannot count on the first
    // having finished. The flags are captured by reference and must outlive the wait.
    bool a_done = false, b_done = false;
    a.start([&] { a_done = true; });
    b.start([&] { b_done = true; });
    ASSERT_TRUE(testing::run_until([&] { return a_done && b_done; }, std::chrono::seconds(60)));
    EXPECT_EQ(info_of(a.result())["document"], info_of(b.result())["document"]);
    EXPECT_EQ(tabs(), 1u);
}

TEST_F(Open, APageTwiceIsTwoTabsWithoutAFile) {
    const json first = info_of(run("open_document", {{"path", (folder / "page.html").string()}}));
    const json second = info_of(run("open_document", {{"path", (folder / "page.html").string()}}));
    EXPECT_NE(first["document"], second["document"]);
    EXPECT_TRUE(first["path"].is_null());
    EXPECT_EQ(first["title"], "page");
    EXPECT_EQ(first["dirty"], false);
    EXPECT_GE(first["layers"].get<int>(), 1);
    EXPECT_EQ(tabs(), 2u);
    // The upper-case extension is accepted, and the title keeps the file name's own case.
    const json loud = info_of(run("open_document", {{"path", (folder / "LOUD.HTML").string()}}));
    EXPECT_EQ(loud["title"], "LOUD");
    // A page has no file: saving it needs a path.
    EXPECT_EQ(error_of(run("save_document", {{"document", first["document"]}})), "Supply an absolute .olvik path on first save.");
}

TEST_F(Open, RefusedOpensLeaveNoTab) {
    const std::string kinds = "open .olvik designs, HTML pages (.html, .htm) or React components (.jsx, .tsx)";
    struct Case {
        json path;
        std::string error;
    } cases[] = {
        {nullptr, "path is required"},
        {5, "path is required"},
        {"design.olvik", "path must be absolute"},
        {"~/design.olvik", "path must be absolute"},
        {(folder / "missing.html").string(), file::os_error(ENOENT)},
        {(folder / "notes.html").string(), kinds},
        {(folder / "notes.txt").string(), kinds},
        {(folder / "page.html") .string() + std::string("\0x", 2), "file name contained an unexpected NUL byte"},
    };
    for (const Case& c : cases) {
        json arguments = json::object();
        // A null path stands for leaving the argument out. The case with 5 does send one, of the
        // wrong type, and must get the same error.
        if (!c.path.is_null()) arguments["path"] = c.path;
        EXPECT_EQ(error_of(run("open_document", arguments)), c.error) << c.path;
    }
    // The path cases ran with the right key in place, so their errors were about the path. From
    // here the path is good and only the key changes: first none at all, then one that does not
    // fit the file.
    use_passphrase(std::nullopt);
    EXPECT_EQ(error_of(run("open_document", {{"path", design}})),
              "Set up your document key in Olvik before opening encrypted files.");
    use_passphrase("a different passphrase");
    EXPECT_EQ(error_of(run("open_document", {{"path", design}})), "this file can't be opened with that key");
    EXPECT_EQ(tabs(), 0u);
}

}  // namespace
}  // namespace olvik::mcp_documents
