// The kit's push button, check box and frames under real input on the offscreen platform: sizes, colours
// read back from pictures per style, state and mode, what a click calls and what it never calls, and
// keyboard focus.

#include <QDir>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include "app/controls/check_box.h"
#include "app/controls/frames.h"
#include "app/controls/push_button.h"
#include "app/look/looks.h"
#include "app/look/palette.h"
#include "app/look/theme.h"
#include "gallery.h"
#include "ui_test.h"

namespace olvik {
namespace {

using controls::ButtonStyle;
using controls::CheckBox;
using controls::PushButton;
using kit::Hsla;
using kit::Mode;

// A window of the theme's background with the controls in a row, 20 px from its edges.
struct Stage {
    // Declared before `row`, whose layout is built on it. The window owns the layout and whatever
    // is added to it, so tests create controls with new and never delete them.
    QWidget window;
    QHBoxLayout* row;

    Stage() : row(new QHBoxLayout(&window)) {
        // The margin leaves room for a focus ring, which is drawn outside its control, and for a
        // spot where the pointer rests on no control.
        row->setContentsMargins(20, 20, 20, 20);
        row->setSpacing(20);
        // Gives translucent colours a known ground to blend with; the expected values are computed
        // over the same background.
        window.setAutoFillBackground(true);
    }
    void show() {
        window.show();
        // Input goes through the native window, which exists only once the window is shown, so the
        // tests call this before handle().
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // One fixed pixel format, so that two pictures can be compared as wholes.
    QImage picture() { return window.grab().toImage().convertToFormat(QImage::Format_ARGB32); }
    // Null until show(). Events are sent to the window and not to a widget, so Qt itself finds the
    // receiver, as it does for a real mouse.
    QWindow* handle() { return window.windowHandle(); }
    QPoint at(QWidget* w, QPoint p) { return w->mapTo(&window, p); }
};

// `top` over the opaque `under`.
QColor over(Hsla top, QColor under) {
    // Each channel is top * alpha + under * (1 - alpha): white at 0.45 over black gives 0.45,
    // about 115 of 255. The result is opaque.
    const kit::Rgb t = kit::to_rgb(top);
    auto mix = [&](float a, qreal b) { return a * top.a + b * (1 - top.a); };
    return QColor::fromRgbF(mix(t.r, under.redF()), mix(t.g, under.greenF()), mix(t.b, under.blueF()));
}
// The alpha of `under` plays no part: it is taken as opaque.
QColor over(Hsla top, Hsla under) { return over(top, kit::qcolor(under)); }

// The tolerance absorbs the rounding of blended colours to 8 bits per channel. Alpha is not
// compared, and only the message for red names both colours in full.
void expect_colour(QColor got, QColor want, const std::string& what, int tolerance = 2) {
    EXPECT_LE(std::abs(got.red() - want.red()), tolerance) << what << ": " << got.name().toStdString() << " not "
                                                           << want.name().toStdString();
    EXPECT_LE(std::abs(got.green() - want.green()), tolerance) << what;
    EXPECT_LE(std::abs(got.blue() - want.blue()), tolerance) << what;
}

// The palette is shared by the whole process and some tests end in Dark, so each one here starts
// by setting Light.
class Controls : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        palette::apply(Mode::Light);
    }
};

TEST_F(Controls, ButtonSizes) {
    Stage stage;
    auto* normal = new PushButton("normal", "Save");
    auto* compact = new PushButton("compact", "Save");
    compact->set_compact(true).set_style(ButtonStyle::Accent);
    stage.row->addWidget(normal);
    stage.row->addWidget(compact);
    stage.show();
    // The expected width is measured in the label's own font and rounded up: an advance of 26.3
    // counts as 27, which makes the normal button 51 px wide and the compact one 43.
    const QFontMetricsF metrics(controls::looks::label_font(normal->font()));
    const int text = static_cast<int>(std::ceil(metrics.horizontalAdvance("Save")));
    EXPECT_EQ(normal->size(), QSize(text + 24, 24));
    EXPECT_EQ(compact->size(), QSize(text + 16, 20));
}

TEST_F(Controls, ButtonColoursPerStyleStateAndMode) {
    for (Mode mode : {Mode::Light, Mode::Dark}) {
        palette::apply(mode);
        // Read after the palette is applied, so that the expected colours belong to this mode.
        const kit::Theme& theme = kit::theme();
        for (ButtonStyle style : {ButtonStyle::Default, ButtonStyle::Accent, ButtonStyle::Subtle}) {
            Stage stage;
            // With no label and a fixed width of 60, the point (30, 12) in the middle shows bare
            // fill and no glyph.
            auto* button = new PushButton("button", "");
            button->set_style(style);
            button->setFixedWidth(60);
            stage.row->addWidget(button);
            stage.show();
            const std::string name = std::string(mode == Mode::Dark ? "dark " : "light ") +
                                     std::to_string(static_cast<int>(style));
            // Takes a new picture at each call, so despite its name it also serves the hovered and
            // pressed states below.
            auto fill_at_rest = [&] { return stage.picture().pixelColor(stage.at(button, QPoint(30, 12))); };
            using controls::looks::State;
            expect_colour(fill_at_rest(),
                          over(controls::looks::button(style, State::Rest, theme).background, theme.background),
                          name + " at rest");
            // First into the empty margin, then onto the button: the second move is sure to enter
            // it from outside.
            QTest::mouseMove(stage.handle(), QPoint(2, 2));
            QTest::mouseMove(stage.handle(), stage.at(button, QPoint(30, 12)));
            expect_colour(fill_at_rest(),
                          over(controls::looks::button(style, State::Hovered, theme).background, theme.background),
                          name + " hovered");
            QTest::mousePress(stage.handle(), Qt::LeftButton, {}, stage.at(button, QPoint(30, 12)));
            expect_colour(fill_at_rest(),
                          over(controls::looks::button(style, State::Pressed, theme).background, theme.background),
                          name + " pressed");
            // Ends the press, so that no mouse button is still held when the next round opens its
            // own window.
            QTest::mouseRelease(stage.handle(), Qt::LeftButton, {}, stage.at(button, QPoint(30, 12)));
        }
    }
}

TEST_F(Controls, ClicksCallOnlyAnEnabledButtonReleasedInside) {
    Stage stage;
    int clicks = 0;
    auto* button = new PushButton("go", "Go");
    button->on_click([&] { ++clicks; });
    // A neighbour that gives the pointer somewhere else to be released.
    auto* other = new QWidget;
    other->setFixedSize(40, 24);
    stage.row->addWidget(button);
    stage.row->addWidget(other);
    stage.show();
    const QPoint inside = stage.at(button, button->rect().center());
    QTest::mouseClick(stage.handle(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(clicks, 1);
    // Pressed inside, released over another widget: nothing.
    QTest::mousePress(stage.handle(), Qt::LeftButton, {}, inside);
    // Qt keeps sending the mouse to the widget that was pressed, so the button does get this
    // release and has to notice that it lies outside.
    QTest::mouseMove(stage.handle(), stage.at(other, other->rect().center()));
    QTest::mouseRelease(stage.handle(), Qt::LeftButton, {}, stage.at(other, other->rect().center()));
    EXPECT_EQ(clicks, 1);
    // The right button presses nothing.
    QTest::mouseClick(stage.handle(), Qt::RightButton, {}, inside);
    EXPECT_EQ(clicks, 1);
    // Enabled without a handler: the pointing hand all the same.
    auto* idle = new PushButton("idle", "Idle");
    stage.row->addWidget(idle);
    EXPECT_EQ(idle->cursor().shape(), Qt::PointingHandCursor);

    // Disabled: no call, no pointing hand, the button at 45 % in its resting colours.
    button->set_style(ButtonStyle::Accent).set_disabled(true);
    QTest::mouseClick(stage.handle(), Qt::LeftButton, {}, inside);
    EXPECT_EQ(clicks, 1);
    // The attribute is set only while a widget has a cursor of its own; without it the button
    // shows its parent's.
    EXPECT_FALSE(button->testAttribute(Qt::WA_SetCursor));
    // The pointer rests on the button for the picture, so a hover colour would show up in the
    // check that follows.
    QTest::mouseMove(stage.handle(), inside);
    const kit::Theme& theme = kit::theme();
    // At x = 4 the point lies in the fill, left of the label. The fill of an Accent button at rest
    // is the highlight, here faded to 0.45 over the window.
    expect_colour(stage.picture().pixelColor(stage.at(button, QPoint(4, 12))),
                  over(kit::with_alpha(theme.highlight, 0.45f), theme.background), "disabled at 0.45, not hovered");
}

TEST_F(Controls, TabAndSpacePressAButtonAndAClickLeavesTheFieldFocused) {
    Stage stage;
    int clicks = 0;
    auto* field = new QLineEdit;
    auto* button = new PushButton("ok", "OK");
    button->on_click([&] { ++clicks; });
    stage.row->addWidget(field);
    stage.row->addWidget(button);
    stage.show();
    // A widget has the keyboard focus only in the active window; without this, hasFocus() would
    // stay false below.
    stage.window.activateWindow();
    field->setFocus();
    QTest::mouseClick(stage.handle(), Qt::LeftButton, {}, stage.at(button, button->rect().center()));
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(field->hasFocus());
    // Tab does reach the button, although the click before it did not take the focus from the
    // field.
    QTest::keyClick(stage.handle(), Qt::Key_Tab);
    EXPECT_TRUE(button->hasFocus());
    QTest::keyClick(stage.handle(), Qt::Key_Space);
    QTest::keyClick(stage.handle(), Qt::Key_Return);
    // One from the mouse, one from Space and one from Return.
    EXPECT_EQ(clicks, 3);
    // The ring lies outside the box: 2 px left of it, the blue at 45 %.
    const kit::Theme& theme = kit::theme();
    expect_colour(stage.picture().pixelColor(stage.at(button, QPoint(-2, 12))),
                  over(kit::with_alpha(theme.highlight, 0.45f), theme.background), "focus ring");
}

TEST_F(Controls, CheckBoxAsksAndDrawsOnlyWhatItIsGiven) {
    Stage stage;
    std::vector<bool> asked;
    auto* box = new CheckBox("wrap", "Wrap text", false);
    // The handler notes the answer and never calls set_checked, so the box has to keep the state
    // it was given.
    box->on_change([&](bool checked) { asked.push_back(checked); });
    stage.row->addWidget(box);
    stage.show();
    const kit::Theme& theme = kit::theme();
    const QPoint centre = stage.at(box, box->box().center());
    // On the label as on the box.
    QTest::mouseClick(stage.handle(), Qt::LeftButton, {}, stage.at(box, QPoint(box->width() - 4, box->height() / 2)));
    QTest::mouseClick(stage.handle(), Qt::LeftButton, {}, centre);
    // Both clicks ask for true because the state is still false; a box that ticked itself would
    // have asked for false the second time.
    EXPECT_EQ(asked, (std::vector<bool>{true, true}));
    // The owner ignored the answer: still unticked.
    expect_colour(stage.picture().pixelColor(centre), over(controls::looks::box_fill(theme), theme.background),
                  "unticked fill");
    box->set_checked(true);
    // This answer is ignored as well, so the box is still ticked in the picture below.
    QTest::mouseClick(stage.handle(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(asked.back(), false);
    // Ticked: the blue fill at a corner of the box, a white glyph (the blue's luminance is under 0.4).
    const QImage picture = stage.picture();
    expect_colour(picture.pixelColor(stage.at(box, box->box().topLeft() + QPoint(7, 12))), kit::qcolor(theme.highlight),
                  "ticked fill");
    // Counts nearly white pixels, lightness above 230 of 255, over the whole box; QRect's bottom()
    // and right() are its last pixels, hence <=. More than 4 is enough, since smoothed edges make
    // an exact count depend on the rendering.
    int glyph = 0;
    for (int y = box->box().top(); y <= box->box().bottom(); ++y) {
        for (int x = box->box().left(); x <= box->box().right(); ++x) {
            if (picture.pixelColor(stage.at(box, QPoint(x, y))).lightness() > 230) ++glyph;
        }
    }
    EXPECT_GT(glyph, 4) << "a white check mark";
}

TEST_F(Controls, FramesMatchTheButtonsLook) {
    for (Mode mode : {Mode::Light, Mode::Dark}) {
        palette::apply(mode);
        // Two windows of the same layout, so their pictures can differ only in how the two
        // controls are drawn.
        Stage button_stage, popup_stage;
        auto* button = new PushButton("b", "");
        // The same fixed size as the popup below; the empty label leaves nothing but the frame and
        // fill to compare.
        button->setFixedSize(80, 24);
        button_stage.row->addWidget(button);
        auto* popup = controls::popup_frame();
        popup->setFixedSize(80, 24);
        popup_stage.row->addWidget(popup);
        button_stage.show();
        popup_stage.show();
        // Compared pixel by pixel, with no tolerance.
        EXPECT_EQ(button_stage.picture(), popup_stage.picture()) << "popup frame and Default button";
    }
    // Focused and disabled: the blue border and ring at 55 %.
    palette::apply(Mode::Light);
    Stage stage;
    auto* field = controls::field_frame(true, true);
    field->setFixedSize(120, 24);
    stage.row->addWidget(field);
    stage.show();
    const kit::Theme& theme = kit::theme();
    // The two opacities multiply: 0.45 * 0.55 leaves about 0.25 of the blue over the window.
    expect_colour(stage.picture().pixelColor(stage.at(field, QPoint(-2, 12))),
                  over(kit::with_alpha(theme.highlight, 0.45f * 0.55f), theme.background), "ring at 55 %");
    // At x = 0 the border covers the fill. The fill is blended over the window first, then the
    // border at 0.9 * 0.55 = 0.495 over that; two blends round twice, hence the tolerance of 3.
    expect_colour(stage.picture().pixelColor(stage.at(field, QPoint(0, 12))),
                  over(kit::with_alpha(theme.highlight, 0.9f * 0.55f),
                       over(kit::with_alpha(controls::looks::box_fill(theme), 0.55f), theme.background)),
                  "border over the fill, each at 55 %", 3);
}

}  // namespace
}  // namespace olvik

namespace olvik {
namespace {

// The gallery in each mode at scale 1 and 2, written for a reviewer under ui-shots/kit/gallery/.
TEST_F(Controls, GalleryPictures) {
    const QString folder = QStringLiteral(OLVIK_UI_SHOTS "/kit/gallery");
    // Saving a picture creates no folders. mkpath makes the missing parents too and is content
    // with a folder that exists.
    QDir().mkpath(folder);
    for (Mode mode : {Mode::Light, Mode::Dark}) {
        palette::apply(mode);
        // Built after the palette is applied and freed at the end of the round, so each mode gets
        // a gallery of its own.
        std::unique_ptr<QWidget> gallery(testing::make_gallery());
        gallery->resize(gallery->sizeHint());
        gallery->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(gallery.get()));
        for (int scale : {1, 2}) {
            // A gallery of 300 x 200 at scale 2 needs 600 x 400 pixels. The ratio set on the next
            // line lets render() go on in the gallery's own units and still fill them.
            QImage picture(gallery->size() * scale, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(scale);
            // A new QImage holds undefined pixels; whatever the gallery leaves unpainted must be
            // clear.
            picture.fill(Qt::transparent);
            gallery->render(&picture);
            EXPECT_EQ(picture.size(), gallery->size() * scale);
            const QString name = QStringLiteral("%1/%2@%3x.png").arg(folder, mode == Mode::Dark ? "dark" : "light").arg(scale);
            EXPECT_TRUE(picture.save(name)) << name.toStdString();
        }
    }
}

}  // namespace
}  // namespace olvik
