#pragma once
// A failure as a value: either a T or an E, never both; and the one stop for broken invariants.

#include <string>
#include <utility>
#include <variant>

namespace design_mcp {

// Stops the program with a fixed message: a fault of this library's own data, never of outside input.
[[noreturn]] void invariant_failed(const std::string& message);

template <typename E>
struct Err {
    E error;
};

template <typename E>
Err<std::decay_t<E>> err(E&& e) {
    return Err<std::decay_t<E>>{std::forward<E>(e)};
}

template <typename T, typename E = std::string>
class [[nodiscard]] Result {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    template <typename F>
    Result(Err<F> e) : state_(std::in_place_index<1>, E(std::move(e.error))) {}

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & { return checked_value(*this); }
    const T& value() const& { return checked_value(*this); }
    T&& value() && { return std::move(checked_value(*this)); }
    const E& error() const& {
        if (ok()) invariant_failed("result error taken from a value");
        return std::get<1>(state_);
    }
    E&& error() && {
        if (ok()) invariant_failed("result error taken from a value");
        return std::get<1>(std::move(state_));
    }

    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

  private:
    template <typename Self>
    static auto& checked_value(Self& self) {
        if (!self.ok()) invariant_failed("result value taken from an error");
        return std::get<0>(self.state_);
    }

    std::variant<T, E> state_;
};

// A fallible operation with nothing to return on success.
struct Unit {
    bool operator==(const Unit&) const = default;
};

}  // namespace design_mcp
