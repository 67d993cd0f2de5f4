#pragma once
// The import's cascade (css-cascade-5 §6, §7): an index of each rule collection by the rightmost
// compound of its selectors, the keys under which an element looks rules up, `Cascade::matched`, every
// declaration that applies to one element or one of its pseudo-elements sorted from lowest to highest
// precedence, and `Cascade::resolve`, which turns those into one value text per property with the
// CSS-wide keywords, inheritance, var() and the links to the page's design tokens applied.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string_view>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "design-core/base/check.h"
#include "design-core/base/shared.h"
#include "design-core/import/custom_properties.h"
#include "design-core/import/dom.h"
#include "design-core/selectors/selector.h"
#include "design-core/style/theme.h"
#include "design-core/stylesheet/stylesheet.h"

namespace design_core::import {

struct SelectorKeyHash {
    std::size_t operator()(const SelectorKey& key) const {
        return std::hash<std::string>()(key.name) * 31 + static_cast<std::size_t>(key.kind);
    }
};

// The selectors filed under one key, as (rule position, selector position) in the indexed rule list.
using RuleRefs = std::vector<std::pair<std::size_t, std::size_t>>;
using RuleIndex = std::unordered_map<SelectorKey, RuleRefs, SelectorKeyHash>;

// Files every selector of `rules` under `SelectorKey::of` it, in rule order, then selector order.
RuleIndex index(const std::vector<Rule>& rules);

// The sort key of one applying declaration; the larger one takes precedence. Fields compare in order.
struct Prio {
    // css-cascade-5 §6.1 origins and importance, with presentational hints and the style attribute.
    enum Level : std::uint8_t {
        UA_NORMAL = 0,
        PRESENTATIONAL = 1,
        PAGE_NORMAL = 2,
        INLINE_NORMAL = 3,
        PAGE_IMPORTANT = 4,
        INLINE_IMPORTANT = 5,
        UA_IMPORTANT = 6,
    };
    static constexpr std::uint32_t UNLAYERED = 0xFFFFFFFF;

    std::uint8_t level = 0;
    std::uint32_t layer = 0;
    Specificity specificity;
    std::uint32_t order = 0;

    auto operator<=>(const Prio&) const = default;
};

using Matched = std::vector<std::pair<Prio, Declaration>>;

// The distinct keys under which an element's rules are filed: any, its tag, its id, then each distinct
// class of its class attribute in order. A class written again adds no key.
std::vector<SelectorKey> element_keys(const DNode& node);

// A value shared by single-threaded borrows: any number of readers, or one writer, at a time. A borrow
// against that rule is a broken invariant and stops the program.
template <typename T>
class BorrowCell {
  public:
    class Ref {
      public:
        explicit Ref(const BorrowCell& cell) : cell_(&cell) {
            OLVIK_CHECK(!cell.writing_, "read borrow of a value borrowed for writing");
            ++cell.readers_;
        }
        Ref(const Ref&) = delete;
        Ref& operator=(const Ref&) = delete;
        ~Ref() { --cell_->readers_; }
        const T& operator*() const { return cell_->value_; }
        const T* operator->() const { return &cell_->value_; }

      private:
        const BorrowCell* cell_;
    };
    class Mut {
      public:
        explicit Mut(BorrowCell& cell) : cell_(&cell) {
            OLVIK_CHECK(!cell.writing_ && cell.readers_ == 0, "write borrow of a value already borrowed");
            cell.writing_ = true;
        }
        Mut(const Mut&) = delete;
        Mut& operator=(const Mut&) = delete;
        ~Mut() { cell_->writing_ = false; }
        T& operator*() const { return cell_->value_; }
        T* operator->() const { return &cell_->value_; }

      private:
        BorrowCell* cell_;
    };

    BorrowCell() = default;
    explicit BorrowCell(T value) : value_(std::move(value)) {}
    // Moving a cell moves its value; no borrow may be open.
    BorrowCell(BorrowCell&& other) noexcept : value_(std::move(other.value_)) {}
    BorrowCell& operator=(BorrowCell&& other) noexcept {
        OLVIK_CHECK(!writing_ && readers_ == 0, "a borrowed value replaced");
        value_ = std::move(other.value_);
        return *this;
    }

    Ref borrow() const { return Ref(*this); }
    Mut borrow_mut() { return Mut(*this); }

  private:
    T value_{};
    mutable std::size_t readers_ = 0;
    bool writing_ = false;
};

// The declared value of one longhand: the text that won, or, for a longhand of a shorthand written with
// var(), the shorthand and its raw value, substituted and expanded when the longhand is resolved.
struct Val {
    struct Text {
        std::string text;
    };
    struct Pending {
        std::string shorthand;
        std::string raw;
    };
    std::variant<Text, Pending> value;
};

// Property name to value text, shared read-only and copied before it is changed.
using SharedValues = Shared<PropertyValues>;

// What an element hands its children (and its pseudo-elements) as their parent.
struct Inherit {
    std::string color;           // the current colour, as value text
    SharedValues custom;         // computed custom properties
    SharedValues token_links;    // custom properties whose value refers to design tokens, references kept
    SharedValues values;         // the element's resolved values (its `Resolved::props`)
    std::uint16_t weight = 400;  // numeric font weight
    bool keyword_size = true;    // the font size derives from an absolute size keyword
    bool monospace = false;      // the font family is exactly the generic monospace

    // What stands above the root element: the initial values, no custom property.
    static Inherit root(bool page_import);
};

// The result of resolving one element or pseudo-element.
struct Resolved {
    Inherit inherit;
    std::vector<std::pair<std::string, std::string>> own_custom;  // declared here, in cascade order
    PropertyValues props;  // every declared longhand's value; may be "inherit" or "initial"
    PropertyValues links;  // values from design tokens, with the var() references kept
};

// Property names (custom ones with their "--") numbered in the order they are first met.
class PropertyNames {
  public:
    // The number of `name`, given it if it has none yet.
    std::uint32_t intern(std::string_view name);
    std::optional<std::uint32_t> find(std::string_view name) const;
    std::string_view name(std::uint32_t id) const { return names_[id]; }
    std::uint32_t size() const { return static_cast<std::uint32_t>(names_.size()); }

  private:
    std::deque<std::string> names_;  // stable addresses: the map's keys view them
    std::unordered_map<std::string_view, std::uint32_t> ids_;
};

// One declaration of a rule as the cascade assigns it: the properties (by number) it gives a value, with
// shorthands expanded, logical names made physical and CSS-wide keywords read, done once per rule.
struct PreparedDeclaration {
    struct Assignment {
        std::uint32_t property = 0;
        // Set for a longhand of a shorthand written with var(): `value` is then the shorthand's raw
        // value, substituted and expanded when the longhand is resolved.
        std::optional<std::uint32_t> pending_shorthand;
        std::string value;
    };
    bool custom = false;  // a custom property: one assignment, its own name
    std::vector<Assignment> assignments;
};

// The prepared declarations of a rule collection, by rule position, with the names they use.
struct PreparedRules {
    std::vector<std::vector<PreparedDeclaration>> rules;
};

struct PreparedCascade {
    PropertyNames names;
    PreparedRules ua;
    PreparedRules sheets;
};

// The style attributes of one cascade's elements, parsed and prepared once per distinct text: the cards
// of a list, the rows of a stored design write the same one again and again. Filled by the resolutions
// that are handed it; holds at most `limit` texts, parsing the rest each time.
struct StyleAttributeMemo {
    static constexpr std::size_t limit = 8192;
    struct Forms {
        Matched declarations;  // at the style attribute's precedence, in written order
        // Parallel to `declarations`; empty when a declaration names a property the cascade has no
        // number for, which each resolution then numbers itself.
        std::vector<PreparedDeclaration> prepared;
    };
    const PreparedCascade* prepared_for = nullptr;  // the cascade the prepared forms are numbered by
    std::unordered_map<std::string, std::unique_ptr<const Forms>, TextHash, std::equal_to<>> by_text;
};

// Custom properties registered with @property, by name.
using RegisteredProperties = std::unordered_map<std::string, Registered>;

struct Cascade {
    Stylesheets ua;      // the user-agent sheet, in whole-page imports only
    Stylesheets sheets;  // the page's sheets, Tailwind output last
    const Dom* dom = nullptr;
    RuleIndex ua_index;
    RuleIndex sheet_index;
    BorrowCell<Theme> theme;  // the page's resolved design tokens; borrowed by each resolution
    // Every rule's declarations prepared when the indexes are built; shared read-only.
    std::shared_ptr<const PreparedCascade> prepared;
    bool page_import = false;
    bool prefers_dark = false;

    // A cascade over finished collections, with their indexes built.
    static Cascade over(const Dom& dom, Stylesheets ua, Stylesheets sheets, bool page_import,
                        bool prefers_dark);

    // Every declaration that applies to the element at `element` (or to its `pseudo`-element) in
    // ascending precedence; declarations of equal precedence keep their written order.
    Matched matched(NodeIndex element, std::optional<PseudoElement> pseudo = std::nullopt) const;

    // The resolved values of the element at `element` (or of its `pseudo`-element) under `parent` (for
    // a pseudo-element, the element's own `Inherit`). Never fails: a value invalid at computed-value
    // time becomes "inherit" or "initial".
    // With `memo`, the element's style attribute is taken from it (and added to it when it is new).
    Resolved resolve(NodeIndex element, std::optional<PseudoElement> pseudo, const Inherit& parent,
                     const RegisteredProperties& registered, StyleAttributeMemo* memo = nullptr) const;
};

}  // namespace design_core::import
