// The Design panel fits its column: at every width the workspace's splitter gives it, with the vertical
// scrollbar showing, no visible control of any section ends past the right edge of the scroll area's
// viewport (nothing runs under the bar or is cut off). Run in DejaVu Sans and, under
// OLVIK_UI_FONT=system, in the system's own interface font. Pictures at the narrowest and widest widths.

#include <QScrollArea>
#include <QScrollBar>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/inspector.h"
#include "app/workspace/layout.h"
#include "design-core/vector/vector_node.h"
#include "panel_fixture.h"
#include "ui_test.h"

namespace olvik {
namespace {

using design_core::NodeId;
using panel_test::PanelFixture;
using ui_test::settle;

// Every kind of layer the panel has sections for, with the values that show their optional rows.
constexpr const char* PAGE =
    R"(<div data-probe="flex" style="display: flex; gap: 8px; padding: 4px 8px; width: 320px; height: 200px;)"
    R"( border: 2px dashed #334455; border-radius: 4px 8px; background: linear-gradient(#fff, #000);)"
    R"( box-shadow: 0 2px 4px #0004; opacity: 0.5; mix-blend-mode: multiply; outline: 1px solid red">)"
    R"(<p data-probe="text" style="font-size: 14px; text-decoration: underline; letter-spacing: 1px;)"
    R"( text-transform: uppercase; line-height: 1.4; flex: 1 1 0">Words that wrap in a line</p>)"
    R"(<img data-probe="image" style="width: 40px; height: 40px; object-fit: cover")"
    R"( src="data:image/png;base64,iVBORw0KGgo="></div>)"
    R"(<div data-probe="grid" style="display: grid; grid-template-columns: repeat(3, 1fr); gap: 4px 6px;)"
    R"( position: relative; width: 300px; height: 120px"><div data-probe="cell" style="grid-column: 2;)"
    R"( position: absolute; top: 4px; left: 5px; width: 20px; height: 20px"></div></div>)"
    R"(<div data-probe="main" data-component="c1" style="width: 50px; height: 50px"></div>)"
    R"(<div data-probe="instance" data-instance="c1"></div>)";

class PanelFit : public PanelFixture {
  protected:
    void SetUp() override {
        PanelFixture::SetUp();
        open(PAGE);
        Editor::Update update(*editor_);
        design_core::VectorPath path;
        path.points = {design_core::Anchor{std::nullopt, std::nullopt, {20, 300}},
                       design_core::Anchor{std::nullopt, std::nullopt, {180, 340}}};
        auto [id, at] = design_core::vector_node::create(editor_->document, path, "#000000", std::nullopt, 2);
        editor_->document.attach(id, std::nullopt, std::nullopt, at);
        vector_ = id;
        editor_->changed();
    }

    // The panel `width` wide and short enough that its scrollbar shows.
    void lay_out(int width) {
        window().resize(width, 560);
        settle();
        inspector_->render_now();
        settle();
    }
    QScrollArea& scroll() { return *inspector_->findChild<QScrollArea*>("inspector-scroll"); }

    // Every visible control of the body ending past the viewport's right edge, or starting left of it.
    std::vector<std::string> overflowing() {
        QWidget* viewport = scroll().viewport();
        QWidget* body = scroll().widget();
        std::vector<std::string> out;
        const int right = viewport->width();
        if (body->width() > right)
            out.push_back("the body is " + std::to_string(body->width()) + " wide in a viewport of " +
                          std::to_string(right));
        for (QWidget* w : body->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(viewport) || w->isWindow()) continue;
            const int left_edge = w->mapTo(viewport, QPoint(0, 0)).x();
            const int right_edge = left_edge + w->width();
            if (right_edge <= right && left_edge >= 0) continue;
            QString name = w->objectName();
            if (name.isEmpty()) name = w->accessibleName();
            QWidget* named = w->parentWidget();
            while (name.isEmpty() && named != nullptr && named != body) {
                if (!named->objectName().isEmpty()) name = "in " + named->objectName();
                named = named->parentWidget();
            }
            out.push_back(std::string(w->metaObject()->className()) + " " + name.toStdString() + " [" +
                          std::to_string(left_edge) + ", " + std::to_string(right_edge) + "]");
        }
        return out;
    }

    // The selections that together show every section and row: one pass folded, one with every
    // section's more rows and every split field open.
    struct Pass {
        const char* name;
        std::vector<std::string> probes;
        bool vector = false;
    };
    std::vector<Pass> passes() const {
        return {{"nothing", {}},      {"flex", {"flex"}},         {"text", {"text"}},
                {"image", {"image"}}, {"grid", {"grid"}},         {"cell", {"cell"}},
                {"main", {"main"}},   {"instance", {"instance"}}, {"several", {"flex", "text"}},
                {"vector", {}, true}};
    }
    void select_pass(const Pass& pass) {
        std::vector<NodeId> ids;
        for (const std::string& name : pass.probes) ids.push_back(probe(name));
        if (pass.vector) ids.push_back(vector_);
        editor_->select(std::move(ids));
        settle();
        inspector_->render_now();
        settle();
    }
    void open_everything(bool open) {
        inspector_->expanded_sections.clear();
        inspector_->split_fields.clear();
        if (open) {
            inspector_->expanded_sections = {"layout", "text", "shader"};
            inspector_->split_fields = {"padding", "radius", "border"};
        }
        inspector_->sync();
        settle();
    }

    // Tokens of every kind a Field offers, so that every token button shows.
    void add_tokens() {
        auto done = editor_->edit_theme([](design_core::Document& doc) -> design_core::Result<design_core::Unit, std::string> {
            design_core::Theme theme = doc.theme();
            for (const auto& [name, value] :
                 std::vector<std::pair<std::string, std::string>>{{"--color-brand", "#ff0000"},
                                                                  {"--spacing-4", "16px"},
                                                                  {"--radius-lg", "12px"},
                                                                  {"--text-sm", "14px"},
                                                                  {"--leading-tight", "1.25"},
                                                                  {"--tracking-wide", "0.025em"},
                                                                  {"--opacity-50", "0.5"}})
                theme.set(name, value);
            doc.set_theme(theme);
            return design_core::Unit{};
        });
        ASSERT_TRUE(done.ok());
        settle();
    }

    NodeId vector_{};
};

TEST_F(PanelFit, EveryControlEndsInsideTheViewportAtEverySplitterWidth) {
    for (int round = 0; round < 2; ++round) {
        // The second round with the design's tokens: every Field that takes one shows its token button.
        if (round == 1) add_tokens();
        for (int width : {workspace::inspector_min, 272, workspace::inspector_max}) {
            for (bool open : {false, true}) {
                open_everything(open);
                for (const Pass& pass : passes()) {
                    lay_out(width);
                    select_pass(pass);
                    lay_out(width);
                    EXPECT_TRUE(scroll().verticalScrollBar()->isVisible() || pass.probes.empty())
                        << pass.name << ": the panel is meant to scroll at this height";
                    const std::vector<std::string> cut = overflowing();
                    std::string listed;
                    for (const std::string& line : cut) listed += "\n  " + line;
                    EXPECT_TRUE(cut.empty()) << width << " px, " << pass.name << (open ? ", opened" : "")
                                             << (round == 1 ? ", with tokens" : "") << ", viewport "
                                             << scroll().viewport()->width() << ":" << listed;
                }
            }
        }
    }
}

TEST_F(PanelFit, Pictures) {
    add_tokens();
    for (int width : {workspace::inspector_min, workspace::inspector_max}) {
        for (const char* name : {"flex", "text", "cell"}) {
            shoot_both(std::string(name) + "-" + std::to_string(width), [&] {
                open_everything(true);
                select_pass(Pass{name, {name}});
                lay_out(width);
            });
        }
    }
}

}  // namespace
}  // namespace olvik
