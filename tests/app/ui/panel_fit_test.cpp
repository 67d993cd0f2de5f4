// The Design panel fits its column: at every width the workspace's splitter gives it, with the vertical
// scrollbar showing, no visible control of any section ends past the right edge of the scroll area's
// viewport (nothing runs under the bar or is cut off). Run in DejaVu Sans and, under
// OLVIK_UI_FONT=system, in the system's own interface font. Pictures at the narrowest and widest widths.
// Tab goes through every control the panel shows, row by row, and Shift+Tab back.

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>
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

// The controls a person can click: buttons, inputs and whatever shows the pointing hand. The font
// family's chevrons open the list of the family's input, which is its Tab stop.
std::vector<QWidget*> clickable(QWidget* panel) {
    std::vector<QWidget*> out;
    for (QWidget* w : panel->findChildren<QWidget*>()) {
        if (w->isWindow() || w->window() != panel->window() || !w->isVisibleTo(panel) || !w->isEnabled() ||
            w->testAttribute(Qt::WA_TransparentForMouseEvents) || w->focusProxy() != nullptr)
            continue;
        if (QString(w->metaObject()->className()) == "olvik::controls::PopupChevrons") continue;
        const bool pointing = w->testAttribute(Qt::WA_SetCursor) && w->cursor().shape() == Qt::PointingHandCursor;
        if (pointing || qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)) out.push_back(w);
    }
    return out;
}

std::string name_of(const QWidget* w) {
    QString name = w->objectName();
    for (const QWidget* up = w->parentWidget(); name.isEmpty() && up != nullptr; up = up->parentWidget())
        if (!up->objectName().isEmpty()) name = "in " + up->objectName();
    return std::string(w->metaObject()->className()) + " " + name.toStdString();
}

TEST_F(PanelFit, TabVisitsEveryControlRowByRowAndShiftTabGoesBack) {
    add_tokens();
    for (bool open : {false, true}) {
        open_everything(open);
        for (const Pass& pass : passes()) {
            SCOPED_TRACE(std::string(pass.name) + (open ? ", opened" : ""));
            lay_out(272);
            select_pass(pass);
            lay_out(272);
            inspector_->setFocus(Qt::OtherFocusReason);
            settle();
            std::vector<QWidget*> visited;
            for (int i = 0; i < 400; ++i) {
                ASSERT_TRUE(ui_test::key("tab").ok());
                QWidget* focus = QApplication::focusWidget();
                if (focus == nullptr || !inspector_->isAncestorOf(focus) ||
                    std::find(visited.begin(), visited.end(), focus) != visited.end())
                    break;
                visited.push_back(focus);
            }
            // Every control is a stop.
            std::string missed;
            for (QWidget* w : clickable(inspector_))
                if (std::find(visited.begin(), visited.end(), w) == visited.end()) missed += "\n  " + name_of(w);
            EXPECT_TRUE(missed.empty()) << "not reached by Tab:" << missed;
            // Reading order, the body unscrolled: never back up a row, and left to right within one.
            QWidget* body = scroll().widget();
            const auto box = [&](QWidget* w) {
                const QPoint at = body->isAncestorOf(w) ? w->mapTo(body, QPoint(0, 0)) + scroll().pos()
                                                        : w->mapTo(inspector_, QPoint(0, 0));
                return QRect(at, w->size());
            };
            for (std::size_t i = 1; i < visited.size(); ++i) {
                const QRect a = box(visited[i - 1]);
                const QRect b = box(visited[i]);
                EXPECT_GE(b.center().y(), a.top()) << name_of(visited[i - 1]) << " then " << name_of(visited[i]);
                if (b.center().y() <= a.bottom() && a.center().y() >= b.top())
                    EXPECT_GE(b.left(), a.left()) << name_of(visited[i - 1]) << " then " << name_of(visited[i]);
            }
            // Shift+Tab walks the same stops back.
            for (std::size_t i = visited.size(); i-- > 1 && i + 6 > visited.size();) {
                visited[i]->setFocus(Qt::TabFocusReason);
                ASSERT_TRUE(ui_test::key("shift-tab").ok());
                EXPECT_EQ(QApplication::focusWidget(), visited[i - 1]) << name_of(visited[i]);
            }
        }
    }
    // A focused token button opens its menu from Space.
    open_everything(false);
    select_pass(Pass{"flex", {"flex"}});
    lay_out(272);
    QWidget* token = nullptr;
    for (auto* w : inspector_->findChildren<QWidget*>("token-w"))
        if (w->isVisible()) token = w;
    ASSERT_NE(token, nullptr);
    token->setFocus(Qt::TabFocusReason);
    settle();
    ASSERT_TRUE(ui_test::key("space").ok());
    settle();
    auto* menu = token->findChild<QWidget*>("token-w-menu");
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->isVisible());
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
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
    // The focus ring on a token button, a popup and an alignment cell, each reached by Tab.
    for (const char* id : {"token-w", "blend", "align-1-1"}) {
        shoot_both(std::string("focus-") + id, [&] {
            open_everything(false);
            select_pass(Pass{"flex", {"flex"}});
            lay_out(workspace::inspector_min);
            for (QWidget* w : inspector_->findChildren<QWidget*>(id))
                if (w->isVisible()) {
                    w->setFocus(Qt::TabFocusReason);
                    scroll().ensureWidgetVisible(w);
                }
        });
    }
    // W's token list over many size tokens (scrolled, with its bar), W linked to one (checked, Detach
    // offered) and the keys' row current; then filtered by typing.
    auto done = editor_->edit_theme([](design_core::Document& doc) -> design_core::Result<design_core::Unit, std::string> {
        design_core::Theme theme = doc.theme();
        for (int i = 0; i < 40; ++i) theme.set("--spacing-s" + std::to_string(i), std::to_string(4 * i) + "px");
        theme.set("--size-card-with-a-long-name", "320px");
        doc.set_theme(theme);
        return design_core::Unit{};
    });
    ASSERT_TRUE(done.ok());
    const auto open_list = [&](int width, const QString& typed) {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        open_everything(false);
        select_pass(Pass{"flex", {"flex"}});
        lay_out(width);
        // At the screen's right edge, as the panel of a window that fills it: the list moves left to stay on it.
        const QRect screen = window().screen()->availableGeometry();
        window().move(screen.right() + 1 - window().frameGeometry().width(), screen.top());
        settle();
        for (QWidget* w : inspector_->findChildren<QWidget*>("token-w"))
            if (w->isVisible()) {
                ui_test::click(w);
                settle();
            }
        ASSERT_NE(QApplication::activePopupWidget(), nullptr);
        ui_test::type(typed);
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(ui_test::key("down").ok());
        settle();
    };
    open_list(workspace::inspector_min, "s7");
    ASSERT_TRUE(ui_test::key("enter").ok());
    settle();
    for (int width : {workspace::inspector_min, workspace::inspector_max}) {
        shoot_both("token-list-" + std::to_string(width), [&] { open_list(width, ""); });
        shoot_both("token-list-filtered-" + std::to_string(width), [&] { open_list(width, "s1"); });
        // The list alone, where it runs past the window.
        for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
            palette::apply(mode);
            open_list(width, "");
            ui_test::shoot(QApplication::activePopupWidget(), "token-list-alone-" + std::to_string(width) +
                                                                  (mode == kit::Mode::Dark ? "-dark" : "-light"));
        }
        palette::apply(kit::Mode::Light);
    }
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    settle();
}

}  // namespace
}  // namespace olvik
