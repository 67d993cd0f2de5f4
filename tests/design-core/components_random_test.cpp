// Seeded random edits to mains and instances, several to a transaction, and undos, each followed by
// a reconcile. Afterwards every instance on the canvas must look exactly as its main with its override
// records applied: rebuilding it once more changes nothing it shows.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <random>
#include <sstream>
#include <string>

#include "components_fixtures.h"
#include "design-core/components/edit.h"
#include "design-core/components/rebuild.h"
#include "design-core/components/reconcile.h"
#include "design-core/css/property.h"

namespace design_core {
namespace {

using namespace testing;
using namespace components;

// What a subtree shows, without ids and without the attributes a rebuild rewrites.
void describe(const Document& doc, NodeId id, std::ostringstream& out, bool root) {
    const Node& node = *doc.get(id);
    Style style = node.style;
    if (root) {
        for (std::string_view property : INSTANCE_LOCAL_PROPERTIES) style.remove(property);
    }
    // What is drawn: typed values, and extras no typed value shadows, in any order.
    Declarations declarations = style.longhand_declarations();
    for (const auto& [name, value] : style.extras) {
        if (style.get_longhand(name).state != LonghandRead::State::Set)
            declarations.emplace_back(name, value);
    }
    std::sort(declarations.begin(), declarations.end());
    out << '<' << node.tag << (node.hidden ? " hidden" : "") << " style='";
    for (const auto& [name, value] : declarations) out << name << ": " << value << "; ";
    out << "'>";
    if (const std::string* text = node.content.text_value()) out << *text;
    if (const std::string* src = node.content.image_src()) out << "src=" << *src;
    for (NodeId child : doc.children(id)) describe(doc, child, out, false);
    out << "</>";
}

std::string look(const Document& doc, NodeId id) {
    std::ostringstream out;
    describe(doc, id, out, true);
    return out.str();
}

// One edit made on a placed instance: where, and what it wrote.
struct InstanceEdit {
    NodeId instance;
    std::vector<std::size_t> path;
    std::size_t kind;  // 0 and 1 style, 2 text, 3 hidden
    std::string property;
    std::string was;    // as the edited node showed it before the transaction
    std::string value;  // and after it
};

// One edit made on a main, with the placed instances that showed the main's value before it.
struct MainEdit {
    NodeId main;
    std::vector<std::size_t> path;
    std::size_t kind;
    std::string property;
    std::vector<NodeId> following;
};

// Does the instance hold a record at `path` for the edited aspect (for a style, of the property or
// one that covers it or that it covers)? Then the instance's value wins over the main's, even where
// it happens to equal the main's earlier value.
bool overrides(const Document& doc, NodeId instance, const std::vector<std::size_t>& path, std::size_t kind,
               const std::string& property) {
    auto text = attr_of(doc, instance, OVERRIDES_ATTR);
    if (!text) return false;
    auto records = nlohmann::json::parse(*text, nullptr, false);
    if (!records.is_array()) return false;
    auto overlap = [](const std::string& a, const std::string& b) {
        const std::vector<std::string> la = shorthand_longhands(a);
        const std::vector<std::string> lb = shorthand_longhands(b);
        auto in = [](const std::vector<std::string>& list, const std::string& name) {
            return std::find(list.begin(), list.end(), name) != list.end();
        };
        if (a == b || in(la, b) || in(lb, a)) return true;
        return std::any_of(la.begin(), la.end(), [&](const std::string& l) { return in(lb, l); });
    };
    for (const auto& record : records) {
        if (!record.contains("p") || record["p"].get<std::vector<std::size_t>>() != path) continue;
        if (kind == 2 && record.contains("t")) return true;
        if (kind == 3 && record.contains("hidden")) return true;
        if (kind > 1 || !record.contains("s")) continue;
        for (const auto& [name, value] : record["s"].items()) {
            if (overlap(name, property)) return true;
        }
    }
    return false;
}

std::string aspect(const Document& doc, NodeId id, const InstanceEdit& edit) {
    const Node& node = *doc.get(id);
    if (edit.kind < 2) return node.style.get(edit.property).value_or("(none)");
    if (edit.kind == 2) return node.content.text_value() ? *node.content.text_value() : "(no text)";
    return node.hidden ? "hidden" : "shown";
}

std::optional<NodeId> at_path(const Document& doc, NodeId root, const std::vector<std::size_t>& path) {
    NodeId at = root;
    for (std::size_t i : path) {
        if (i >= doc.children(at).size()) return std::nullopt;
        at = doc.children(at)[i];
    }
    return at;
}

TEST(ComponentRandom, InstancesAlwaysShowTheirMainWithTheirOverrides) {
    const char* const properties[] = {"color",        "background-color", "padding",
                                      "padding-left", "margin-top",       "font-weight",
                                      "left",         "opacity",          "border-radius"};
    const char* const values[] = {"", "#FF0000", "#00FF00", "4px", "8px", "700", "0.5", "12px"};
    for (unsigned seed = 1; seed <= 6; ++seed) {
        std::mt19937 rng(seed);
        auto pick = [&](std::size_t n) { return static_cast<std::size_t>(rng() % n); };
        Document doc;
        Baseline seen;
        ButtonMain button = add_button(doc, "c1");
        NodeId card = add_frame(doc, std::nullopt, {0, 200});
        doc.node_mut(card)->name = "Card";
        add_text(doc, card, "Title");
        set_attr(doc, card, COMPONENT_ATTR, "c2");
        NodeId inner = create_instance(doc, "c1", 0, 0).value();
        doc.move_node(inner, card, std::nullopt, {});
        std::vector<NodeId> placed;
        for (int i = 0; i < 2; ++i) {
            placed.push_back(create_instance(doc, "c1", 400, 100.0f * static_cast<float>(i)).value());
            placed.push_back(create_instance(doc, "c2", 800, 100.0f * static_cast<float>(i)).value());
        }
        reconcile(doc, seen);

        std::vector<InstanceEdit> made;
        std::vector<MainEdit> main_made;
        const std::pair<NodeId, const char*> mains_placed[] = {{button.root, "c1"}, {card, "c2"}};
        for (int step = 0; step < 40; ++step) {
            if (!doc.undo_steps().empty() && pick(5) == 0) {
                // The editor reconciles after an undo as after any change.
                ASSERT_TRUE(doc.undo());
            } else {
                doc.checkpoint();
                const int edits = 1 + static_cast<int>(pick(3));
                made.clear();
                main_made.clear();
                for (int e = 0; e < edits; ++e) {
                    // Anything in a main or in a placed instance, the roots included.
                    std::vector<NodeId> pool = doc.descendants(button.root);
                    for (NodeId id : doc.descendants(card)) pool.push_back(id);
                    for (NodeId p : placed) {
                        for (NodeId id : doc.descendants(p)) pool.push_back(id);
                    }
                    const NodeId target = pool[pick(pool.size())];
                    const std::size_t kind = pick(4);
                    const char* property = properties[pick(std::size(properties))];
                    for (NodeId p : placed) {
                        if (p != target && !doc.is_ancestor(p, target)) continue;
                        std::vector<std::size_t> path;
                        for (NodeId at = target; at != p; at = *doc.get(at)->parent) {
                            path.insert(path.begin(), *doc.index_in_parent(at));
                        }
                        InstanceEdit edit{p, std::move(path), kind, property, {}, {}};
                        edit.was = aspect(doc, target, edit);
                        // A second edit of the same thing keeps the value from before the first.
                        const bool again = std::any_of(made.begin(), made.end(), [&](const InstanceEdit& m) {
                            return m.instance == edit.instance && m.path == edit.path &&
                                   m.kind == edit.kind && (m.kind > 1 || m.property == edit.property);
                        });
                        if (!again) made.push_back(std::move(edit));
                    }
                    for (const auto& [root, component] : mains_placed) {
                        if (root != target && !doc.is_ancestor(root, target)) continue;
                        MainEdit edit{root, {}, kind, property, {}};
                        for (NodeId at = target; at != root; at = *doc.get(at)->parent) {
                            edit.path.insert(edit.path.begin(), *doc.index_in_parent(at));
                        }
                        // The root's placement and flags are each instance's own.
                        const bool local =
                            std::find(INSTANCE_LOCAL_PROPERTIES.begin(), INSTANCE_LOCAL_PROPERTIES.end(),
                                      property) != INSTANCE_LOCAL_PROPERTIES.end();
                        if (edit.path.empty() && (kind == 3 || (kind < 2 && local))) continue;
                        const InstanceEdit probe{root, edit.path, kind, property, {}, {}};
                        for (NodeId p : placed) {
                            if (instance_of(doc, p) != component) continue;
                            auto there = at_path(doc, p, edit.path);
                            if (there && aspect(doc, *there, probe) == aspect(doc, target, probe)) {
                                edit.following.push_back(p);
                            }
                        }
                        const bool again =
                            std::any_of(main_made.begin(), main_made.end(), [&](const MainEdit& m) {
                                return m.main == edit.main && m.path == edit.path && m.kind == edit.kind &&
                                       (m.kind > 1 || m.property == edit.property);
                            });
                        if (!again) main_made.push_back(std::move(edit));
                    }
                    switch (kind) {
                        case 0:
                        case 1:
                            style(doc, target, property, values[pick(std::size(values))]);
                            break;
                        case 2:
                            if (doc.get(target)->content.text_value()) {
                                doc.node_mut(target)->content = Content::text("t" + std::to_string(pick(3)));
                            }
                            break;
                        default:
                            doc.node_mut(target)->hidden = pick(2) == 0;
                            break;
                    }
                }
                for (InstanceEdit& edit : made) {
                    edit.value = aspect(doc, *at_path(doc, edit.instance, edit.path), edit);
                }
            }
            reconcile(doc, seen);

            // Every edit made on an instance survives, also beside edits of its main. (An edit that
            // wrote the value already there is no edit: the main's value may follow.)
            for (const InstanceEdit& edit : made) {
                if (edit.value == edit.was) continue;
                auto node = at_path(doc, edit.instance, edit.path);
                ASSERT_TRUE(node.has_value());
                ASSERT_EQ(aspect(doc, *node, edit), edit.value)
                    << "seed " << seed << " step " << step << " kind " << edit.kind << " " << edit.property
                    << " in " << edit.instance.to_string() << " "
                    << attr_of(doc, edit.instance, OVERRIDES_ATTR).value_or("(none)");
            }

            // Instances that showed the main's value, and were not edited there themselves, follow
            // the main's edit.
            for (const MainEdit& edit : main_made) {
                const InstanceEdit probe{edit.main, edit.path, edit.kind, edit.property, {}, {}};
                const std::string now = aspect(doc, *at_path(doc, edit.main, edit.path), probe);
                for (NodeId p : edit.following) {
                    const bool own = std::any_of(made.begin(), made.end(), [&](const InstanceEdit& m) {
                        return m.instance == p && m.path == edit.path;
                    });
                    if (own || overrides(doc, p, edit.path, edit.kind, edit.property)) continue;
                    auto node = at_path(doc, p, edit.path);
                    ASSERT_TRUE(node.has_value());
                    EXPECT_EQ(aspect(doc, *node, probe), now)
                        << "seed " << seed << " step " << step << " main edit kind " << edit.kind << " "
                        << edit.property << " in " << p.to_string() << " "
                        << attr_of(doc, p, OVERRIDES_ATTR).value_or("(none)");
                }
            }
            made.clear();
            main_made.clear();

            for (NodeId p : placed) {
                const std::string shown = look(doc, p);
                rebuild(doc, p, *main_of(doc, *instance_of(doc, p)));
                ASSERT_EQ(look(doc, p), shown)
                    << "seed " << seed << " step " << step << " instance " << p.to_string() << "\n"
                    << attr_of(doc, p, OVERRIDES_ATTR).value_or("(no overrides)");
            }
            baseline(doc, seen);
        }
    }
}

}  // namespace
}  // namespace design_core
