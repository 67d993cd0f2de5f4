#pragma once
// Components live in five plain node attributes and nowhere else, so they survive the stored HTML
// form, the clipboard, undo and redo with no machinery of their own:
//
//   data-component      the root of a main: its component id ("c" and 1 to 6 lower-case hex digits)
//   data-instance       the root of an instance: the component id of the main it follows
//   data-component-set  a main of a variant set (copied onto its instances): the set name
//   data-variant        a variant's properties as a property list ("state=hover, size=large")
//   data-overrides      an instance's differences from its main, compact JSON
//
// A node with both data-component and data-instance counts as a main. Every lookup reads the first
// attribute of a name; `set_attr` keeps at most one.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "design-core/document/document.h"

namespace design_core::components {

inline constexpr std::string_view COMPONENT_ATTR = "data-component";
inline constexpr std::string_view INSTANCE_ATTR = "data-instance";
inline constexpr std::string_view SET_ATTR = "data-component-set";
inline constexpr std::string_view VARIANT_ATTR = "data-variant";
inline constexpr std::string_view OVERRIDES_ATTR = "data-overrides";

// The properties that place an instance root in its surroundings: they belong to the instance, never
// to its main, and are never recorded as overrides of the root.
inline constexpr std::array<std::string_view, 18> INSTANCE_LOCAL_PROPERTIES = {
    "position",     "top",           "right",       "bottom",       "left",        "margin-top",
    "margin-right", "margin-bottom", "margin-left", "z-index",      "order",       "flex-grow",
    "flex-shrink",  "flex-basis",    "align-self",  "justify-self", "grid-column", "grid-row",
};

// Ordered (key, value) pairs; duplicates are possible and order matters.
using Props = std::vector<std::pair<std::string, std::string>>;

// ---- Writing ----

// Sets (a value) or removes (none) one attribute. A changed attribute moves to the end of the list;
// a call that changes nothing records no change; a missing node is ignored.
void set_attr(Document& doc, NodeId id, std::string_view name, std::optional<std::string_view> value);

// A component id that no main of the document has, and that no instance names (so an orphaned
// instance is never rebuilt from an unrelated new main). Seeded from the clock.
std::string new_id(const Document& doc);
// The same walk from a given seed (its low 24 bits): seed, seed + 3635641, ... modulo 2^24.
std::string new_id_from_seed(const Document& doc, std::uint32_t seed);

// After nodes were copied into the document: every copied node whose data-component names a main
// that another node carries becomes an instance of that main.
void adopt_copies(Document& doc, std::span<const NodeId> roots);

// ---- Property lists ----

// Split at every ","; each piece is divided at its first "=", both sides trimmed; pieces without "="
// or with an empty key are dropped.
Props parse_props(std::string_view text);
// "key=value" pairs joined by ", ".
std::string format_props(const Props& props);
// `base` with each pair of `props` in order replacing the value of the first pair with its key, or
// appended when there is none.
Props merge_props(const Props& base, const Props& props);
// Same number of pairs, and every pair of `existing` is among `requested`; order does not matter.
bool props_match(const Props& existing, const Props& requested);

// ---- Lookups of one node ----

std::optional<std::string> instance_of(const Document& doc, NodeId id);
// The component id of a main; nothing for an instance.
std::optional<std::string> main_id(const Document& doc, NodeId id);
std::optional<std::string> set_of(const Document& doc, NodeId id);
Props variant_props(const Document& doc, NodeId id);

// ---- Lookups over the document, in document order over all pages ----

struct Main {
    std::string component;
    NodeId node;
    bool operator==(const Main&) const = default;
};
struct Variant {
    std::string component;
    NodeId node;
    Props props;
    bool operator==(const Variant&) const = default;
};

// The first node whose data-component equals the id.
std::optional<NodeId> main_of(const Document& doc, std::string_view component);
std::vector<Main> mains(const Document& doc);
std::vector<NodeId> instances(const Document& doc, std::string_view component);
// The mains whose data-component-set equals the set name exactly; instances are never listed.
std::vector<Variant> variants(const Document& doc, std::string_view set);

}  // namespace design_core::components
