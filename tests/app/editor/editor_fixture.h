#pragma once
// Editors for the tests: no installed fonts unless a test names some, a clock held at a known time,
// documents built from HTML fragments, and a recorder of the events and notifications an editor sends.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/async/clock.h"
#include "app/editor/editor.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "qt_loop.h"

namespace olvik::testing {

// One delivered event, or "notify".
struct Recorder {
    std::vector<std::string> log;
    Subscription events;
    Subscription notes;

    explicit Recorder(Editor& editor) {
        events = editor.subscribe([this](EditorEvent e) {
            static const char* names[] = {"Changed", "SelectionChanged", "ToolChanged", "LayoutChanged",
                                          "ResourcesLoaded"};
            log.push_back(names[static_cast<int>(e)]);
        });
        notes = editor.observe([this] { log.push_back("notify"); });
    }
    std::size_t count(std::string_view what) const { return std::count(log.begin(), log.end(), what); }
};

class EditorTest : public QtTest {
  protected:
    void SetUp() override {
        QtTest::SetUp();
        editor = Editor::create(EditorSetup{std::vector<std::string>{}});
        clock = std::make_shared<async::FakeClock>();
        async::install_clock(clock);
        clock->set(Instant{} + std::chrono::hours(1));
    }
    void TearDown() override { async::install_clock(nullptr); }

    // Inserts the fragment's elements as canvas roots of the current page; their ids in order.
    std::vector<design_core::NodeId> add(std::string_view html, design_core::Point at = {0, 0}) {
        auto parsed = design_core::testing::read_html_fragment(html);
        EXPECT_TRUE(parsed.ok()) << html;
        auto ids = design_core::ops::insert_nodes(editor->document, std::nullopt, design_core::ops::InsertMode::Append,
                                                  parsed.value(), at);
        EXPECT_TRUE(ids.ok());
        return ids.value();
    }

    void at(double seconds) { clock->set(Instant{} + std::chrono::hours(1) + async::seconds(seconds)); }

    // Runs an editor's task to its end, the held clock moving on while it waits: a render that polls
    // for pictures still decoding (as on a loaded machine) sleeps on this clock, and would wait forever.
    template <typename Task>
    auto finish(Task& task) -> decltype(task.result()) {
        bool finished = false;
        task.start([&] { finished = true; });
        const bool done = run_until([&] {
            if (!finished) clock->advance(std::chrono::milliseconds(5));
            return finished;
        });
        if (!done) throw std::runtime_error("the task did not finish");
        return task.result();
    }

    EditorHandle editor;
    std::shared_ptr<async::FakeClock> clock;
};

}  // namespace olvik::testing
