// The Design panel's token menus under real input: a Field's menu lists the design's tokens of its kind,
// a pick links the value to the token in one undo step, a linked value shows the token's short label
// with the resolved value as its tooltip ("Mixed" over different tokens), a new token value moves the
// box, and "Detach" (or typing) writes the resolved value and keeps the box.

#include <QKeySequence>
#include <QLineEdit>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/inspector.h"
#include "app/inspector/token_list.h"
#include "design-core/html/writer.h"
#include "panel_fixture.h"
#include "ui_test.h"

namespace olvik {
namespace {

using panel_test::PanelFixture;
using ui_test::settle;

constexpr const char* PAGE =
    R"(<div data-probe="a" style="width: 100px; height: 40px; border-radius: 2px"></div>)"
    R"(<div data-probe="b" style="width: 60px; height: 40px"></div>)";

class TokenPicker : public PanelFixture {
  protected:
    void SetUp() override {
        PanelFixture::SetUp();
        set_tokens({{"--spacing-4", "16px"}, {"--size-card", "320px"}, {"--radius-lg", "12px"},
                    {"--color-brand", "#ff0000"}});
        open(PAGE);
    }
    void set_tokens(const std::vector<std::pair<std::string, std::string>>& tokens) {
        auto done = editor_->edit_theme([&](design_core::Document& doc) -> design_core::Result<design_core::Unit, std::string> {
            design_core::Theme theme = doc.theme();
            for (const auto& [name, value] : tokens) theme.set(name, value);
            doc.set_theme(theme);
            return design_core::Unit{};
        });
        ASSERT_TRUE(done.ok());
        settle();
    }
    // The entries of the open menu, each its label and its value.
    std::vector<std::string> menu_entries(const QString& button) {
        press(button);
        std::vector<std::string> out;
        auto* list = qobject_cast<inspector::TokenList*>(QApplication::activePopupWidget());
        if (list == nullptr) return out;
        for (int row = 0; row < list->rows(); ++row) {
            if (list->is_detach(row)) {
                if (row > 0) out.push_back("-");
                out.push_back(list->row_label(row).toStdString());
            } else {
                out.push_back((list->row_label(row) + " | " + list->row_value(row)).toStdString());
            }
        }
        list->close();
        settle();
        return out;
    }
    std::string stored() const {
        return design_core::html::document_to_html(editor_->document, {}, editor_->default_family, "t", false);
    }
    QString tooltip_of(const QString& field) {
        auto* input = qobject_cast<QLineEdit*>(shown(field));
        return input != nullptr ? input->toolTip() : QStringLiteral("(hidden)");
    }
};

TEST_F(TokenPicker, EachFieldListsItsKindWithShortLabelsAndValues) {
    select({"a"});
    struct Case {
        const char* button;
        std::vector<std::string> entries;
    };
    for (const Case& c : {Case{"token-w", {"4 | 16px", "size-card | 320px"}},
                          Case{"token-radius", {"lg | 12px"}}}) {
        EXPECT_EQ(menu_entries(c.button), c.entries) << c.button;
    }
    // No opacity tokens: the opacity Field offers no menu.
    EXPECT_EQ(shown("token-opacity"), nullptr);
}

TEST_F(TokenPicker, APickLinksInOneStepShowsTheTokenAndDetachKeepsTheBox) {
    select({"a"});
    const std::size_t before = depth();
    pick("token-w", "size-card");
    EXPECT_EQ(depth(), before + 1) << "one undo step";
    EXPECT_NE(stored().find("width: var(--size-card)"), std::string::npos) << stored();
    EXPECT_FLOAT_EQ(box("a").w, 320);
    EXPECT_EQ(text_of("field-w").toStdString(), "size-card");
    EXPECT_EQ(tooltip_of("field-w").toStdString(), "320");

    // A new value of the token moves the box.
    set_tokens({{"--size-card", "200px"}});
    EXPECT_FLOAT_EQ(box("a").w, 200);

    // Detach: the resolved value, the link gone, the box where it was.
    const std::size_t linked = depth();
    pick("token-w", "Detach");
    EXPECT_EQ(depth(), linked + 1);
    EXPECT_EQ(stored().find("var(--size-card)"), std::string::npos) << stored();
    EXPECT_EQ(declared("a", "width"), "200px");
    EXPECT_FLOAT_EQ(box("a").w, 200);
    EXPECT_EQ(text_of("field-w").toStdString(), "200");
    EXPECT_EQ(tooltip_of("field-w").toStdString(), "");
}

TEST_F(TokenPicker, DifferentTokensReadMixedAndTypingDropsTheLink) {
    select({"a"});
    pick("token-radius", "lg");
    EXPECT_EQ(text_of("field-radius").toStdString(), "lg");
    select({"b"});
    pick("token-w", "4");
    select({"a", "b"});
    pick("token-h", "4");
    EXPECT_EQ(text_of("field-h").toStdString(), "4") << "both linked to one token";
    select({"a"});
    pick("token-w", "size-card");
    select({"a", "b"});
    EXPECT_EQ(text_of("field-w").toStdString(), "Mixed");

    // Typing a value writes it plain.
    select({"a"});
    type_into("field-radius", "6");
    EXPECT_EQ(declared("a", "border-top-left-radius"), "6px");
    EXPECT_EQ(stored().find("var(--radius-lg)"), std::string::npos) << stored();
    EXPECT_EQ(text_of("field-radius").toStdString(), "6");
}

// A theme of many size tokens, so that the list scrolls: the keys a menu answers, the pointer's row, the
// wheel, and typed text that filters, all by real input.
class TokenListInput : public TokenPicker {
  protected:
    void SetUp() override {
        TokenPicker::SetUp();
        std::vector<std::pair<std::string, std::string>> many;
        for (int i = 0; i < 60; ++i) many.push_back({"--spacing-s" + std::to_string(i), std::to_string(i) + "px"});
        set_tokens(many);
        select({"a"});
    }
    inspector::TokenList* open_list() {
        press("token-w");
        return qobject_cast<inspector::TokenList*>(QApplication::activePopupWidget());
    }
    QPoint middle(inspector::TokenList* list, int row) { return list->row_rect(row).center(); }
};

TEST_F(TokenListInput, ArrowsHomeEndAndWrapMoveTheCurrentRowInView) {
    inspector::TokenList* list = open_list();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->accessibleName(), "Design Tokens");
    const int rows = list->rows();
    ASSERT_EQ(rows, 62) << "sixty spacing tokens, the card size and the spacing token of the fixture";
    ASSERT_TRUE(list->row_rect(rows - 1).isEmpty()) << "the list scrolls";
    // -1: the last row; -2: a page further down than the row before.
    struct Step {
        Qt::Key key;
        int current;
    };
    EXPECT_EQ(list->current(), -1);
    int was = -1;
    for (const Step& step : {Step{Qt::Key_Down, 0}, Step{Qt::Key_Up, -1}, Step{Qt::Key_Down, 0},
                             Step{Qt::Key_Down, 1}, Step{Qt::Key_End, -1}, Step{Qt::Key_Home, 0},
                             Step{Qt::Key_PageDown, -2}, Step{Qt::Key_PageUp, 0}}) {
        ui_test::key_down(step.key);
        ui_test::key_up(step.key);
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        if (step.current == -2) {
            EXPECT_GT(list->current(), was + 5);
        } else {
            EXPECT_EQ(list->current(), step.current == -1 ? rows - 1 : step.current);
        }
        EXPECT_FALSE(list->row_rect(list->current()).isEmpty()) << "the current row is in view";
        was = list->current();
    }
    const std::size_t before = depth();
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(depth(), before) << "Escape writes nothing";
}

TEST_F(TokenListInput, TypingFiltersBackspaceWidensAndReturnLinksTheFirstMatch) {
    inspector::TokenList* list = open_list();
    ASSERT_NE(list, nullptr);
    const int all = list->rows();
    ui_test::type("S5");
    EXPECT_EQ(list->filter(), "S5");
    // "s5" and "s50" to "s59", matched without regard to case.
    ASSERT_EQ(list->rows(), 11);
    for (int row = 0; row < list->rows(); ++row)
        EXPECT_TRUE(list->row_label(row).contains("s5")) << list->row_label(row).toStdString();
    EXPECT_EQ(list->current(), 0) << "the first match is current";
    // A value matches too.
    ASSERT_TRUE(ui_test::key("backspace").ok());
    ASSERT_TRUE(ui_test::key("backspace").ok());
    EXPECT_EQ(list->rows(), all);
    ui_test::type("320");
    ASSERT_EQ(list->rows(), 1);
    EXPECT_EQ(list->row_label(0), "size-card");
    const std::size_t before = depth();
    ASSERT_TRUE(ui_test::key("enter").ok());
    settle();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(depth(), before + 1);
    EXPECT_NE(stored().find("width: var(--size-card)"), std::string::npos) << stored();

    // Nothing matches: Return picks nothing; the linked value's Detach is filtered like the tokens.
    list = open_list();
    ASSERT_NE(list, nullptr);
    ui_test::type("zz");
    EXPECT_EQ(list->rows(), 0);
    ASSERT_TRUE(ui_test::key("enter").ok());
    settle();
    EXPECT_EQ(depth(), before + 1);
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(ui_test::key("backspace").ok());
    ui_test::type("det");
    ASSERT_EQ(list->rows(), 1);
    EXPECT_TRUE(list->is_detach(0));
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
}

TEST_F(TokenListInput, ThePointersRowIsCurrentAClickLinksItAndTheWheelScrolls) {
    inspector::TokenList* list = open_list();
    ASSERT_NE(list, nullptr);
    ui_test::hover(list, middle(list, 2));
    EXPECT_EQ(list->current(), 2);
    ui_test::wheel(list, QPoint(0, -240), middle(list, 2));
    EXPECT_TRUE(list->row_rect(0).isEmpty()) << "scrolled down";
    const int under = list->current();
    EXPECT_GT(under, 2) << "the row now under the pointer";
    const std::string label = list->row_label(under).toStdString();
    const std::size_t before = depth();
    ui_test::click(list, 1, Qt::LeftButton, {}, middle(list, under));
    settle();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(depth(), before + 1);
    EXPECT_EQ(text_of("field-w").toStdString(), label);

    // Linked: the check on its row, in view as the list opens, and Up from nothing is Detach.
    list = open_list();
    ASSERT_NE(list, nullptr);
    int linked = -1;
    for (int row = 0; row < list->rows(); ++row)
        if (list->row_linked(row)) linked = row;
    ASSERT_EQ(list->row_label(linked).toStdString(), label);
    EXPECT_FALSE(list->row_rect(linked).isEmpty());
    ASSERT_TRUE(ui_test::key("up").ok());
    EXPECT_TRUE(list->is_detach(list->current()));
    ASSERT_TRUE(ui_test::key("enter").ok());
    settle();
    EXPECT_EQ(depth(), before + 2);
    EXPECT_EQ(stored().find("width: var("), std::string::npos) << stored();

    // A click outside closes it and writes nothing.
    list = open_list();
    ASSERT_NE(list, nullptr);
    ui_test::click(shown("field-h"));
    settle();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(depth(), before + 2);
}

}  // namespace
}  // namespace olvik
