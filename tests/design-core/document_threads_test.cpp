// A save copy is read on another thread while the document is edited. Run under ThreadSanitizer
// (-DOLVIK_TSAN=ON) this shows that the copy-on-write store shares nodes without a data race.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "design-core/document/document.h"
#include "document_fixtures.h"

namespace design_core {
namespace {

using testing::add_frame;
using testing::add_text;

TEST(DocumentThreads, SaveCopyIsReadWhileTheDocumentIsEdited) {
    Document doc;
    std::vector<NodeId> texts;
    for (int r = 0; r < 8; ++r) {
        NodeId root = add_frame(doc);
        for (int i = 0; i < 100; ++i) texts.push_back(add_text(doc, root, "saved"));
    }
    const std::size_t count = doc.nodes().size();

    std::atomic<bool> reader_done{false};
    std::thread reader([copy = doc.snapshot_for_save(), count, &reader_done]() mutable {
        std::size_t good = 0;
        for (int pass = 0; pass < 20; ++pass) {
            std::size_t seen = 0;
            for (const Node& node : copy.nodes()) {
                ++seen;
                if (const std::string* text = node.content.text_value()) good += *text == "saved" ? 1 : 0;
            }
            EXPECT_EQ(seen, count);
            EXPECT_EQ(copy.layout_revision(), copy.version());
        }
        EXPECT_EQ(good, 20u * 800u);
        // Dropping the copy here releases the shared shards while the writer goes on.
        copy = Document();
        reader_done.store(true, std::memory_order_release);
    });

    int round = 0;
    while (!reader_done.load(std::memory_order_acquire) || round < 3) {
        doc.checkpoint();
        for (NodeId id : texts) doc.node_mut(id)->content = Content::text("edit " + std::to_string(round));
        doc.layout_revision();
        if (round % 2 == 1) doc.undo();
        ++round;
    }
    reader.join();
    EXPECT_EQ(doc.nodes().size(), count);
}

TEST(DocumentThreads, UndoStepsDroppedOnAnotherThread) {
    Document doc;
    NodeId root = add_frame(doc);
    NodeId text = add_text(doc, root, "a");
    Snapshot held = doc.snapshot();
    std::thread dropper([snapshot = std::move(held)]() mutable {
        EXPECT_EQ(*snapshot.nodes.get(NodeId{2})->content.text_value(), "a");
        snapshot = Snapshot{};
    });
    for (int i = 0; i < 1000; ++i) doc.node_mut(text)->content = Content::text(std::to_string(i));
    dropper.join();
    EXPECT_EQ(*doc.get(text)->content.text_value(), "999");
}

}  // namespace
}  // namespace design_core
