// Pages of a document: adding, removing, renaming, reordering, duplicating, switching, and moving
// roots between pages.

#include <gtest/gtest.h>

#include "design-core/document/document.h"
#include "document_fixtures.h"

namespace design_core {
namespace {

using testing::add_frame;
using testing::add_text;

// Gives the names in page order, so one comparison checks both which pages exist and where they
// stand.
std::vector<std::string> page_names(const Document& doc) {
    std::vector<std::string> names;
    for (const Page& page : doc.pages()) names.push_back(page.name);
    return names;
}

TEST(DocumentPages, AddKeepsTheCurrentPageCurrent) {
    Document doc;
    EXPECT_EQ(doc.add_page("B", std::nullopt), 1u);
    EXPECT_EQ(doc.current_page(), 0u);
    const std::uint64_t version = doc.version();
    EXPECT_EQ(doc.add_page("A", 0), 0u);
    EXPECT_EQ(doc.version(), version + 1);
    // Page A went in at index 0 and pushed the current page from 0 to 1; the index follows the
    // page, not the position.
    EXPECT_EQ(doc.current_page(), 1u);
    EXPECT_EQ(doc.pages()[doc.current_page()].name, "Page 1");
    // An index beyond the end appends, so 99 gives 3 here. The name keeps its spaces, while
    // rename_page trims.
    EXPECT_EQ(doc.add_page("  C ", 99), 3u);
    EXPECT_EQ(page_names(doc), (std::vector<std::string>{"A", "Page 1", "B", "  C "}));
    // Ids follow the order of creation, not of place: A was added after B and so holds 3 although
    // it stands first.
    EXPECT_EQ(doc.pages()[0].id, 3u);
    EXPECT_EQ(doc.pages()[3].id, 4u);
    EXPECT_EQ(doc.next_page_id(), 5u);
}

TEST(DocumentPages, DuplicateNamesAreAllowed) {
    Document doc;
    doc.add_page("Page 1", std::nullopt);
    EXPECT_EQ(page_names(doc), (std::vector<std::string>{"Page 1", "Page 1"}));
    EXPECT_NE(doc.pages()[0].id, doc.pages()[1].id);
    // Trimming comes before the comparison, so this is the page's own name again and counts as no
    // change.
    EXPECT_FALSE(doc.rename_page(1, "Page 1 "));
    EXPECT_TRUE(doc.rename_page(1, "Home"));
    EXPECT_TRUE(doc.rename_page(0, "Home"));  // a rename compares only with the page's own name
    EXPECT_EQ(page_names(doc), (std::vector<std::string>{"Home", "Home"}));
}

TEST(DocumentPages, NewPageName) {
    Document doc;
    EXPECT_EQ(doc.new_page_name(), "Page 2");
    doc.add_page("Page 3", std::nullopt);
    EXPECT_EQ(doc.new_page_name(), "Page 4");
    doc.rename_page(0, "Page 4");
    // The pages are now named Page 4 and Page 3. The lower numbers 1 and 2 are free but are not
    // handed out again.
    EXPECT_EQ(doc.new_page_name(), "Page 5");
}

TEST(DocumentPages, RenameRefusals) {
    Document doc;
    doc.add_page("Home", std::nullopt);
    const std::uint64_t version = doc.version();
    // A blank name, the page's present name and an index past the end are refused, and a refusal
    // must leave the version as it was.
    EXPECT_FALSE(doc.rename_page(1, "   "));
    EXPECT_FALSE(doc.rename_page(1, "  Home  "));
    EXPECT_FALSE(doc.rename_page(2, "Other"));
    EXPECT_EQ(doc.version(), version);
    EXPECT_TRUE(doc.rename_page(1, "\u00a0About\n"));
    EXPECT_EQ(doc.pages()[1].name, "About");
    EXPECT_EQ(doc.version(), version + 1);
}

TEST(DocumentPages, RemoveTheOnlyPageIsRefused) {
    Document doc;
    EXPECT_FALSE(doc.remove_page(0));
    doc.add_page("Two", std::nullopt);
    EXPECT_FALSE(doc.remove_page(2));
    EXPECT_EQ(doc.pages().size(), 2u);
}

TEST(DocumentPages, RemoveTheCurrentPageSwitchesToTheNext) {
    Document doc;
    doc.add_page("Two", std::nullopt);
    doc.add_page("Three", std::nullopt);
    NodeId root = add_frame(doc);
    NodeId inner = add_text(doc, root, "x");
    // A created node has no place until it is attached; attaching it to page 1 puts it on a page
    // that is not being shown.
    NodeId on_two = doc.create("div", Style{}, Content::children());
    doc.attach_to_page(on_two, 1, {});
    ASSERT_TRUE(doc.remove_page(0));
    EXPECT_EQ(page_names(doc), (std::vector<std::string>{"Two", "Three"}));
    // The index stays 0 but now means Two, whose stored roots become the live ones. The removed
    // page takes its whole tree with it, nested nodes included.
    EXPECT_EQ(doc.current_page(), 0u);
    EXPECT_EQ(doc.roots(), std::vector<NodeId>{on_two});
    EXPECT_FALSE(doc.contains(root));
    EXPECT_FALSE(doc.contains(inner));
    EXPECT_EQ(doc.page_of(inner), std::nullopt);
}

TEST(DocumentPages, RemoveTheCurrentLastPageSwitchesToThePrevious) {
    Document doc;
    doc.add_page("Two", std::nullopt);
    ASSERT_TRUE(doc.set_current_page(1));
    NodeId root = add_frame(doc);
    ASSERT_TRUE(doc.remove_page(1));
    // No page follows the removed one, so the current index steps back from 1 to 0.
    EXPECT_EQ(doc.current_page(), 0u);
    EXPECT_EQ(page_names(doc), std::vector<std::string>{"Page 1"});
    EXPECT_FALSE(doc.contains(root));
}

TEST(DocumentPages, RemoveAPageBeforeTheCurrentOne) {
    Document doc;
    doc.add_page("Two", std::nullopt);
    doc.set_current_page(1);
    ASSERT_TRUE(doc.remove_page(0));
    EXPECT_EQ(doc.current_page(), 0u);
    EXPECT_EQ(doc.pages()[0].name, "Two");
}

TEST(DocumentPages, MoveKeepsTheCurrentPage) {
    Document doc;
    doc.add_page("B", std::nullopt);
    doc.add_page("C", std::nullopt);
    // The second argument is the index the page has afterwards: Page 1 goes from 0 to 2, and the
    // other two close up before it.
    ASSERT_TRUE(doc.move_page(0, 2));
    EXPECT_EQ(page_names(doc), (std::vector<std::string>{"B", "C", "Page 1"}));
    EXPECT_EQ(doc.current_page(), 2u);
    ASSERT_TRUE(doc.move_page(1, 0));
    EXPECT_EQ(page_names(doc), (std::vector<std::string>{"C", "B", "Page 1"}));
    EXPECT_EQ(doc.current_page(), 2u);
    const std::uint64_t version = doc.version();
    // Moving a page onto itself changes nothing and is refused like an index out of range, without
    // a new version.
    EXPECT_FALSE(doc.move_page(1, 1));
    EXPECT_FALSE(doc.move_page(3, 0));
    EXPECT_FALSE(doc.move_page(0, 3));
    EXPECT_EQ(doc.version(), version);
}

TEST(DocumentPages, SwitchingMovesTheLiveRoots) {
    Document doc;
    doc.add_page("Two", std::nullopt);
    NodeId first = add_frame(doc);
    const std::uint64_t version = doc.version();
    // Choosing the page already shown succeeds, unlike a rename to the same name, but makes no new
    // version.
    EXPECT_TRUE(doc.set_current_page(0));
    EXPECT_EQ(doc.version(), version);
    EXPECT_FALSE(doc.set_current_page(2));
    ASSERT_TRUE(doc.set_current_page(1));
    EXPECT_EQ(doc.version(), version + 1);
    EXPECT_TRUE(doc.roots().empty());
    EXPECT_EQ(doc.pages()[0].roots, std::vector<NodeId>{first});
    EXPECT_TRUE(doc.pages()[1].roots.empty());
    NodeId second = add_frame(doc);
    EXPECT_EQ(doc.all_roots(), (std::vector<NodeId>{first, second}));
    EXPECT_EQ(doc.page_of(first), 0u);
    EXPECT_EQ(doc.page_of(second), 1u);
}

TEST(DocumentPages, DuplicateCopiesTheRootsAtTheirPositions) {
    Document doc;
    doc.rename_page(0, "Home");
    doc.add_page("Other", std::nullopt);
    NodeId root = add_frame(doc, std::nullopt, {100, 50});
    add_text(doc, root, "hi");
    NodeId second = add_frame(doc, std::nullopt, {-3, 4});
    // Home holds all the nodes at this point, since Other is empty, so a complete copy must
    // exactly double the count.
    const std::size_t count = doc.nodes().size();

    std::optional<std::size_t> copy = doc.duplicate_page(0);
    // The copy goes in directly after its source, ahead of Other, and the page shown stays the
    // same.
    ASSERT_EQ(copy, 1u);
    EXPECT_EQ(page_names(doc), (std::vector<std::string>{"Home", "Home copy", "Other"}));
    EXPECT_EQ(doc.current_page(), 0u);
    EXPECT_EQ(doc.roots(), (std::vector<NodeId>{root, second}));
    const std::vector<NodeId>& copies = doc.pages()[1].roots;
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0], root);
    EXPECT_EQ(doc.root_position(copies[0]), (Point{100, 50}));
    EXPECT_EQ(doc.root_position(copies[1]), (Point{-3, 4}));
    EXPECT_EQ(doc.children(copies[0]).size(), 1u);
    EXPECT_EQ(doc.nodes().size(), 2 * count);
    EXPECT_EQ(doc.duplicate_page(3), std::nullopt);
}

TEST(DocumentPages, MoveToPage) {
    Document doc;
    doc.add_page("Two", std::nullopt);
    NodeId artboard = add_frame(doc, std::nullopt, {40, 60});
    NodeId nested = add_frame(doc, artboard);
    NodeId other = add_frame(doc, std::nullopt, {7, 7});

    ASSERT_TRUE(doc.move_to_page(std::vector<NodeId>{nested}, 1));
    EXPECT_EQ(doc.pages()[1].roots, std::vector<NodeId>{nested});
    // A nested node becomes a root of the target page at the origin and loses its parent; a node
    // that was already a root keeps its position, as the artboard does below.
    EXPECT_EQ(doc.root_position(nested), (Point{0, 0}));
    EXPECT_FALSE(doc.get(nested)->parent.has_value());
    EXPECT_TRUE(doc.children(artboard).empty());

    ASSERT_TRUE(doc.move_to_page(std::vector<NodeId>{artboard}, 1));
    EXPECT_EQ(doc.pages()[1].roots, (std::vector<NodeId>{nested, artboard}));
    EXPECT_EQ(doc.root_position(artboard), (Point{40, 60}));
    EXPECT_EQ(doc.roots(), std::vector<NodeId>{other});
    EXPECT_EQ(doc.page_of(artboard), 1u);

    const std::uint64_t version = doc.version();
    // Nothing moves when the nodes are already roots there, the id is unknown, the list is empty
    // or the page index is out of range.
    EXPECT_FALSE(doc.move_to_page(std::vector<NodeId>{artboard}, 1));
    EXPECT_FALSE(doc.move_to_page(std::vector<NodeId>{NodeId{999}}, 1));
    EXPECT_FALSE(doc.move_to_page(std::vector<NodeId>{}, 1));
    EXPECT_FALSE(doc.move_to_page(std::vector<NodeId>{other}, 2));
    EXPECT_EQ(doc.version(), version);

    // Back onto the current page: a live root again.
    ASSERT_TRUE(doc.move_to_page(std::vector<NodeId>{artboard}, 0));
    EXPECT_EQ(doc.roots(), (std::vector<NodeId>{other, artboard}));
    EXPECT_EQ(doc.root_position(artboard), (Point{40, 60}));
}

TEST(DocumentPages, AllPagesInOrder) {
    Document doc;
    doc.add_page("Two", std::nullopt);
    NodeId a = add_frame(doc);
    NodeId a1 = add_frame(doc, a);
    NodeId b = doc.create("div", Style{}, Content::children());
    doc.attach_to_page(b, 1, {});
    NodeId b1 = add_frame(doc, b);
    // An empty page in front shifts the indexes but adds no nodes. The order is page by page, with
    // a parent before its children.
    doc.add_page("Zero", 0);
    EXPECT_EQ(doc.all_pages_in_order(), (std::vector<NodeId>{a, a1, b, b1}));
}

}  // namespace
}  // namespace design_core
