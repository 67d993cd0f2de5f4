#pragma once
// A failure as a value: either a T or an E, never both.

#include <utility>
#include <variant>

#include "design-core/base/check.h"

namespace design_core {

template <typename E>
struct Err {
    E error;
};

template <typename E>
Err<std::decay_t<E>> err(E&& e) {
    return Err<std::decay_t<E>>{std::forward<E>(e)};
}

template <typename T, typename E>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <typename F>
    Result(Err<F> e) : state_(std::in_place_index<1>, E(std::move(e.error))) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        OLVIK_CHECK(ok(), "result value taken from an error");
        return std::get<0>(state_);
    }
    const T& value() const& {
        OLVIK_CHECK(ok(), "result value taken from an error");
        return std::get<0>(state_);
    }
    T&& value() && {
        OLVIK_CHECK(ok(), "result value taken from an error");
        return std::get<0>(std::move(state_));
    }
    const E& error() const& {
        OLVIK_CHECK(!ok(), "result error taken from a value");
        return std::get<1>(state_);
    }
    E&& error() && {
        OLVIK_CHECK(!ok(), "result error taken from a value");
        return std::get<1>(std::move(state_));
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    template <typename U>
    T value_or(U&& fallback) const& {
        return ok() ? std::get<0>(state_) : T(std::forward<U>(fallback));
    }

    bool operator==(const Result&) const = default;

private:
    std::variant<T, E> state_;
};

// A fallible operation with nothing to return on success.
struct Unit {
    bool operator==(const Unit&) const = default;
};

}  // namespace design_core
