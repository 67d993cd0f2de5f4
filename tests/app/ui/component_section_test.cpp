// The Component section under real input: the label of a main with its count of instances, of an
// instance with its main's name or of a deleted main; which buttons show, and what each one does.

#include "app/inspector/component/component.h"
#include "design-core/html/standalone.h"
#include "sections_fixture.h"

namespace olvik {
namespace {

using design_core::NodeId;
using sections_test::SectionsTest;
using ui_test::settle;

// Each test loads nodes as HTML, picks them by their data-probe names and reads the section back
// through the object names of its widgets; editor_, probe, select, shown, click and steps come
// from the base.
class ComponentSection : public SectionsTest {
  protected:
    // The HTML goes in before the section opens, because `selected` names its nodes by their
    // probes and they must already be in the document.
    void open_component(std::string_view html, std::vector<std::string> selected, QSize size = {280, 200}) {
        add_html(html);
        open({[](inspector::Inspector& i) { inspector::component::render_component(i); }},
             std::move(selected), size);
    }
    // A hidden row gives a text of its own, so a wrong state fails as a readable comparison and
    // not on a null pointer.
    QString label() {
        QWidget* row = shown(QStringLiteral("component-label"));
        return row ? row->accessibleName() : QStringLiteral("<hidden>");
    }
    // The shown buttons, left to right.
    std::vector<std::string> buttons() {
        // Pairs sort by x first, so the answer follows the screen and not the order of the list
        // below. Positions are mapped to the window to stay comparable whatever parent each button
        // has.
        std::vector<std::pair<int, std::string>> found;
        for (const char* id : {"add-instance", "go-to-main", "reset-instance", "detach-instance"})
            if (QWidget* w = shown(QString::fromUtf8(id)))
                found.push_back({w->mapTo(w->window(), QPoint()).x(), id});
        std::sort(found.begin(), found.end());
        std::vector<std::string> out;
        for (auto& [x, id] : found) out.push_back(id);
        return out;
    }
    // The whole node as text, so a test can show that nothing in it changed.
    std::string html_of(std::string_view name) {
        return design_core::html::node_to_html(editor_->document, probe(name),
                                               design_core::html::HtmlFlags{});
    }
};

// The main that the tests share: instances point at it with data-instance="c1", and its data-name
// is what their label repeats.
constexpr const char* CARD =
    R"(<div data-probe="main" data-name="Card" data-component="c1" style="width: 80px; height: 40px; background-color: #FF0000"></div>)";

TEST_F(ComponentSection, AMainCountsItsInstances) {
    open_component(CARD, {"main"});
    EXPECT_EQ(label(), "Main component · no instances");
    EXPECT_EQ(buttons(), (std::vector<std::string>{"add-instance"}));
    // Adding selects the new instance, so the label and buttons read next are the instance's.
    click("add-instance");
    ASSERT_EQ(editor_->selection.size(), 1u);
    EXPECT_NE(editor_->selection.front(), probe("main"));
    EXPECT_EQ(label(), "Instance of Card");
    EXPECT_EQ(buttons(), (std::vector<std::string>{"go-to-main", "detach-instance"}));
    EXPECT_EQ(steps(), 1u);
    click("go-to-main");
    EXPECT_EQ(editor_->selection, std::vector<NodeId>{probe("main")});
    EXPECT_EQ(label(), "Main component · 1 instance");
    click("add-instance");
    // The second add moved the selection to its instance; the main has to be picked again before
    // its count can be read.
    select({"main"});
    EXPECT_EQ(label(), "Main component · 2 instances");
    EXPECT_EQ(steps(), 2u) << "going to the main makes no step";
}

TEST_F(ComponentSection, InstancesWithAndWithoutOverrides) {
    // Beside the main: an instance without overrides, one with an override, one whose main does
    // not exist, and a plain node.
    open_component(
        std::string(CARD) +
            R"(<div data-probe="plain-instance" data-instance="c1"></div>)"
            R"(<div data-probe="changed" data-instance="c1" data-overrides='[{"s":{"opacity":"0.5"}}]' style="opacity: 0.5"></div>)"
            R"(<div data-probe="orphan" data-instance="gone"></div>)"
            R"(<div data-probe="plain"></div>)",
        {"plain-instance"});
    EXPECT_EQ(buttons(), (std::vector<std::string>{"go-to-main", "detach-instance"}));
    // A reset rebuilds the instance from its main, probe and all: it is kept by its id.
    const NodeId changed = probe("changed");
    // Without this check the one after the reset would also pass on a node that never had an
    // opacity.
    ASSERT_EQ(editor_->document.get(changed)->style.get("opacity"), "0.5");
    select({"changed"});
    EXPECT_EQ(buttons(), (std::vector<std::string>{"go-to-main", "reset-instance", "detach-instance"}));
    click("reset-instance");
    // The reset takes away both the record of the override and the inline style that went with it,
    // and with them the reset button.
    EXPECT_FALSE(editor_->document.get(changed)->attr("data-overrides").has_value());
    EXPECT_FALSE(editor_->document.get(changed)->style.get("opacity").has_value());
    EXPECT_EQ(buttons(), (std::vector<std::string>{"go-to-main", "detach-instance"}));
    select({"orphan"});
    EXPECT_EQ(label(), "Instance of a deleted component");
    // The button stays for an orphan; its click must then leave the selection and the undo steps
    // alone.
    EXPECT_EQ(buttons(), (std::vector<std::string>{"go-to-main", "detach-instance"}));
    const std::size_t before = steps();
    click("go-to-main");
    EXPECT_EQ(editor_->selection, std::vector<NodeId>{probe("orphan")}) << "no main to go to";
    EXPECT_EQ(steps(), before);
    select({"plain"});
    EXPECT_EQ(shown("section-component"), nullptr);
}

TEST_F(ComponentSection, DetachLeavesAPlainNodeBesideIt) {
    // Both nodes are selected, so the detach has to pick out the instance and pass over the plain
    // one.
    open_component(std::string(CARD) + R"(<div data-probe="inst" data-instance="c1"></div>)"
                                       R"(<div data-probe="plain" style="width: 10px"></div>)",
                   {"inst", "plain"});
    // Taken before the click, for the comparison after it.
    const std::string plain = html_of("plain");
    const NodeId inst = probe("inst");
    click("detach-instance");
    // The node keeps its id through the detach and loses its link to the main.
    EXPECT_FALSE(editor_->document.get(inst)->attr("data-instance").has_value());
    EXPECT_EQ(html_of("plain"), plain);
    EXPECT_EQ(shown("section-component"), nullptr) << "a detached node is no component";
    EXPECT_EQ(steps(), 1u);
}

TEST_F(ComponentSection, ReadingsOfTheFirstNode) {
    add_html(std::string(CARD) +
             R"(<div data-probe="both" data-component="c2" data-instance="c1"></div>)"
             R"(<div data-probe="main-orphan" data-component="c3" data-instance="gone"></div>)");
    using inspector::component::Variant;
    const design_core::Document& doc = editor_->document;
    // For a node that is main and instance at once, the instance wins while its main exists: c1 is
    // in CARD, "gone" is nowhere, so the next node reads as a main.
    EXPECT_EQ(inspector::component::read_component(doc, probe("both")).variant, Variant::Instance);
    EXPECT_EQ(inspector::component::read_component(doc, probe("main-orphan")).variant, Variant::Main);
    EXPECT_EQ(inspector::component::read_component(doc, std::nullopt).variant, Variant::None);
    // An id the document does not hold reads like no selection.
    EXPECT_EQ(inspector::component::read_component(doc, NodeId{999999}).variant, Variant::None);
}

TEST_F(ComponentSection, Pictures) {
    // At 240 px the long name has to be cut; the instance of c9 shows it through its main.
    open_component(
        std::string(CARD) +
            R"(<div data-probe="changed" data-instance="c1" data-overrides='[]'></div>)"
            R"(<div data-probe="orphan" data-instance="gone"></div>)"
            R"(<div data-probe="long" data-name="A component with a very long name that will not fit" data-component="c9"></div>)"
            R"(<div data-probe="long-instance" data-instance="c9"></div>)",
        {"main"}, QSize(240, 120));
    for (kit::Mode mode : {kit::Mode::Light, kit::Mode::Dark}) {
        palette::apply(mode);
        const std::string name = mode == kit::Mode::Dark ? "dark" : "light";
        for (const char* probe_name : {"main", "changed", "orphan", "long-instance"}) {
            select({probe_name});
            settle();
            // The name joins mode and probe, as in component-dark-orphan.
            ui_test::shoot(&window(), "component-" + name + "-" + probe_name);
        }
    }
}

}  // namespace
}  // namespace olvik
