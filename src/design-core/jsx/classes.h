#pragma once
// Merging of Tailwind CSS class lists: a later utility overrides an earlier one of the same kind and
// variant (p-2 p-4 becomes p-4), a wider kind also the narrower ones it covers (p-3 drops an earlier px-2).

#include <optional>
#include <string>
#include <string_view>

namespace design_core::jsx::classes {

struct Group {
    std::string key;    // the variant prefix up to and including its last ':' ("md:hover:"), or empty
    std::string group;  // the conflict group ("p", "text-color", "border-w-t", ...)

    bool operator==(const Group&) const = default;
};

// The conflict group of one class, or nothing for a class it does not know.
std::optional<Group> tw_group(std::string_view cls);

// The classes of `list` (split at Unicode white space) that no later class of the same variant and group
// (or a covering group) overrides, exact repeats once, in input order joined with single spaces. Linear in
// the number of classes.
std::string tw_merge(std::string_view list);

}  // namespace design_core::jsx::classes
