// The Shader section under real input: its rows for a shader, the preset it matches, the colour list and
// the image row, typed numbers on one fill and on several, slider and picker drags as one undo step, the
// shader and preset edits on mixed selections, the refusal of a path that is not UTF-8; and the values
// behind it (captions, number texts, typed numbers, slider steps, colour conversions). Pictures.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>

#include <QProcess>
#include <QTemporaryDir>

#include "app/async/clock.h"
#include "app/controls/color_picker.h"
#include "app/controls/slider.h"
#include "app/controls/switch.h"
#include "app/editor/edits.h"
#include "app/inspector/field.h"
#include "app/inspector/inspector.h"
#include "app/inspector/rows.h"
#include "app/inspector/shader/rows.h"
#include "app/inspector/shader/section.h"
#include "app/inspector/shader/values.h"
#include "app/kit/window_root.h"
#include "app/look/palette.h"
#include "app/shader_picker/picker.h"
#include "design-core/ops/insert.h"
#include "shoot.h"
#include "ui_test.h"

namespace olvik {
namespace {

using design_core::NodeId;
using inspector::Inspector;
using inspector::Popup;
using namespace inspector::shader;
using ::shaders::Json;
using ui_test::settle;

// ---- Values ----

TEST(ShaderValues, CaptionsAndCatalogTexts) {
    // A capital inside the name starts a new word and is lowered, and the first letter is raised,
    // so "offsetX" becomes "Offset x". A name without a capital changes just its first letter, and
    // "" and "2x2" come back as they are.
    for (auto [name, caption] : {std::pair{"colorBack", "Color back"}, std::pair{"offsetX", "Offset x"},
                                 std::pair{"worldHeight", "World height"}, std::pair{"fit", "Fit"},
                                 std::pair{"grainMixer", "Grain mixer"}, std::pair{"", ""}, std::pair{"2x2", "2x2"}})
        EXPECT_EQ(label(name), caption) << name;
    // The argument is a temporary string that dies at the end of this statement. The returned view
    // must therefore point at storage that outlives the call; comparing data pointers below proves
    // that, where equal text alone would not.
    const std::string_view distortion = catalog_str(std::string("distortion"));
    EXPECT_EQ(distortion, "distortion");
    EXPECT_EQ(distortion.data(), catalog_str("distortion").data()) << "the catalog's own copy";
    // An unknown name gives an empty view, not a failure, so a caller can tell it from a found
    // name by its emptiness.
    EXPECT_EQ(catalog_str("no such control"), "");
}

TEST(ShaderValues, NumberTextsAndTypedNumbers) {
    // Number texts have at most six decimals, with trailing zeros cut and no exponent. The
    // negative cases sit around the rounding edge: -0.0000001 rounds to zero and must lose its
    // minus sign, while -0.0000005 rounds away to "-0.000001".
    for (auto [value, text] : {std::pair{0.1234567, "0.123457"}, std::pair{3.0000001, "3"}, std::pair{1e15, "1000000000000000"},
                               std::pair{2.0, "2"}, std::pair{-3.0, "-3"}, std::pair{0.0, "0"}, std::pair{-0.0000001, "0"},
                               std::pair{0.5, "0.5"}, std::pair{12.25, "12.25"}, std::pair{1.0 / 3, "0.333333"},
                               std::pair{-0.0000005, "-0.000001"}, std::pair{123456.5, "123456.5"}})
        EXPECT_EQ(number_text(value), text) << value;
    EXPECT_EQ(number_text(1e20).find('e'), std::string::npos);

    // An empty value means the text is refused. That differs from an infinite value, which is an
    // accepted number too large for a double.
    struct Typed {
        const char* text;
        std::optional<double> value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Outer spaces and any run of degree signs at the end are dropped, but a space between number
    // and sign refuses the text, as does anything left over, such as "px" or a decimal comma. A
    // number out of range is still accepted: "1e400" gives infinity and "1e-400" gives 0. The
    // words for infinity and not-a-number are read in any mix of cases.
    for (const Typed& c : {Typed{"45\u00B0", 45}, Typed{" 45\u00B0\u00B0 ", 45}, Typed{"45 \u00B0", std::nullopt}, Typed{"-2.5", -2.5}, Typed{"+3", 3},
                           Typed{"1e3", 1000}, Typed{"1e400", inf}, Typed{"-1e400", -inf}, Typed{"1e-400", 0},
                           Typed{"Infinity", inf}, Typed{"-INF", -inf}, Typed{".5", 0.5}, Typed{"abc", std::nullopt},
                           Typed{"", std::nullopt}, Typed{"\u00B0", std::nullopt}, Typed{"--1", std::nullopt},
                           Typed{"+-1", std::nullopt}, Typed{"12px", std::nullopt}, Typed{"1,5", std::nullopt}})
        EXPECT_EQ(typed_number(c.text), c.value) << c.text;
    // NaN is unequal to itself, so it cannot stand in the table above, whose check compares with
    // EXPECT_EQ. Here the presence of a value and its being NaN are checked apart.
    const std::optional<double> nan = typed_number("nAn");
    ASSERT_TRUE(nan.has_value());
    EXPECT_TRUE(std::isnan(*nan));
}

TEST(ShaderValues, SliderSteps) {
    struct Case {
        std::optional<double> min, max, step;
        SliderRange gives;
    };
    // Missing bounds become 0 and 1, and a given step is kept. Without a step, 0..360 moves by 1,
    // but 0..9 and 0.5..20 move by 0.01: whole bounds alone or a wide span alone do not earn the
    // whole step.
    const Case cases[] = {
        {0, 360, std::nullopt, {0, 360, 1}},
        {0.01, 4, std::nullopt, {0.01, 4, 0.01}},
        {2, 15, 1, {2, 15, 1}},
        {std::nullopt, std::nullopt, std::nullopt, {0, 1, 0.01}},
        {0, 9, std::nullopt, {0, 9, 0.01}},
        {0.5, 20, std::nullopt, {0.5, 20, 0.01}},
    };
    for (const Case& c : cases) {
        ::shaders::Control control;
        control.min = c.min;
        control.max = c.max;
        control.step = c.step;
        const SliderRange range = slider_range(control);
        EXPECT_EQ(range.min, c.gives.min);
        EXPECT_EQ(range.max, c.gives.max);
        EXPECT_EQ(range.step, c.gives.step) << c.gives.min << ".." << c.gives.max;
    }
    // 0.806 / 0.01 is 80.6, which rounds to 81 steps and so 0.81. The product may differ from the
    // literal in its last bits, hence the looser comparison; the whole steps below are compared
    // exactly.
    EXPECT_DOUBLE_EQ(snapped(0.806, 0.01), 0.81);
    // Halves round away from zero, on both sides: 44.5 goes up to 45 and -44.5 down to -45.
    EXPECT_EQ(snapped(44.5, 1), 45);
    EXPECT_EQ(snapped(-44.5, 1), -45);
}

TEST(ShaderValues, PresetMatchesImagesAndColours) {
    const ::shaders::Shader& mesh = *::shaders::catalog().shader("mesh-gradient");
    ShaderSpec spec = ShaderSpec::from_preset(mesh, 0);
    EXPECT_EQ(matching_preset(mesh, spec), 0u);
    spec.set("distortion", Json(0.8 + 0.0000009));
    EXPECT_EQ(matching_preset(mesh, spec), 0u) << "within 0.000001";
    // The two offsets lie on either side of the tolerance, 0.0000009 inside and 0.000002 outside.
    // Past it no preset fits, and the result is empty instead of the nearest preset.
    spec.set("distortion", Json(0.8 + 0.000002));
    EXPECT_EQ(matching_preset(mesh, spec), std::nullopt);
    spec = ShaderSpec::from_preset(mesh, 2);
    EXPECT_EQ(matching_preset(mesh, spec), 2u);

    // A spec made from an id alone has no image parameter, and its label is the same "None" as for
    // an empty string or for a value that is not a string.
    ShaderSpec image{"liquid-metal"};
    EXPECT_EQ(image_label(image), "None");
    // Both slashes count as separators whatever the platform, so a path saved elsewhere still
    // shows its file name. A data URL is shown by a fixed text, as its content would be useless in
    // a row.
    for (auto [value, text] : {std::pair{"data:image/png;base64,AAAA", "Embedded image"}, std::pair{"/tmp/pics/cat.png", "cat.png"},
                               std::pair{"C:\\pics\\dog.jpg", "dog.jpg"}, std::pair{"plain.webp", "plain.webp"}, std::pair{"", "None"}}) {
        image.set("image", Json(value));
        EXPECT_EQ(image_label(image), text) << value;
    }
    image.set("image", Json(3));
    EXPECT_EQ(image_label(image), "None");
    // The answer decides whether the image row offers a remove button, which the test on switching
    // shaders checks for liquid-metal and fluted-glass.
    EXPECT_TRUE(image_required(*::shaders::catalog().shader("fluted-glass")));
    // (The embedded catalog gives paper-texture no "present" uniform, so it keeps its image.)
    for (const char* id : {"liquid-metal", "gem-smoke", "mesh-gradient"})
        EXPECT_FALSE(image_required(*::shaders::catalog().shader(id))) << id;

    // The four numbers are fractions from 0 to 1, with the hue as a part of a whole turn: green at
    // 120 degrees is 1/3.
    struct Colour {
        const char* text;
        float h, s, l, a;
    };
    for (const Colour& c : {Colour{"#ff0000", 0, 1, 0.5f, 1}, Colour{"#00ff00", 1.0f / 3, 1, 0.5f, 1},
                            Colour{"#0000ff", 2.0f / 3, 1, 0.5f, 1}, Colour{"#ff00ff", 5.0f / 6, 1, 0.5f, 1},
                            Colour{"#808080", 0, 0, 128.0f / 255, 1}, Colour{"#ffffff80", 0, 0, 1, 128.0f / 255}}) {
        const kit::Hsla hsla = to_picker(c.text);
        EXPECT_NEAR(hsla.h, c.h, 1e-6) << c.text;
        EXPECT_NEAR(hsla.s, c.s, 1e-6) << c.text;
        EXPECT_NEAR(hsla.l, c.l, 1e-6) << c.text;
        EXPECT_NEAR(hsla.a, c.a, 1e-6) << c.text;
        // The way back must give the very same text. An opaque colour is written with six digits
        // and a translucent one with eight, so "#ff0000" gains no "ff" at its end and "#ffffff80"
        // keeps its alpha.
        EXPECT_EQ(from_picker(hsla), c.text);
    }
    EXPECT_EQ(from_picker(kit::Hsla{1, 1, 0.5f, 1}), "#ff0000") << "a whole turn is sector 6";
    // Saturation 0.6 at lightness 0.5 gives channels between 0.2 and 0.8. Hue 160 leaves red at
    // 0.2 and green at 0.8, and blue is two thirds of the way between, 0.6: 51, 204 and 153, or
    // 33, cc and 99.
    EXPECT_EQ(from_picker(kit::Hsla{160.0f / 360, 0.6f, 0.5f, 1}), "#33cc99");
}

// ---- The section ----

std::string preset_name(std::string_view id, std::size_t index) {
    // The id must be in the catalog, as the pointer is used unchecked. The index counts from 0, so
    // index 3 is the fourth preset.
    return ::shaders::catalog().shader(id)->presets.at(index).name;
}

struct Scripted {
    std::shared_ptr<images::ShaderJobChannel> jobs;
};

// Fixture for the section on its own. A test calls open() once, acts through real clicks and keys
// with press(), pick() and type_into(), then reads the result from the document with spec() and
// steps(), and from the widgets with shown() and its relatives. The helpers render the inspector
// before they return, so a test can check the rows straight away.
class ShaderSection : public ui_test::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        palette::apply(kit::Mode::Light);
        editor_ = Editor::create(EditorSetup{std::vector<std::string>{"DejaVu Sans"}});
        // Time stands still until a test moves it. The drag tests advance it by hand from this
        // same one-hour base, so anything timed by this clock does not depend on how fast the
        // machine runs.
        clock_ = std::make_shared<async::FakeClock>();
        async::install_clock(clock_);
        clock_->set(Instant{} + std::chrono::hours(1));
        // The worker takes the job channel, reports success and starts no drawing itself, so tests
        // of rows and edits do not wait for rendered shaders.
        editor_->images.shaders.set_worker([this](images::ShaderWorkerArgs args) -> design_core::Result<bool, std::string> {
            worker_.jobs = args.jobs;
            return true;
        });
    }
    void TearDown() override {
        // The picture test ends in dark mode, and the palette is not part of the fixture, so it is
        // put back for whichever test runs next.
        palette::apply(kit::Mode::Light);
        UiTest::TearDown();
        // Taken out after the base class has torn down its part, so that whatever runs during that
        // teardown still sees the fake clock.
        async::install_clock(nullptr);
    }

    // The nodes of `html` (marked with data-probe), each with its fill from `fills` (probe → spec), the
    // `selected` ones selected, and the Shader section alone in a bare inspector inside a window root.
    void open(std::string_view html, const std::vector<std::pair<std::string, ShaderSpec>>& fills,
              std::vector<std::string> selected, QSize size = {280, 820}) {
        {
            // The nodes and their fills go in under one update, which ends with this block, before
            // a widget exists. The section is thus first built from the complete document.
            Editor::Update update(*editor_);
            auto ids = design_core::ops::insert_html(editor_->document, std::nullopt, design_core::ops::InsertMode::Append,
                                                     html, {0, 0});
            ASSERT_TRUE(ids.ok()) << html;
            // The nodes are found by their data-probe mark, as their ids are given out by the
            // insertion just above. A fill naming an unknown probe records a failure.
            for (const auto& [name, spec] : fills) shader_picker::set_spec(*editor_, probe(name), spec);
            editor_->changed();
        }
        QWidget& w = window(size);
        auto* outer = new QVBoxLayout(&w);
        outer->setContentsMargins(0, 0, 0, 0);
        root_ = new kit::WindowRoot(&w);
        outer->addWidget(root_);
        auto* content = new QWidget();
        content->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        inspector_ = new Inspector(Inspector::Bare{}, editor_, content);
        inspector::shader::render_shader(*inspector_);
        column->addWidget(inspector_);
        root_->set_content(content);
        show();
        // Must come after the inspector is made, since select() renders it. The sync and the
        // render that follow bring the rows up to date with the inserted fills before the test's
        // first check.
        select(selected);
        inspector_->sync();
        inspector_->render_now();
        settle();
    }
    // The result is used unchecked, so the id and index must name a preset that exists. Index 0 is
    // the shader's first preset.
    static ShaderSpec preset(std::string_view id, std::size_t index = 0) { return *shader_picker::preset_spec(id, index); }
    // Takes the spec by value and returns the changed copy, so one base spec can serve several
    // nodes without one change reaching another.
    static ShaderSpec with(ShaderSpec spec, std::string_view name, Json value) {
        spec.set(name, std::move(value));
        return spec;
    }
    // The first node with the mark wins. If none has it the test is marked as failed but goes on,
    // with a default id in hand.
    NodeId probe(std::string_view name) {
        for (NodeId id : editor_->document.nodes().keys())
            if (const design_core::Node* node = editor_->document.get(id); node && node->attr("data-probe") == name) return id;
        ADD_FAILURE() << "no probe " << name;
        return NodeId{};
    }
    // The order of names is the order of selection, which matters where the section shows the
    // first node's value. An empty list clears the selection.
    void select(const std::vector<std::string>& names) {
        std::vector<NodeId> ids;
        for (const std::string& name : names) ids.push_back(probe(name));
        editor_->select(ids);
        settle();
        inspector_->render_now();
        settle();
    }
    // Reads the node's attributes afresh on each call, so it shows what was written to the
    // document and not what a row displays. It is empty when the node has no shader fill.
    std::optional<ShaderSpec> spec(std::string_view name) {
        return ShaderSpec::from_attrs(editor_->document.get(probe(name))->attributes);
    }
    std::size_t steps() const { return editor_->document.undo_steps().size(); }
    Shaders& shaders() { return *inspector_->findChild<Shaders*>("shader-rows"); }
    // Rows are rebuilt during a test, and an old widget of the same name may still hang in the
    // tree. Hence all the matches are searched for a visible one, and tests ask again after an
    // edit instead of holding the pointer. Hidden and absent both give null.
    QWidget* shown(const QString& id) {
        for (QWidget* w : root_->findChildren<QWidget*>(id))
            if (w->isVisibleTo(root_)) return w;
        return nullptr;
    }
    QLineEdit* input(std::string_view name) { return qobject_cast<QLineEdit*>(shown("field-shader-" + QString::fromUtf8(name.data(), int(name.size())))); }
    QString popup_label(const QString& id) {
        auto* popup = qobject_cast<Popup*>(shown(id));
        return popup != nullptr ? popup->label() : QStringLiteral("<missing>");
    }
    // The captions of the shown parameter rows, in order.
    std::vector<std::string> captions() {
        // The caption is read from the row's accessible name, so the check covers what a screen
        // reader is told. Widgets without the row prefix, such as the labels and fields inside a
        // row, are passed over.
        std::vector<std::string> out;
        QWidget* body = root_->findChild<QWidget*>("shader-controls");
        if (body == nullptr) return out;
        for (QWidget* row : body->findChildren<QWidget*>())
            if (row->objectName().startsWith("shader-row-") && row->isVisibleTo(root_)) out.push_back(row->accessibleName().toStdString());
        return out;
    }
    // Selecting everything first makes the typed text replace the old value. With enter false the
    // text is left uncommitted and the focus stays in the field, which the tests on late commits
    // need.
    void type_into(std::string_view name, const QString& text, bool enter = true) {
        QLineEdit* field = input(name);
        ASSERT_NE(field, nullptr) << name;
        ui_test::click(field);
        field->selectAll();
        ui_test::type(text);
        if (enter) ASSERT_TRUE(ui_test::key("enter").ok());
        settle();
        inspector_->render_now();
        settle();
    }
    void pick(const QString& popup, const char* label) {
        QWidget* target = shown(popup);
        ASSERT_NE(target, nullptr) << popup.toStdString();
        ui_test::click(target);
        ASSERT_TRUE(ui_test::choose_menu(label).ok()) << label;
        settle();
        inspector_->render_now();
        settle();
    }
    void press(const QString& id) {
        QWidget* target = shown(id);
        ASSERT_NE(target, nullptr) << id.toStdString();
        ui_test::click(target);
        settle();
        inspector_->render_now();
        settle();
    }

    EditorHandle editor_;
    std::shared_ptr<async::FakeClock> clock_;
    Scripted worker_;
    // Plain pointers, as Qt's parent chain from the test window owns both widgets. They are valid
    // from open() until the window goes.
    kit::WindowRoot* root_ = nullptr;
    Inspector* inspector_ = nullptr;
};

constexpr const char* ONE = R"(<div data-probe="a" style="width: 200px; height: 100px"></div>)";
constexpr const char* TWO = R"(<div data-probe="a" style="width: 200px; height: 100px"></div>)"
                            R"(<div data-probe="b" style="width: 200px; height: 100px"></div>)";

TEST_F(ShaderSection, MeshGradientShowsItsRowsPresetAndColours) {
    open(ONE, {{"a", preset("mesh-gradient")}}, {"a"});
    EXPECT_EQ(popup_label("shader-kind"), "Mesh Gradient");
    EXPECT_EQ(popup_label("shader-preset"), "Default");
    for (const char* id : {"more-shader", "shader-change", "shader-remove"}) EXPECT_NE(shown(id), nullptr) << id;
    EXPECT_EQ(captions(), (std::vector<std::string>{"Distortion", "Swirl", "Grain mixer", "Grain overlay", "Speed", "Scale",
                                                    "Rotation", "Offset x", "Offset y"}));
    auto* heading = qobject_cast<QLabel*>(shown("shader-colors-heading"));
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->text(), "Colors (4/10)");
    for (int i = 0; i < 4; ++i) {
        EXPECT_NE(shown("shader-color-" + QString::number(i)), nullptr) << i;
        EXPECT_NE(shown("shader-remove-color-" + QString::number(i)), nullptr) << i;
    }
    EXPECT_EQ(qobject_cast<QLabel*>(shown("shader-color-text-0"))->text(), "#e0eaff");
    EXPECT_NE(shown("shader-add-color"), nullptr);
    EXPECT_EQ(input("distortion")->text(), "0.8");
    EXPECT_EQ(input("rotation")->text(), "0");
    // The field sits two parents above its line edit. The assert below catches a change in that
    // nesting before the test goes on.
    auto* rotation = qobject_cast<inspector::Field*>(input("rotation")->parentWidget()->parentWidget());
    ASSERT_NE(rotation, nullptr);
    auto* slider = dynamic_cast<controls::Slider*>(shown("shader-rotation"));
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->value(), 0);
    EXPECT_EQ(shown("shader-image-choose"), nullptr) << "no image row";

    // "More Options": the sizing rows in their order.
    press("more-shader");
    EXPECT_EQ(captions(), (std::vector<std::string>{"Distortion", "Swirl", "Grain mixer", "Grain overlay", "Speed", "Scale",
                                                    "Rotation", "Offset x", "Offset y", "Fit", "Frame", "Origin x",
                                                    "Origin y", "World width", "World height"}));
    EXPECT_EQ(popup_label("shader-fit"), "contain");
    // Nothing selected or no fill: no section, no rows.
    select({});
    EXPECT_EQ(shown("shader-kind"), nullptr);
    EXPECT_EQ(shaders().rows(), nullptr);
}

TEST_F(ShaderSection, APresetNoLongerMatchedIsCustomAndPickingCustomWritesNothing) {
    open(ONE, {{"a", with(preset("mesh-gradient"), "distortion", Json(0.8000004))}}, {"a"});
    EXPECT_EQ(popup_label("shader-preset"), "Default") << "within 0.000001";
    type_into("distortion", "0.5");
    EXPECT_EQ(spec("a")->number("distortion"), 0.5);
    EXPECT_EQ(popup_label("shader-preset"), "Custom");
    auto* popup = qobject_cast<Popup*>(shown("shader-preset"));
    ui_test::click(popup);
    settle();
    // Custom comes after the four listed presets, which makes five. Escape then closes the menu,
    // because pick() opens it again with a click of its own.
    const QList<QAction*> items = popup->menu()->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_EQ(items.back()->text(), "Custom");
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
    const std::size_t before = steps();
    pick("shader-preset", "Custom");
    EXPECT_EQ(steps(), before) << "no step";
    EXPECT_EQ(spec("a")->number("distortion"), 0.5);
    // A listed preset writes its values, one step; the chosen colour list goes with it.
    pick("shader-preset", "Default");
    // Still counted from before Custom was picked, so this also confirms that Custom added no step
    // of its own.
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(spec("a")->number("distortion"), 0.8);
    EXPECT_EQ(popup_label("shader-preset"), "Default");
}

TEST_F(ShaderSection, TheColourListAddsRemovesAndRebuildsItsRows) {
    // Nine colours bring the list to its limit of ten with one add, and make the added hue come to
    // a full 360 degrees, the wrapping case.
    ShaderSpec nine = preset("mesh-gradient");
    Json colors = Json::array();
    for (int i = 0; i < 9; ++i) colors.push_back("#000000");
    nine.set("colors", colors);
    open(TWO, {{"a", preset("mesh-gradient")}, {"b", nine}}, {"a", "b"});
    const std::uint64_t built = shaders().rows_built();
    // The guarded pointer turns null if the widget is deleted, so the check after the add works
    // whether the old picker is already gone or just hidden.
    const QPointer<QWidget> old_picker = shown("shader-color-0");
    // Each node adds the hue of its own length: 4 × 40 = 160, 9 × 40 = 360 → 0.
    press("shader-add-color");
    EXPECT_EQ(spec("a")->colors().back(), "#33cc99");
    EXPECT_EQ(spec("a")->colors().size(), 5u);
    EXPECT_EQ(spec("b")->colors().back(), "#cc3333");
    EXPECT_EQ(spec("b")->colors().size(), 10u);
    // One edit on two nodes rebuilds the rows once, not once for each node.
    EXPECT_EQ(shaders().rows_built(), built + 1);
    settle();
    EXPECT_TRUE(old_picker.isNull() || !old_picker->isVisibleTo(root_)) << "the pickers are made anew";
    EXPECT_NE(shown("shader-color-4"), nullptr);
    // At ten colours the add button goes.
    select({"b"});
    EXPECT_EQ(shown("shader-add-color"), nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(shown("shader-colors-heading"))->text(), "Colors (10/10)");
    // Removing from the first node: index 1 goes.
    select({"a"});
    press("shader-remove-color-1");
    // The colour added above moves up with the rest: the second entry goes and the order of the
    // others stays.
    EXPECT_EQ(spec("a")->colors(), (std::vector<std::string>{"#e0eaff", "#f75092", "#9f50d3", "#33cc99"}));
    // At one colour no remove button.
    editor_->edit_shaders({probe("a")}, std::nullopt, shader_changes::set_value("colors", Json::array({"#112233"})));
    settle();
    inspector_->render_now();
    EXPECT_EQ(shown("shader-remove-color-0"), nullptr);
    EXPECT_NE(shown("shader-color-0"), nullptr);
}

TEST_F(ShaderSection, TwoFillsShowMixedAndOneSliderDragWritesBoth) {
    open(TWO, {{"a", preset("mesh-gradient")}, {"b", with(preset("mesh-gradient"), "distortion", Json(0.5))}}, {"a", "b"});
    QLineEdit* field = input("distortion");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(field->placeholderText(), "Mixed");
    // Mixed is judged for each parameter alone: both nodes have the same swirl, so that row still
    // shows its number.
    EXPECT_EQ(input("swirl")->text(), "0.1");
    auto* slider = dynamic_cast<controls::Slider*>(shown("shader-distortion"));
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->value(), 0.8f) << "the first node's";
    const std::size_t before = steps();
    const int y = slider->height() / 2;
    ui_test::press(slider, Qt::LeftButton, QPoint(slider->width() / 4, y));
    for (int i = 1; i <= 10; ++i) {
        // The moves are spread over half a second of clock time. They must still join into one
        // undo step, however far apart in time the values are written.
        clock_->set(Instant{} + std::chrono::hours(1) + std::chrono::milliseconds(50 * i));
        ui_test::hover(slider, QPoint(slider->width() / 4 + i * 3, y));
        settle();
    }
    ui_test::release(slider, Qt::LeftButton, QPoint(slider->width() / 4 + 30, y));
    settle();
    inspector_->render_now();
    EXPECT_EQ(steps(), before + 1);
    const double a = spec("a")->number("distortion");
    // The drag writes the slider's value itself to both nodes, not a shift added to each one's own
    // 0.8 or 0.5, so they end up equal. The single undo below must then restore two different
    // numbers.
    EXPECT_EQ(a, spec("b")->number("distortion"));
    EXPECT_NE(a, 0.8);
    EXPECT_EQ(number_text(a), number_text(std::round(a * 100) / 100)) << "on the step grid";
    EXPECT_EQ(input("distortion")->placeholderText(), "") << "no longer mixed";
    ASSERT_TRUE(editor_->undo());
    EXPECT_EQ(spec("a")->number("distortion"), 0.8);
    EXPECT_EQ(spec("b")->number("distortion"), 0.5);
}

TEST_F(ShaderSection, TypedNumbersCommitOnEnterToTheRecordedNodes) {
    open(TWO, {{"a", preset("mesh-gradient")}, {"b", preset("mesh-gradient")}}, {"a", "b"});
    // "45°" and Enter: both nodes, one step, the focus leaves.
    std::size_t before = steps();
    type_into("rotation", QStringLiteral("45\u00B0"));
    EXPECT_EQ(spec("a")->number("rotation"), 45);
    EXPECT_EQ(spec("b")->number("rotation"), 45);
    EXPECT_EQ(steps(), before + 1);
    EXPECT_FALSE(input("rotation")->hasFocus());
    EXPECT_EQ(input("rotation")->text(), "45");
    // "abc": nothing written, the text stays.
    before = steps();
    type_into("rotation", "abc");
    EXPECT_EQ(steps(), before);
    EXPECT_EQ(spec("a")->number("rotation"), 45);
    EXPECT_EQ(input("rotation")->text(), "abc");
    // "1e400": null.
    type_into("speed", "1e400");
    // JSON has no infinity, so an infinite number is stored as null. The raw attribute is read
    // because it shows the stored text itself.
    EXPECT_EQ(editor_->document.get(probe("a"))->attr("data-speed"), "null");
    EXPECT_EQ(editor_->document.get(probe("b"))->attr("data-speed"), "null");
    // Typed, then another node selected from elsewhere: the typed value goes to the nodes the field was
    // filled for, not to the new selection.
    select({"a"});
    type_into("swirl", "0.7", false);
    editor_->select({probe("b")});
    settle();
    // Moving the focus out of the field is what commits the text when Enter was not pressed. By
    // then the selection is already b, so a commit that asked for the current selection would
    // write to the wrong node.
    inspector_->setFocus();
    settle();
    EXPECT_EQ(spec("a")->number("swirl"), 0.7);
    EXPECT_EQ(spec("b")->number("swirl"), 0.1);
}

TEST_F(ShaderSection, TypedTextStaysThroughAnAgentsEdit) {
    open(ONE, {{"a", preset("mesh-gradient")}}, {"a"});
    type_into("scale", "2.5", false);
    ASSERT_TRUE(input("scale")->hasFocus());
    // The agent changes another value of the same fill.
    editor_->edit_shaders({probe("a")}, std::nullopt, shader_changes::set_number("swirl", 0.9));
    settle();
    inspector_->sync();
    settle();
    EXPECT_EQ(input("scale")->text(), "2.5");
    // Proves that the section did refresh: swirl shows the new number while the focused scale
    // field kept its typed text. Without this check, a section that had not updated at all would
    // pass too.
    EXPECT_EQ(input("swirl")->text(), "0.9");
    ASSERT_TRUE(ui_test::key("enter").ok());
    settle();
    EXPECT_EQ(spec("a")->number("scale"), 2.5);
}

TEST_F(ShaderSection, SwitchingShadersKeepsOrDropsTheImage) {
    const ShaderSpec metal = with(preset("liquid-metal"), "image", Json("/tmp/pics/cat.png"));
    open(TWO, {{"a", metal}, {"b", metal}}, {"a"});
    EXPECT_EQ(qobject_cast<QLabel*>(shown("shader-image-name"))->text(), "cat.png");
    EXPECT_NE(shown("shader-image-remove"), nullptr) << "liquid-metal may lose its image";
    pick("shader-kind", "Fluted Glass");
    EXPECT_EQ(spec("a")->id, "fluted-glass");
    EXPECT_EQ(spec("a")->string("image"), "/tmp/pics/cat.png");
    EXPECT_EQ(spec("b")->id, "liquid-metal") << "not selected";
    EXPECT_EQ(shown("shader-image-remove"), nullptr) << "fluted-glass keeps its image";
    pick("shader-kind", "Mesh Gradient");
    // The key itself is gone, not left as an empty string, as mesh-gradient has no image. The old
    // path is not remembered either: the later switch to Heatmap brings the sample picture
    // instead.
    EXPECT_FALSE(spec("a")->params.contains("image"));
    // The current shader again: its first preset's values.
    type_into("swirl", "0.9");
    pick("shader-kind", "Mesh Gradient");
    EXPECT_EQ(spec("a")->number("swirl"), 0.1);
    // Without an image of its own, a fill switched to an image shader gets the picker's preset: with its
    // sample picture.
    pick("shader-kind", "Heatmap");
    // rfind from position 0 is a starts-with test. The failure message is cut to 30 characters
    // because an embedded image can be very long.
    EXPECT_EQ(spec("a")->string("image").rfind("data:image/", 0), 0u) << spec("a")->string("image").substr(0, 30);
    EXPECT_EQ(qobject_cast<QLabel*>(shown("shader-image-name"))->text(), "Embedded image");
    // With one, the image shader keeps it.
    select({"b"});
    pick("shader-kind", "Heatmap");
    EXPECT_EQ(spec("b")->string("image"), "/tmp/pics/cat.png");
}

TEST_F(ShaderSection, PresetFourOnMixedShadersChangesOnlyTheOneThatHasIt) {
    ShaderSpec mesh = preset("mesh-gradient");
    ShaderSpec heat = preset("heatmap");
    open(TWO, {{"a", mesh}, {"b", heat}}, {"a", "b"});
    // Taken from the document before the pick, so that all of the heatmap's parameters can be
    // compared and not just one.
    const ShaderSpec heat_before = *spec("b");
    pick("shader-preset", preset_name("mesh-gradient", 3).c_str());
    EXPECT_TRUE(::shaders::json_equal(spec("b")->params, heat_before.params));
    EXPECT_EQ(matching_preset(*::shaders::catalog().shader("mesh-gradient"), *spec("a")), 3u);
    // Preset 1 goes to each node's own preset 1.
    pick("shader-preset", preset_name("mesh-gradient", 1).c_str());
    // The menu lists the names of the first node's shader, but the choice is applied by position.
    // The heatmap gets its own second preset, whatever that one is called.
    EXPECT_EQ(matching_preset(*::shaders::catalog().shader("heatmap"), *spec("b")), 1u);
    EXPECT_EQ(spec("b")->string("image"), heat_before.string("image")) << "the image stays";
}

TEST_F(ShaderSection, OptionsSwitchesAndImageRows) {
    const ShaderSpec odd = with(preset("dithering"), "shape", Json("typed-by-hand"));
    open(TWO, {{"a", odd}, {"b", with(preset("color-panels"), "edges", Json(false))}}, {"a"});
    // The value is none of the shader's options, so the popup falls back to "Mixed" even though a
    // single node is selected.
    EXPECT_EQ(popup_label("shader-shape"), "Mixed");
    pick("shader-shape", "warp");
    EXPECT_EQ(spec("a")->string("shape"), "warp");
    EXPECT_EQ(popup_label("shader-shape"), "warp");
    select({"b"});
    auto* edges = dynamic_cast<controls::Switch*>(shown("shader-edges"));
    ASSERT_NE(edges, nullptr);
    EXPECT_FALSE(edges->on());
    const std::size_t before = steps();
    ui_test::click(edges);
    settle();
    // The switch writes a JSON boolean, so this comparison would fail on the string "true".
    EXPECT_EQ(spec("b")->params["edges"], Json(true));
    EXPECT_EQ(steps(), before + 1);
}

TEST_F(ShaderSection, APickerDragIsOneStepAndAGreyKeepsItsHue) {
    open(ONE, {{"a", preset("heatmap")}}, {"a"});
    auto* picker = qobject_cast<controls::ColorPicker*>(shown("shader-colorBack"));
    ASSERT_NE(picker, nullptr);
    ui_test::click(picker);
    settle();
    ASSERT_NE(picker->popup(), nullptr);
    QWidget* square = picker->popup()->findChild<QWidget*>("color-square");
    ASSERT_NE(square, nullptr);
    const std::size_t before = steps();
    const QPoint start(square->width() / 2, square->height() / 2);
    ui_test::press(square, Qt::LeftButton, start);
    for (int i = 1; i <= 20; ++i) {
        clock_->set(Instant{} + std::chrono::hours(1) + std::chrono::milliseconds(40 * i));
        ui_test::hover(square, start + QPoint(i * 2, i));
        settle();
    }
    // The button is released before Escape, so the drag has ended by the time the popup closes,
    // and closing it must neither add a step nor take the colour back.
    ui_test::release(square, Qt::LeftButton, start + QPoint(40, 20));
    ASSERT_TRUE(ui_test::key("escape").ok());
    settle();
    EXPECT_EQ(steps(), before + 1);
    ASSERT_TRUE(editor_->last_edit.has_value());
    EXPECT_EQ(editor_->last_edit->key, "shader:colorBack");

    // A colour of hue 160 written, then a grey: the picker keeps hue 160 (its own colour is not pushed
    // back into it), so a drag through grey does not lose its hue.
    editor_->edit_shaders({probe("a")}, std::nullopt, shader_changes::set_value("colorBack", Json("#33cc99")));
    settle();
    inspector_->sync();
    ASSERT_TRUE(picker->color().has_value());
    EXPECT_NEAR(picker->color()->h, 160.0f / 360, 1e-3);
    editor_->edit_shaders({probe("a")}, std::nullopt, shader_changes::set_value("colorBack", Json("#808080")));
    settle();
    inspector_->sync();
    // By itself #808080 converts to hue 0, as the colour table above shows, so 160 can only come
    // from what the picker held before. The saturation check below shows that the grey did arrive.
    EXPECT_NEAR(picker->color()->h, 160.0f / 360, 1e-3);
    EXPECT_NEAR(picker->color()->s, 0, 1e-3);
    // The colour list's pickers do the same.
    editor_->edit_shaders({probe("a")}, std::nullopt, shader_changes::replace_color(0, "#33cc99"));
    settle();
    inspector_->sync();
    auto* first = qobject_cast<controls::ColorPicker*>(shown("shader-color-0"));
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(first->color()->h, 160.0f / 360, 1e-3);
    editor_->edit_shaders({probe("a")}, std::nullopt, shader_changes::replace_color(0, "#808080"));
    settle();
    inspector_->sync();
    EXPECT_NEAR(first->color()->h, 160.0f / 360, 1e-3);
}

TEST_F(ShaderSection, APathThatIsNotUtf8IsRefused) {
    open(ONE, {{"a", preset("liquid-metal")}}, {"a"});
    const std::size_t before = steps();
    // A lone E9 byte followed by a dot is not valid UTF-8, since E9 opens a three-byte sequence.
    // The notice shows the file name with U+FFFD in its place, and the document is left as it was.
    shaders().use_image(std::string("/tmp/pics/caf\xE9.png"));
    settle();
    EXPECT_EQ(steps(), before);
    EXPECT_FALSE(spec("a")->params.contains("image"));
    const std::vector<kit::Notice> notices = root_->notices();
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].text, "Could not use caf\uFFFD.png: its path is not UTF-8");
    // A UTF-8 path is written as it is, one step, and then may be removed.
    shaders().use_image("/tmp/pics/caf\u00E9.png");
    settle();
    inspector_->render_now();
    EXPECT_EQ(spec("a")->string("image"), "/tmp/pics/caf\u00E9.png");
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(qobject_cast<QLabel*>(shown("shader-image-name"))->text(), QString::fromUtf8("caf\u00E9.png"));
    press("shader-image-remove");
    EXPECT_EQ(spec("a")->string("image"), "");
    EXPECT_EQ(qobject_cast<QLabel*>(shown("shader-image-name"))->text(), "None");
}

TEST_F(ShaderSection, TheChangeButtonOpensThePickerAndRemoveTakesTheFill) {
    open(TWO, {{"a", preset("mesh-gradient")}, {"b", preset("voronoi")}}, {"a", "b"});
    press("shader-change");
    EXPECT_EQ(root_->dialog_titles(), std::vector<std::string>{"Shaders"});
    // The dialog is closed before the steps are counted, so it no longer covers the section when
    // the remove button is clicked.
    ASSERT_TRUE(kit::close_top_dialog(*root_));
    settle();
    const std::size_t before = steps();
    press("shader-remove");
    EXPECT_FALSE(spec("a").has_value());
    EXPECT_FALSE(spec("b").has_value());
    // Both fills go in a single step, though they are of different shaders.
    EXPECT_EQ(steps(), before + 1);
    EXPECT_EQ(shown("shader-kind"), nullptr);
}

// Seeded edits through the section on three fills (a preset picked, three numbers typed on the step grid,
// the colour list changed, speed and frame typed to 0 so that the picture holds still), then the
// command-line render of the page against Chromium drawing the package with each node's parameters.
TEST_F(ShaderSection, OracleSeededEditsRenderAsChromiumDraws) {
    if (!std::getenv("OLVIK_ORACLE")) GTEST_SKIP() << "oracle test: set OLVIK_ORACLE=1";
    const char* ids[] = {"mesh-gradient", "voronoi", "static-mesh-gradient"};
    open(R"(<div data-probe="a" style="width: 200px; height: 200px"></div>)"
         R"(<div data-probe="b" style="width: 200px; height: 200px"></div>)"
         R"(<div data-probe="c" style="width: 200px; height: 200px"></div>)",
         {{"a", preset(ids[0])}, {"b", preset(ids[1])}, {"c", preset(ids[2])}}, {"a"});
    // The frame row appears under More Options. It is opened once here and must stay open as the
    // loop moves from node to node.
    press("more-shader");
    // A fixed seed repeats the same presets, controls and values on each run, so a difference
    // found once can be found again.
    std::mt19937 random(129);
    const char* probes[] = {"a", "b", "c"};
    for (int f = 0; f < 3; ++f) {
        select({probes[f]});
        const ::shaders::Shader& shader = *::shaders::catalog().shader(ids[f]);
        pick("shader-preset", shader.presets[random() % shader.presets.size()].name.c_str());
        std::vector<const ::shaders::Control*> numbers;
        // Speed is left out of the random picks because it is set to 0 at the end of each round.
        for (const ::shaders::Control& control : shader.controls)
            if (control.kind == ::shaders::ControlKind::Number && control.name != "speed") numbers.push_back(&control);
        for (int n = 0; n < 3; ++n) {
            const ::shaders::Control& control = *numbers[random() % numbers.size()];
            const SliderRange range = slider_range(control);
            // Inside the middle of the range, on the step grid.
            const double at = std::uniform_real_distribution<double>(0.2, 0.8)(random);
            // For a range of 0 to 360 and at = 0.5 this gives 180. One control may be drawn twice
            // in a round, which is why each value is checked right after it is typed.
            const double value = snapped(range.min + at * (range.max - range.min), range.step);
            type_into(control.name, QString::fromStdString(number_text(value)));
            EXPECT_EQ(number_text(spec(probes[f])->number(control.name)), number_text(value)) << control.name;
        }
        if (f == 0) press("shader-add-color");
        if (f == 2) press("shader-remove-color-0");
        type_into("speed", "0");
        type_into("frame", "0");
    }
    // The page: the three fills in a row, 20 px apart, as the node's attributes stand.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string page = dir.filePath("page.html").toStdString();
    const std::string fills = dir.filePath("fills.json").toStdString();
    // The row is exactly filled: 20 + 3 × 200 + 2 × 20 + 20 = 680 wide and 20 + 200 + 20 = 240
    // high. The x of each described fill, 20 + f × 220, must follow the same sums: 20, 240 and
    // 460.
    std::string html = "<!DOCTYPE html><html><body style=\"margin:0\">\n<div style=\"width:680px;height:240px;display:flex;"
                       "gap:20px;padding:20px;background:#fff\">\n";
    Json described = Json::array();
    for (int f = 0; f < 3; ++f) {
        const ShaderSpec own = *spec(probes[f]);
        html += "<div";
        for (const auto& [name, value] : editor_->document.get(probe(probes[f]))->attributes) {
            if (name.rfind("data-shader", 0) != 0 && !::shaders::is_shader_attr(name)) continue;
            std::string escaped;
            // The value goes between double quotes, so quotes and ampersands must be escaped.
            // Otherwise a value holding JSON strings, such as the colour list, would end the
            // attribute early.
            for (char c : value) escaped += c == '"' ? std::string("&quot;") : c == '&' ? std::string("&amp;") : std::string(1, c);
            html += " " + name + "=\"" + escaped + "\"";
        }
        html += " style=\"width:200px;height:200px;flex:none\"></div>\n";
        const ::shaders::Shader& shader = *::shaders::catalog().shader(own.id);
        // The shader's defaults come first and the node's own values are laid over them, so a
        // parameter the node does not store still reaches the other renderer with a value.
        Json params = shader.default_preset().params;
        for (const auto& [name, value] : own.params.items()) params[name] = value;
        Json noise = Json::array();
        for (const ::shaders::UniformRule& rule : shader.uniforms)
            if (rule.kind == ::shaders::RuleKind::Noise) noise.push_back(rule.uniform);
        described.push_back({{"component", shader.component}, {"params", params}, {"noise", noise},
                             {"x", 20 + f * 220}, {"y", 20}, {"size", 200}});
    }
    html += "</div></body></html>\n";
    // Each stream is a temporary that is closed at the end of its statement, so both files are
    // complete on disk before the node process starts.
    std::ofstream(page) << html;
    std::ofstream(fills) << described.dump();
    QProcess node;
    node.setProcessChannelMode(QProcess::MergedChannels);
    node.start("node", {OLVIK_APP_ORACLES "/shader_section_oracle.mjs", OLVIK_BINARY, QString::fromStdString(page),
                        QString::fromStdString(fills)});
    // Waits at most 280 seconds. A process that could not be started or is still running then
    // fails here, before its output and exit code are read.
    ASSERT_TRUE(node.waitForFinished(280000));
    const std::string out = node.readAll().toStdString();
    std::printf("%s", out.c_str());
    EXPECT_EQ(node.exitCode(), 0) << out;
}

TEST_F(ShaderSection, Pictures) {
    open(TWO, {{"a", preset("mesh-gradient")}, {"b", with(preset("fluted-glass"), "image", Json("/home/me/pictures/holiday.png"))}},
         {"a"}, QSize(280, 720));
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        // Selecting again renders the section under the new palette before the first picture of
        // each mode is taken.
        select({"a"});
        const std::string name = mode == kit::Mode::Dark ? "dark" : "light";
        ui_test::shoot(&window(), "shader-section-" + name + "-mesh-gradient");
        press("more-shader");
        ui_test::shoot(&window(), "shader-section-" + name + "-expanded");
        // Folds the extra rows away again, so that the image picture and the next mode's first
        // picture show the short form.
        press("more-shader");
        select({"b"});
        ui_test::shoot(&window(), "shader-section-" + name + "-image");
    }
}

}  // namespace
}  // namespace olvik
