// The Design panel's token menus under real input: a Field's menu lists the design's tokens of its kind,
// a pick links the value to the token in one undo step, a linked value shows the token's short label
// with the resolved value as its tooltip ("Mixed" over different tokens), a new token value moves the
// box, and "Detach" (or typing) writes the resolved value and keeps the box.

#include <QLineEdit>
#include <QMenu>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/inspector/inspector.h"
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
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return out;
        for (QAction* action : menu->actions()) {
            if (!action->isVisible()) continue;
            out.push_back(action->isSeparator() ? std::string("-") : action->text().replace('\t', " | ").toStdString());
        }
        menu->close();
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

}  // namespace
}  // namespace olvik
