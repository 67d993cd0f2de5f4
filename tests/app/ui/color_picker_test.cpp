// The colour picker under real input: the swatch opens its popup by click and by keyboard, Tab walks the
// popup and Escape closes it, every move of a drag reports a colour, `set_color` reports nothing and
// keeps the hue of a grey that comes back mid-drag; pictures of the open popup.

#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "app/controls/color_picker.h"
#include "app/look/palette.h"
#include "ui_test.h"

namespace olvik {
namespace {

using controls::ColorPicker;
using controls::Hsla;
namespace cv = controls::color_values;
using ui_test::settle;

class ColorPickerTest : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        palette::apply(kit::Mode::Light);
        QWidget& w = window(QSize(300, 340));
        w.setAutoFillBackground(true);
        auto* column = new QVBoxLayout(&w);
        column->setContentsMargins(20, 20, 20, 20);
        before_ = new QLineEdit(&w);
        before_->setObjectName("before");
        column->addWidget(before_);
        picker_ = new ColorPicker("color-picker", &w);
        column->addWidget(picker_);
        column->addStretch(1);
        QObject::connect(picker_, &ColorPicker::changed, [this](std::optional<Hsla> c) { changes_.push_back(c); });
        show();
    }
    void TearDown() override {
        palette::apply(kit::Mode::Light);
        UiTest::TearDown();
    }
    QWidget* part(const char* id) { return picker_->popup() ? picker_->popup()->findChild<QWidget*>(id) : nullptr; }
    // The point of the square at saturation `s` and lightness `l`.
    QPoint in_square(float s, float l) {
        QWidget* square = part("color-square");
        return QPoint(static_cast<int>(std::lround(s * (square->width() - 1))),
                      static_cast<int>(std::lround((1 - l) * (square->height() - 1))));
    }

    QLineEdit* before_ = nullptr;
    ColorPicker* picker_ = nullptr;
    std::vector<std::optional<Hsla>> changes_;
};

TEST_F(ColorPickerTest, SetColorReportsNothingAndAClickOpensThePopup) {
    picker_->set_color(Hsla{0.6f, 0.8f, 0.4f, 1});
    picker_->set_color(std::nullopt);
    picker_->set_color(Hsla{0.6f, 0.8f, 0.4f, 1});
    EXPECT_TRUE(changes_.empty());
    EXPECT_FALSE(picker_->popup_open());
    ui_test::click(picker_);
    ASSERT_TRUE(picker_->popup_open());
    EXPECT_TRUE(part("color-square")->hasFocus());
    auto* hex = static_cast<QLineEdit*>(part("color-hex"));
    EXPECT_EQ(hex->text().toStdString(), cv::hex(Hsla{0.6f, 0.8f, 0.4f, 1}));
    EXPECT_TRUE(changes_.empty()) << "opening changes nothing";
    // A click outside closes it.
    ui_test::click(before_);
    EXPECT_FALSE(picker_->popup_open());
    EXPECT_TRUE(changes_.empty());
}

TEST_F(ColorPickerTest, TabReachesTheSwatchEnterOpensTabWalksThePopupEscapeCloses) {
    picker_->set_color(Hsla{0, 1, 0.5f, 1});
    before_->setFocus();
    ASSERT_TRUE(ui_test::key("tab").ok());
    ASSERT_TRUE(picker_->hasFocus());
    ASSERT_TRUE(ui_test::key("enter").ok());
    ASSERT_TRUE(picker_->popup_open());
    std::vector<std::string> walked;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ui_test::key("tab").ok());
        walked.push_back(QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "");
    }
    EXPECT_EQ(walked, (std::vector<std::string>{"color-hue", "color-alpha", "color-hex"}));
    // The arrows step the strip that has the focus: one step of a hundredth.
    ASSERT_TRUE(ui_test::key("shift-tab").ok());
    ASSERT_TRUE(ui_test::key("left").ok());
    ASSERT_EQ(changes_.size(), 1u);
    ASSERT_TRUE(changes_[0].has_value());
    EXPECT_NEAR(changes_[0]->a, 0.99f, 1e-6);
    ASSERT_TRUE(ui_test::key("escape").ok());
    EXPECT_FALSE(picker_->popup_open());
    EXPECT_TRUE(picker_->hasFocus()) << "the keyboard is back on the swatch";
    // Space opens it again.
    ASSERT_TRUE(ui_test::key("space").ok());
    EXPECT_TRUE(picker_->popup_open());
    ASSERT_TRUE(ui_test::key("escape").ok());
}

TEST_F(ColorPickerTest, EveryMoveOfADragReportsAndAGreyComingBackKeepsTheHue) {
    picker_->set_color(Hsla{0.6f, 0.8f, 0.4f, 1});
    ui_test::click(picker_);
    QWidget* square = part("color-square");
    ASSERT_NE(square, nullptr);
    // The owner writes each change and pushes the document's colour back, as the inspector does.
    QObject::connect(picker_, &ColorPicker::changed, [this](std::optional<Hsla> c) {
        if (c) picker_->set_color(cv::to_hsla(cv::to_rgb(*c)));
    });
    ui_test::press(square, Qt::LeftButton, in_square(0.8f, 0.5f));
    ui_test::hover(square, in_square(0.4f, 0.5f));
    ui_test::hover(square, in_square(0, 0.5f));
    ASSERT_GE(changes_.size(), 3u);
    // At the left edge the colour is a grey: it came back with hue 0, and the picker kept its own.
    ASSERT_TRUE(changes_.back().has_value());
    EXPECT_FLOAT_EQ(changes_.back()->s, 0);
    EXPECT_FLOAT_EQ(picker_->color()->h, 0.6f);
    // Another grey set mid-drag (an agent's edit, say) keeps the hue too.
    picker_->set_color(Hsla{0, 0, 0.3f, 1});
    EXPECT_FLOAT_EQ(picker_->color()->h, 0.6f);
    EXPECT_FLOAT_EQ(picker_->color()->l, 0.3f);
    // Dragging on, back into colour, starts from the kept hue.
    ui_test::hover(square, in_square(1, 0.5f));
    ui_test::release(square, Qt::LeftButton, in_square(1, 0.5f));
    ASSERT_TRUE(changes_.back().has_value());
    EXPECT_FLOAT_EQ(changes_.back()->h, 0.6f);
    EXPECT_FLOAT_EQ(changes_.back()->s, 1);
    const std::size_t reported = changes_.size();
    // Its own colour pushed back within 1/512 changes nothing, not even the form it is held in.
    const Hsla own = *picker_->color();
    const design_core::Color rgb = cv::to_rgb(own);
    picker_->set_color(cv::to_hsla(design_core::Color{rgb.r + 1 / 1024.0f, rgb.g, rgb.b, rgb.a}));
    EXPECT_EQ(*picker_->color(), own);
    EXPECT_EQ(changes_.size(), reported);
}

TEST_F(ColorPickerTest, TheHueAndAlphaStripsAndTheHexInput) {
    picker_->set_color(Hsla{0, 1, 0.5f, 1});
    ui_test::click(picker_);
    QWidget* hue = part("color-hue");
    ui_test::click(hue, 1, Qt::LeftButton, {}, QPoint(hue->width() / 2, hue->height() / 2));
    ASSERT_FALSE(changes_.empty());
    EXPECT_NEAR(changes_.back()->h, 0.5f, 0.01f);
    QWidget* alpha = part("color-alpha");
    ui_test::click(alpha, 1, Qt::LeftButton, {}, QPoint(7, alpha->height() / 2));
    EXPECT_NEAR(changes_.back()->a, 0, 1e-6);
    auto* hex = static_cast<QLineEdit*>(part("color-hex"));
    ui_test::click(hex);
    hex->selectAll();
    ui_test::type("00ff0080");
    ASSERT_TRUE(ui_test::key("enter").ok());
    EXPECT_EQ(cv::hex(*changes_.back()), "#00FF0080");
    // Text that is no colour writes nothing and shows the colour again.
    const std::size_t reported = changes_.size();
    hex->selectAll();
    ui_test::type("nonsense");
    ASSERT_TRUE(ui_test::key("enter").ok());
    EXPECT_EQ(changes_.size(), reported);
    EXPECT_EQ(hex->text().toStdString(), "#00FF0080");
}

TEST_F(ColorPickerTest, Pictures) {
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string name = mode == kit::Mode::Dark ? "dark" : "light";
        picker_->set_color(Hsla{0.58f, 0.7f, 0.45f, 0.6f});
        settle();
        ui_test::shoot(&window(), name + "-swatch");
        ui_test::click(picker_);
        ASSERT_TRUE(picker_->popup_open());
        settle();
        ui_test::shoot(&window(), name + "-open");
        ASSERT_TRUE(ui_test::key("escape").ok());
        picker_->set_color(std::nullopt);
        settle();
        ui_test::shoot(&window(), name + "-none");
    }
}

}  // namespace
}  // namespace olvik
