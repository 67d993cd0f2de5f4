// Component attributes: the one attribute writer, component ids, property lists, lookups and the
// adoption of copied mains.

#include <gtest/gtest.h>

#include "design-core/components/components.h"
#include "document_fixtures.h"

namespace design_core {
namespace {

using components::Props;
using testing::add_frame;

// Sets one attribute through components::set_attr, the same writer the tests below examine, so the
// lookups read attributes stored the way component code stores them. Setting a name again replaces
// its value and does not add a second entry.
void put(Document& doc, NodeId id, std::string_view name, std::string_view value) {
    components::set_attr(doc, id, name, value);
}

TEST(ComponentProps, ParseTable) {
    struct Case {
        const char* text;
        Props want;
    };
    // The text is split at commas and each piece at its first equals sign, so a=b=c gives the key
    // a with the value b=c. Space around keys and values is trimmed, but space inside a value
    // stays. Pieces with no equals sign or an empty key are dropped, whereas an empty value is
    // kept. Repeated keys stay in order.
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"state", {}},
        {"=hover", {}},
        {" = x, =y", {}},
        {"a=", {{"a", ""}}},
        {"a=b=c", {{"a", "b=c"}}},
        {"state = hover,size=large,,x", {{"state", "hover"}, {"size", "large"}}},
        {"state=hover, size=large", {{"state", "hover"}, {"size", "large"}}},
        {"k=1, k=2", {{"k", "1"}, {"k", "2"}}},
        {" tone = dark mode ", {{"tone", "dark mode"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(components::parse_props(c.text), c.want) << '"' << c.text << '"';
}

// Formatting does no escaping. The pair a with value "b,c" prints as "a=b,c", which splits into
// "a=b" and "c"; the second piece has no equals sign and is lost, so only a=b returns. Values that
// must survive the round trip cannot contain a comma.
TEST(ComponentProps, FormatRoundTrips) {
    const Props props{{"state", "hover"}, {"size", "large"}};
    EXPECT_EQ(components::format_props(props), "state=hover, size=large");
    EXPECT_EQ(components::parse_props(components::format_props(props)), props);
    EXPECT_EQ(components::format_props({}), "");
    // A comma inside a value is not read back as written.
    EXPECT_EQ(components::parse_props(components::format_props({{"a", "b,c"}})), (Props{{"a", "b"}}));
}

TEST(ComponentProps, MergeReplacesFirstAndAppendsNew) {
    struct Case {
        Props base;
        Props props;
        Props want;
    };
    // In the first row size is replaced where it stands and tone is added at the end, so the order
    // of base survives. In the last row n=x is appended first, then n=y finds that new pair and
    // replaces it, which leaves a single n.
    const Case cases[] = {
        {{{"state", "default"}, {"size", "m"}},
         {{"size", "l"}, {"tone", "dark"}},
         {{"state", "default"}, {"size", "l"}, {"tone", "dark"}}},
        {{}, {{"a", "1"}}, {{"a", "1"}}},
        {{{"a", "1"}}, {}, {{"a", "1"}}},
        // Only the first pair with the key changes; a repeated key in props applies in order.
        {{{"k", "1"}, {"k", "2"}}, {{"k", "3"}}, {{"k", "3"}, {"k", "2"}}},
        {{{"k", "1"}}, {{"n", "x"}, {"n", "y"}}, {{"k", "1"}, {"n", "y"}}},
    };
    for (const Case& c : cases) EXPECT_EQ(components::merge_props(c.base, c.props), c.want);
}

// Both lists need the same number of pairs, so a subset does not match in either direction.
// Without that rule a request for size=l alone would match a variant that also has a state.
TEST(ComponentProps, MatchIgnoresOrderButNotCount) {
    const Props a{{"state", "hover"}, {"size", "l"}};
    EXPECT_TRUE(components::props_match(a, {{"size", "l"}, {"state", "hover"}}));
    EXPECT_FALSE(components::props_match(a, {{"size", "l"}}));
    EXPECT_FALSE(components::props_match(a, {{"size", "l"}, {"state", "hover"}, {"x", "1"}}));
    EXPECT_FALSE(components::props_match(a, {{"size", "m"}, {"state", "hover"}}));
    EXPECT_TRUE(components::props_match({}, {}));
}

TEST(ComponentAttr, SetAttrRecordsOnlyChanges) {
    Document doc;
    NodeId n = add_frame(doc);
    doc.node_mut(n)->attributes = {{"data-component", "c1"}, {"id", "x"}};

    // Taken after the setup, so that only the calls below can move it. An unchanged version stands
    // for no recorded write.
    const std::uint64_t before = doc.version();
    components::set_attr(doc, n, "data-component", "c1");
    EXPECT_EQ(doc.version(), before) << "same value: no write";
    components::set_attr(doc, n, "data-instance", std::nullopt);
    EXPECT_EQ(doc.version(), before) << "removing an absent attribute: no write";
    components::set_attr(doc, NodeId{999}, "data-component", "c1");
    EXPECT_EQ(doc.version(), before) << "missing node: no write";

    components::set_attr(doc, n, "data-component", "c2");
    EXPECT_GT(doc.version(), before);
    // A changed attribute is removed and appended, not edited in place, so data-component now
    // follows id. Code that compares whole attribute lists depends on this order.
    EXPECT_EQ(doc.get(n)->attributes, (Attributes{{"id", "x"}, {"data-component", "c2"}}));

    components::set_attr(doc, n, "data-component", std::nullopt);
    EXPECT_EQ(doc.get(n)->attributes, (Attributes{{"id", "x"}}));
}

TEST(ComponentAttr, SetAttrCollapsesDuplicates) {
    Document doc;
    NodeId n = add_frame(doc);
    // Written straight into the node, because building this state through set_attr would already
    // replace the first entry. One call must then remove both old entries and leave the new value
    // once, at the end.
    doc.node_mut(n)->attributes = {{"data-variant", "a=1"}, {"id", "x"}, {"data-variant", "a=2"}};
    components::set_attr(doc, n, "data-variant", "a=3");
    EXPECT_EQ(doc.get(n)->attributes, (Attributes{{"id", "x"}, {"data-variant", "a=3"}}));
}

TEST(ComponentAttr, LookupsOfOneNode) {
    // Which lookup answers depends on the attribute a node carries: data-component makes it a main
    // and data-instance an instance. A node without data-variant gives an empty property list, and
    // an id that names no node gives an empty result, not a failure.
    Document doc;
    NodeId main = add_frame(doc);
    NodeId inst = add_frame(doc);
    put(doc, main, "data-component", "c1a2b3");
    put(doc, main, "data-component-set", "Button");
    put(doc, main, "data-variant", "state=default");
    put(doc, inst, "data-instance", "c1a2b3");

    EXPECT_EQ(components::main_id(doc, main), "c1a2b3");
    EXPECT_EQ(components::instance_of(doc, main), std::nullopt);
    EXPECT_EQ(components::main_id(doc, inst), std::nullopt);
    EXPECT_EQ(components::instance_of(doc, inst), "c1a2b3");
    EXPECT_EQ(components::set_of(doc, main), "Button");
    EXPECT_EQ(components::variant_props(doc, main), (Props{{"state", "default"}}));
    EXPECT_TRUE(components::variant_props(doc, inst).empty());
    EXPECT_EQ(components::main_id(doc, NodeId{999}), std::nullopt);
}

TEST(ComponentAttr, DocumentLookupsInDocumentOrder) {
    Document doc;
    NodeId a = add_frame(doc);
    NodeId b = add_frame(doc);
    // Created after b but placed under a, so creation order and document order differ. In document
    // order a parent comes first, followed by its children and then its next sibling: a, a_child,
    // b. A lookup that went by creation would return b for c1.
    NodeId a_child = add_frame(doc, a);
    NodeId inst = add_frame(doc);
    // Two mains share an id (a copied nested main): the first in document order wins.
    put(doc, b, "data-component", "c1");
    put(doc, a_child, "data-component", "c1");
    put(doc, a, "data-component", "c2");
    put(doc, inst, "data-instance", "c1");
    for (NodeId id : {a, b}) {
        put(doc, id, "data-component-set", "Button");
        put(doc, id, "data-variant", id == a ? "state=default" : "state=hover");
    }
    put(doc, inst, "data-component-set", "Button");
    put(doc, inst, "data-variant", "state=hover");

    EXPECT_EQ(components::main_of(doc, "c1"), a_child);
    EXPECT_EQ(components::main_of(doc, "c9"), std::nullopt);
    // Unlike main_of, which stops at the first match, the full list keeps both mains that share
    // c1.
    EXPECT_EQ(components::mains(doc), (std::vector<components::Main>{{"c2", a}, {"c1", a_child}, {"c1", b}}));
    EXPECT_EQ(components::instances(doc, "c1"), std::vector<NodeId>{inst});
    // The instance carries the set name too but is never a variant.
    EXPECT_EQ(components::variants(doc, "Button"),
              (std::vector<components::Variant>{{"c2", a, {{"state", "default"}}},
                                                {"c1", b, {{"state", "hover"}}}}));
    // Set names are compared with case, so button does not find Button.
    EXPECT_TRUE(components::variants(doc, "button").empty());
}

TEST(ComponentId, SeededWalkSkipsTakenIds) {
    Document doc;
    // An id is the letter c followed by the seed in lower-case hex without leading zeros, so the
    // seed 0 gives c0 and the largest 24-bit seed gives six digits.
    EXPECT_EQ(components::new_id_from_seed(doc, 0x3fa9b), "c3fa9b");
    EXPECT_EQ(components::new_id_from_seed(doc, 0), "c0");
    EXPECT_EQ(components::new_id_from_seed(doc, 0xFFFFFF), "cffffff");
    // Only the low 24 bits of the seed count.
    EXPECT_EQ(components::new_id_from_seed(doc, 0x1000001), "c1");

    NodeId main = add_frame(doc);
    // The digits are hex, so c10 occupies the value 16. The walk steps once, 16 + 3635641 =
    // 3635657, which is 3779c9 in hex.
    put(doc, main, "data-component", "c10");
    EXPECT_EQ(components::new_id_from_seed(doc, 0x10), "c3779c9");  // 0x10 + 3635641
}

TEST(ComponentId, AvoidsIdsThatOrphanedInstancesName) {
    Document doc;
    NodeId orphan = add_frame(doc);
    // No main has the id c5, but an instance still names it. If the id were given out again, this
    // orphan would suddenly belong to an unrelated new component, so it counts as taken.
    put(doc, orphan, "data-instance", "c5");
    EXPECT_EQ(components::new_id_from_seed(doc, 5), "c3779be");  // 5 + 3635641
}

TEST(ComponentId, ClockIdHasTheIdForm) {
    Document doc;
    // No seed is passed, so the exact value cannot be foreseen and only the form is checked: c and
    // one to six hex digits, since 24 bits need at most six. A lone zero is allowed, hence the
    // exception for size 2.
    const std::string id = components::new_id(doc);
    ASSERT_GE(id.size(), 2u);
    ASSERT_LE(id.size(), 7u);
    EXPECT_EQ(id[0], 'c');
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef", 1), std::string::npos);
    EXPECT_TRUE(id.size() == 2 || id[1] != '0') << "no leading zeros: " << id;
}

TEST(ComponentAdopt, CopiesOfALiveMainBecomeInstances) {
    Document doc;
    NodeId main = add_frame(doc);
    NodeId nested = add_frame(doc, main);
    put(doc, main, "data-component", "c1");
    put(doc, nested, "data-component", "c2");
    // The clone carries the attributes of its source, so until adopt_copies runs, c1 and c2 are
    // each claimed by two mains.
    NodeId copy = *doc.clone_subtree(main);
    doc.attach(copy, std::nullopt, std::nullopt, {});
    // Only the root of the copy is passed, yet the nested main inside it must be converted too.
    // The originals are still in the document and stay mains.
    components::adopt_copies(doc, std::vector<NodeId>{copy});

    NodeId copied_nested = doc.children(copy)[0];
    EXPECT_EQ(components::main_id(doc, copy), std::nullopt);
    EXPECT_EQ(components::instance_of(doc, copy), "c1");
    EXPECT_EQ(components::instance_of(doc, copied_nested), "c2");
    EXPECT_EQ(components::main_id(doc, main), "c1");
    EXPECT_EQ(components::main_id(doc, nested), "c2");
}

TEST(ComponentAdopt, CopiesOfADeletedMainKeepTheLastAsMain) {
    Document doc;
    NodeId main = add_frame(doc);
    put(doc, main, "data-component", "c1");
    NodeId first = *doc.clone_subtree(main);
    NodeId second = *doc.clone_subtree(main);
    doc.attach(first, std::nullopt, std::nullopt, {});
    doc.attach(second, std::nullopt, std::nullopt, {});
    // Removed after both clones were made, which leaves c1 without its original. Had it stayed,
    // both copies would become instances, as in the previous test. Now one of them has to take
    // over as main, or the other would point at nothing.
    doc.remove(main);
    // The second copy comes last in this list and also last in the document. It keeps
    // data-component and the first one becomes its instance.
    components::adopt_copies(doc, std::vector<NodeId>{first, second});
    EXPECT_EQ(components::instance_of(doc, first), "c1");
    EXPECT_EQ(components::main_id(doc, second), "c1");
    EXPECT_EQ(components::instance_of(doc, second), std::nullopt);
}

}  // namespace
}  // namespace design_core
