// The snapshot's state words as one reader sees them: first-only kinds, the number forms of sizes,
// points and client tabs, page names, welcome steps, Paper links and node ids.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/start/ui_snapshot.h"

namespace olvik {
namespace {

using design_core::NodeId;
using design_core::Point;
using workspace::LeftTab;

struct Case {
    std::vector<std::string> words;
    UiStates expected;
};

UiStates with(const std::function<void(UiStates&)>& change) {
    UiStates states;
    change(states);
    return states;
}

TEST(UiSnapshotStates, ReadsEachWordAsTheTableSays) {
    const std::vector<Case> cases = {
        {{}, UiStates{}},
        // Sizes: two floats at the first lower-case "x", no spaces, the first state only.
        {{"size:800x600"}, with([](UiStates& s) {
             s.size = {800, 600};
         })},
        {{"size:800X600"}, UiStates{}},
        {{"size:800x"}, UiStates{}},
        {{"size: 800x600"}, UiStates{}},
        {{"size:800x 600"}, UiStates{}},
        {{"size:800x600", "size:1024x768"}, with([](UiStates& s) {
             s.size = {800, 600};
         })},
        {{"size:wide", "size:1024x768"}, UiStates{}},
        {{"size:800.2x600.7"}, with([](UiStates& s) {
             s.size = {801, 601};
         })},
        {{"size:+1e3x2.5e2"}, with([](UiStates& s) {
             s.size = {1000, 250};
         })},
        {{"size:20000x9000"}, with([](UiStates& s) {
             s.size = {8192, 8192};
         })},
        {{"size:1x1"}, with([](UiStates& s) {
             s.size = {1, 1};
         })},
        {{"size:0.5x600"}, UiStates{}},
        {{"size:-800x600"}, UiStates{}},
        {{"size:infx600"}, UiStates{}},
        {{"size:NaNx600"}, UiStates{}},
        {{"size:1e39x600"}, UiStates{}},
        {{"size:++800x600"}, UiStates{}},
        {{"size:800x600x2"}, UiStates{}},
        // The side-panel tab.
        {{"tab:assets"}, with([](UiStates& s) { s.tab = LeftTab::Assets; })},
        {{"tab:theme"}, with([](UiStates& s) { s.tab = LeftTab::Theme; })},
        {{"tab:pages"}, with([](UiStates& s) { s.tab = LeftTab::Layers; })},
        {{"tab:Theme"}, with([](UiStates& s) { s.tab = LeftTab::Layers; })},
        {{"tab:theme", "tab:assets"}, with([](UiStates& s) { s.tab = LeftTab::Theme; })},
        // Pages: trimmed names, empty ones kept, the first state only.
        {{"pages:Home, About ,Contact"}, with([](UiStates& s) {
             s.pages = {"Home", "About", "Contact"};
         })},
        {{"pages:"}, with([](UiStates& s) { s.pages = {""}; })},
        {{"pages:a,,b", "pages:c"}, with([](UiStates& s) {
             s.pages = {"a", "", "b"};
         })},
        // Exact words; near ones are unknown and ignored.
        {{"home"}, with([](UiStates& s) { s.home = true; })},
        {{"Home", "home:yes", "zoom:2", "rename"}, UiStates{}},
        {{"rename-tab"}, with([](UiStates& s) { s.rename_tab = true; })},
        {{"agent-working"}, with([](UiStates& s) { s.agent_working = true; })},
        {{"onboarding"}, with([](UiStates& s) { s.onboarding = true; })},
        {{"paper"}, with([](UiStates& s) { s.paper = true; })},
        // Settings pages as given; the view shows General for a name it does not know.
        {{"settings:account"}, with([](UiStates& s) { s.settings = "account"; })},
        {{"settings:zzz", "settings:about"}, with([](UiStates& s) { s.settings = "zzz"; })},
        // The agent dialog's client tab: digits with an optional "+"; anything else cancels it.
        {{"agent:2"}, with([](UiStates& s) { s.agent_tab = 2; })},
        {{"agent:+3"}, with([](UiStates& s) { s.agent_tab = 3; })},
        {{"agent:0"}, with([](UiStates& s) { s.agent_tab = 0; })},
        {{"agent:4294967295"}, with([](UiStates& s) { s.agent_tab = 4294967295u; })},
        {{"agent:x2"}, UiStates{}},
        {{"agent:"}, UiStates{}},
        {{"agent:+"}, UiStates{}},
        {{"agent:-1"}, UiStates{}},
        {{"agent: 2"}, UiStates{}},
        {{"agent:4294967296"}, UiStates{}},
        {{"agent:x2", "agent:2"}, UiStates{}},
        // Welcome steps.
        {{"welcome:key"}, with([](UiStates& s) { s.welcome = welcome::Step::Key; })},
        {{"welcome:saving"}, with([](UiStates& s) { s.welcome = welcome::Step::Saving; })},
        {{"welcome:agents"}, with([](UiStates& s) { s.welcome = welcome::Step::Agents; })},
        {{"welcome:other"}, with([](UiStates& s) { s.welcome = welcome::Step::Intro; })},
        {{"welcome:", "welcome:key"}, with([](UiStates& s) { s.welcome = welcome::Step::Intro; })},
        {{"update:9.9.9", "update:10.0"}, with([](UiStates& s) { s.update = "9.9.9"; })},
        // The right-click point: two floats at the first ",", the first state only.
        {{"right-click:400,300"}, with([](UiStates& s) {
             s.right_click = Point{400, 300};
         })},
        {{"right-click:1.5,-2"}, with([](UiStates& s) {
             s.right_click = Point{1.5f, -2};
         })},
        {{"right-click:400, 300"}, UiStates{}},
        {{"right-click:400"}, UiStates{}},
        {{"right-click:400,300,2"}, UiStates{}},
        {{"right-click:inf,3"}, UiStates{}},
        {{"right-click:x,3", "right-click:4,5"}, UiStates{}},
        // Paper links: the first state that is one counts.
        {{"paper-link:nonsense", "paper-link:https://app.paper.design/file/F1/N2?x=1",
          "paper-link:app.paper.design/file/F3/N4"},
         with([](UiStates& s) {
             s.paper_link = paper::Link{"F1", "N2"};
         })},
        // Node ids, every one in order; words that are no id select nothing.
        {{"n12", "7", " n5 ", "+9"}, with([](UiStates& s) {
             s.selection = {NodeId{12}, NodeId{7}, NodeId{5}, NodeId{9}};
         })},
        {{"n", "+", "n-3", "12a"}, UiStates{}},
        {{"n12", "tab:theme", "n12"}, with([](UiStates& s) {
             s.tab = LeftTab::Theme;
             s.selection = {NodeId{12}, NodeId{12}};
         })},
    };
    for (const Case& c : cases) {
        std::string named;
        for (const std::string& word : c.words) named += "[" + word + "]";
        const UiStates read = read_ui_states(c.words);
        EXPECT_EQ(read.size, c.expected.size) << named << ": " << read.size.width << "x" << read.size.height;
        EXPECT_EQ(read.tab, c.expected.tab) << named;
        EXPECT_EQ(read.pages, c.expected.pages) << named;
        EXPECT_EQ(read.settings, c.expected.settings) << named;
        EXPECT_EQ(read.agent_tab, c.expected.agent_tab) << named;
        EXPECT_EQ(read.welcome, c.expected.welcome) << named;
        EXPECT_EQ(read.update, c.expected.update) << named;
        EXPECT_EQ(read.right_click, c.expected.right_click) << named;
        EXPECT_EQ(read.paper_link, c.expected.paper_link) << named;
        EXPECT_EQ(read.selection, c.expected.selection) << named;
        EXPECT_EQ(read, c.expected) << named;
    }
}

}  // namespace
}  // namespace olvik
