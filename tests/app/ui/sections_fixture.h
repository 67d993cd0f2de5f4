#pragma once
// A bare inspector holding the given sections over a design made from HTML (nodes marked with
// data-probe), driven by real input: clicks, menus, typing.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/async/clock.h"
#include "app/inspector/inspector.h"
#include "app/look/palette.h"
#include "design-core/ops/insert.h"
#include "design-core/vector/vector_node.h"
#include "ui_test.h"

namespace olvik::sections_test {

using design_core::NodeId;
using inspector::Inspector;
using ui_test::settle;

class SectionsTest : public ui_test::UiTest {
  protected:
    using Builder = std::function<void(Inspector&)>;

    void SetUp() override {
        UiTest::SetUp();
        palette::apply(kit::Mode::Light);
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{}});
        clock_ = std::make_shared<async::FakeClock>();
        async::install_clock(clock_);
        clock_->set(Instant{} + std::chrono::hours(1));
    }
    void TearDown() override {
        palette::apply(kit::Mode::Light);
        UiTest::TearDown();
        async::install_clock(nullptr);
    }

    void add_html(std::string_view html) {
        Editor::Update update(*editor_);
        auto ids = design_core::ops::insert_html(editor_->document, std::nullopt,
                                                 design_core::ops::InsertMode::Append, html, {0, 0});
        ASSERT_TRUE(ids.ok()) << html;
        editor_->changed();
    }
    // A two-point vector line named by `probe`, with the attributes given set after it is made.
    NodeId add_vector(std::string_view probe,
                      const std::vector<std::pair<std::string, std::string>>& attrs = {},
                      design_core::Point from = {20, 300}, design_core::Point to = {180, 340}) {
        Editor::Update update(*editor_);
        design_core::Document& doc = editor_->document;
        design_core::VectorPath path;
        path.points = {design_core::Anchor{std::nullopt, std::nullopt, from},
                       design_core::Anchor{std::nullopt, std::nullopt, to}};
        auto [id, at] = design_core::vector_node::create(doc, path, "#000000", std::nullopt, 2);
        doc.attach(id, std::nullopt, std::nullopt, at);
        design_core::vector_node::set_attr(doc, id, "data-probe", probe);
        for (const auto& [name, value] : attrs) design_core::vector_node::restyle(doc, id, name, value);
        editor_->changed();
        return id;
    }
    // The sections built in order into a bare inspector in a window of `size`, `selected` selected.
    void open(std::vector<Builder> builders, std::vector<std::string> selected, QSize size = {280, 760}) {
        select(selected);
        QWidget& w = window(size);
        w.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&w);
        column->setContentsMargins(0, 0, 0, 0);
        inspector_ = new Inspector(Inspector::Bare{}, editor_, &w);
        for (const Builder& build : builders) build(*inspector_);
        column->addWidget(inspector_);
        show();
        inspector_->sync();
        settle();
    }
    NodeId probe(std::string_view name) {
        for (NodeId id : editor_->document.nodes().keys())
            if (const design_core::Node* node = editor_->document.get(id);
                node && node->attr("data-probe") == name)
                return id;
        ADD_FAILURE() << "no probe " << name;
        return NodeId{};
    }
    void select(const std::vector<std::string>& names) {
        std::vector<NodeId> ids;
        for (const std::string& name : names) ids.push_back(probe(name));
        editor_->select(ids);
        settle();
    }
    std::string style(std::string_view name, const char* property) {
        return editor_->document.get(probe(name))->style.get(property).value_or("");
    }
    std::string attr(std::string_view name, std::string_view attribute) {
        return std::string(editor_->document.get(probe(name))->attr(attribute).value_or("<absent>"));
    }
    std::size_t steps() const { return editor_->document.undo_steps().size(); }
    QLineEdit* input(const QString& id) { return qobject_cast<QLineEdit*>(find(id.toStdString())); }
    // The element when it is shown; null when hidden or missing.
    QWidget* shown(const QString& id) {
        for (QWidget* w : inspector_->window()->findChildren<QWidget*>(id))
            if (w->isVisible()) return w;
        return nullptr;
    }
    QString popup_label(const QString& id) {
        auto* popup = qobject_cast<inspector::Popup*>(find(id.toStdString()));
        return popup ? popup->label() : QStringLiteral("<none>");
    }
    // The field's text replaced by `text` (emptied by Backspace when it is empty), then Enter unless not.
    void type_into(const QString& id, const QString& text, bool enter = true) {
        QLineEdit* field = input(id);
        ASSERT_NE(field, nullptr) << id.toStdString();
        ui_test::click(field);
        field->selectAll();
        if (text.isEmpty()) {
            ASSERT_TRUE(ui_test::key("backspace").ok());
        } else {
            ui_test::type(text);
        }
        if (enter) ASSERT_TRUE(ui_test::key("enter").ok());
        settle();
    }
    void pick(const QString& popup, const char* label) {
        QWidget* target = find(popup.toStdString());
        ASSERT_NE(target, nullptr) << popup.toStdString();
        ui_test::click(target);
        ASSERT_TRUE(ui_test::choose_menu(label).ok()) << label;
        settle();
    }
    // The entries of the menu `opener` opens, (label or "-", enabled); the menu closed again.
    std::vector<std::pair<std::string, bool>> menu_of(const QString& opener) {
        ui_test::click(find(opener.toStdString()));
        settle();
        std::vector<std::pair<std::string, bool>> entries;
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return entries;
        for (QAction* action : menu->actions())
            entries.push_back(
                {action->isSeparator() ? "-" : action->text().toStdString(), action->isEnabled()});
        EXPECT_TRUE(ui_test::key("escape").ok());
        settle();
        return entries;
    }
    void click(const QString& id) {
        QWidget* target = shown(id);
        ASSERT_NE(target, nullptr) << id.toStdString() << " is not shown";
        ui_test::click(target);
        settle();
    }

    EditorHandle editor_;
    std::shared_ptr<async::FakeClock> clock_;
    Inspector* inspector_ = nullptr;
};

}  // namespace olvik::sections_test
