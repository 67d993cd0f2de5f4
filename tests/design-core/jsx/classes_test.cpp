// Tailwind class merging: the merge cases, the classifier's rules row by row, and the linear merge against
// the pairwise comparison it replaces.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "design-core/jsx/classes.h"

namespace design_core::jsx::classes {
namespace {

// Checks that merging Tailwind classes keeps the later of two conflicting classes and leaves
// everything else in order. One table fixes the result of tw_merge for chosen inputs, a second
// fixes how tw_group sorts single classes into a variant key and a group. Random lists are then
// merged both by tw_merge and by quadratic_merge, a plain pairwise version that serves as the
// reference. That reference calls tw_group too, so a wrong classification would go unnoticed there
// and has to be caught by the tables. A last test feeds in a very long list.
TEST(JsxClasses, Merge) {
    struct Case {
        // Order decides, and only in one direction: in "mx-2 m-4 mx-1" the m-4 removes the mx-2
        // before it, while the later mx-1 refines it and stays. Variants are compared as written,
        // so md:hover: and hover:md: do not conflict.
        const char* input;
        // Survivors are joined by single spaces, whatever whitespace separated them, including
        // no-break and em spaces. Classes without a group, such as foo, lose only exact repeats.
        const char* merged;
    } cases[] = {
        {"p-2 p-4", "p-4"},
        {"p-4 p-2", "p-2"},
        {"px-2 py-1 p-3", "p-3"},
        {"p-3 px-2", "p-3 px-2"},
        {"hover:p-2 p-4", "hover:p-2 p-4"},
        {"hover:p-2 hover:p-4", "hover:p-4"},
        {"md:hover:p-2 hover:md:p-4", "md:hover:p-2 hover:md:p-4"},
        {"!p-2 p-4", "p-4"},
        {"-mt-2 mt-4", "mt-4"},
        {"p-2! p-4", "p-4"},
        {"text-sm text-gray-500", "text-sm text-gray-500"},
        {"text-gray-500 text-red-600", "text-red-600"},
        {"text-left text-center", "text-center"},
        {"text-[14px] text-sm", "text-sm"},
        {"text-[#333] text-white", "text-white"},
        {"border border-gray-200", "border border-gray-200"},
        {"border-2 border", "border"},
        {"border-t-2 border-4", "border-4"},
        {"border-t-red-500 border-blue-500", "border-t-red-500 border-blue-500"},
        {"rounded-tl-lg rounded-md", "rounded-md"},
        {"rounded-md rounded-tl-lg", "rounded-md rounded-tl-lg"},
        {"rounded-ss-lg rounded", "rounded-ss-lg rounded"},
        {"w-4 h-4 size-6", "size-6"},
        {"size-6 w-4", "size-6 w-4"},
        {"inset-0 top-2", "inset-0 top-2"},
        {"top-2 inset-0", "inset-0"},
        {"left-1 inset-x-0", "inset-x-0"},
        {"bg-red-500 bg-blue-500", "bg-blue-500"},
        {"bg-red-500 bg-cover bg-center bg-no-repeat bg-gradient-to-r",
         "bg-red-500 bg-cover bg-center bg-no-repeat bg-gradient-to-r"},
        {"bg-[url(/a.png)] bg-none", "bg-none"},
        {"flex flex-col", "flex flex-col"},
        {"flex-1 flex-auto", "flex-auto"},
        {"block flex", "flex"},
        {"absolute relative", "relative"},
        {"shadow shadow-lg", "shadow-lg"},
        {"shadow-lg shadow-red-500", "shadow-lg shadow-red-500"},
        {"ring ring-2 ring-offset-2 ring-blue-500", "ring-2 ring-offset-2 ring-blue-500"},
        {"font-bold font-semibold", "font-semibold"},
        {"font-sans font-bold", "font-sans font-bold"},
        {"[mask-type:luminance] [mask-type:alpha]", "[mask-type:alpha]"},
        {"foo foo bar", "foo bar"},
        {"italic italic", "italic"},
        {"", ""},
        {" \t ", ""},
        {"  p-2\t\tm-1  \n", "p-2 m-1"},
        {"a\u00a0b\u2003c", "a b c"},
        {"space-x-4 space-x-reverse", "space-x-reverse"},
        {"place-items-center place-content-center", "place-content-center"},
        {"mx-2 m-4 mx-1", "m-4 mx-1"},
        {"m-4 mx-2 p-1 p-1", "m-4 mx-2 p-1"},
        {"gap-x-2 gap-y-1 gap-4", "gap-4"},
        {"mx-2 ml-1", "mx-2 ml-1"},
        {"ml-1 mx-2", "mx-2"},
    };
    for (const Case& c : cases) EXPECT_EQ(tw_merge(c.input), c.merged) << c.input;
}

// Checks the classifier on its own, one class per row. Important marks and leading minus signs are
// not part of the group, so !p-2 and --p-2!! both land in p.
TEST(JsxClasses, Groups) {
    struct Case {
        const char* cls;
        // The variant prefix with its final colon, or empty when there is none. It isn't compared
        // in rows that expect no group.
        const char* key;
        const char* group;  // nullptr: no group
    } cases[] = {
        // Variant keys and the arbitrary-value colon.
        {"md:hover:p-2", "md:hover:", "p"},
        {"[&_svg]:size-4", "[&_svg]:", "size"},
        {"bg-[url(a:b)]", "", "bg-image"},
        {"hover:bg-[url(a:b)]", "", nullptr},  // the colon is the value's: the whole class is the base
        {"!p-2", "", "p"},
        {"--p-2!!", "", "p"},
        // Whole-class rules.
        {"[mask-type:luminance]", "", "[mask-type"},
        {"[mask-type]", "", nullptr},
        {"inline-flex", "", "display"},
        {"list-item", "", "display"},
        {"sticky", "", "position"},
        // Heads.
        {"z-10", "", "z"},
        {"x-1", "", nullptr},
        {"sr-only", "", "sr"},
        {"to-blue-500", "", "to"},
        {"place-items-center", "", "place"},
        {"object-cover", "", "object"},
        {"divide-gray-200", "", "divide"},
        {"outline", "", "outline"},
        {"grow", "", "grow"},
        {"truncate", "", "truncate"},
        {"container", "", "container"},
        {"whitespace-nowrap", "", "whitespace"},
        {"italic", "", nullptr},
        // Compound heads.
        {"gap-x-4", "", "gap-x"},
        {"gap-x", "", "gap"},
        {"min-w-0", "", "min-w"},
        {"col-span-2", "", "col-span"},
        {"row-start-1", "", "row-start"},
        {"space-y-4", "", "space-y"},
        {"inset-x-0", "", "inset-x"},
        {"overflow-x-auto", "", "overflow-x"},
        {"overflow-hidden", "", "overflow"},
        {"translate-y-1", "", "translate-y"},
        {"scroll-mt-4", "", "scroll"},
        {"max-h-screen", "", "max-h"},
        // bg.
        {"bg-gradient-to-r", "", "bg-image"},
        {"bg-linear-to-r", "", "bg-image"},
        {"bg-none", "", "bg-image"},
        {"bg-cover", "", "bg-size"},
        {"bg-fixed", "", "bg-attach"},
        {"bg-repeat-x", "", "bg-repeat"},
        {"bg-no-repeat", "", "bg-repeat"},
        {"bg-right-top", "", "bg-position"},
        {"bg-clip-text", "", "bg-clip"},
        {"bg-[#fff]", "", "bg-color"},
        {"bg", "", "bg-color"},
        // text sizes.
        {"text-base", "", "text-size"},
        {"text-sm/6", "", "text-size"},
        {"text-2xl", "", "text-size"},
        {"text-9xl", "", "text-size"},
        {"text-10xl", "", "text-color"},
        {"text-[length:2px]", "", "text-size"},
        {"text-[13px]", "", "text-size"},
        {"text-[clamp(1rem,2vw,3rem)]", "", "text-size"},
        {"text-[1.5rem]", "", "text-color"},
        {"text", "", "text-color"},
        {"text-justify", "", "text-align"},
        {"text-ellipsis", "", "text-overflow"},
        {"text-balance", "", "text-wrap"},
        // font, ring, flex, grid, shadow.
        {"font-extralight", "", "font-weight"},
        {"font-[Inter]", "", "font-family"},
        {"ring", "", "ring-w"},
        {"ring-4", "", "ring-w"},
        {"ring-inset", "", "ring-w"},
        {"ring-offset-2", "", "ring-offset"},
        {"ring-red-500", "", "ring-color"},
        {"flex-row-reverse", "", "flex-direction"},
        {"flex-wrap-reverse", "", "flex-wrap"},
        {"flex-1", "", "flex"},
        {"grid-cols-3", "", "grid-cols"},
        {"grid-rows-2", "", "grid-rows"},
        {"grid-flow-col", "", "grid-flow"},
        {"grid-none", "", "grid"},
        {"shadow-2xs", "", "shadow"},
        {"shadow-inner", "", "shadow"},
        {"shadow-black/10", "", "shadow-color"},
        // Border sides and widths.
        {"border", "", "border-w"},
        {"border-2", "", "border-w"},
        {"border-t", "", "border-w-t"},
        {"border-t-2", "", "border-w-t"},
        {"border-x-[length:3px]", "", "border-w-x"},
        {"border-[2px]", "", "border-w"},
        {"border-dashed", "", "border-style"},
        {"border-b-none", "", "border-style"},
        {"border-x-red-500", "", "border-color-x"},
        {"border-opacity-50", "", "border-color"},
        {"border-gray-200", "", "border-color"},
        // Rounded corners.
        {"rounded", "", "rounded"},
        {"rounded-lg", "", "rounded"},
        {"rounded-t-lg", "", "rounded-t"},
        {"rounded-tl-md", "", "rounded-tl"},
        {"rounded-ss", "", "rounded-ss"},
        {"rounded-full", "", "rounded"},
    };
    for (const Case& c : cases) {
        std::optional<Group> g = tw_group(c.cls);
        if (!c.group) {
            // The message reads the group only if the expectation fails, which is just when g
            // holds a value.
            EXPECT_FALSE(g) << c.cls << " -> " << g->group;
            // Leaves the row here, since there is no group to dereference below.
            continue;
        }
        // Fatal, because the two checks after it dereference g.
        ASSERT_TRUE(g) << c.cls;
        EXPECT_EQ(g->key, c.key) << c.cls;
        EXPECT_EQ(g->group, c.group) << c.cls;
    }
}

// The pairwise merge, as a later class drops every earlier one it overrides.
std::string quadratic_merge(const std::vector<std::string>& items) {
    // For each group, the narrower groups that a later class of it overrides. Only one level is
    // looked up, so m has to list mt itself and can't rely on reaching it through my. Corners such
    // as rounded-ss are absent on purpose of the tables above, which expect "rounded-ss-lg
    // rounded" to keep both.
    static const std::map<std::string, std::vector<std::string>> umbrella = {
        {"m", {"mx", "my", "mt", "mr", "mb", "ml", "ms", "me"}}, {"p", {"px", "py", "pt", "pr", "pb", "pl", "ps", "pe"}},
        {"mx", {"ml", "mr", "ms", "me"}}, {"my", {"mt", "mb"}}, {"px", {"pl", "pr", "ps", "pe"}}, {"py", {"pt", "pb"}},
        {"gap", {"gap-x", "gap-y"}}, {"size", {"w", "h"}},
        {"inset", {"inset-x", "inset-y", "top", "right", "bottom", "left"}}, {"inset-x", {"left", "right"}},
        {"inset-y", {"top", "bottom"}},
        {"rounded", {"rounded-t", "rounded-r", "rounded-b", "rounded-l", "rounded-tl", "rounded-tr", "rounded-br",
                     "rounded-bl"}},
        {"border-w", {"border-w-x", "border-w-y", "border-w-t", "border-w-r", "border-w-b", "border-w-l"}}};
    // Runs parallel to items by index, so each class is classified only once; an empty entry marks
    // a class without a group.
    std::vector<std::optional<Group>> groups;
    for (const auto& c : items) groups.push_back(tw_group(c));
    std::vector<bool> kept(items.size(), true);
    // Goes from the last class down to index 1, as the first has nothing before it to override.
    // The decrement sits in the condition, so an unsigned index works, and an empty list skips the
    // body.
    for (size_t i = items.size(); i-- > 1;) {
        // Going backwards, the fate of class i is settled before it can act. A dropped class needs
        // no turn, because the later one that removed it also covers whatever it would cover: in
        // "ml-1 mx-2 m-4" the m-4 removes both.
        if (!kept[i] || !groups[i]) continue;
        for (size_t j = 0; j < i; ++j) {
            // Classes under different variants never conflict, so hover:p-2 survives a later p-4.
            if (!groups[j] || groups[j]->key != groups[i]->key) continue;
            auto u = umbrella.find(groups[i]->group);
            // Most groups cover nothing but themselves and have no entry, so the end check must
            // come before the list is read.
            bool covered = u != umbrella.end() &&
                           std::find(u->second.begin(), u->second.end(), groups[j]->group) != u->second.end();
            if (groups[j]->group == groups[i]->group || covered) kept[j] = false;
        }
    }
    std::string out;
    // Catches exact repeats of ungrouped classes, which the loop above leaves alone; the first
    // copy is the one written.
    std::set<std::string> written;
    for (size_t i = 0; i < items.size(); ++i) {
        // The kept test must come first, since insert has a side effect. In "p-2 p-4 p-2" the
        // first p-2 is already dropped; if it were entered in the set, the last one would be
        // skipped as a repeat and the result would be empty.
        if (!kept[i] || !written.insert(items[i]).second) continue;
        if (!out.empty()) out += ' ';
        out += items[i];
    }
    return out;
}

// Reads with the stream operator, which skips runs of whitespace, so there are no empty words and
// an empty text gives an empty list.
std::vector<std::string> split(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// Compares both merges on 2000 random lists, then checks properties that hold without reference to
// the pairwise version.
TEST(JsxClasses, LinearMergeMatchesThePairwiseMerge) {
    // Mixes broad groups with the narrower ones they cover, variants, marks, arbitrary properties
    // and unknown names. The pool is small, so conflicts and repeats turn up often within a single
    // list.
    const char* pool[] = {"p-2", "p-4", "px-1", "py-3", "pt-2", "m-1", "mx-2", "ml-3", "my-1", "mt-0", "gap-2",
                          "gap-x-1", "size-4", "w-2", "h-3", "inset-0", "inset-x-1", "top-1", "left-2", "rounded",
                          "rounded-t-lg", "rounded-tl", "border", "border-t-2", "border-x", "border-red-500",
                          "text-sm", "text-red-500", "bg-red-500", "flex", "block", "hover:p-2", "md:p-1",
                          "hover:rounded", "md:hover:mx-1", "foo", "bar", "!p-1", "-mt-2", "[mask:a]", "[mask:b]"};
    // The fixed seed makes every run use the same lists. The generator's raw output is defined by
    // the standard, and taking remainders keeps the lists the same across library implementations,
    // which the standard distributions do not promise.
    std::mt19937 rng(7);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::string> items;
        // Zero to 13 classes, so empty input is covered as well.
        size_t n = rng() % 14;
        for (size_t i = 0; i < n; ++i) items.push_back(pool[rng() % std::size(pool)]);
        std::string input;
        // About one separator in three is a longer run with a tab, and the text ends in
        // whitespace, so splitting is tested along with merging.
        for (const auto& c : items) input += c + (rng() % 3 ? " " : " \t ");
        std::string merged = tw_merge(input);
        // Fatal, so the first list that differs ends the test and is printed.
        ASSERT_EQ(merged, quadratic_merge(items)) << input;
        // Invariants: a subsequence of the input, idempotent, the last class kept, repeats once.
        std::vector<std::string> out = split(merged);
        // Position in the input, which only moves forward. For input "p-2 foo p-4" and output "foo
        // p-4" it stops at 1, then at 2; a class that is out of order or made up would push it to
        // the end.
        size_t at = 0;
        for (const auto& c : out) {
            while (at < items.size() && items[at] != c) ++at;
            ASSERT_LT(at, items.size()) << input;
            // Steps past the match, so that one input class can't account for two output classes.
            ++at;
        }
        EXPECT_EQ(tw_merge(merged), merged) << input;
        // Nothing follows the last class to override it. Only its presence is checked, not its
        // place: "foo bar foo" merges to "foo bar".
        if (!items.empty()) EXPECT_NE(std::find(out.begin(), out.end(), items.back()), out.end()) << input;
        EXPECT_EQ(std::set<std::string>(out.begin(), out.end()).size(), out.size()) << input;
    }
}

// Merges 400,000 classes. There is no time limit in the code; a pairwise merge would need some 80
// billion comparisons, so a loss of linear behaviour shows as a run that hardly ends.
TEST(JsxClasses, LongListsMergeInLinearTime) {
    std::string input;
    // Each p class overrides the one before it, while the numbered c classes are all distinct and
    // must all stay.
    for (int i = 0; i < 200'000; ++i) input += "p-" + std::to_string(i % 7) + " c" + std::to_string(i) + " ";
    std::string merged = tw_merge(input);
    // The p-0 and p-1 that stood before c0 and c1 are gone.
    EXPECT_TRUE(merged.starts_with("c0 c1 ")) << merged.substr(0, 40);
    // Only the last p class is left, and 199999 % 7 is 2, so it is p-2, still just before c199999.
    EXPECT_TRUE(merged.ends_with("p-2 c199999")) << merged.substr(merged.size() - 40);
}

}  // namespace
}  // namespace design_core::jsx::classes
