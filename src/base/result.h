#pragma once
// A failure as a value: either a T or an E, never both. The one result type of every library; each keeps
// its own error (a text, or a type of its own such as the container's `design_file::Error`).

#include <cstdio>
#include <cstdlib>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace base {

// Stops the program: a result was read the wrong way round, a fault of the caller, never of outside input.
[[noreturn]] inline void result_misread(const char* message) {
    std::fprintf(stderr, "olvik: %s\n", message);
    std::fflush(stderr);
    std::abort();
}

template <typename E>
struct Err {
    E error;
};

template <typename E>
Err<std::decay_t<E>> err(E&& e) {
    return Err<std::decay_t<E>>{std::forward<E>(e)};
}

// An error type of its own (not a text, nothing a value converts to) becomes a failed result as it is,
// without `err`: `return Error::wrong_key();`.
template <typename T, typename E>
concept OwnError = std::is_class_v<E> && !std::is_constructible_v<E, const char*> &&
                   !std::is_convertible_v<E, T> && !std::is_convertible_v<T, E>;

template <typename T, typename E = std::string>
class [[nodiscard]] Result {
public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <typename F>
    Result(Err<F> e) : state_(std::in_place_index<1>, E(std::move(e.error))) {}
    Result(E error)
        requires OwnError<T, E>
        : state_(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        if (!ok()) result_misread("result value taken from an error");
        return std::get<0>(state_);
    }
    const T& value() const& {
        if (!ok()) result_misread("result value taken from an error");
        return std::get<0>(state_);
    }
    T&& value() && {
        if (!ok()) result_misread("result value taken from an error");
        return std::get<0>(std::move(state_));
    }
    const E& error() const& {
        if (ok()) result_misread("result error taken from a value");
        return std::get<1>(state_);
    }
    E&& error() && {
        if (ok()) result_misread("result error taken from a value");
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

}  // namespace base
