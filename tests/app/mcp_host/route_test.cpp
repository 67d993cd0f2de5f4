// Routing of agent calls: document ids, the choice of the document, the document block, the agent
// activity record and finished_working on a held clock, and save_document's table.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <filesystem>
#include <fstream>

#include "app/async/clock.h"
#include "app/documents/list.h"
#include "app/keys/installed.h"
#include "app/mcp_host/route.h"
#include "app/program/globals.h"
#include "qt_loop.h"
#include "scratch_dir.h"

namespace olvik::mcp_host {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::ordered_json;

// Sends calls through route() as an agent would, waits for the task and reads back either the
// structured value or the error text. The tests share process-wide state: the open documents, the
// installed clock and the keyring. Route therefore closes the documents around each test and takes
// the held clock away, while Save also installs a passphrase and a scratch folder. Timing tests
// first create a document, then hold the clock and reset the agent record, so that calls and
// seconds count from a known point. The id parsers and the document block are tested directly,
// without a call.
ToolResult run(std::string name, json arguments = json::object()) {
    auto task = route(std::move(name), std::move(arguments));
    return std::move(testing::run_task(task, std::chrono::seconds(60)));
}

// The structured value of an answer (the last JSON item).
json data_of(const ToolResult& result) {
    // EXPECT is used because an ASSERT needs a function that returns void; after a failure the
    // caller gets a null value.
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : result.error());
    if (!result.ok()) return nullptr;
    // Stays null when the answer has no JSON item; otherwise later items overwrite earlier ones.
    json last;
    for (const ToolContent& item : result.value()) {
        if (auto* value = std::get_if<ToolContent::Json>(&item.item)) last = value->value;
    }
    return last;
}

// A call that succeeds against expectation yields "(no error)", so the comparison fails with
// readable text.
std::string error_of(const ToolResult& result) { return result.ok() ? "(no error)" : result.error(); }

void use_passphrase(std::optional<std::string> passphrase) {
    // A new in-memory store replaces the former one on each use, so a passphrase set earlier does
    // not carry over. With no argument value the keyring stays empty, which is how the tests reach
    // the refusals for a missing key.
    keys::install_keyring(std::make_shared<keys::MemoryStore>());
    if (passphrase) {
        ASSERT_TRUE(keys::installed_keyring()->set(*passphrase).ok());
    }
}

// The notices of the design's window, once the steps queued for it have run.
std::vector<kit::Notice> notices_of(const documents::OpenDoc& doc) {
    QCoreApplication::processEvents();
    kit::WindowRoot* root = documents::root_of(doc.window);
    // A window without a root reads the same as one without notices, so tests that expect a notice
    // check the count before indexing.
    return root != nullptr ? root->notices() : std::vector<kit::Notice>{};
}

class Route : public testing::QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        // Tests count the listed documents and expect "no document is open", so they must start
        // from an empty list whatever ran before.
        documents::Documents::close_all();
    }
    void TearDown() override {
        documents::Documents::close_all();
        // Takes away the clock a test may have held, so that the next test does not run on stopped
        // time.
        async::install_clock(nullptr);
    }
    // Holds the application's clock at `at`: a still clock that moves only when the test moves it.
    std::shared_ptr<async::FakeClock> hold_clock(Instant at) {
        auto clock = std::make_shared<async::FakeClock>();
        async::install_clock(clock);
        clock->set(at);
        return clock;
    }

    documents::OpenDoc create(json arguments = json::object()) {
        // Goes through the tool itself, so the new document has already counted one agent call and
        // is in front. The id in the answer, such as "d4", is parsed back to find the open
        // document.
        const json info = data_of(run("create_document", std::move(arguments)));
        return *documents::Documents::by_id(*parse_document_key(info["document"].get<std::string>()));
    }
};

TEST(DocumentIds, ArgumentAndResultForms) {
    // `argument` is the lenient reading of what agents send and `key` the stricter reading of ids
    // in results: "dd7" and "7" pass as an argument but not as a key. Spaces and a minus sign fail
    // both. The largest 64-bit value is accepted, and one more is refused instead of wrapping to
    // 0. An empty {} means no value.
    struct Case {
        const char* text;
        std::optional<std::uint64_t> argument;
        std::optional<std::uint64_t> key;
    } cases[] = {
        {"d7", 7, 7},        {"dd7", 7, std::nullopt},  {"7", 7, std::nullopt},
        {"d+7", 7, 7},       {" d7", {}, {}},           {"d7 ", {}, {}},
        {"d", {}, {}},       {"d-7", {}, {}},           {"dx", {}, {}},
        {"", {}, {}},        {"d+", {}, {}},            {"d18446744073709551615", UINT64_MAX, UINT64_MAX},
        {"d18446744073709551616", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_document_arg(c.text), c.argument) << c.text;
        EXPECT_EQ(parse_document_key(c.text), c.key) << c.text;
    }
}

TEST(DocumentBlock, DataFromTheLastJsonItemOrTheText) {
    // ordered_json keeps insertion order, so the comparison covers the order of the block's
    // members as well as their names.
    auto keys = [](const json& block) {
        std::vector<std::string> out;
        for (const auto& [key, value] : block.items()) out.push_back(key);
        return out;
    };
    // The numbers are the document id, the revision of the answer and the current revision. Plain
    // text stays as the first item, and the block added after it repeats the sentence under
    // data.summary.
    Items sentence = with_document_block(text("Moved 2 layers."), 4, 9, 9);
    ASSERT_EQ(sentence.size(), 2u);
    const json block = std::get<ToolContent::Json>(sentence[1].item).value;
    EXPECT_EQ(keys(block), (std::vector<std::string>{"document", "revision", "current_revision", "changed_during_call", "data"}));
    EXPECT_EQ(block.dump(), R"({"document":"d4","revision":9,"current_revision":9,"changed_during_call":false,"data":{"summary":"Moved 2 layers."}})");

    // Text that parses as a JSON object becomes `data` itself instead of a summary. Revisions 2
    // and 3 differ, hence changed_during_call is true.
    EXPECT_EQ(std::get<ToolContent::Json>(with_document_block(text("{\"a\": 1}"), 1, 2, 3)[1].item).value.dump(),
              R"({"document":"d1","revision":2,"current_revision":3,"changed_during_call":true,"data":{"a":1}})");
    // Four items go in and three come out: the text, the picture and the block. Both JSON items
    // leave the list; {"n":2} becomes `data` as the last one, and {"n":1} appears nowhere in the
    // result.
    Items two = text("first");
    two.push_back(ToolContent::json({{"n", 1}}));
    two.push_back(ToolContent::image("AAAA", "image/png"));
    two.push_back(ToolContent::json({{"n", 2}}));
    Items built = with_document_block(std::move(two), 1, 1, 1);
    ASSERT_EQ(built.size(), 3u);
    EXPECT_TRUE(std::holds_alternative<ToolContent::Text>(built[0].item));
    EXPECT_TRUE(std::holds_alternative<ToolContent::Image>(built[1].item));
    EXPECT_EQ(std::get<ToolContent::Json>(built[2].item).value["data"], (json{{"n", 2}}));
    // With no items at all the block stands alone and its `data` is null.
    EXPECT_TRUE(std::get<ToolContent::Json>(with_document_block({}, 1, 1, 1)[0].item).value["data"].is_null());
}

TEST_F(Route, NoDocumentOpen) {
    EXPECT_EQ(data_of(run("list_documents")).dump(), R"({"documents":[]})");
    EXPECT_EQ(error_of(run("get_tree")), "no document is open");
    // Home in front of a window, documents in another: still no document.
    create();
    documents::open_window();
    EXPECT_EQ(error_of(run("get_tree")), "no document is open");
    // The created document is still open and listed, so the refusal above depends on which window
    // is in front and not on the number of documents.
    EXPECT_EQ(data_of(run("list_documents"))["documents"].size(), 1u);
}

TEST_F(Route, CreateDocumentNamesAndActivity) {
    const json named = data_of(run("create_document", {{"name", "A"}}));
    EXPECT_EQ(named["title"], "A");
    EXPECT_TRUE(named["path"].is_null());
    EXPECT_EQ(named["dirty"], false);
    EXPECT_EQ(named["active"], true);
    std::vector<std::string> keys;
    for (const auto& [key, value] : named.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"document", "title", "path", "revision", "saved_revision", "dirty",
                                              "active", "artboards", "layers"}));
    // A name that is not text counts as absent, so the number 5 gives the default title instead of
    // an error.
    const json unnamed = data_of(run("create_document", {{"name", 5}}));
    EXPECT_EQ(unnamed["title"], "Untitled");
    auto doc = documents::Documents::by_id(*parse_document_key(unnamed["document"].get<std::string>()));
    ASSERT_TRUE(doc);
    // create_document is counted on the document it makes, which is why the timing tests below
    // reset the record after create().
    EXPECT_EQ(doc->editor->agent.task_calls, 1u);
    // The first document is no longer in front.
    const json listed = data_of(run("list_documents"));
    EXPECT_EQ(listed["documents"][0]["active"], false);
    EXPECT_EQ(listed["documents"][1]["active"], true);
}

TEST_F(Route, TheDocumentArgumentChoosesOrQuotes) {
    const documents::OpenDoc first = create();
    create();  // in front now
    const std::string id = std::to_string(first.id);
    // With id 3 the texts are "d3", "dd3", "3" and "d+3", and the answer gives "d3" for all four.
    // Since the other document is in front, a call that ignored the argument would report the
    // wrong id.
    for (const std::string& text : {"d" + id, "dd" + id, id, "d+" + id}) {
        EXPECT_EQ(data_of(run("finished_working", {{"document", text}}))["document"], "d" + id) << text;
    }
    // The text is quoted back exactly as sent, leading space included.
    EXPECT_EQ(error_of(run("get_tree", {{"document", " d" + id}})),
              "no open document ` d" + id + "`; get_document lists the open ones");
    EXPECT_EQ(error_of(run("get_tree", {{"document", "d999"}})), "no open document `d999`; get_document lists the open ones");
}

TEST_F(Route, ARefusedCallStillCountsAndFinishedWorkingReportsIt) {
    const documents::OpenDoc doc = create();
    const std::shared_ptr<async::FakeClock> clock = hold_clock(Instant{} + std::chrono::hours(1));
    // Clears the call that create() recorded before the clock was held; otherwise the count and
    // the duration below would include it.
    doc.editor->agent = AgentActivity{};
    const std::string id = "d" + std::to_string(doc.id);
    (void)run("get_tree", {{"document", id}});
    // Revision 0 is not the current one, so the edit is refused before it runs, but it still adds
    // to the call count.
    EXPECT_EQ(error_of(run("update_styles", {{"document", id}, {"if_revision", 0}})),
              "Document changed: expected revision 0, current revision " +
                  std::to_string(doc.editor->document.version()) + ". Re-read before editing.");
    (void)run("get_node", {{"document", id}});
    clock->set(clock->now() + std::chrono::seconds(59));
    // The expected 3 calls are get_tree, the refused update_styles and get_node; finished_working
    // does not count itself. The summary is trimmed, and an if_revision of "x" does not get in the
    // way of finishing.
    const json finished = data_of(run("finished_working", {{"document", id}, {"summary", "  Built the hero.  "}, {"if_revision", "x"}}));
    EXPECT_EQ(finished.dump(), "{\"document\":\"" + id +
                                   "\",\"finished\":true,\"duration_seconds\":59,\"calls\":3,\"summary\":\"Built the hero.\"}");
    ASSERT_EQ(notices_of(doc).size(), 1u);
    EXPECT_EQ(notices_of(doc)[0].kind, NoticeKind::Success);
    EXPECT_EQ(notices_of(doc)[0].text, "Agent finished in \u201CUntitled\u201D: Built the hero. (under a minute)");
    EXPECT_FALSE(doc.editor->finished_work);  // it is in front
}

TEST_F(Route, FinishedWorkingTable) {
    const documents::OpenDoc doc = create({{"name", "Landing"}});
    const std::string id = "d" + std::to_string(doc.id);
    const std::shared_ptr<async::FakeClock> clock = hold_clock(Instant{} + std::chrono::hours(1));
    doc.editor->agent = AgentActivity{};

    // No task: nothing finished, nothing told.
    EXPECT_EQ(data_of(run("finished_working", {{"document", id}})).dump(),
              "{\"document\":\"" + id + "\",\"finished\":false,\"duration_seconds\":null,\"calls\":null,\"summary\":null}");
    // Finishing without a recorded task is a successful answer with null fields and leaves the
    // window without a notice.
    EXPECT_TRUE(notices_of(doc).empty());

    // 125 seconds, a blank summary, another document in front: the tab is marked.
    doc.editor->agent.record_call("write_html", doc.editor->now());
    // The first recorded call starts the task and the second one, 100 seconds later, does not
    // restart it: 100 + 25 gives the 125 seconds expected below, where counting from the last call
    // would give 25.
    clock->set(clock->now() + std::chrono::seconds(100));
    doc.editor->agent.record_call("get_screenshot", doc.editor->now());
    clock->set(clock->now() + std::chrono::seconds(25));
    // This call is recorded on the new document, so the count for `doc` stays at 2.
    create();
    const json finished = data_of(run("finished_working", {{"document", id}, {"summary", "   "}}));
    EXPECT_EQ(finished["duration_seconds"], 125);
    EXPECT_EQ(finished["calls"], 2);
    EXPECT_TRUE(finished["summary"].is_null());
    ASSERT_EQ(notices_of(doc).size(), 1u);
    EXPECT_EQ(notices_of(doc)[0].kind, NoticeKind::Success);
    // 125 seconds is shown as 2 whole minutes, and a blank summary drops the colon and the text
    // after the title.
    EXPECT_EQ(notices_of(doc)[0].text, "Agent finished in \u201CLanding\u201D (2 min)");
    EXPECT_TRUE(doc.editor->finished_work);
    documents::activate_doc(doc);
    QCoreApplication::processEvents();  // the tab comes to the front once the call has been handled
    EXPECT_FALSE(doc.editor->finished_work);
    // Minutes are rounded down, and anything under 60 seconds has its own wording: 3599 seconds is
    // 59 min, not an hour.
    EXPECT_EQ(duration_text(0), "under a minute");
    EXPECT_EQ(duration_text(60), "1 min");
    EXPECT_EQ(duration_text(3599), "59 min");
}

class Save : public Route {
  protected:
    void SetUp() override {
        Route::SetUp();
        folder = testing::scratch_dir("mcp-save");  // inside the temporary folder agents may write to
        // Saving needs a key, so each test here starts with a passphrase in force; the table below
        // takes it away near its end.
        use_passphrase("correct horse battery");
    }
    std::string at(const char* name) const { return (folder / name).string(); }
    fs::path folder;
};

TEST_F(Save, SaveDocumentTable) {
    const documents::OpenDoc doc = create();
    const std::string id = "d" + std::to_string(doc.id);
    // A new document has no path of its own to fall back on, so the argument is required until the
    // first save succeeds.
    EXPECT_EQ(error_of(run("save_document", {{"document", id}})), "Supply an absolute .olvik path on first save.");
    EXPECT_NE(error_of(run("save_document", {{"document", id}, {"path", "/etc/a.olvik"}})).find("/etc is outside the folders agents may write to"), std::string::npos);
    EXPECT_EQ(error_of(run("save_document", {{"document", id}, {"path", at("a.png")}})), "path must end in .olvik");

    const json saved = data_of(run("save_document", {{"document", id}, {"path", at("a.olvik")}}));
    // The fields sit under `data` because save_document answers with the document block, unlike
    // create_document and finished_working, whose fields are at the top level. The title changes
    // from "Untitled" to the file name without its extension.
    EXPECT_EQ(saved["data"]["path"], at("a.olvik"));
    EXPECT_EQ(saved["data"]["dirty"], false);
    EXPECT_EQ(saved["data"]["title"], "a");
    std::ifstream file(at("a.olvik"), std::ios::binary);
    char magic[8] = {};
    file.read(magic, 8);
    // The length 8 is passed so that the comparison takes five letters and three control bytes;
    // binary mode keeps the line-end bytes as they are on disk.
    EXPECT_EQ(std::string(magic, 8), std::string("OLVIK\r\n\x1a", 8));

    // The document's own file: no overwrite needed, with or without the path.
    EXPECT_TRUE(run("save_document", {{"document", id}}).ok());
    EXPECT_TRUE(run("save_document", {{"document", id}, {"path", at("a.olvik")}}).ok());

    // The temporary stream is closed at the end of the statement, so the file exists before the
    // next call looks for it.
    std::ofstream(at("other.olvik")) << "someone else's";
    // A null here means that the argument is left out. The text "true" and the number 1 are
    // refused just like false: replacing a file takes a JSON true.
    for (const json& overwrite : {json(nullptr), json("true"), json(false), json(1)}) {
        json arguments{{"document", id}, {"path", at("other.olvik")}};
        if (!overwrite.is_null()) arguments["overwrite"] = overwrite;
        EXPECT_EQ(error_of(run("save_document", arguments)), "destination exists; pass overwrite=true to replace it") << overwrite;
    }
    EXPECT_TRUE(run("save_document", {{"document", id}, {"path", at("other.olvik")}, {"overwrite", true}}).ok());
    // Saving under another name moves the document to that path, which the next case relies on to
    // find the file held by this tab.
    EXPECT_EQ(doc.editor->path->string(), at("other.olvik"));

    // Another tab's file.
    const documents::OpenDoc second = create();
    const std::string second_id = "d" + std::to_string(second.id);
    // overwrite=true gets past an existing file but not past a file that another tab has open; the
    // message names that tab by its document id.
    EXPECT_EQ(error_of(run("save_document", {{"document", second_id}, {"path", at("other.olvik")}, {"overwrite", true}})),
              "that file is open in another tab (" + id + "); save elsewhere or close it first");

    // No passphrase and no key of its own.
    use_passphrase(std::nullopt);
    EXPECT_EQ(error_of(run("save_document", {{"document", second_id}, {"path", at("b.olvik")}})),
              "Set up your encryption key in Olvik before saving.");
    // The refusal comes before anything is created at the destination.
    EXPECT_FALSE(fs::exists(at("b.olvik")));
    // A design whose key belongs to a keyring passphrase no longer in force needs a new key; one
    // unlocked with a key of its own (generation 0) keeps sealing with it.
    EXPECT_EQ(error_of(run("save_document", {{"document", id}})), "no key is set up");
    // The keyring still has no passphrase and the call is the same as above; the changed
    // generation alone turns the refusal into a save.
    doc.editor->key_slot->generation = 0;
    EXPECT_TRUE(run("save_document", {{"document", id}}).ok());
}

}  // namespace
}  // namespace olvik::mcp_host
