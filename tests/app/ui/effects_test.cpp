// The Effects section under real input: shadow values and filter amounts typed, shadow colours picked
// and dragged, effects added, changed in kind and removed, on one node and on selections whose effects
// are equal or differ; pictures of its rows.

#include <QApplication>
#include <QLineEdit>
#include <QMenu>

#include <gtest/gtest.h>

#include "app/controls/color_picker.h"
#include "app/inspector/effects/rows.h"
#include "app/inspector/effects/section.h"
#include "app/inspector/inspector.h"
#include "app/look/palette.h"
#include "sections_fixture.h"
#include "ui_test.h"

namespace olvik {
namespace {

using design_core::NodeId;
using inspector::Inspector;
using ui_test::settle;

class EffectsSection : public sections_test::SectionsTest {
  protected:
    // The nodes of `html` (marked with data-probe), those named selected, and the Effects section alone
    // in a bare inspector.
    void open(std::string_view html, std::vector<std::string> selected, QSize size = {280, 760}) {
        add_html(html);
        SectionsTest::open({[](Inspector& panel) { inspector::effects::render_effects(panel); }}, std::move(selected),
                           size);
    }
    void select(const std::vector<std::string>& names) {
        SectionsTest::select(names);
        // Rows built for the new selection move the rows below them: their layout first, so that the
        // next click lands where the widget is drawn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        settle();
    }
    inspector::effects::Effects& effects() { return *inspector_->findChild<inspector::effects::Effects*>("effects"); }
    std::string text_of(const QString& id) {
        QLineEdit* field = input(id);
        return field != nullptr ? field->text().toStdString() : "(no " + id.toStdString() + ")";
    }
    void add(const char* label) { pick("add-effect", label); }
    std::string label_of(const QString& popup) {
        auto* found = inspector_->findChild<inspector::Popup*>(popup);
        return found != nullptr ? found->label().toStdString() : "(no " + popup.toStdString() + ")";
    }
    // The labels of a popup's options (opened and closed again).
    std::vector<std::string> options_of(const QString& id) {
        std::vector<std::string> out;
        for (const auto& [label, enabled] : menu_of(id)) out.push_back(label);
        return out;
    }
    controls::ColorPicker* picker(int row) {
        return qobject_cast<controls::ColorPicker*>(find("color-picker-effect-" + std::to_string(row)));
    }
    // The popup of a row's picker, opened.
    controls::ColorPopup* open_picker(int row) {
        controls::ColorPicker* swatch = picker(row);
        if (swatch == nullptr) return nullptr;
        ui_test::click(swatch);
        settle();
        return swatch->popup();
    }
    // A colour typed into the open picker's hex input.
    void type_color(controls::ColorPopup* popup, const QString& text) {
        ui_test::click(popup->hex_input());
        popup->hex_input()->selectAll();
        ui_test::type(text);
        ASSERT_TRUE(ui_test::key("enter").ok());
        settle();
    }
    void close_picker() {
        ASSERT_TRUE(ui_test::key("escape").ok());
        settle();
    }
};

constexpr const char* SHADOW = "box-shadow: 0 4px 12px rgba(0, 0, 0, 0.12)";

TEST_F(EffectsSection, ShadowValuesTyped) {
    open(std::string(R"x(<div data-probe="a" style=")x") + SHADOW + R"x("></div>)x", {"a"});
    std::vector<std::string> texts;
    for (int k = 0; k < 4; ++k) texts.push_back(text_of("effect-input-0-" + QString::number(k)));
    EXPECT_EQ(texts, (std::vector<std::string>{"0", "4", "12", "0"}));
    EXPECT_EQ(label_of("effect-type-0"), "Drop shadow");
    type_into("effect-input-0-1", "8");
    EXPECT_EQ(style("a", "box-shadow"), "0px 8px 12px rgba(0, 0, 0, 0.12)");
    EXPECT_EQ(steps(), 1u);
    EXPECT_TRUE(inspector_->hasFocus()) << "Enter hands the focus to the panel";

    // The blur never goes below 0; a number with "px" or blanks is a number, anything else writes nothing.
    type_into("effect-input-0-2", "-3");
    EXPECT_EQ(style("a", "box-shadow"), "0px 8px 0px rgba(0, 0, 0, 0.12)");
    EXPECT_EQ(text_of("effect-input-0-2"), "0");
    struct Case {
        const char* typed;
        const char* gives;  // the shadow as written; null: nothing written
    };
    for (const Case& c : {Case{"8", "8px 8px 0px rgba(0, 0, 0, 0.12)"}, Case{"5px", "5px 8px 0px rgba(0, 0, 0, 0.12)"},
                          Case{" 8 ", "8px 8px 0px rgba(0, 0, 0, 0.12)"}, Case{"2.125", "2.125px 8px 0px rgba(0, 0, 0, 0.12)"},
                          Case{"8 px", nullptr}, Case{"8em", nullptr}, Case{"", nullptr}}) {
        const std::string before = style("a", "box-shadow");
        const std::size_t depth = steps();
        type_into("effect-input-0-0", QString::fromUtf8(c.typed));
        if (c.gives == nullptr) {
            EXPECT_EQ(style("a", "box-shadow"), before) << "'" << c.typed << "'";
            EXPECT_EQ(steps(), depth) << "'" << c.typed << "'";
        } else {
            EXPECT_EQ(style("a", "box-shadow"), c.gives) << "'" << c.typed << "'";
        }
    }
    // Shown at two decimals; a refused text stays until the next refresh.
    EXPECT_EQ(text_of("effect-input-0-0"), "");
    inspector_->sync();
    settle();
    EXPECT_EQ(text_of("effect-input-0-0"), "2.13");
    EXPECT_EQ(effects().rows_built(), 1u) << "values edited, the same kinds: no row built again";
}

TEST_F(EffectsSection, FilterAmountsTyped) {
    open(R"x(<div data-probe="a" style="filter: blur(4px) brightness(1.2)"></div>)x", {"a"});
    EXPECT_EQ(text_of("effect-input-0-0"), "4");
    EXPECT_EQ(text_of("effect-input-1-0"), "120");
    EXPECT_EQ(label_of("effect-type-0"), "Layer blur");
    EXPECT_EQ(label_of("effect-type-1"), "Brightness");
    struct Case {
        const char* typed;
        const char* gives;  // the filter as written; null: nothing written
    };
    for (const Case& c : {Case{"150", "blur(4px) brightness(150%)"}, Case{"1.5", "blur(4px) brightness(1.5%)"},
                          Case{"", nullptr}, Case{" 90 % ", "blur(4px) brightness(90%)"}}) {
        const std::string before = style("a", "filter");
        const std::size_t depth = steps();
        type_into("effect-input-1-0", QString::fromUtf8(c.typed));
        if (c.gives == nullptr) {
            EXPECT_EQ(style("a", "filter"), before) << "'" << c.typed << "'";
            EXPECT_EQ(steps(), depth) << "'" << c.typed << "'";
        } else {
            EXPECT_EQ(style("a", "filter"), c.gives) << "'" << c.typed << "'";
            EXPECT_EQ(steps(), depth + 1) << "'" << c.typed << "'";
        }
    }
    type_into("effect-input-0-0", "6");
    EXPECT_EQ(style("a", "filter"), "blur(6px) brightness(90%)");
    EXPECT_EQ(effects().rows_built(), 2u) << "amounts edited: no row built again";
}

TEST_F(EffectsSection, ShadowColoursPicked) {
    open(std::string(R"x(<div data-probe="a" style=")x") + SHADOW + R"x("></div>)x"
             R"x(<div data-probe="plain" style="box-shadow: 0 4px 12px"></div>)x"
             R"x(<div data-probe="f" style="box-shadow: 0 4px 12px rgba(0, 0, 0, 0.12); filter: brightness(110%)"></div>)x",
         {"a"});
    // Alpha 0.5, then the alpha slider dragged to its end: the shadow becomes opaque.
    controls::ColorPopup* popup = open_picker(0);
    ASSERT_NE(popup, nullptr);
    type_color(popup, "rgba(255, 0, 0, 0.5)");
    EXPECT_EQ(style("a", "box-shadow"), "0px 4px 12px rgba(255, 0, 0, 0.5)");
    QWidget* alpha = popup->findChild<QWidget*>("color-alpha");
    ASSERT_NE(alpha, nullptr);
    ui_test::press(alpha, Qt::LeftButton, QPoint(alpha->width() / 2, alpha->height() / 2));
    ui_test::hover(alpha, QPoint(alpha->width() - 1, alpha->height() / 2));
    ui_test::release(alpha, Qt::LeftButton, QPoint(alpha->width() - 1, alpha->height() / 2));
    close_picker();
    EXPECT_EQ(style("a", "box-shadow"), "0px 4px 12px #FF0000");
    ASSERT_TRUE(editor_->last_edit.has_value());
    EXPECT_EQ(editor_->last_edit->key, "color:effects");

    // A shadow without a colour is drawn in the text colour: a blur edit leaves it so; its own pick gives it one.
    select({"plain"});
    type_into("effect-input-0-2", "20");
    EXPECT_EQ(style("plain", "box-shadow"), "0px 4px 20px");
    popup = open_picker(0);
    ASSERT_NE(popup, nullptr);
    type_color(popup, "#00FF00");
    close_picker();
    EXPECT_EQ(style("plain", "box-shadow"), "0px 4px 20px #00FF00");

    // An amount typed and not committed goes with a colour pick, in the pick's step.
    select({"f"});
    type_into("effect-input-1-0", "150", false);
    // Opening the picker moves the focus off the input, whose leaving commits it.
    popup = open_picker(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(style("f", "filter"), "brightness(150%)");
    type_color(popup, "#0000FF");
    close_picker();
    EXPECT_EQ(style("f", "box-shadow"), "0px 4px 12px #0000FF");
    EXPECT_EQ(style("f", "filter"), "brightness(150%)");
}

TEST_F(EffectsSection, APendingAmountWithoutFocusGoesWithAPick) {
    open(R"x(<div data-probe="f" style="box-shadow: 0 4px 12px rgba(0, 0, 0, 0.12); filter: brightness(110%)"></div>)x",
         {"f"});
    // Text standing in the amount input with no focus (put there without its leaving writing it).
    input("effect-input-1-0")->setText("175");
    controls::ColorPopup* popup = open_picker(0);
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(style("f", "filter"), "brightness(110%)");
    const std::size_t depth = steps();
    type_color(popup, "#0000FF");
    close_picker();
    EXPECT_EQ(style("f", "box-shadow"), "0px 4px 12px #0000FF");
    EXPECT_EQ(style("f", "filter"), "brightness(175%)");
    EXPECT_EQ(steps(), depth + 1);
}

TEST_F(EffectsSection, ADragOfThirtyColourChangesIsOneStepAndBuildsNoRow) {
    const std::string two = "box-shadow: 0 4px 12px rgba(0, 0, 0, 0.12), inset 0 1px 2px #3366FF; filter: blur(2px)";
    open("<div data-probe=\"a\" style=\"" + two + "\"></div><div data-probe=\"b\" style=\"" + two + "\"></div>", {"a", "b"});
    const std::uint64_t built = effects().rows_built();
    controls::ColorPopup* popup = open_picker(1);
    ASSERT_NE(popup, nullptr);
    QWidget* square = popup->findChild<QWidget*>("color-square");
    const std::size_t depth = steps();
    const QPoint start(2, square->height() / 2);
    ui_test::press(square, Qt::LeftButton, start);
    for (int i = 1; i <= 30; ++i) {
        clock_->set(Instant{} + std::chrono::hours(1) + std::chrono::milliseconds(33 * i));
        ui_test::hover(square, start + QPoint(i * (square->width() - 4) / 30, -i));
    }
    ui_test::release(square, Qt::LeftButton, start + QPoint(square->width() - 4, -30));
    close_picker();
    EXPECT_EQ(steps(), depth + 1);
    ASSERT_TRUE(editor_->last_edit.has_value());
    EXPECT_EQ(editor_->last_edit->key, "color:effects");
    EXPECT_EQ(effects().rows_built(), built);
    EXPECT_EQ(style("a", "box-shadow"), style("b", "box-shadow"));
    EXPECT_EQ(style("a", "box-shadow").find("#3366FF"), std::string::npos) << style("a", "box-shadow");
    EXPECT_EQ(style("a", "box-shadow").rfind("0px 4px 12px rgba(0, 0, 0, 0.12), inset 0px 1px 2px ", 0), 0u)
        << style("a", "box-shadow");
    // One undo takes the whole drag back.
    ASSERT_TRUE(editor_->undo());
    settle();
    EXPECT_EQ(style("a", "box-shadow"), "0px 4px 12px rgba(0, 0, 0, 0.12), inset 0px 1px 2px #3366FF");
}

TEST_F(EffectsSection, EffectsAdded) {
    open(R"x(<div data-probe="a"></div><p data-probe="t">Words</p>)x"
         R"x(<div data-probe="g" style="-webkit-backdrop-filter: blur(10px)"></div>)x"
         R"x(<div data-probe="h" style="filter: blur(4px)"></div>)x",
         {"a"});
    EXPECT_EQ(shown("effect-rows"), nullptr) << "no effects: the header alone";
    // The menu: thirteen entries with two separators; "Inner shadow" only off text.
    EXPECT_EQ(options_of("add-effect"),
              (std::vector<std::string>{"Drop shadow", "Inner shadow", "-", "Layer blur", "Background blur", "-", "Brightness",
                                        "Contrast", "Saturation", "Grayscale", "Hue rotate", "Invert", "Sepia"}));
    add("Drop shadow");
    EXPECT_EQ(style("a", "box-shadow"), "0px 4px 12px rgba(0, 0, 0, 0.12)");
    ASSERT_NE(shown("effect-input-0-3"), nullptr) << "a box's shadow has a spread";
    add("Layer blur");
    EXPECT_EQ(style("a", "filter"), "blur(4px)");
    add("Inner shadow");
    EXPECT_EQ(style("a", "box-shadow"), "0px 4px 12px rgba(0, 0, 0, 0.12), inset 0px 1px 2px rgba(0, 0, 0, 0.12)");
    // The new shadow's row comes after the other shadow and before the filter.
    EXPECT_EQ(label_of("effect-type-1"), "Inner shadow");
    EXPECT_EQ(label_of("effect-type-2"), "Layer blur");
    EXPECT_EQ(steps(), 3u);

    // A text node: text-shadow, no inner shadow, no spread.
    select({"t"});
    ui_test::click(find("add-effect"));
    settle();
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    for (QAction* action : menu->actions())
        EXPECT_EQ(action->isEnabled(), action->text() != "Inner shadow") << action->text().toStdString();
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
    add("Drop shadow");
    EXPECT_EQ(style("t", "text-shadow"), "0px 4px 12px rgba(0, 0, 0, 0.12)");
    EXPECT_EQ(style("t", "box-shadow"), "");
    EXPECT_EQ(shown("effect-input-0-3"), nullptr);
    EXPECT_NE(shown("effect-input-0-2"), nullptr);
    EXPECT_EQ(options_of("effect-type-0"), (std::vector<std::string>{"Drop shadow"}));

    // A background blur replaces the prefixed property; hue rotate follows a blur.
    select({"g"});
    EXPECT_EQ(label_of("effect-type-0"), "Background blur");
    EXPECT_EQ(text_of("effect-input-0-0"), "10");
    add("Background blur");
    EXPECT_EQ(style("g", "backdrop-filter"), "blur(10px) blur(12px)");
    EXPECT_EQ(style("g", "-webkit-backdrop-filter"), "");
    select({"h"});
    add("Hue rotate");
    EXPECT_EQ(style("h", "filter"), "blur(4px) hue-rotate(90deg)");
    EXPECT_EQ(text_of("effect-input-1-0"), "90");
}

TEST_F(EffectsSection, KindsChangedAndEntriesRemoved) {
    open(R"x(<div data-probe="a" style="box-shadow: 2px 3px 4px 5px #FF0000; filter: brightness(150%) url(#f)"></div>)x"
         R"x(<div data-probe="o" style="filter: drop-shadow(0 0 2px red)"></div>)x"
         R"x(<div data-probe="b" style="backdrop-filter: brightness(80%)"></div>)x",
         {"a"});
    EXPECT_EQ(options_of("effect-type-1"),
              (std::vector<std::string>{"Layer blur", "Brightness", "Contrast", "Saturation", "Grayscale", "Hue rotate",
                                        "Invert", "Sepia", "Opacity"}));
    std::uint64_t built = effects().rows_built();
    pick("effect-type-1", "Contrast");
    EXPECT_EQ(style("a", "filter"), "contrast(110%) url(#f)");
    EXPECT_EQ(label_of("effect-type-1"), "Contrast");
    EXPECT_GT(effects().rows_built(), built) << "another function: the rows are built anew";
    type_into("effect-input-1-0", "150");
    pick("effect-type-1", "Contrast");
    EXPECT_EQ(style("a", "filter"), "contrast(110%) url(#f)") << "the same function again resets its amount";
    pick("effect-type-1", "Brightness");
    EXPECT_EQ(text_of("effect-input-1-0"), "110");

    // A drop shadow turned inner keeps its numbers and colour.
    pick("effect-type-0", "Inner shadow");
    EXPECT_EQ(style("a", "box-shadow"), "inset 2px 3px 4px 5px #FF0000");
    EXPECT_EQ(text_of("effect-input-0-3"), "5");

    // A function the editor does not know: its whole text, the popup's "Filter" alone, only removed.
    EXPECT_EQ(label_of("effect-type-2"), "Filter");
    EXPECT_EQ(text_of("effect-input-2-0"), "url(#f)");
    EXPECT_EQ(options_of("effect-type-2"), (std::vector<std::string>{"Filter"}));
    const std::size_t depth = steps();
    type_into("effect-input-2-0", "blur(3px)");
    EXPECT_EQ(style("a", "filter"), "brightness(110%) url(#f)");
    EXPECT_EQ(steps(), depth);
    ui_test::click(find("remove-effect-2"));
    settle();
    EXPECT_EQ(style("a", "filter"), "brightness(110%)");
    ui_test::click(find("remove-effect-1"));
    settle();
    EXPECT_EQ(style("a", "filter"), "") << "the last filter removed removes the property";
    ui_test::click(find("remove-effect-0"));
    settle();
    EXPECT_EQ(style("a", "box-shadow"), "");
    EXPECT_EQ(shown("effect-rows"), nullptr);

    select({"o"});
    EXPECT_EQ(text_of("effect-input-0-0"), "drop-shadow(0 0 2px red)");
    EXPECT_EQ(label_of("effect-type-0"), "Filter");
    // A backdrop other than blur shows its own kind after "Background blur"; picking blur changes nothing.
    select({"b"});
    EXPECT_EQ(label_of("effect-type-0"), "Background brightness");
    EXPECT_EQ(options_of("effect-type-0"), (std::vector<std::string>{"Background blur", "Background brightness"}));
    built = effects().rows_built();
    pick("effect-type-0", "Background blur");
    EXPECT_EQ(style("b", "backdrop-filter"), "brightness(80%)");
    EXPECT_EQ(effects().rows_built(), built);
}

TEST_F(EffectsSection, EqualNodesShareAnEditAndAnAddedEffectReachesEach) {
    const std::string same = "box-shadow: 0 4px 12px rgba(0, 0, 0, 0.12)";
    open("<div data-probe=\"n1\" style=\"" + same + "\"></div><div data-probe=\"n2\" style=\"" + same +
             "\"></div><div data-probe=\"n3\" style=\"filter: sepia(50%)\"></div>",
         {"n1", "n2", "n3"});
    type_into("effect-input-0-1", "8");
    EXPECT_EQ(style("n1", "box-shadow"), "0px 8px 12px rgba(0, 0, 0, 0.12)");
    EXPECT_EQ(style("n2", "box-shadow"), "0px 8px 12px rgba(0, 0, 0, 0.12)");
    EXPECT_EQ(style("n3", "box-shadow"), "");
    EXPECT_EQ(style("n3", "filter"), "sepia(50%)");
    EXPECT_EQ(steps(), 1u);
    // Added to each node's own list; the nodes equal to the first also take a value standing uncommitted
    // in its row (put there without focus, whose leaving would commit it).
    input("effect-input-0-0")->setText("3");
    add("Invert");
    EXPECT_EQ(steps(), 2u);
    EXPECT_EQ(style("n1", "filter"), "invert(100%)");
    EXPECT_EQ(style("n2", "filter"), "invert(100%)");
    EXPECT_EQ(style("n3", "filter"), "sepia(50%) invert(100%)");
    EXPECT_EQ(style("n1", "box-shadow"), "3px 8px 12px rgba(0, 0, 0, 0.12)");
    // Removing the first node's row 0 reaches the nodes equal to it only.
    ui_test::click(find("remove-effect-0"));
    settle();
    EXPECT_EQ(style("n1", "box-shadow"), "");
    EXPECT_EQ(style("n2", "box-shadow"), "");
    EXPECT_EQ(style("n3", "filter"), "sepia(50%) invert(100%)");
    // Nothing selected: no rows, and nothing to write.
    editor_->select({});
    settle();
    EXPECT_TRUE(effects().effect_rows().empty());
}

TEST_F(EffectsSection, Pictures) {
    open(R"x(<div data-probe="a" style="box-shadow: 0 4px 12px rgba(0, 0, 0, 0.12), inset 2px 2px 6px -1px #3366FF; )x"
         R"x(filter: blur(2px) hue-rotate(45deg) drop-shadow(0 0 2px red)"></div>)x"
         R"x(<p data-probe="t" style="text-shadow: 1px 1px 2px #FF000080; filter: brightness(1.2)">Words</p>)x",
         {"a"}, QSize(280, 520));
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        select({"a"});
        const std::string name = mode == kit::Mode::Dark ? "dark" : "light";
        ui_test::shoot(&window(), name + "-shadows-and-filters");
        ui_test::click(input("effect-input-0-1"));
        settle();
        ui_test::shoot(&window(), name + "-focused");
        inspector_->setFocus();
        ui_test::click(find("add-effect"));
        settle();
        ui_test::shoot(&window(), name + "-add-menu");
        ASSERT_TRUE(ui_test::key("escape").ok());
        select({"t"});
        ui_test::shoot(&window(), name + "-text");
    }
}

}  // namespace
}  // namespace olvik
