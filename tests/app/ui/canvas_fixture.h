#pragma once
// The fixture of the canvas's window tests: a new editor on the fake clock, a 640 × 360 canvas at the top
// of a 640 × 400 window, layers inserted from HTML fragments, one frame turned at a time, and layers found
// by their names.

#include <QVBoxLayout>

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/async/clock.h"
#include "app/canvas/canvas_view.h"
#include "design-core/ops/insert.h"
#include "html_fragment.h"
#include "ui_test.h"

namespace olvik::ui_test {

class CanvasFixture : public UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        clock = std::make_shared<async::FakeClock>();
        async::install_clock(clock);
        editor = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
    }
    void TearDown() override {
        view = nullptr;
        UiTest::TearDown();
        editor.reset();
        async::install_clock(nullptr);
    }

    // The window with the canvas, 40 pixels below it left free, shown at `camera`.
    void open(Camera camera = Camera{0, 0, 1}) {
        QWidget& w = window(QSize(640, 400));
        auto* layout = new QVBoxLayout(&w);
        layout->setContentsMargins(0, 0, 0, 0);
        view = new canvas::CanvasView(editor, &w);
        view->setFixedSize(640, 360);
        layout->addWidget(view);
        layout->addStretch();
        show();
        editor->camera = camera;
        editor->notify();
        frame();
    }
    // The fragment's top-level elements added as top-level layers at canvas point `at`.
    std::vector<design_core::NodeId> insert(const char* html, design_core::Point at) {
        auto parsed = design_core::testing::read_html_fragment(html);
        EXPECT_TRUE(parsed.ok());
        if (!parsed.ok()) return {};
        auto placed = design_core::ops::insert_nodes(
            editor->document, std::nullopt, design_core::ops::InsertMode::Append, parsed.value(), at);
        EXPECT_TRUE(placed.ok());
        editor->changed();
        return placed.ok() ? placed.value() : std::vector<design_core::NodeId>{};
    }
    void frame() {
        settle();
        clock->advance(async::Clock::frame);
        settle();
    }

    design_core::NodeId named(const std::string& name) const {
        for (design_core::NodeId root : editor->document.roots()) {
            for (design_core::NodeId id : editor->document.descendants(root)) {
                if (editor->document.get(id)->name == name) return id;
            }
        }
        ADD_FAILURE() << "no layer " << name;
        return design_core::NodeId{};
    }
    std::vector<design_core::NodeId> named(std::initializer_list<const char*> names) const {
        std::vector<design_core::NodeId> ids;
        for (const char* n : names) ids.push_back(named(std::string(n)));
        return ids;
    }
    // A layer's declared value of `property`, "unset" without one.
    std::string css(const std::string& name, const char* property) const {
        return editor->document.get(named(name))->style.get(property).value_or("unset");
    }

    std::shared_ptr<async::FakeClock> clock;
    EditorHandle editor;
    canvas::CanvasView* view = nullptr;
};

}  // namespace olvik::ui_test
