#pragma once
// Fixed tables keyed by a property or tag name: written in whatever order reads best, sorted at compile
// time, looked up by binary search. No start-up cost, no allocation, safe on any thread.

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace design_core::import {

// A row of a name table: the key and the value it maps to.
template <typename V>
struct NameRow {
    std::string_view name;
    V value;
};

// The rows sorted by name, byte-wise. Evaluated by the compiler; a repeated name fails the build.
template <typename V, std::size_t N>
consteval std::array<NameRow<V>, N> sorted_rows(std::array<NameRow<V>, N> rows) {
    std::sort(rows.begin(), rows.end(), [](const NameRow<V>& a, const NameRow<V>& b) { return a.name < b.name; });
    for (std::size_t i = 1; i < N; ++i) {
        if (rows[i - 1].name == rows[i].name) throw "a name table holds a name twice";
    }
    return rows;
}

template <std::size_t N>
consteval std::array<std::string_view, N> sorted_names(std::array<std::string_view, N> names) {
    std::sort(names.begin(), names.end());
    for (std::size_t i = 1; i < N; ++i) {
        if (names[i - 1] == names[i]) throw "a name table holds a name twice";
    }
    return names;
}

// The row of exactly `name` in a table made by `sorted_rows`, or null.
template <typename V, std::size_t N>
constexpr const NameRow<V>* find_row(const std::array<NameRow<V>, N>& rows, std::string_view name) {
    auto it = std::lower_bound(rows.begin(), rows.end(), name,
                               [](const NameRow<V>& row, std::string_view key) { return row.name < key; });
    return it != rows.end() && it->name == name ? &*it : nullptr;
}

template <std::size_t N>
constexpr bool contains_name(const std::array<std::string_view, N>& names, std::string_view name) {
    return std::binary_search(names.begin(), names.end(), name);
}

}  // namespace design_core::import
