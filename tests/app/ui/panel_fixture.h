/*
 * Builds a window around an Inspector bound to a new editor and lets tests act on it and read back
 * the result. Layers enter through open(), and probe() turns their data-probe names into the ids
 * that the selecting and reading helpers use. Input helpers look a widget up by object name
 * through shown(), act on it and settle, so a read that follows sees the processed events. Reads
 * come from the editor's document and layout or from the widgets themselves. SetUp has to run
 * before any helper, because they all go through editor_, inspector_ or the window.
 */
#pragma once
// The whole Design panel in a window over a design made from HTML (nodes marked with data-probe), driven
// by real input: the sections' presses, picks and typing, and the declarations and boxes they leave.

#include <QLineEdit>
#include <QVBoxLayout>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "app/async/clock.h"
#include "app/inspector/inspector.h"
#include "app/inspector/rows.h"
#include "app/look/palette.h"
#include "design-core/html/writer.h"
#include "design-core/ops/insert.h"
#include "ui_test.h"

namespace olvik::panel_test {

using design_core::NodeId;
using inspector::Inspector;
using ui_test::click;
using ui_test::settle;

class PanelFixture : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        palette::apply(kit::Mode::Light);
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
        clock_ = std::make_shared<async::FakeClock>();
        async::install_clock(clock_);
        // Starts an hour past the default Instant, so a time taken from this clock differs from a
        // default-constructed one.
        clock_->set(Instant{} + std::chrono::hours(1));
        QWidget& w = window(QSize(300, 1100));
        auto* column = new QVBoxLayout(&w);
        column->setContentsMargins(0, 0, 0, 0);
        inspector_ = new Inspector(
            editor_, nullptr, [] {}, nullptr, &w);
        column->addWidget(inspector_);
        show();
    }
    void TearDown() override {
        // The palette outlives a single test, so one that ended in dark mode must not pass it on
        // to the next.
        palette::apply(kit::Mode::Light);
        UiTest::TearDown();
        // The fake clock stays installed until the base class has finished tearing down.
        async::install_clock(nullptr);
    }

    // A failed insert returns from this helper only, before changed(), and the calling test
    // carries on with the failure recorded.
    void open(std::string_view html) {
        Editor::Update update(*editor_);
        auto ids = design_core::ops::insert_html(editor_->document, std::nullopt,
                                                 design_core::ops::InsertMode::Append, html, {0, 0});
        ASSERT_TRUE(ids.ok()) << html;
        editor_->changed();
    }
    // The first node in key order wins when a name is used twice. A missing name fails the test
    // without stopping it, and the caller gets a default NodeId.
    NodeId probe(std::string_view name) {
        for (NodeId id : editor_->document.nodes().keys())
            if (const design_core::Node* node = editor_->document.get(id);
                node && node->attr("data-probe") == name)
                return id;
        ADD_FAILURE() << "no probe " << name;
        return NodeId{};
    }
    void select(std::vector<std::string_view> names) {
        std::vector<NodeId> ids;
        for (std::string_view name : names) ids.push_back(probe(name));
        editor_->select(std::move(ids));
        settle();
    }
    // The element when it is shown; null when hidden or missing.
    QWidget* shown(const QString& id) {
        // Several widgets can share an object name, so hidden ones are passed over. The search
        // starts at the window rather than the panel.
        for (QWidget* w : inspector_->window()->findChildren<QWidget*>(id))
            if (w->isVisible()) return w;
        return nullptr;
    }
    std::string declared(std::string_view name, std::string_view property) {
        // A property the layer does not declare reads as "-".
        return editor_->document.get(probe(name))->style.get(property).value_or("-");
    }
    // In the order top, right, bottom, left: a layer declaring only top: 4px and left: 5px gives
    // "4px - - 5px".
    std::string insets(std::string_view name) {
        return declared(name, "top") + " " + declared(name, "right") + " " + declared(name, "bottom") + " " +
               declared(name, "left");
    }
    // Compare the value before and after an action to learn how many undo steps it added.
    std::size_t depth() const { return editor_->document.undo_steps().size(); }
    // The design as the stored page writes it.
    std::string page() const {
        return design_core::html::document_to_html(editor_->document, {}, "Inter", "Design", false);
    }
    // Every layer removed in one step, nothing selected.
    void clear() {
        {
            Editor::Update update(*editor_);
            editor_->document.checkpoint();
            // Walks a copy, since remove() changes the list of roots during the loop.
            for (NodeId id : std::vector<NodeId>(editor_->document.roots())) editor_->document.remove(id);
            editor_->changed();
        }
        editor_->select({});
        settle();
    }
    void press(const QString& id) {
        QWidget* w = shown(id);
        ASSERT_NE(w, nullptr) << id.toStdString();
        click(w);
        settle();
    }
    void pick(const QString& popup, const char* label) {
        press(popup);
        auto chosen = ui_test::choose_menu(label);
        ASSERT_TRUE(chosen.ok()) << label << ": " << chosen.error();
        settle();
    }
    QString popup_label(const QString& id) {
        auto* popup = qobject_cast<inspector::Popup*>(shown(id));
        return popup != nullptr ? popup->label() : QStringLiteral("(hidden)");
    }
    QString text_of(const QString& field) {
        auto* input = qobject_cast<QLineEdit*>(shown(field));
        return input != nullptr ? input->text() : QStringLiteral("(hidden)");
    }
    // False also when the field is hidden, missing or not a line edit.
    bool enabled(const QString& field) {
        auto* input = qobject_cast<QLineEdit*>(shown(field));
        return input != nullptr && input->isEnabled();
    }
    // Clicks into the Field, replaces its text and presses Enter.
    void type_into(const QString& field, const QString& text) {
        auto* input = qobject_cast<QLineEdit*>(shown(field));
        ASSERT_NE(input, nullptr) << field.toStdString();
        click(input);
        settle();
        // Without focus the keystrokes below would not reach this field, so the helper stops here.
        ASSERT_TRUE(input->hasFocus()) << field.toStdString();
        ASSERT_TRUE(ui_test::key("secondary-a").ok());
        ui_test::type(text);
        ASSERT_TRUE(ui_test::key("enter").ok());
        settle();
    }
    bool on(const QString& toggle) {
        auto* button = qobject_cast<inspector::RowButton*>(shown(toggle));
        return button != nullptr && button->highlighted();
    }
    design_core::Rect box(std::string_view name) {
        // Brings the layout up to date with earlier edits before the rectangle is read.
        editor_->ensure_layout();
        return editor_->layout->get(probe(name))->rect;
    }
    // Each side may drift by up to 0.01: a width of 100 still matches 100.005 but not 100.02.
    void expect_same_box(std::string_view name, const design_core::Rect& was) {
        const design_core::Rect now = box(name);
        EXPECT_NEAR(now.x, was.x, 0.01) << name;
        EXPECT_NEAR(now.y, was.y, 0.01) << name;
        EXPECT_NEAR(now.w, was.w, 0.01) << name;
        EXPECT_NEAR(now.h, was.h, 0.01) << name;
    }
    // Runs arrange once per mode, after the palette is applied, so it must set up its whole state
    // and bear repeating. The name "panel" yields "panel-light" and "panel-dark".
    void shoot_both(const std::string& name, const std::function<void()>& arrange) {
        for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
            palette::apply(mode);
            arrange();
            settle();
            ui_test::shoot(&window(), name + (mode == kit::Mode::Dark ? "-dark" : "-light"));
        }
        palette::apply(kit::Mode::Light);
    }

    EditorHandle editor_;
    std::shared_ptr<async::FakeClock> clock_;
    // Owned by the window through Qt's parent link, so the fixture never deletes it.
    Inspector* inspector_ = nullptr;
};

}  // namespace olvik::panel_test
