// The editor's image jobs against a loopback image server that answers after half a second.

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "design-core/ops/style.h"
#include "editor_fixture.h"
#include "shaders/catalog.h"

namespace olvik {
namespace {

using design_core::NodeId;
using testing::EditorTest;

// image_server.py beside this file (its path given by the build), on an ephemeral port; its log read with the editor's own client
// left out (a blocking read through curl would need no event loop, but Python is simpler to trust).
class ImageServer {
  public:
    // Starts the server as a child process with a pipe to its input and another from its output.
    // The constructor returns only after the server has printed its port, so url() works from then
    // on.
    ImageServer() {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe");
        const std::string script = OLVIK_IMAGE_SERVER;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            // The child must not keep the write end of its own input, or it would never see that
            // input end when the parent closes its side.
            close(to_child[1]);
            close(from_child[0]);
            execlp("python3", "python3", script.c_str(), "500", static_cast<char*>(nullptr));
            // Reached only if Python could not be started. _exit leaves without running the exit
            // handlers or flushing the buffers copied from the parent.
            _exit(127);
        }
        close(to_child[0]);
        // With the parent's copy of the write end closed, a child that dies early ends the stream,
        // and the read below fails instead of waiting forever.
        close(from_child[1]);
        stdin_ = to_child[1];
        FILE* out = fdopen(from_child[0], "r");
        if (std::fscanf(out, "%d", &port_) != 1) throw std::runtime_error("the image server did not start");
        // Closes the pipe's descriptor as well; the port is all that is read from it.
        std::fclose(out);
    }
    ~ImageServer() {
        // Ends the server's input, then sends the signal, and last waits for the process so that
        // no zombie is left behind.
        close(stdin_);
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // Fetches the server's record through a separate Python process and blocks until it has
    // finished. An empty answer makes the JSON parser throw.
    nlohmann::json log() const {
        std::string command = "python3 -c \"import urllib.request,sys;sys.stdout.write(urllib.request.urlopen('" +
                              url("/_log") + "').read().decode())\"";
        std::string body;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buffer[4096];
            for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) body.append(buffer, n);
            pclose(pipe);
        }
        return nlohmann::json::parse(body);
    }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    int port_ = 0;
};

// A picture can be waiting as a running job, in the queue, or as an entry still marked Loading,
// and all three must be clear. A failed picture counts as settled.
bool settled(const Editor& editor) {
    if (editor.images_in_flight > 0 || !editor.image_queue.empty()) return false;
    return std::none_of(editor.images.rasters.begin(), editor.images.rasters.end(), [](const auto& entry) {
        return std::holds_alternative<images::Loading>(entry.second.state);
    });
}

// Puts the node into the document directly, at the top level. Its picture is not asked for until
// the tests call ensure_layout.
NodeId image_node(Editor& editor, const std::string& src) {
    const NodeId id = editor.document.create("img", design_core::Style{}, design_core::Content::image(src));
    editor.document.attach(id, std::nullopt, std::nullopt, {0, 0});
    return id;
}

// Gives null for a source without an entry, so that a test can tell "not there" from "there but
// not ready". The pointer leads into the store and is looked up anew after each change.
const images::RasterEntry* entry(const Editor& editor, const std::string& src) {
    auto found = editor.images.rasters.find(src);
    return found == editor.images.rasters.end() ? nullptr : &found->second;
}

class ImageJobs : public EditorTest {
  protected:
    // The fixture is built anew for each test, so every test has its own server with an empty
    // record.
    ImageServer server;
};

TEST_F(ImageJobs, EachSourceLoadsOnceAtMostTwoAtATimeInTheWholeProgram) {
    std::vector<std::string> urls;
    // The path gives the size of the picture, so /10/7/p1.png is 10 wide; the widths are checked
    // against this below. The /x.png added next has no size and is answered with a 404.
    for (int i = 1; i <= 6; ++i) urls.push_back(server.url("/" + std::to_string(10 * i) + "/7/p" + std::to_string(i) + ".png"));
    urls.push_back(server.url("/x.png"));
    // Ten nodes, and the background added next, share one source and must cause one fetch between
    // them.
    for (int k = 0; k < 10; ++k) image_node(*editor, urls[0]);
    add("<div style=\"width:10px;height:10px;background-image:url('" + urls[0] + "')\"></div>");
    for (std::size_t i = 1; i < urls.size(); ++i) image_node(*editor, urls[i]);
    // A second editor with two sources of its own, to show that the limit of two holds across
    // editors and not for each one.
    EditorHandle second = Editor::create(EditorSetup{std::vector<std::string>{}});
    for (int i = 0; i < 2; ++i) image_node(*second, server.url("/5/5/other" + std::to_string(i) + ".png"));

    editor->ensure_layout();
    second->ensure_layout();
    EXPECT_LE(editor->images_in_flight, 2u);
    ASSERT_TRUE(testing::run_until([&] { return settled(*editor) && settled(*second); }, std::chrono::seconds(30)));

    const nlohmann::json log = server.log();
    std::map<std::string, int> fetched;
    for (const auto& path : log["paths"]) ++fetched[path.get<std::string>()];
    // Seven sources from the first editor and two from the second make nine different paths.
    EXPECT_EQ(fetched.size(), urls.size() + 2);
    for (const auto& [path, count] : fetched) EXPECT_EQ(count, 1) << path;
    // The peak is the server's own count of requests open at once, so it covers both editors
    // together.
    EXPECT_LE(log["peak"].get<int>(), 2);
    for (int i = 0; i < 6; ++i) {
        const auto* e = entry(*editor, urls[i]);
        ASSERT_TRUE(e && std::holds_alternative<images::Ready>(e->state)) << urls[i];
        EXPECT_EQ(e->size->width, float(10 * (i + 1)));
    }
    const auto* failed = entry(*editor, urls[6]);
    ASSERT_TRUE(failed && std::holds_alternative<images::Failed>(failed->state));
    EXPECT_EQ(std::get<images::Failed>(failed->state).message, urls[6] + ": HTTP 404 Not Found");
    // A failure is not retried.
    editor->request_images();
    // The failed source still has a node that wants it, yet asking again starts no job.
    EXPECT_EQ(editor->images_in_flight, 0u);
}

TEST_F(ImageJobs, DeletedNodesAndResetsDropTheirResults) {
    const std::string a = server.url("/4/4/a.png"), b = server.url("/5/5/b.png"), c = server.url("/6/6/c.png");
    const NodeId node_a = image_node(*editor, a);
    image_node(*editor, b);
    image_node(*editor, c);
    editor->ensure_layout();
    // Two of the three jobs are running, and the third waits for a permit.
    ASSERT_EQ(editor->images_in_flight, 2u);
    // A node deleted while its job runs: the result is dropped, the count still goes down, the next job
    // starts.
    editor->document.remove(node_a);
    editor->ensure_layout();
    ASSERT_TRUE(testing::run_until([&] { return settled(*editor); }, std::chrono::seconds(20)));
    // The deleted node's source may have no entry or an unfinished one, but it must not be Ready.
    EXPECT_FALSE(entry(*editor, a) && std::holds_alternative<images::Ready>(entry(*editor, a)->state));
    // c could start only after a permit came back, so its being Ready shows that the dropped job
    // returned its own.
    ASSERT_TRUE(entry(*editor, c));
    EXPECT_TRUE(std::holds_alternative<images::Ready>(entry(*editor, c)->state));

    // A reset while two jobs run: nothing of theirs arrives, and the permits come back.
    const std::string d = server.url("/7/7/d.png"), e = server.url("/8/8/e.png");
    image_node(*editor, d);
    image_node(*editor, e);
    editor->ensure_layout();
    ASSERT_EQ(editor->images_in_flight, 2u);
    editor->reset_caches();
    // The condition is never true, so this just turns the event loop for 1.2 s, more than twice
    // the server's delay. Late answers from before the reset would show up in that time.
    testing::run_until([] { return false; }, std::chrono::milliseconds(1200));
    EXPECT_EQ(editor->images_in_flight, 0u);
    EXPECT_TRUE(editor->images.rasters.empty());
    // The nodes are still in the document, so the next layout asks for their pictures again. That
    // they all settle shows that both permits are free.
    editor->ensure_layout();
    ASSERT_TRUE(testing::run_until([&] { return settled(*editor); }, std::chrono::seconds(20)));
    EXPECT_TRUE(std::holds_alternative<images::Ready>(entry(*editor, e)->state));
}

TEST_F(ImageJobs, ASizeArrivingAfterLayoutForcesExactlyOnePass) {
    const std::string src = server.url("/30/20/late.png");
    const NodeId id = image_node(*editor, src);
    editor->ensure_layout();
    // Counts the layout passes so far. The picture's size is not known yet.
    const std::uint64_t passes = editor->layout->generation();
    ASSERT_TRUE(testing::run_until([&] { return settled(*editor); }, std::chrono::seconds(20)));
    editor->ensure_layout();
    // The arrival of the size makes one more pass, which gives the node the picture's width of 30.
    // The call after that finds nothing changed and must not add another.
    EXPECT_EQ(editor->layout->generation(), passes + 1);
    EXPECT_EQ(editor->layout->get(id)->rect.w, 30.0f);
    editor->ensure_layout();
    EXPECT_EQ(editor->layout->generation(), passes + 1);
}

// A shader fill's picture is prepared for its shader: as it is for a shader without a processor, as the
// processor's data image for one with.
TEST_F(ImageJobs, ShaderPicturesArePreparedForTheirShader) {
    const ::shaders::Shader* plain = nullptr;
    const ::shaders::Shader* heatmap = nullptr;
    for (const auto& shader : ::shaders::catalog().shaders) {
        // Only shaders that take a picture will do. From these the loop picks the first one
        // without a processor and one with the heatmap processor.
        if (!shader.param("image")) continue;
        if (!shader.processor && !plain) plain = &shader;
        if (shader.processor == "heatmap") heatmap = &shader;
    }
    ASSERT_TRUE(plain && heatmap);
    const std::string src = server.url("/6/4/fill.png");
    for (const auto* shader : {plain, heatmap})
        add("<div data-shader=\"" + shader->id + "\" data-image=\"" + src +
            "\" style=\"width:10px;height:10px\"></div>");
    editor->ensure_layout();
    // A reference to the live store, so the condition below sees results as they arrive.
    const auto& prepared = editor->images.shaders.images();
    auto settled = [&] {
        // The count is needed because none_of is also true for an empty store, before either
        // picture has been asked for.
        return prepared.size() == 2 && editor->images_in_flight == 0 &&
               std::none_of(prepared.begin(), prepared.end(), [](const auto& entry) {
                   return std::holds_alternative<images::ShaderImagePending>(entry.second);
               });
    };
    ASSERT_TRUE(testing::run_until(settled, std::chrono::seconds(20)));
    const struct {
        std::optional<std::string> processor;
        std::uint32_t width, height;
    } cases[] = {{std::nullopt, 6, 4}, {"heatmap", 1750, 1416}};  // 1000 × 666 and the heatmap's margins
    for (const auto& c : cases) {
        // Prepared pictures are stored under source and processor together, so the one file used
        // by both shaders has two entries.
        const auto found = prepared.find({src, c.processor});
        ASSERT_NE(found, prepared.end()) << c.processor.value_or("no processor");
        const auto* ready = std::get_if<::shaders::ImageData>(&found->second);
        // The message is built only when the assertion fails. The entry then holds a failure,
        // since pending ones were waited out above.
        ASSERT_NE(ready, nullptr) << std::get<images::ShaderImageFailed>(found->second).message;
        EXPECT_EQ(ready->width, c.width);
        EXPECT_EQ(ready->height, c.height);
    }
}

// A page without pictures keeps needing none through edits that bring none, and an edit that brings one
// asks for it: after each edit the pictures wanted are those a walk of the whole page finds.
TEST_F(EditorTest, EditsOfAPageWithoutPicturesWantWhatAWalkOfThePageWants) {
    struct Case {
        const char* what;
        // Runs before the first layout and must leave the current page without a picture, which is
        // checked before the edit.
        std::function<void(Editor&, NodeId inner)> prepare;  // before the page is seen without pictures
        std::function<void(Editor&, NodeId inner)> edit;
        bool wants;
    };
    // Creates the picture without attaching it, so each case chooses where and when it enters the
    // page.
    auto picture = [](Editor& e, const std::string& src) {
        return e.document.create("img", design_core::Style{}, design_core::Content::image(src));
    };
    const Case cases[] = {
        {"a style edit", nullptr,
         [](Editor& e, NodeId inner) { (void)design_core::ops::set_styles(e.document, inner, {{"width", "30px"}}); },
         false},
        {"a frame inserted", nullptr,
         [](Editor& e, NodeId inner) {
             e.document.attach(e.document.create("div", design_core::Style{}, design_core::Content::children()), inner,
                               0, {});
         },
         false},
        {"a picture inserted", nullptr,
         [&](Editor& e, NodeId inner) { e.document.attach(picture(e, "/nowhere/a.png"), inner, std::nullopt, {}); },
         true},
        {"a background picture set", nullptr,
         [](Editor& e, NodeId inner) {
             (void)design_core::ops::set_styles(e.document, inner, {{"background-image", "url('/nowhere/b.png')"}});
         },
         true},
        {"a subtree holding a picture attached", nullptr,
         [&](Editor& e, NodeId inner) {
             // The subtree is put together while detached and joins the page in one step. Its
             // picture is two levels below the attached frame, so a look at that frame alone would
             // miss it.
             const NodeId frame = e.document.create("div", design_core::Style{}, design_core::Content::children());
             const NodeId holder = e.document.create("div", design_core::Style{}, design_core::Content::children());
             e.document.attach(holder, frame, std::nullopt, {});
             e.document.attach(picture(e, "/nowhere/c.png"), holder, std::nullopt, {});
             e.document.attach(frame, inner, std::nullopt, {});
         },
         true},
        {"the removal of a picture undone",
         [&](Editor& e, NodeId inner) {
             const NodeId image = picture(e, "/nowhere/d.png");
             e.document.attach(image, inner, std::nullopt, {});
             // The editor sees the picture once before the checkpoint and the removal, so the
             // later undo brings back a picture it has already dropped.
             e.ensure_layout();
             e.document.checkpoint();
             e.document.remove(image);
         },
         [](Editor& e, NodeId) { ASSERT_TRUE(e.document.undo()); }, true},
        {"a page with a picture shown",
         [&](Editor& e, NodeId) {
             // Adding the page through the document leaves the first page current, so its picture
             // is not wanted until the edit switches to it.
             const std::size_t page = e.document.add_page("Two", std::nullopt);
             e.document.attach_to_page(picture(e, "/nowhere/e.png"), page, {});
         },
         [](Editor& e, NodeId) { ASSERT_TRUE(e.document.set_current_page(1)); }, true},
    };
    for (const Case& c : cases) {
        editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        const NodeId root = add("<div><div></div><p>words</p></div>").at(0);
        // The first child is the empty div, the place where the edits insert or style.
        const NodeId inner = editor->document.children(root)[0];
        if (c.prepare) c.prepare(*editor, inner);
        editor->ensure_layout();
        ASSERT_TRUE(editor->wanted_images.empty()) << c.what;
        c.edit(*editor, inner);
        editor->ensure_layout();
        // A copy, because the walk below fills the same member again.
        const auto wanted = editor->wanted_images;
        EXPECT_EQ(!wanted.empty(), c.wants) << c.what;
        // The same page walked whole.
        editor->images_walked_at.reset();
        // With the record of the last walk cleared, this goes through the whole page. The result
        // must equal what was found after the edit alone.
        editor->request_images();
        EXPECT_TRUE(editor->wanted_images == wanted) << c.what;
    }
}

}  // namespace
}  // namespace olvik
